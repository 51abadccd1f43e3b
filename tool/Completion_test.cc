// The scripts of "--help=bash" and "--help=zsh" in their shells. The bash
// function is called as bash calls it during programmable completion, and
// the candidates it leaves are compared. Both scripts are also loaded into
// an interactive shell on a pseudo-terminal (driven by zsh's zpty module),
// where a line is typed, Tab pressed and the line read back.

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

#include "tool/SpawnTest.h"

namespace tool {
namespace {

class BashCompletion : public SpawnTest {
 protected:
  /// Calls the completion function of the loaded script once per line of
  /// `calls`; each line holds the words as bash cut them (the last one
  /// under the cursor), written as words of a bash command.
  Outcome complete(const std::string& calls) {
    return bash(R"(
source <(corvel --help=bash) || exit 9
spec=$(complete -p corvel) || exit 8
fn=${spec#*-F }; fn=${fn%% *}
try() {
  COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
  COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  "$fn" corvel "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
  printf '[%s]' "${COMPREPLY[@]}"; echo
}
)" + calls);
  }
};

// Where zsh is installed, if it is.
std::string zshPath() {
  for (const char* p : {"/usr/bin/zsh", "/bin/zsh"})
    if (::access(p, X_OK) == 0) return p;
  return "";
}

/// Types each line of `lines` into an interactive `shell` ("bash" or
/// "zsh") after it ran `load`, presses Tab, and gives the line as it then
/// stands, one "line<...>" per typed line; zsh also gives the candidates
/// that the script offered, one "offered<...>" each, before the line.
/// `load` may use $SCRATCH, an empty directory outside the current one.
class TypedCompletion : public SpawnTest {
 protected:
  Outcome type(const std::string& shell, const std::string& load, const std::vector<std::string>& lines) {
    const std::string zsh = zshPath();
    const std::string log = dir().string() + ".log";
    const std::string scratch = dir().string() + ".scratch";
    std::filesystem::create_directory(scratch);
    // A C-] key that logs the line and prints a numbered mark to wait
    // for, and in zsh a compadd that logs what it is given.
    const std::string setup = "PS1=\n" + load + "\n" +
                              (shell == "zsh" ? R"(
compadd() {
  local m a=("$@")
  for m in "${(@)a[${a[(i)--]}+1,-1]}"; do print -r -- "offered<$m>" >>$LOG; done
  builtin compadd "$@"
}
n=0; show() { print -r -- "line<$BUFFER>" >>$LOG; BUFFER=; print -n "\nDONE$((++n))#\n"; }
zle -N show; bindkey '^]' show
)"
                                              : R"(
n=0; show() { printf 'line<%s>\n' "$READLINE_LINE" >>$LOG; READLINE_LINE=; printf '\nDONE%s#\n' $((++n)); }
bind -x '"\C-]": show'
)");
    const std::string start = shell == "zsh" ? zsh + " -f -i" : "/bin/bash --norc --noprofile -i";
    const std::string driver = R"(
zmodload zsh/zpty || exit 9
zpty sh "$START" || exit 8
zpty -w sh "$SETUP"
zpty -w sh 'echo RE""ADY'
zpty -r sh out '*READY*' || exit 7
n=0
for line in "$@"; do
  zpty -w -n sh "$line"$'\t\x1d'
  zpty -r sh out "*DONE$((++n))#*" || exit 6
done
zpty -d sh
)";
    Invocation inv;
    inv.argv0 = "timeout";
    inv.args = {"60", zsh, "-f", "-c", driver, "zsh"};
    inv.args.insert(inv.args.end(), lines.begin(), lines.end());
    inv.env = {{"PATH", std::filesystem::path(CORVEL_BINARY).parent_path().string() + ":/usr/bin:/bin"},
               {"START", start},
               {"SETUP", setup},
               {"LOG", log},
               {"SCRATCH", scratch},
               {"TERM", "xterm"}};
    Outcome r = run(inv, "/usr/bin/timeout");
    r.out = slurp(log);
    std::filesystem::remove(log);
    std::filesystem::remove_all(scratch);
    return r;
  }
};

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
try corvel --help =
try corvel -d =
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
            "[cops/][my\\ dir/]\n"
            "[7.trs][sub/]\n"
            "[notes.txt]\n"
            "[notes.txt]\n"
            "[html]\n"
            "[all][bash][def][html][one][text][zsh]\n"
            "[cops/][my\\ dir/]\n"
            "[my\\ dir/]\n"
            "[]\n");
}

