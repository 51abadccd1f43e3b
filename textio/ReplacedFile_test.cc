#include "textio/ReplacedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "testing/TempDir.h"
#include "textio/Output.h"

namespace textio {
namespace {

namespace fs = std::filesystem;

class Replaced : public TempDirTest {
 protected:
  Replaced() : TempDirTest("corvel-replaced") {}
  void put(const std::string& name, const std::string& text) const { std::ofstream(dir_ / name) << text; }
  std::string text(const std::string& name) const { return slurp(dir_ / name); }
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& e : fs::directory_iterator(dir_)) found.insert(e.path().filename().string());
    return found;
  }
  static void write(ReplacedFile& file, const std::string& text) {
    ASSERT_EQ(::write(file.fd(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
};

TEST_F(Replaced, TheFileChangesOnlyOnCommit) {
  put("old.trs", "old text");
  for (const char* name : {"old.trs", "new.trs"}) {
    SCOPED_TRACE(name);
    {
      auto file = ReplacedFile::open(path(name));
      ASSERT_TRUE(file);
      EXPECT_TRUE(file.value()->throughTemporary());
      write(*file.value(), "half");
    }
    // Given up: the old state stays, and nothing else is left.
    EXPECT_EQ(names(), (std::set<std::string>{"old.trs"}));
  }
  EXPECT_EQ(text("old.trs"), "old text");

  auto file = ReplacedFile::open(path("old.trs"));
  ASSERT_TRUE(file);
  write(*file.value(), "new text");
  EXPECT_EQ(text("old.trs"), "old text");
  ASSERT_TRUE(file.value()->commit());
  EXPECT_EQ(text("old.trs"), "new text");
  EXPECT_EQ(names(), (std::set<std::string>{"old.trs"}));
}

TEST_F(Replaced, WhatIsNotAPlainFileIsWrittenDirectly) {
  put("one", "old text");
  fs::create_hard_link(dir_ / "one", dir_ / "two");
  // A name of an open file: its links in /proc are no names to replace.
  put("shown", "old text");
  int shown = ::open(path("shown").c_str(), O_WRONLY);
  ASSERT_GE(shown, 0);
  for (const std::string& p : {path("one"), std::string("/dev/null"), "/proc/self/fd/" + std::to_string(shown),
                               "/dev/fd/" + std::to_string(shown)}) {
    SCOPED_TRACE(p);
    auto file = ReplacedFile::open(p);
    ASSERT_TRUE(file);
    EXPECT_FALSE(file.value()->throughTemporary());
  }
  ::close(shown);
  // The linked file was emptied on opening, as truncation does.
  EXPECT_EQ(text("two"), "");
  EXPECT_EQ(names(), (std::set<std::string>{"one", "two", "shown"}));

  if (::geteuid() != 0) {
    fs::create_directory(dir_ / "locked");
    put("locked/kept", "old text");
    fs::permissions(dir_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    auto file = ReplacedFile::open(path("locked/kept"));
    ASSERT_TRUE(file);
    EXPECT_FALSE(file.value()->throughTemporary());
    write(*file.value(), "new");
    EXPECT_TRUE(file.value()->commit());
    EXPECT_EQ(text("locked/kept"), "new");
  }
}

TEST_F(Replaced, OpenFailsAsCreatingFails) {
  put("file", "x");
  fs::create_directory(dir_ / "sub");
  fs::create_symlink(dir_ / "missing" / "x", dir_ / "dangling");
  fs::create_symlink("loop", dir_ / "loop");
  for (const std::string& p : {path("missing/out.trs"), path("sub"), std::string(), path("gone/"), path("file/x"),
                               path("dangling"), path("loop"), path(std::string(256, 'n'))}) {
    SCOPED_TRACE(p);
    auto created = Output::createFile(p);
    ASSERT_FALSE(created);
    auto opened = ReplacedFile::open(p);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), created.error());
  }
  EXPECT_EQ(names(), (std::set<std::string>{"file", "sub", "dangling", "loop"}));
}

}  // namespace
}  // namespace textio
