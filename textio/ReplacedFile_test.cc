/*
 * Drives ReplacedFile against real files in a scratch directory and checks which route a
 * destination takes: a temporary file and a rename, writing in place, or writing directly. A test
 * puts its files, opens one by path, hands over text through `fd` or `writeInPlace`, then commits
 * or lets the object go. Results are read back from the disk by name, contents and directory
 * listing alike. The mount-table parser is tested apart, on a literal table.
 */
#include "textio/ReplacedFile.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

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
  // Hidden names are listed too, so a leftover ".NAME.corvel-XXXXXX" makes the comparison with the
  // expected set fail.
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
      // The inner block ends the object's life without a commit, so its destructor has to remove
      // the temporary file. For `new.trs` no name may appear at all, as the destination is only
      // created by `commit`.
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

TEST_F(Replaced, WhatCannotBeReplacedIsWrittenInPlaceOrDirectly) {
  put("one", "old text");
  // The second name makes the link count 2. A rename over `one` would leave `two` with the old
  // text, hence writing in place.
  fs::create_hard_link(dir_ / "one", dir_ / "two");
  // A name of an open file: its links in /proc are no names to replace.
  put("shown", "old text");
  int shown = ::open(path("shown").c_str(), O_WRONLY);
  ASSERT_GE(shown, 0);
  enum Way { InPlace, Directly };
  const std::vector<std::pair<std::string, Way>> cases = {
      {path("one"), InPlace},
      {"/proc/self/fd/" + std::to_string(shown), InPlace},
      {"/dev/fd/" + std::to_string(shown), InPlace},
      {"/dev/null", Directly},
  };
  for (const auto& [p, way] : cases) {
    SCOPED_TRACE(p);
    auto file = ReplacedFile::open(p);
    ASSERT_TRUE(file);
    EXPECT_FALSE(file.value()->throughTemporary());
    EXPECT_EQ(file.value()->writtenInPlace(), way == InPlace);
  }
  ::close(shown);
  // Opening alone changes nothing.
  EXPECT_EQ(text("two"), "old text");
  EXPECT_EQ(text("shown"), "old text");
  EXPECT_EQ(names(), (std::set<std::string>{"one", "two", "shown"}));

  // Root passes over permission bits and could still make a temporary file in the directory, so
  // the case would take the other route.
  if (::geteuid() != 0) {
    fs::create_directory(dir_ / "locked");
    put("locked/kept", "old text");
    fs::permissions(dir_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    auto file = ReplacedFile::open(path("locked/kept"));
    ASSERT_TRUE(file);
    EXPECT_TRUE(file.value()->writtenInPlace());
    EXPECT_FALSE(file.value()->writeInPlace("new"));
    EXPECT_TRUE(file.value()->commit());
    EXPECT_EQ(text("locked/kept"), "new");
  }
}

TEST_F(Replaced, InPlaceTheOldTextStaysUntilTheNewIsWritten) {
  const std::string longer(100000, 'n');
  // old text, new text
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"old text", "new"},  {"old", "new text"}, {"old", "new"},
      {"old text", ""},     {"", "new text"},    {"old text", longer},
      {longer + "!", longer},
  };
  for (const auto& [before, after] : cases) {
    SCOPED_TRACE(before.substr(0, 10) + " -> " + after.substr(0, 10));
    put("one", before);
    // `create_hard_link` throws when the name exists, so the link of the round before goes first;
    // removing an absent one is no error.
    fs::remove(dir_ / "two");
    fs::create_hard_link(dir_ / "one", dir_ / "two");
    {
      auto given = ReplacedFile::open(path("one"));
      ASSERT_TRUE(given);
    }
    EXPECT_EQ(text("two"), before);
    auto file = ReplacedFile::open(path("one"));
    ASSERT_TRUE(file);
    ASSERT_TRUE(file.value()->writtenInPlace());
    EXPECT_EQ(file.value()->writeInPlace(after), std::nullopt);
    ASSERT_TRUE(file.value()->commit());
    EXPECT_TRUE(text("two") == after);
    // A rename would have put a new file with a single link under `one`; a count of 2 shows that
    // the old file itself was written.
    EXPECT_EQ(fs::hard_link_count(dir_ / "one"), 2u);
  }
  EXPECT_EQ(names(), (std::set<std::string>{"one", "two"}));
}

