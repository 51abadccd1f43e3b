/*
 * Runs completions() on a small directory tree held in memory, and checks how the completion
 * variable is read and what the scripts contain. The tree stands in for the directory lister, so
 * the expected candidates also show which directory was asked for.
 */
#include "options/Complete.h"

#include <gtest/gtest.h>

#include <map>

#include "testing/CorvelCommandLine.h"

namespace options {
namespace {

// A small tree: ./{12.trs, 34.trs, notes.txt, .hidden.trs, cops/, out/}
// and cops/{1.trs, sub/}.
DirLister tree() {
  // The keys are the exact spellings that get listed: "./cops/" for the word "cops/" in ".",
  // "cops" for "-d cops", and "cops/sub/" for "sub/" below that. Any other spelling finds nothing,
  // so a change in how paths are joined shows up as missing candidates.
  std::map<std::string, std::vector<DirEntry>> dirs = {
      {".", {{"12.trs", false}, {"34.trs", false}, {"notes.txt", false}, {".hidden.trs", false},
             {"cops", true}, {"out", true}, {".", true}, {"..", true}}},
      {"./cops/", {{"1.trs", false}, {"sub", true}}},
      {"cops", {{"1.trs", false}, {"sub", true}}},
      {"cops/sub/", {{"9.trs", false}}},
  };
  return [dirs](const std::string& dir) {
    auto it = dirs.find(dir);
    return it == dirs.end() ? std::vector<DirEntry>{} : it->second;
  };
}

using Words = std::vector<std::string>;

TEST(Completions, OffersWhatFitsTheArgument) {
  // Each case holds the arguments, the index to complete and the candidates in sorted order.
  // notes.txt is offered for -o but not as a positional argument, where the extension filters it
  // out.
  const std::vector<std::tuple<Words, std::size_t, Words>> cases = {
      // Positional: problem files and directories.
      {{}, 0, {"12.trs", "34.trs", "cops/", "out/"}},
      {{"1"}, 0, {"12.trs"}},
      {{"cops/"}, 0, {"cops/1.trs", "cops/sub/"}},
      {{"."}, 0, {".hidden.trs"}},
      // In the directory that -d names.
      {{"-d", "cops", ""}, 2, {"1.trs", "sub/"}},
      {{"--database=cops", "s"}, 1, {"sub/"}},
      {{"--data", "cops", "sub/"}, 2, {"sub/9.trs"}},
      // Flags.
      {{"-"}, 0, {"--database=", "--help", "--output=", "-d", "-h", "-o"}},
      {{"--o"}, 0, {"--output="}},
      {{"--x"}, 0, {}},
      // Values: directories for -d, files for -o.
      {{"-d", ""}, 1, {"cops/", "out/"}},
      {{"-o", "n"}, 1, {"notes.txt"}},
      {{"--database="}, 0, {"--database=cops/", "--database=out/"}},
      {{"--out=c"}, 0, {"--out=cops/"}},
      {{"-dc"}, 0, {"-dcops/"}},
      {{"--help=h"}, 0, {"--help=html"}},
      // After "--" everything is positional.
      {{"--", "-"}, 1, {}},
      {{"--", ""}, 1, {"12.trs", "34.trs", "cops/", "out/"}},
  };
  for (const auto& [args, index, expected] : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    EXPECT_EQ(completions(corvelDeclaration(), args, index, tree()), expected);
  }
}

TEST(CompletionIndex, NumberOrLastArgument) {
  EXPECT_EQ(completionIndex("", 0), 0u);
  EXPECT_EQ(completionIndex("", 3), 2u);
  EXPECT_EQ(completionIndex("1", 3), 1u);
  EXPECT_EQ(completionIndex("7", 3), 3u);
  EXPECT_EQ(completionIndex("x", 3), 2u);
  // Too many digits to be taken as a number, so the last argument is chosen.
  EXPECT_EQ(completionIndex("99999999999999", 3), 2u);
}

TEST(Scripts, NameTheProgramAndTheCompletionVariable) {
  std::string bash = bashScript(corvelDeclaration());
  EXPECT_NE(bash.find("complete -F _corvel_complete 'corvel'\n"), std::string::npos);
  EXPECT_NE(bash.find("CORVEL_COMPLETE=$cur 'corvel' \"${words[@]}\""), std::string::npos);
  std::string zsh = zshScript(corvelDeclaration());
  // rfind() with position 0 can match only at the start, so this checks that the script begins
  // with the line.
  EXPECT_EQ(zsh.rfind("#compdef corvel\n", 0), 0u);
  EXPECT_NE(zsh.find("compdef _corvel_complete 'corvel'\n"), std::string::npos);
}

}  // namespace
}  // namespace options
