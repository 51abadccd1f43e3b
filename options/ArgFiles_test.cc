/*
 * Checks how "@name" arguments are replaced by the lines of the named files, and what happens at
 * the limits on depth, files and bytes. The tests hand expandArgumentFiles() a reader that serves
 * files from a map, one that never ends, or one that fails midway. A reader returns either a
 * source of pieces or a failure text, and the expansion returns either the arguments or a failure
 * text; the variant's index tells them apart. Some readers also record the paths opened or the
 * bytes handed out, which shows when the expansion stopped and not just how it ended.
 */
#include "options/ArgFiles.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

namespace options {
namespace {

using Expanded = std::variant<std::vector<std::string>, std::string>;

using Opened = std::variant<FilePieces, std::string>;

// Files held in memory, read `piece` bytes at a time (0: whole); a missing
// one fails with its path.
FileReader files(std::map<std::string, std::string> contents, std::vector<std::string>* opened = nullptr,
                 std::size_t piece = 0) {
  // The map is copied into the reader, so a temporary may be passed, but `opened` stays a bare
  // pointer and must outlive the reader. The path is recorded before the lookup, so a failed open
  // is listed too.
  return [contents, opened, piece](const std::string& path) {
    if (opened) opened->push_back(path);
    auto it = contents.find(path);
    if (it == contents.end()) return Opened(std::in_place_index<1>, path + ": missing");
    return Opened(std::in_place_index<0>, piecesOf(it->second, piece));
  };
}

std::vector<std::string> expanded(const std::vector<std::string>& args, const FileReader& read) {
  auto r = expandArgumentFiles(args, read);
  // The streamed std::get<1> is evaluated only when the check fails, so it does not throw on
  // success. EXPECT does not leave the function, and ASSERT cannot be used in one that returns a
  // value, so the index is tested again below.
  EXPECT_EQ(r.index(), 0u) << std::get<1>(r);
  return r.index() == 0 ? std::get<0>(r) : std::vector<std::string>{};
}

TEST(SplitLines, KeepsEmptyLinesAndCarriageReturns) {
  // A line feed ends a line and does not start another: "a\n" is one line, "\n" is one empty line,
  // and empty text has no lines at all.
  EXPECT_EQ(splitLines(""), std::vector<std::string>{});
  EXPECT_EQ(splitLines("a"), std::vector<std::string>{"a"});
  EXPECT_EQ(splitLines("a\n"), std::vector<std::string>{"a"});
  EXPECT_EQ(splitLines("\n"), std::vector<std::string>{""});
  EXPECT_EQ(splitLines("a\n\nb\r\n"), (std::vector<std::string>{"a", "", "b\r"}));
}

TEST(JoinPath, RelativeAndAbsoluteNames) {
  // An absolute name replaces the directory, a directory that ends in "/" gets no second slash,
  // and an empty directory leaves the name as it is.
  EXPECT_EQ(joinPath(".", "args"), "./args");
  EXPECT_EQ(joinPath(".", "/srv/args"), "/srv/args");
  EXPECT_EQ(joinPath("dir/", "args"), "dir/args");
  EXPECT_EQ(joinPath("", "args"), "args");
  EXPECT_EQ(directoryOf("./sub/args"), "./sub");
  EXPECT_EQ(directoryOf("args"), ".");
  // The root keeps its slash; cutting "/args" before its last slash would leave an empty name
  // instead.
  EXPECT_EQ(directoryOf("/args"), "/");
}

TEST(ExpandArgumentFiles, ReplacesReferencesByLinesInPlace) {
  // The keys start with "./" because names among the process arguments are resolved against ".".
  auto read = files({{"./args", "a\nb\n"}, {"./empty", ""}});
  EXPECT_EQ(expanded({"-d", "@args", "x"}, read), (std::vector<std::string>{"-d", "a", "b", "x"}));
  EXPECT_EQ(expanded({"@empty", "@args"}, read), (std::vector<std::string>{"a", "b"}));
  // After "--" nothing is expanded.
  EXPECT_EQ(expanded({"--", "@args"}, read), (std::vector<std::string>{"--", "@args"}));
  EXPECT_EQ(expanded({"@args", "--", "@args"}, read), (std::vector<std::string>{"a", "b", "--", "@args"}));
}

TEST(ExpandArgumentFiles, NestedNamesAreRelativeToTheirFile) {
  std::vector<std::string> opened;
  // "@inner" is looked up in ./sub, the directory of the file that names it. The "--" here comes
  // from a file and does not end expansion: "@/abs/last" after it is still replaced by "y".
  auto read = files({{"./sub/outer", "@inner\n--\n@/abs/last\n"}, {"./sub/inner", "x\n"}, {"/abs/last", "y"}},
                    &opened);
  EXPECT_EQ(expanded({"@sub/outer"}, read), (std::vector<std::string>{"x", "--", "y"}));
  EXPECT_EQ(opened, (std::vector<std::string>{"./sub/outer", "./sub/inner", "/abs/last"}));
}

TEST(ExpandArgumentFiles, ReportsAFileThatCannotBeRead) {
  auto r = expandArgumentFiles({"@missing"}, files({}));
  ASSERT_EQ(r.index(), 1u);
  EXPECT_EQ(std::get<1>(r), "./missing: missing");
  // The last line of ./a has no line feed and still counts as a reference. The nested failure
  // arrives with the reader's text unchanged.
  r = expandArgumentFiles({"@a"}, files({{"./a", "@gone"}}));
  EXPECT_EQ(std::get<1>(r), "./gone: missing");
}

TEST(ExpandArgumentFiles, ReportsALoopWithItsChain) {
  // The chain ends with the file that closes the loop, so a file that names itself is listed
  // twice.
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
  // chain(3) gives f1 "@f2", f2 "@f3" and f3 "end". For n = 1 the loop does not run and f1 holds
  // "end" itself.
  for (int i = 1; i < n; ++i) m["./f" + std::to_string(i)] = "@f" + std::to_string(i + 1) + "\n";
  m["./f" + std::to_string(n)] = "end\n";
  return m;
}

TEST(ExpandArgumentFiles, ChainsOfSixteenFilesAndNoMore) {
  EXPECT_EQ(expanded({"@f1"}, files(chain(16))), std::vector<std::string>{"end"});
  auto r = expandArgumentFiles({"@f1"}, files(chain(17)));
  ASSERT_EQ(r.index(), 1u);
  // The failure lists the whole chain, including the seventeenth file that broke the limit.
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
  // The chain is sixteen files deep, which the depth limit allows, so it is the total number of
  // files that has to stop this expansion.
  for (int i = 1; i < 16; ++i) fanOut["./f" + std::to_string(i)] = repeated("@f" + std::to_string(i + 1), 4);
  fanOut["./f16"] = "x\n";
  std::vector<std::string> opened;
  auto r = expandArgumentFiles({"@f1"}, files(fanOut, &opened));
  ASSERT_EQ(r.index(), 1u);
  EXPECT_EQ(std::get<1>(r), "argument files expand to more than 4096 files");
  // The reader was called exactly as often as the bound allows: the reference past it is refused
  // before its file is opened.
  EXPECT_EQ(opened.size(), kMaxArgumentFilesRead);
}

TEST(ExpandArgumentFiles, BoundsOnFilesReadAndBytesExpanded) {
  const std::string tooManyFiles = "argument files expand to more than 4096 files";
  const std::string tooManyBytes = "argument files expand to more than 16777216 bytes";
  // An argument counts its bytes, a zero byte and a pointer: 1 MiB here.
  const std::string line((std::size_t{1} << 20) - 1 - sizeof(char*), 'a');
  // Sixteen arguments of 1 MiB make 16777216 bytes, which is the bound itself and still accepted;
  // the seventeenth fails. The blanks read just 457 files, so they meet the byte bound and not the
  // file bound: 456 * 36864 = 16809984, while 455 would still fit.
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
      // ASSERT ends the whole test, so the cases after a failing one are not run; going on would
      // make std::get throw on the wrong alternative.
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

namespace options {
namespace {

TEST(ExpandArgumentFiles, LinesAreTheSameWhereverThePiecesOfAFileEnd) {
  // The texts put a piece's end at awkward places: between "\r" and "\n", inside a reference,
  // inside a two-byte character, and in a last line without a line feed.
  const std::map<std::string, std::string> texts = {
      {"./args", "-d\n\nx y\r\n@sub/inner\nlast"},
      {"./sub/inner", "@deeper\n--\n\n"},
      {"./sub/deeper", "@\xc3\xa9\n"},
      {"./sub/\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
  };
  // The "--" that ./sub/inner supplies leaves later references alone, while the one among the
  // process arguments keeps the final "@args" as it stands.
  const std::vector<std::string> want = {"a", "-d", "", "x y\r", "\xc3\xa9t\xc3\xa9", "--", "", "last", "--", "@args"};
  for (std::size_t piece : {0, 1, 2, 3, 5}) {
    SCOPED_TRACE(piece);
    std::vector<std::string> opened;
    EXPECT_EQ(expanded({"a", "@args", "--", "@args"}, files(texts, &opened, piece)), want);
    // Small pieces must not cause a file to be opened again or in another order.
    EXPECT_EQ(opened, (std::vector<std::string>{"./args", "./sub/inner", "./sub/deeper", "./sub/\xc3\xa9"}));
  }
}

TEST(ExpandArgumentFiles, ALineHoldingANulByteIsAFailure) {
  using namespace std::string_literals;
  // The `s` suffix keeps the literal's full length; built from a plain char pointer, each string
  // would end at its first NUL.
  const std::map<std::string, std::string> texts = {
      {"./second", "a\nfirs\0t\nb\n"s},
      {"./last", "a\n\0"s},
      {"./only", "\0\n"s},
      {"./name", "x\n@fi\0le\n"s},
      {"./outer", "@sub/inner\n"},
      {"./sub/inner", "\n\n\nx\0"s},
      {"./clean", "a\nb\n"},
  };
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"@second", "./second: line 2: argument holds a NUL byte"},
      {"@last", "./last: line 2: argument holds a NUL byte"},
      {"@only", "./only: line 1: argument holds a NUL byte"},
      {"@name", "./name: line 2: argument holds a NUL byte"},
      {"@outer", "./sub/inner: line 4: argument holds a NUL byte"},
  };
  for (std::size_t piece : {0, 1, 3}) {
    for (const auto& [ref, failure] : cases) {
      SCOPED_TRACE(ref + " in pieces of " + std::to_string(piece));
      // "@clean" comes first so that its two lines would show up in the number if counting did not
      // start anew with each file.
      auto r = expandArgumentFiles({"@clean", ref}, files(texts, nullptr, piece));
      ASSERT_EQ(r.index(), 1u);
      EXPECT_EQ(std::get<1>(r), failure);
    }
  }
}

// A file read piece by piece that never ends: `piece` again and again,
// after `start`. `handedOut` counts the bytes given.
FileReader endless(std::string start, std::string piece, std::size_t& handedOut) {
  // The counter is captured by reference and must outlive the reader and its sources, while the
  // texts are copied.
  return [start, piece, &handedOut](const std::string&) {
    // `first` belongs to one opening of the file, so opening it again would hand out `start`
    // again. With an empty `start` the endless piece comes at once.
    return Opened(std::in_place_index<0>, [start, piece, &handedOut, first = !start.empty()]() mutable {
      std::string next = first ? start : piece;
      first = false;
      // The size is added before the string is moved from.
      handedOut += next.size();
      return FilePiece(std::in_place_index<0>, std::move(next));
    });
  };
}

TEST(ExpandArgumentFiles, BoundsHoldWhileAFileIsRead) {
  const std::string tooManyBytes = "argument files expand to more than 16777216 bytes";
  // No source here ever ends, so a bound checked only at the end of a line or file would never be
  // reached.
  const std::size_t kPiece = 1 << 16;
  struct Case {
    const char* what;
    std::string start, piece;
    std::size_t mostRead;  // bytes the expansion may take before it stops
  };
  // The overshoot allowed is one piece. An empty line costs nine bytes for each byte read, so that
  // source must stop after a ninth of the bound. The NUL line has to fail on its size, as its end
  // never comes, and the endless name shows that a reference's text is bounded too.
  const Case cases[] = {
      {"one endless line", "", std::string(kPiece, '\0'), kMaxExpandedArgumentBytes + kPiece},
      {"endless empty lines", "", std::string(kPiece, '\n'), kMaxExpandedArgumentBytes / 9 + kPiece},
      {"an endless name", "@", std::string(kPiece, 'a'), kMaxExpandedArgumentBytes + kPiece},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::size_t handedOut = 0;
    auto r = expandArgumentFiles({"@endless"}, endless(c.start, c.piece, handedOut));
    ASSERT_EQ(r.index(), 1u);
    EXPECT_EQ(std::get<1>(r), tooManyBytes);
    EXPECT_LE(handedOut, c.mostRead);
  }
}

TEST(ExpandArgumentFiles, ANameIsNoArgumentOfTheList) {
  // Sixteen arguments fill the list to its bound; the line naming an empty
  // file after them adds nothing to it.
  const std::string line((std::size_t{1} << 20) - 1 - sizeof(char*), 'a');
  std::string full;
  for (int i = 0; i < 16; ++i) full += line + "\n";
  // Pieces of 64 KiB cut each 1 MiB line many times, so the count must also come out right for
  // lines that are put together from parts.
  auto read = files({{"./full", full + "@empty\n"}, {"./empty", ""}}, nullptr, 1 << 16);
  auto r = expandArgumentFiles({"@full"}, read);
  ASSERT_EQ(r.index(), 0u) << std::get<1>(r);
  EXPECT_EQ(std::get<0>(r).size(), 16u);
  // One argument more is past the bound.
  r = expandArgumentFiles({"@full", "@empty", "x"}, read);
  ASSERT_EQ(r.index(), 1u);
  EXPECT_EQ(std::get<1>(r), "argument files expand to more than 16777216 bytes");
}

TEST(ExpandArgumentFiles, TheProcessArgumentsCountTowardsTheBound) {
  const std::string tooManyBytes = "argument files expand to more than 16777216 bytes";
  auto read = files({{"./empty", ""}});
  // One argument as large as the bound allows, with or without a file.
  std::vector<std::string> args{std::string(kMaxExpandedArgumentBytes - 1 - sizeof(char*), 'a')};
  // The argument's text, zero byte and pointer add up to exactly the bound, which is still
  // accepted.
  EXPECT_EQ(expandArgumentFiles(args, read).index(), 0u);
  args.insert(args.begin(), "@empty");
  EXPECT_EQ(expandArgumentFiles(args, read).index(), 0u);
  // One argument more, before or after the file, or with none.
  args.insert(args.begin(), "");
  // Even an empty argument costs its zero byte and pointer, which is enough to pass the bound.
  EXPECT_EQ(std::get<1>(expandArgumentFiles(args, read)), tooManyBytes);
  // This removes the empty argument and "@empty", leaving the large one. With "--" added there is
  // no file to read, and the bound applies all the same.
  args.erase(args.begin(), args.begin() + 2);
  args.push_back("--");
  EXPECT_EQ(std::get<1>(expandArgumentFiles(args, read)), tooManyBytes);
}

TEST(ExpandArgumentFiles, LinesAreTakenAsTheyAreRead) {
  // A read that fails after some lines: the lines before it are expanded
  // first, so a file that one of them names is opened, and fails, first.
  std::vector<std::string> opened;
  FileReader read = [&opened](const std::string& path) {
    opened.push_back(path);
    if (path != "./args") return Opened(std::in_place_index<1>, path + ": missing");
    // `n` counts the calls on one opened source: the first yields two lines, the second a failure.
    return Opened(std::in_place_index<0>, [n = 0]() mutable {
      return ++n == 1 ? FilePiece(std::in_place_index<0>, "a\n@gone\n") : FilePiece(std::in_place_index<1>, "failed");
    });
  };
  auto r = expandArgumentFiles({"@args"}, read);
  ASSERT_EQ(r.index(), 1u);
  // Had the file been read to its end before its lines were used, the text here would be "failed".
  EXPECT_EQ(std::get<1>(r), "./gone: missing");
  EXPECT_EQ(opened, (std::vector<std::string>{"./args", "./gone"}));
}

}  // namespace
}  // namespace options
