/*
 * Checks that a reader gives the right text and then the right ending, whether it reads on demand
 * or holds the whole file in memory, and tests `readToEnd` and `toUtf8` on their own. Most tests
 * write bytes to a file, drain a reader and compare failures by their full text. Pipes, a child
 * process and /proc supply what a plain file cannot.
 */
#include "textio/TextReader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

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
    // `pull` appends, so the pieces join up here by themselves, and text decoded before a failure
    // is returned along with it. `failure` is left alone at a clean end.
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
  // At 65536 bytes a read the file takes five reads; the two-byte character at the end makes
  // 300002 bytes but 300001 characters.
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
  // A directory opens without error on Linux and is turned away by its status, so its description
  // is the reader's own wording, not the system's.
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
    // Giving up root cannot be undone, so it happens in a child, which sends its message through
    // the pipe. Exit status 2 or 3 marks a failed set-up rather than a wrong message.
    if (::geteuid() == 0 && ::setuid(65534) != 0) ::_exit(2);
    auto r = TextReader::openFile(path, utf8());
    std::string text = r.ok() ? "opened" : r.error().text();
    ::_exit(::write(fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 3);
  }
  ::close(fds[1]);
  // The loop below ends only when no write end is open, so the parent had to close its own first.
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
  // In `ab\xC3` the last byte opens a two-byte sequence, so it is not yet wrong when first read;
  // only the read that finds the end makes it a failure.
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
  // The reader does not own this descriptor and leaves it open even after a failure, so the test
  // closes it.
  TextReader r = TextReader::fromDescriptor(fds[0], "<stdin>", utf8());
  std::string failure;
  EXPECT_EQ(readAll(r, failure), U"a");
  EXPECT_EQ(failure, "<stdin>: hGetContents: invalid argument (invalid byte sequence)");
  ::close(fds[0]);
}

// What a reader gave: the text, then the failure's text or "end".
struct Pulled {
  std::u32string text;
  std::string ending;
  friend bool operator==(const Pulled&, const Pulled&) = default;
};

Pulled pullAll(TextReader& r) {
  Pulled p;
  for (;;) {
    auto got = r.pull(p.text);
    if (got == TextReader::Pull::End) {
      p.ending = "end";
      return p;
    }
    if (got == TextReader::Pull::Failed) {
      p.ending = r.error().text();
      return p;
    }
  }
}

TEST_F(TextReaderTest, ReadWholeFileDecodesAsAnOpenedOne) {
  // Characters across the ends of the pieces that one pull decodes, bad
  // sequences beyond them, cut off at the end, in three decoders.
  const std::string body(100000, 'x');
  struct Case {
    const char* codeset;
    std::string bytes;
  };
  // 131071 letters put the first byte of the three-byte character last in a piece of 131072 bytes,
  // and the decoder must leave it for the next pull. 200001 bytes of UTF-16LE are 100000 whole
  // units and one stray byte, which fails at the end. The length is spelled out where the bytes
  // hold zeros.
  const Case cases[] = {
      {"UTF-8", ""},
      {"UTF-8", std::string(300000, 'a') + "\xC3\xA9"},
      {"UTF-8", std::string((1 << 17) - 1, 'a') + "\xE2\x82\xAC" + std::string(70000, 'b')},
      {"UTF-8", body + "\xFF" + "tail"},
      {"UTF-8", "\xFF"},
      {"UTF-8", "ab\xC3"},
      {"ANSI_X3.4-1968", body + "\xC3\xA9"},
      {"UTF-16LE", std::string(200001, 'a')},
      {"UTF-16LE", std::string("a\0b\0\xAC\x20", 6)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.codeset) + ", " + std::to_string(c.bytes.size()) + " bytes");
    std::string path = file("t.trs", c.bytes);
    auto opened = TextReader::openFile(path, std::move(Decoder::forCodeset(c.codeset)).value());
    auto read = TextReader::readFile(path, std::move(Decoder::forCodeset(c.codeset)).value());
    ASSERT_TRUE(opened.ok() && read.ok());
    EXPECT_EQ(read.value().bytes(), c.bytes);
    EXPECT_TRUE(read.value().readWhole());
    EXPECT_EQ(pullAll(read.value()), pullAll(opened.value()));
  }
}

TEST_F(TextReaderTest, FailedReadComesAsFromAnOpenedFile) {
  // Nothing is mapped at the start of the process's memory: reading fails.
  const std::string path = "/proc/self/mem";
  auto opened = TextReader::openFile(path, utf8());
  auto read = TextReader::readFile(path, utf8());
  // Both open: `readFile` keeps its failed read back until `pull`, where the reader that reads on
  // demand meets it too.
  ASSERT_TRUE(opened.ok() && read.ok());
  EXPECT_FALSE(read.value().readWhole());
  Pulled want{U"", path + ": hGetContents: hardware fault (Input/output error)"};
  EXPECT_EQ(pullAll(opened.value()), want);
  EXPECT_EQ(pullAll(read.value()), want);
  // Opening fails as it does for `openFile`.
  fs::create_directories(dir_ / "d.trs");
  auto dir = TextReader::readFile((dir_ / "d.trs").string(), utf8());
  ASSERT_FALSE(dir.ok());
  EXPECT_EQ(dir.error().text(), (dir_ / "d.trs").string() + ": openFile: inappropriate type (is a directory)");
}

TEST_F(TextReaderTest, ReadToEndTakesAPipeWhole) {
  std::string bytes;
  // Running numbers differ from place to place, so a lost or repeated block shows. A pipe holds
  // far less than this by default, hence the writer's thread. The room starts at 65536 bytes and
  // doubles four times, to 1048576.
  for (int i = 0; bytes.size() < 1000000; ++i) bytes += std::to_string(i) + ' ';
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::thread writer([&] {
    std::size_t done = 0;
    for (ssize_t n; done < bytes.size() && (n = ::write(fds[1], bytes.data() + done, bytes.size() - done)) > 0;)
      done += static_cast<std::size_t>(n);
    ::close(fds[1]);
  });
  ReadBytes r = readToEnd(fds[0]);
  writer.join();
  ::close(fds[0]);
  EXPECT_FALSE(r.failure);
  EXPECT_EQ(r.bytes, bytes);

  // `readToEnd` does not turn directories away, so the error is that of the read itself, in the
  // system's wording and without a file name.
  int dirFd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dirFd, 0);
  r = readToEnd(dirFd);
  ::close(dirFd);
  ASSERT_TRUE(r.failure);
  EXPECT_EQ(r.failure->text(), "hGetContents: inappropriate type (Is a directory)");
}

TEST(ToUtf8, DecodesWholeOrNotAtAll) {
  struct Case {
    const char* codeset;
    std::string bytes;
    std::optional<std::string> utf8;
  };
  // The euro sign is AC 20 in little-endian UTF-16 and E2 82 AC in UTF-8. Three bytes hold one
  // whole unit and half of another; the `a` that does decode is dropped, since the result is all
  // or nothing.
  const Case cases[] = {
      {"ISO-8859-1", "caf\xE9", "caf\xC3\xA9"},
      {"UTF-16LE", std::string("\xAC\x20", 2), "\xE2\x82\xAC"},
      {"UTF-16LE", std::string("a\0b", 3), std::nullopt},
      {"CP1252", "\x81", std::nullopt},
      {"NO-SUCH-CHARSET", "x", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(toUtf8(c.codeset, c.bytes), c.utf8) << c.codeset;
}

}  // namespace
}  // namespace textio
