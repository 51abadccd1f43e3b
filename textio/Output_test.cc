/*
 * Checks the encoder on strings in memory and the file output on real files, read back after
 * closing. Failures are mostly compared as whole texts, so the file name, the location and the
 * wording of the system error are all fixed here. Some tests change state of the whole process
 * (creation mask, locale, file-size limit, signal action) and put it back before they end.
 */
#include "textio/Output.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "testing/TempDir.h"

namespace textio {
namespace {

class OutputFile : public TempDirTest {
 protected:
  OutputFile() : TempDirTest("corvel-output") {}
};

TEST(Encoder, EncodesInTheCharacterSet) {
  std::string out;
  auto utf8 = Encoder::forCodeset("UTF-8");
  ASSERT_TRUE(utf8);
  EXPECT_TRUE(utf8.value().encode("f(\xc3\xa9)", out));
  EXPECT_EQ(out, "f(\xc3\xa9)");

  // The name glibc gives the character set of the C locale.
  auto ascii = Encoder::forCodeset("ANSI_X3.4-1968");
  ASSERT_TRUE(ascii);
  out.clear();
  EXPECT_TRUE(ascii.value().encode("f(x)", out));
  // `out` still holds "f(x)" and gains only the "a", as encoding stops at the two-byte character
  // before "z".
  EXPECT_FALSE(ascii.value().encode("a\xc3\xa9z", out));
  EXPECT_EQ(out, "f(x)a");

  auto latin1 = Encoder::forCodeset("ISO-8859-1");
  if (latin1) {
    out.clear();
    EXPECT_TRUE(latin1.value().encode("\xc3\xa9!", out));
    EXPECT_EQ(out, "\xe9!");
    EXPECT_FALSE(latin1.value().encode("\xe2\x82\xac", out));
  }
  EXPECT_FALSE(Encoder::forCodeset("NO-SUCH-CHARSET"));
}

TEST_F(OutputFile, CreatesWithTheFileCreationMaskAndEmpties) {
  // 0666 less 027 leaves 0640, the mode checked below. The old mask is back before the first
  // assertion, because a failing ASSERT leaves the function.
  mode_t old = ::umask(027);
  auto created = Output::createFile(path("new.trs"));
  ::umask(old);
  ASSERT_TRUE(created);
  ASSERT_TRUE(created.value()->write("(VAR x)\n"));
  ASSERT_TRUE(created.value()->close());
  EXPECT_EQ(slurp(path("new.trs")), "(VAR x)\n");
  struct stat st;
  ASSERT_EQ(::stat(path("new.trs").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  auto again = Output::createFile(path("new.trs"));
  ASSERT_TRUE(again);
  // Read while the file is open and unwritten: opening alone has emptied it.
  EXPECT_EQ(slurp(path("new.trs")), "");
  ASSERT_TRUE(again.value()->write("y"));
  ASSERT_TRUE(again.value()->close());
  EXPECT_EQ(slurp(path("new.trs")), "y");
}

TEST_F(OutputFile, OpenFailuresNameTheFile) {
  std::filesystem::create_directory(path("sub"));
  const std::vector<std::pair<std::string, std::string>> cases = {
      {path("missing/out.trs"), path("missing/out.trs") + ": openFile: does not exist (No such file or directory)"},
      {path("sub"), path("sub") + ": openFile: inappropriate type (Is a directory)"},
      {"", ": openFile: does not exist (No such file or directory)"},
  };
  for (const auto& [p, text] : cases) {
    auto r = Output::createFile(p);
    ASSERT_FALSE(r) << p;
    EXPECT_EQ(r.error().text(), text);
  }
}

TEST_F(OutputFile, WriteFailuresComeWithTheFlush) {
  // This device opens normally but refuses every write with ENOSPC. Five bytes fit in the buffer,
  // so the error first shows when `close` flushes, hence "hFlush".
  auto full = Output::createFile("/dev/full");
  ASSERT_TRUE(full);
  EXPECT_TRUE(full.value()->write("small"));
  auto r = full.value()->close();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "/dev/full: hFlush: resource exhausted (No space left on device)");
  EXPECT_FALSE(Output::isBrokenPipe(r.error()));

  // More than the buffer holds fails in the write itself.
  auto again = Output::createFile("/dev/full");
  ASSERT_TRUE(again);
  auto w = again.value()->write(std::string(1 << 17, 'x'));
  ASSERT_FALSE(w);
  EXPECT_EQ(w.error().text(), "/dev/full: hPutStr: resource exhausted (No space left on device)");
}

TEST_F(OutputFile, LongTextArrivesWhole) {
  std::string text;
  for (int i = 0; i < 50000; ++i) text += "f(x" + std::to_string(i) + ") -> x\n";
  auto out = Output::createFile(path("long"));
  ASSERT_TRUE(out);
  // Pieces of 1000 bytes do not divide the buffer of 65536, so it fills up in the middle of a
  // piece (65 pieces and 536 bytes).
  for (std::size_t i = 0; i < text.size(); i += 1000) ASSERT_TRUE(out.value()->write(text.substr(i, 1000)));
  ASSERT_TRUE(out.value()->close());
  EXPECT_EQ(slurp(path("long")), text);
}

TEST_F(OutputFile, CharacterOutsideTheLocaleFails) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  // Copied, since a later `setlocale` may overwrite the string returned.
  std::string saved = old ? old : "C";
  ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
  auto out = Output::createFile(path("ascii"));
  std::setlocale(LC_ALL, saved.c_str());
  ASSERT_TRUE(out);
  auto r = out.value()->write("ok \xc3\xa9");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), path("ascii") + ": hPutStr: invalid argument (invalid character)");
  ASSERT_TRUE(out.value()->close());
  EXPECT_EQ(slurp(path("ascii")), "ok ");
}


