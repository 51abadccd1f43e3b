// The bash script of "--help=bash", loaded into a real bash: the function
// it registers with `complete` is called as bash calls it during
// programmable completion, and the candidates it leaves are compared.

#include <gtest/gtest.h>

#include "tool/SpawnTest.h"

namespace tool {
namespace {

class BashCompletion : public SpawnTest {};

TEST_F(BashCompletion, CompletesFlagsValuesAndProblemFiles) {
  write("12.trs", "");
  write("13.trs", "");
  write("notes.txt", "");
  write("cops/7.trs", "");
  write("cops/sub/8.trs", "");
  write("my dir/5.trs", "");
  const std::string script = R"(
source <(corvel --help=bash) || exit 9
spec=$(complete -p corvel) || exit 8
echo "$spec"
fn=${spec#*-F }; fn=${fn%% *}
# Calls the function as bash does: the words as bash cut them (also at
# "="), the index of the word under the cursor, the line and the cursor.
try() {
  COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
  COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  "$fn" corvel "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
  printf '[%s]' "${COMPREPLY[@]}"; echo
}
try corvel -
try corvel --d
try corvel 1
try corvel 12.trs ''
try corvel -d cops ''
try corvel --database = c
try corvel --database =
try corvel --database = cops ''
try corvel -o n
try corvel --output = no
try corvel --help = h
try corvel m
try corvel -- -
)";
  Outcome r = bash(script);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "complete -F _corvel_complete corvel\n"
            "[--database=][--help][--output=][-d][-h][-o]\n"
            "[--database=]\n"
            "[12.trs][13.trs]\n"
            "[12.trs][13.trs][cops/][my\\ dir/]\n"
            "[7.trs][sub/]\n"
            "[cops/]\n"
            "[=cops/][=my\\ dir/]\n"
            "[7.trs][sub/]\n"
            "[notes.txt]\n"
            "[notes.txt]\n"
            "[html]\n"
            "[my\\ dir/]\n"
            "[]\n");
}

TEST_F(BashCompletion, ZshScriptRegistersItsFunction) {
  Outcome r = run({{"--help=zsh"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("#compdef corvel\n", 0), 0u);
  EXPECT_NE(r.out.find("\ncompdef _corvel_complete 'corvel'\n"), std::string::npos);
  EXPECT_NE(r.out.find("CORVEL_COMPLETE=$((CURRENT - 2)) 'corvel' \"${(@)words[2,-1]}\""), std::string::npos);
}

}  // namespace
}  // namespace tool
