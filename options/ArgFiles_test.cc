#include "options/ArgFiles.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

namespace options {
namespace {

using Expanded = std::variant<std::vector<std::string>, std::string>;

// Files held in memory; a missing one fails with its path.
FileReader files(std::map<std::string, std::string> contents, std::vector<std::string>* opened = nullptr) {
  return [contents, opened](const std::string& path) {
    if (opened) opened->push_back(path);
    auto it = contents.find(path);
    if (it == contents.end()) return FileText(std::in_place_index<1>, path + ": missing");
    return FileText(std::in_place_index<0>, it->second);
  };
}

std::vector<std::string> expanded(const std::vector<std::string>& args, const FileReader& read) {
  auto r = expandArgumentFiles(args, read);
  EXPECT_EQ(r.index(), 0u) << std::get<1>(r);
  return r.index() == 0 ? std::get<0>(r) : std::vector<std::string>{};
}

TEST(SplitLines, KeepsEmptyLinesAndCarriageReturns) {
  EXPECT_EQ(splitLines(""), std::vector<std::string>{});
  EXPECT_EQ(splitLines("a"), std::vector<std::string>{"a"});
  EXPECT_EQ(splitLines("a\n"), std::vector<std::string>{"a"});
  EXPECT_EQ(splitLines("\n"), std::vector<std::string>{""});
  EXPECT_EQ(splitLines("a\n\nb\r\n"), (std::vector<std::string>{"a", "", "b\r"}));
}

TEST(JoinPath, RelativeAndAbsoluteNames) {
  EXPECT_EQ(joinPath(".", "args"), "./args");
  EXPECT_EQ(joinPath(".", "/srv/args"), "/srv/args");
  EXPECT_EQ(joinPath("dir/", "args"), "dir/args");
  EXPECT_EQ(joinPath("", "args"), "args");
  EXPECT_EQ(directoryOf("./sub/args"), "./sub");
  EXPECT_EQ(directoryOf("args"), ".");
  EXPECT_EQ(directoryOf("/args"), "/");
}

TEST(ExpandArgumentFiles, ReplacesReferencesByLinesInPlace) {
  auto read = files({{"./args", "a\nb\n"}, {"./empty", ""}});
  EXPECT_EQ(expanded({"-d", "@args", "x"}, read), (std::vector<std::string>{"-d", "a", "b", "x"}));
  EXPECT_EQ(expanded({"@empty", "@args"}, read), (std::vector<std::string>{"a", "b"}));
  // After "--" nothing is expanded.
  EXPECT_EQ(expanded({"--", "@args"}, read), (std::vector<std::string>{"--", "@args"}));
  EXPECT_EQ(expanded({"@args", "--", "@args"}, read), (std::vector<std::string>{"a", "b", "--", "@args"}));
}

TEST(ExpandArgumentFiles, NestedNamesAreRelativeToTheirFile) {
  std::vector<std::string> opened;
  auto read = files({{"./sub/outer", "@inner\n--\n@/abs/last\n"}, {"./sub/inner", "x\n"}, {"/abs/last", "y"}},
                    &opened);
  EXPECT_EQ(expanded({"@sub/outer"}, read), (std::vector<std::string>{"x", "--", "y"}));
  EXPECT_EQ(opened, (std::vector<std::string>{"./sub/outer", "./sub/inner", "/abs/last"}));
}

TEST(ExpandArgumentFiles, ReportsAFileThatCannotBeRead) {
  auto r = expandArgumentFiles({"@missing"}, files({}));
  ASSERT_EQ(r.index(), 1u);
  EXPECT_EQ(std::get<1>(r), "./missing: missing");
  r = expandArgumentFiles({"@a"}, files({{"./a", "@gone"}}));
  EXPECT_EQ(std::get<1>(r), "./gone: missing");
}

TEST(ExpandArgumentFiles, ReportsALoopWithItsChain) {
  auto r = expandArgumentFiles({"@self"}, files({{"./self", "@self\n"}}));
  ASSERT_EQ(r.index(), 1u);
  EXPECT_EQ(std::get<1>(r), "argument file chain loops:\n  self\n  self");
  r = expandArgumentFiles({"@a"}, files({{"./a", "x\n@b"}, {"./b", "@a"}}));
  EXPECT_EQ(std::get<1>(r), "argument file chain loops:\n  a\n  b\n  a");
  // The same file twice side by side is no loop.
  EXPECT_EQ(expanded({"@a", "@a"}, files({{"./a", "x"}})), (std::vector<std::string>{"x", "x"}));
}

// f1 refers to f2, ..., f(n-1) refers to fn, which holds "end".
std::map<std::string, std::string> chain(int n) {
  std::map<std::string, std::string> m;
  for (int i = 1; i < n; ++i) m["./f" + std::to_string(i)] = "@f" + std::to_string(i + 1) + "\n";
  m["./f" + std::to_string(n)] = "end\n";
  return m;
}

TEST(ExpandArgumentFiles, ChainsOfSixteenFilesAndNoMore) {
  EXPECT_EQ(expanded({"@f1"}, files(chain(16))), std::vector<std::string>{"end"});
  auto r = expandArgumentFiles({"@f1"}, files(chain(17)));
  ASSERT_EQ(r.index(), 1u);
  std::string expected = "argument file chain longer than 16 files:";
  for (int i = 1; i <= 17; ++i) expected += "\n  f" + std::to_string(i);
  EXPECT_EQ(std::get<1>(r), expected);
}


// `count` lines of `line`.
std::string repeated(const std::string& line, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += line + "\n";
  return text;
}

TEST(ExpandArgumentFiles, FilesNamingTheNextSeveralTimesEndAtTheBound) {
  // Sixteen files, each naming the next four times: 4^15 files to read.
  std::map<std::string, std::string> fanOut;
  for (int i = 1; i < 16; ++i) fanOut["./f" + std::to_string(i)] = repeated("@f" + std::to_string(i + 1), 4);
  fanOut["./f16"] = "x\n";
  std::vector<std::string> opened;
  auto r = expandArgumentFiles({"@f1"}, files(fanOut, &opened));
  ASSERT_EQ(r.index(), 1u);
  EXPECT_EQ(std::get<1>(r), "argument files expand to more than 4096 files");
  EXPECT_EQ(opened.size(), kMaxArgumentFilesRead);
}

TEST(ExpandArgumentFiles, BoundsOnFilesReadAndBytesExpanded) {
  const std::string tooManyFiles = "argument files expand to more than 4096 files";
  const std::string tooManyBytes = "argument files expand to more than 16777216 bytes";
  // An argument counts its bytes, a zero byte and a pointer: 1 MiB here.
  const std::string line((std::size_t{1} << 20) - 1 - sizeof(char*), 'a');
  const std::map<std::string, std::string> texts = {
      {"./empty", ""},
      {"./line", line},
      {"./blanks", repeated("", 4096)},
      // Each names "empty": with themselves, 4096 and 4097 files read.
      {"./at-bound", repeated("@empty", 4095)},
      {"./beyond", repeated("@empty", 4096)},
      {"./lines16", repeated("@line", 16)},
      {"./lines17", repeated("@line", 17)},
      {"./blanks-many", repeated("@blanks", 456)},
  };
  const std::vector<std::tuple<std::string, std::size_t, std::string>> cases = {
      // reference, arguments expected (when it succeeds), failure expected
      {"@at-bound", 0, ""},
      {"@beyond", 0, tooManyFiles},
      {"@lines16", 16, ""},
      {"@lines17", 0, tooManyBytes},
      // Empty arguments still count: 456 * 4096 * 9 bytes is past the bound.
      {"@blanks-many", 0, tooManyBytes},
  };
  for (const auto& [ref, count, failure] : cases) {
    SCOPED_TRACE(ref);
    auto r = expandArgumentFiles({ref}, files(texts));
    if (failure.empty()) {
      ASSERT_EQ(r.index(), 0u) << std::get<1>(r);
      EXPECT_EQ(std::get<0>(r).size(), count);
    } else {
      ASSERT_EQ(r.index(), 1u);
      EXPECT_EQ(std::get<1>(r), failure);
    }
  }
}

}  // namespace
}  // namespace options