// The words reach corvel as the shell will pass them, and the candidates
// go back quoted for the line: with backslashes, or inside a quote left
// open the way that quote needs.
TEST_F(BashCompletion, RemovesQuotingAsTheShellDoes) {
  write("db/with space/9.trs", "");
  write("db/with space/sub/1.trs", "");
  write("my dir/5.trs", "");
  write("a\"b.txt", "");
  write("a\\b.txt", "");
  write("it's.txt", "");
  write("$x.txt", "");
  Outcome r = complete(R"(
try corvel -d 'db/with\ space/' ''
try corvel -d '"db/with space"/' ''
try corvel --database = "'db/with space/'" ''
try corvel -d 'db/with\ space/' s
try corvel 'db/with\ space/'
try corvel -d 'my\ '
try corvel -o 'a\"'
try corvel -o 'a\\'
try corvel -o 'it\'
try corvel -d "'my d"
try corvel -d "db/w'ith s"
try corvel --database = "'m"
try corvel -o "'it"
try corvel -o '"a\"'
try corvel -o '"a\b'
try corvel -o '"$'
)");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "[9.trs][sub/]\n"
            "[9.trs][sub/]\n"
            "[9.trs][sub/]\n"
            "[sub/]\n"
            "[db/with\\ space/9.trs][db/with\\ space/sub/]\n"
            "[my\\ dir/]\n"
            "[a\\\"b.txt]\n"
            "[a\\\\b.txt]\n"
            "[it\\'s.txt]\n"
            "[my dir/]\n"
            "[ith space/]\n"
            "[my dir/]\n"
            "[it'\\''s.txt]\n"
            "[a\\\"b.txt]\n"
            "[a\\\\b.txt]\n"
            "[\\$x.txt]\n");
}