TEST_F(OutputFile, InPlaceFailuresReadAsThoseOfTheWrites) {
  // A file with two links is written in place; beyond the file-size limit
  // it reports what a file written as the text comes reports, and keeps
  // its old text.
  constexpr rlim_t kLimit = 100000;
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default this signal ends the process; ignored, it lets the write fail with EFBIG instead.
  auto* oldAction = std::signal(SIGXFSZ, SIG_IGN);
  // Sizes around the buffers of 64 KiB: the limit in an earlier one, in the last.
  for (std::size_t size : {std::size_t{100001}, std::size_t{131072}, std::size_t{131073}, std::size_t{250000}}) {
    // The first byte beyond the limit, at offset 100000, lies in the second buffer (65536 to
    // 131071). That buffer is the last for 100001 bytes, but an earlier one for 131073.
    SCOPED_TRACE(size);
    std::ofstream(path("one")) << "old text";
    // Creating a hard link fails where the name exists, so the link of the previous round goes
    // first.
    std::filesystem::remove(path("two"));
    std::filesystem::create_hard_link(path("one"), path("two"));
    const std::string text(size, 'n');
    struct rlimit now = old;
    // Only the soft limit drops, so an unprivileged process can raise it again.
    now.rlim_cur = kLimit;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &now), 0);
    auto fail = [&](Output& out) {
      auto w = out.write(text);
      return w ? out.close() : w;
    };
    auto streamed = Output::createFile(path("streamed"));
    auto inPlace = Output::replaceFile(path("one"));
    ASSERT_TRUE(streamed);
    ASSERT_TRUE(inPlace);
    auto expected = fail(*streamed.value());
    auto got = fail(*inPlace.value());
    ::setrlimit(RLIMIT_FSIZE, &old);
    ASSERT_FALSE(expected);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().location, expected.error().location);
    EXPECT_EQ(got.error().text(), path("one") + ": " + expected.error().location + ": resource exhausted (File too large)");
    // Both names share one file, so this also shows that nothing was written before the limit was
    // noticed.
    EXPECT_EQ(slurp(path("two")), "old text");
  }
  std::signal(SIGXFSZ, oldAction);
}

}  // namespace
}  // namespace textio
