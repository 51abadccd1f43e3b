#include "textio/TextReader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "testing/TempDir.h"

namespace textio {
namespace {

namespace fs = std::filesystem;

class TextReaderTest : public TempDirTest {
 protected:
  TextReaderTest() : TempDirTest("corvel-textio") {}

  static Decoder utf8() { return std::move(Decoder::forCodeset("UTF-8")).value(); }

  // Pulls until the end or a failure; `failure` gets the error text.
  static std::u32string readAll(TextReader& r, std::string& failure) {
    std::u32string out;
    for (;;) {
      auto p = r.pull(out);
      if (p == TextReader::Pull::End) return out;
      if (p == TextReader::Pull::Failed) {
        failure = r.error().text();
        return out;
      }
    }
  }

};

TEST_F(TextReaderTest, ReadsWholeFileInPieces) {
  std::string big(300000, 'a');
  big += "\xC3\xA9";
  auto r = TextReader::openFile(file("big.trs", big), utf8());
  ASSERT_TRUE(r.ok());
  std::string failure;
  std::u32string text = readAll(r.value(), failure);
  EXPECT_EQ(failure, "");
  ASSERT_EQ(text.size(), 300001u);
  EXPECT_EQ(text.back(), U'\u00E9');
  std::u32string more;
  EXPECT_EQ(r.value().pull(more), TextReader::Pull::End);
}

TEST_F(TextReaderTest, EmptyFileEndsAtOnce) {
  auto r = TextReader::openFile(file("e.trs", ""), utf8());
  ASSERT_TRUE(r.ok());
  std::u32string out;
  EXPECT_EQ(r.value().pull(out), TextReader::Pull::End);
}

TEST_F(TextReaderTest, OpenFailures) {
  fs::create_directories(dir_ / "d.trs");
  struct Case {
    std::string path;
    std::string suffix;
  };
  const Case cases[] = {
      {(dir_ / "missing.trs").string(), ": openFile: does not exist (No such file or directory)"},
      {(dir_ / "d.trs").string(), ": openFile: inappropriate type (is a directory)"},
      {(dir_ / "missing" / "x.trs").string(), ": openFile: does not exist (No such file or directory)"},
  };
  for (const auto& c : cases) {
    auto r = TextReader::openFile(c.path, utf8());
    ASSERT_FALSE(r.ok()) << c.path;
    EXPECT_EQ(r.error().text(), c.path + c.suffix);
  }
}

TEST_F(TextReaderTest, UnreadableFileIsPermissionDenied) {
  std::string path = file("locked.trs", "(VAR x)");
  ::chmod(path.c_str(), 0);
  // Root reads every file, so the attempt runs as an ordinary user then.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && ::setuid(65534) != 0) ::_exit(2);
    auto r = TextReader::openFile(path, utf8());
    std::string text = r.ok() ? "opened" : r.error().text();
    ::_exit(::write(fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 3);
  }
  ::close(fds[1]);
  std::string got;
  char buf[512];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(got, path + ": openFile: permission denied (Permission denied)");
}

TEST_F(TextReaderTest, DecodeFailureComesAfterTheValidText) {
  // The bad byte lies beyond the first piece read, and right at the start.
  std::string body(100000, 'x');
  struct Case {
    std::string bytes;
    std::size_t good;
  };
  const Case cases[] = {{body + "\xFF" + "tail", body.size()}, {"\xFF", 0}, {"ab\xC3", 2}};
  for (const auto& c : cases) {
    std::string path = file("bad.trs", c.bytes);
    auto r = TextReader::openFile(path, utf8());
    ASSERT_TRUE(r.ok());
    std::string failure;
    std::u32string text = readAll(r.value(), failure);
    EXPECT_EQ(text.size(), c.good);
    EXPECT_EQ(failure, path + ": hGetContents: invalid argument (invalid byte sequence)");
    std::u32string more;
    EXPECT_EQ(r.value().pull(more), TextReader::Pull::Failed);
  }
}

TEST_F(TextReaderTest, StreamWithoutFileCarriesItsName) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::write(fds[1], "a\xFF", 2), 2);
  ::close(fds[1]);
  TextReader r = TextReader::fromDescriptor(fds[0], "<stdin>", utf8());
  std::string failure;
  EXPECT_EQ(readAll(r, failure), U"a");
  EXPECT_EQ(failure, "<stdin>: hGetContents: invalid argument (invalid byte sequence)");
  ::close(fds[0]);
}

}  // namespace
}  // namespace textio