// Each line is typed, Tab pressed, and the line read back.
TEST_F(TypedCompletion, BashInsertsQuotedCandidates) {
  if (zshPath().empty()) GTEST_SKIP() << "zsh, whose zpty module types into bash, is not installed";
  write("db/with space/9.trs", "");
  write("my dir/5.trs", "");
  write("it's.txt", "");
  Outcome r = type("bash", "source <(corvel --help=bash)", {"corvel -d db/with\\ space/ ", "corvel -d my\\ ", "corvel --database='my",
                            "corvel -d db/w'ith ", "corvel -o \"it", "corvel -o 'it", "corvel --d"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "line<corvel -d db/with\\ space/ 9.trs >\n"
            "line<corvel -d my\\ dir/>\n"
            "line<corvel --database='my dir/'>\n"
            "line<corvel -d db/w'ith space/'>\n"
            "line<corvel -o \"it's.txt\" >\n"
            "line<corvel -o 'it'\\''s.txt' >\n"
            "line<corvel --database=>\n");
}

// bash cuts the word at "=" and readline replaces only what follows it:
// the candidates there are what comes after the "=".
TEST_F(TypedCompletion, BashCompletesRightAfterEquals) {
  if (zshPath().empty()) GTEST_SKIP() << "zsh, whose zpty module types into bash, is not installed";
  write("db/9.trs", "");
  Outcome r = type("bash", "source <(corvel --help=bash)",
                   {"corvel --database=", "corvel -d=", "corvel --output=", "corvel -o=", "corvel --help=",
                    "corvel --help=b", "corvel --output=d"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "line<corvel --database=db/>\n"
            "line<corvel -d=db/>\n"
            "line<corvel --output=db/>\n"
            "line<corvel -o=db/>\n"
            "line<corvel --help=>\n"
            "line<corvel --help=bash >\n"
            "line<corvel --output=db/>\n");
}

TEST_F(TypedCompletion, ZshCompletesWithTheScript) {
  if (zshPath().empty()) GTEST_SKIP() << "zsh is not installed";
  write("12.trs", "");
  write("13.trs", "");
  write("notes.txt", "");
  write("cops/7.trs", "");
  write("db/with space/9.trs", "");
  write("my dir/5.trs", "");
  Outcome r = type("zsh", "autoload -Uz compinit && compinit -u -D && source <(corvel --help=zsh)", {"corvel -", "corvel --d", "corvel 1", "corvel -d cops ", "corvel --database=c",
                           "corvel -o n", "corvel --help=h", "corvel -- -", "corvel -d db/with\\ space/ ",
                           "corvel -d my\\ ", "corvel --database=\"db/with space/\" ", "corvel 'my d",
                           "corvel -d db/w'ith "});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            // Flags that take a value get no blank after them.
            "offered<--help>\n"
            "offered<-d>\n"
            "offered<-h>\n"
            "offered<-o>\n"
            "offered<--database=>\n"
            "offered<--output=>\n"
            "line<corvel ->\n"
            "offered<--database=>\n"
            "line<corvel --database=>\n"
            "offered<12.trs>\n"
            "offered<13.trs>\n"
            "line<corvel 1>\n"
            "offered<7.trs>\n"
            "line<corvel -d cops 7.trs >\n"
            "offered<--database=cops/>\n"
            "line<corvel --database=cops/>\n"
            "offered<notes.txt>\n"
            "line<corvel -o notes.txt >\n"
            "offered<--help=html>\n"
            "line<corvel --help=html >\n"
            "line<corvel -- ->\n"
            "offered<9.trs>\n"
            "line<corvel -d db/with\\ space/ 9.trs >\n"
            "offered<my dir/>\n"
            "line<corvel -d my\\ dir/>\n"
            "offered<9.trs>\n"
            "line<corvel --database=\"db/with space/\" 9.trs >\n"
            "offered<my dir/>\n"
            "line<corvel 'my dir/>\n"
            "offered<db/with space/>\n"
            "line<corvel -d db/with\\ space/>\n");
}

// Installed as _corvel in a directory of $fpath, the script is autoloaded
// by compinit on the first Tab, which already completes, as every later
// Tab does.
TEST_F(TypedCompletion, ZshLoadsTheScriptFromFpath) {
  if (zshPath().empty()) GTEST_SKIP() << "zsh is not installed";
  write("12.trs", "");
  Outcome r = type("zsh",
                   "corvel --help=zsh >$SCRATCH/_corvel && fpath=($SCRATCH $fpath)"
                   " && autoload -Uz compinit && compinit -u -D",
                   {"corvel --d", "corvel 1", "corvel -o 1"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "offered<--database=>\n"
            "line<corvel --database=>\n"
            "offered<12.trs>\n"
            "line<corvel 12.trs >\n"
            "offered<12.trs>\n"
            "line<corvel -o 12.trs >\n");
}

// corvel started through a link whose name holds line breaks, quotes or
// shell syntax prints scripts that run nothing of that name, sourced or run
// whole, and still complete for it.
TEST_F(BashCompletion, ScriptsOfAnyInvocationNameRunNothingOfIt) {
  const bool zsh = !zshPath().empty();
  if (!zsh) std::cout << "zsh is not installed: only the bash script is run\n";
  const std::vector<std::string> names = {
      "cv\ntouch PWNED #",     "cv\r\ntouch PWNED #", "cv'$(touch PWNED)'", "cv\"`touch PWNED`\"\\",
      "-cv\\\ntouch PWNED", "cv; touch PWNED; #",  "cv\ttouch\tPWNED\x01\x7f",
  };
  // Each name's scripts are run whole (as `corvel --help=bash | bash`
  // would); then one shell of each kind sources all of them and looks for
  // the name's completion.
  const std::string script = R"(
touched() { if [[ -e PWNED ]]; then echo "$1 ran touch"; rm PWNED; fi; }
i=0
for name; do
  ln -s "$CORVEL" "./$name" || exit 9
  "./$name" --help=bash >$i.bash && "./$name" --help=zsh >$i.zsh || exit 8
  rm -- "./$name"
  bash --norc --noprofile $i.bash; touched "$i.bash run"
  if [[ -n $ZSH ]]; then zsh -f $i.zsh 2>/dev/null; touched "$i.zsh run"; fi
  ((++i))
done
bash --norc --noprofile -c '
  i=0
  for name; do source ./$i.bash && complete -p -- "$name" >/dev/null && echo bash; ((++i)); done' _ "$@"
touched "sourcing the bash scripts"
if [[ -n $ZSH ]]; then
  zsh -f -c '
    autoload -Uz compinit && compinit -u -D || exit 7
    i=0
    for name; do source ./$i.zsh && [[ -n $_comps[$name] ]] && echo zsh; ((++i)); done' _ "$@"
  touched "sourcing the zsh scripts"
fi
)";
  Invocation inv;
  inv.argv0 = "bash";
  inv.args = {"-c", script, "bash"};
  inv.args.insert(inv.args.end(), names.begin(), names.end());
  inv.env = {{"CORVEL", CORVEL_BINARY}, {"ZSH", zsh ? "yes" : ""}};
  Outcome r = run(inv, "/bin/bash");
  std::string expected;
  for (std::size_t i = 0; i < names.size(); ++i) expected += "bash\n";
  if (zsh)
    for (std::size_t i = 0; i < names.size(); ++i) expected += "zsh\n";
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, expected);
}

TEST_F(BashCompletion, ZshScriptRegistersItsFunction) {
  Outcome r = run({{"--help=zsh"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("#compdef corvel\n", 0), 0u);
  EXPECT_NE(r.out.find("\n    compdef _corvel_complete 'corvel'\n"), std::string::npos);
  EXPECT_NE(r.out.find("CORVEL_COMPLETE=$((CURRENT - 2)) 'corvel' \"${(@)args}\""), std::string::npos);
}

}  // namespace
}  // namespace tool