// Sets the file-size limit for as long as it lives; a write beyond it
// fails rather than ending the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    struct rlimit now = old_;
    // Only the soft limit drops. The hard one stays, so the destructor can raise the soft limit
    // again without privileges.
    now.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &now);
    oldAction_ = std::signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldAction_);
  }

 private:
  struct rlimit old_ {};
  void (*oldAction_)(int);
};

TEST_F(Replaced, InPlaceATextBeyondTheFileSizeLimitLeavesTheOldOne) {
  put("one", "old text");
  fs::create_hard_link(dir_ / "one", dir_ / "two");
  FileSizeLimit limit(4096);
  auto file = ReplacedFile::open(path("one"));
  ASSERT_TRUE(file);
  // With room for 4096 bytes, the last of 4097, at offset 4096, is the first that does not fit.
  // The limit is noticed before anything is written, so the old text survives and the same object
  // can take another one.
  auto failed = file.value()->writeInPlace(std::string(4097, 'n'));
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->err, EFBIG);
  EXPECT_EQ(failed->offset, 4096u);
  EXPECT_EQ(text("two"), "old text");
  // Up to the limit is fine.
  EXPECT_EQ(file.value()->writeInPlace(std::string(4096, 'n')), std::nullopt);
  EXPECT_EQ(text("two"), std::string(4096, 'n'));
}

TEST_F(Replaced, ExtendedAttributesGoWithTheReplacement) {
  put("file", "old text");
  const std::string value = "kept";
  if (::setxattr(path("file").c_str(), "user.corvel", value.data(), value.size(), 0) != 0)
    GTEST_SKIP() << "the file system of " << dir_ << " takes no user attributes: " << std::strerror(errno);
  auto file = ReplacedFile::open(path("file"));
  ASSERT_TRUE(file);
  ASSERT_TRUE(file.value()->throughTemporary());
  write(*file.value(), "new text");
  ASSERT_TRUE(file.value()->commit());
  EXPECT_EQ(text("file"), "new text");
  char got[16] = {};
  // The replacement is not the file the attribute was set on, so finding it here means it was
  // copied over.
  ASSERT_EQ(::getxattr(path("file").c_str(), "user.corvel", got, sizeof got), static_cast<ssize_t>(value.size()));
  EXPECT_EQ(std::string(got, value.size()), value);
}

TEST_F(Replaced, OpenFailsAsCreatingFails) {
  put("file", "x");
  fs::create_directory(dir_ / "sub");
  fs::create_symlink(dir_ / "missing" / "x", dir_ / "dangling");
  fs::create_symlink("loop", dir_ / "loop");
  // Each path fails for a reason of its own: `file/x` goes through a regular file, `dangling`
  // points into a missing directory, `loop` points to itself, and 256 characters are one more than
  // Linux file systems commonly allow in a name.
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

TEST(MountTable, ListsItsMountPoints) {
  // The fifth field is the mount point and the fourth the root inside the mounted file system,
  // which is why `/data/hosts` is not listed. `\040` stands for a space and `\134` for a
  // backslash, undone before comparing; `\04` has too few digits and stays as it is. The last line
  // has no newline and counts all the same.
  const std::string table =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "40 22 8:1 /data/hosts /etc/hosts rw,relatime - ext4 /dev/sda1 rw\n"
      "41 22 0:5 /x /srv/my\\040file\\134.trs rw - tmpfs tmpfs rw\n"
      "42 22 0:6 / /srv/odd\\04 rw - tmpfs tmpfs rw";
  // path, listed
  const std::vector<std::pair<std::string, bool>> cases = {
      {"/etc/hosts", true},          {"/", true},       {"/srv/my file\\.trs", true}, {"/srv/odd\\04", true},
      {"/srv/my\\040file\\134.trs", false}, {"/data/hosts", false}, {"/etc", false},         {"", false},
  };
  for (const auto& [path, listed] : cases) EXPECT_EQ(mountPointListed(table, path), listed) << path;
}

}  // namespace
}  // namespace textio
