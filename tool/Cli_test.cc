// End-to-end tests of the command line: the built corvel runs in a fresh
// directory and its standard output, standard error and status are
// compared exactly.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "testing/CorvelCommandLine.h"
#include "testing/Sanitizer.h"
#include "tool/SpawnTest.h"

namespace tool {
namespace {

// The help screens the option tests expect of the same declaration.
const std::string& kHelp80 = options::kCorvelHelp80;
const std::string& kHelp40 = options::kCorvelHelp40;

// Holds its final line feed because check() compares whole strings. ErrorMessages expects it both
// for a lone unknown word and for one that follows a valid word in a list.
const std::string kBadFormat = "unrecognised help format, expected one of: all one def html text <NUMBER>\n";

// One run and everything it must give back. The arguments leave out the program name, and a case
// that leaves out env passes an empty map.
struct Case {
  std::vector<std::string> args;
  std::string out;
  std::string err;
  int status;
  std::map<std::string, std::string> env = {};
};

class CommandLine : public SpawnTest {
 protected:
  // Runs the cases in order in the one directory of the test, so files written beforehand, or by
  // an earlier case, are visible to the later ones. The expectations do not abort, so a failing
  // case still lets the rest run.
  void check(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
      // Every case fails on the same source lines below, so the trace is what tells which
      // arguments were being run.
      SCOPED_TRACE(::testing::PrintToString(c.args));
      Invocation inv;
      inv.args = c.args;
      inv.env = c.env;
      Outcome r = run(inv);
      EXPECT_EQ(r.out, c.out);
      EXPECT_EQ(r.err, c.err);
      EXPECT_EQ(r.status, c.status);
    }
  }
};

// Help needs no two arguments: it wins over a missing one. Formats add up from left to right, so
// "--help=40" followed by "--help=text" is back at 80 columns, while "-h=TEXT,40" ends at 40. In
// "-hd x" the x is the value of -d.
TEST_F(CommandLine, HelpScreens) {
  check({
      {{"-h"}, kHelp80, "", 0},
      {{"--help"}, kHelp80, "", 0},
      {{"--he"}, kHelp80, "", 0},
      {{"--h"}, kHelp80, "", 0},
      {{"--help=text"}, kHelp80, "", 0},
      {{"--help=all"}, kHelp80, "", 0},
      {{"-h=one:def"}, kHelp80, "", 0},
      {{"--help="}, kHelp80, "", 0},
      {{"--help", "foo"}, kHelp80, "", 0},
      {{"a", "-h"}, kHelp80, "", 0},
      {{"--help=40"}, kHelp40, "", 0},
      {{"-h=TEXT,40"}, kHelp40, "", 0},
      {{"--help=40", "--help=text"}, kHelp80, "", 0},
      {{"-hd", "x"}, kHelp80, "", 0},
  });
}

TEST_F(CommandLine, HelpInOtherFormats) {
  Outcome html = run({{"--help=HTML"}});
  EXPECT_EQ(html.status, 0);
  EXPECT_EQ(html.err, "");
  // rfind() with position 0 can match only at the very start, so this tests a prefix without
  // searching the rest of the page.
  EXPECT_EQ(html.out.rfind("<table class=\"help\">\n", 0), 0u) << html.out;
  EXPECT_NE(html.out.find("<tr><td>-d</td><td>--database=DIR</td><td>Directory of COPS problems (default = ./)"
                          "</td></tr>\n"),
            std::string::npos);
  for (const char* shell : {"bash", "zsh"}) {
    Outcome script = run({{std::string("--help=") + shell}});
    EXPECT_EQ(script.status, 0);
    EXPECT_NE(script.out.find("CORVEL_COMPLETE="), std::string::npos) << shell;
  }
}

TEST_F(CommandLine, InvocationNameIsTheLastPathComponent) {
  Invocation inv{{"-h"}};
  inv.argv0 = "/usr/local/bin/corvel";
  EXPECT_EQ(run(inv).out, kHelp80);
  // The arguments stay "-h"; only the name changes. The line feeds on both sides of the expected
  // text pin the whole usage line.
  inv.argv0 = "renamer";
  EXPECT_NE(run(inv).out.find("\nrenamer [OPTIONS] ID1 ID2\n"), std::string::npos);
}

// Too many arguments are an error even next to -h, on either side of it, unlike too few. "-help"
// is read as single letters, so -h passes and -e is reported. "--=x" has an empty name, which is a
// prefix of every long flag and therefore ambiguous. In "-oh a" the h is the value of -o, which
// leaves one argument.
TEST_F(CommandLine, ErrorMessages) {
  check({
      {{}, "", "Requires at least 2 arguments, got 0\n", 1},
      {{"a"}, "", "Requires at least 2 arguments, got 1\n", 1},
      {{"a", "b", "c"}, "", "Unhandled argument, expected at most 2: c\n", 1},
      {{"-h", "a", "b", "c"}, "", "Unhandled argument, expected at most 2: c\n", 1},
      {{"a", "b", "c", "-h"}, "", "Unhandled argument, expected at most 2: c\n", 1},
      {{"--version"}, "", "Unknown flag: --version\n", 1},
      {{"--verbose=3", "a", "b"}, "", "Unknown flag: --verbose\n", 1},
      {{"-V"}, "", "Unknown flag: -V\n", 1},
      {{"-?"}, "", "Unknown flag: -?\n", 1},
      {{"-help"}, "", "Unknown flag: -e\n", 1},
      {{"--=x", "a", "b"}, "", "Ambiguous flag '--', could be any of: database output help\n", 1},
      {{"a", "b", "--database"}, "", "Flag requires argument: --database\n", 1},
      {{"a", "b", "--data"}, "", "Flag requires argument: --data\n", 1},
      {{"a", "b", "-d"}, "", "Flag requires argument: -d\n", 1},
      {{"a", "b", "--o"}, "", "Flag requires argument: --o\n", 1},
      {{"a", "b", "-o"}, "", "Flag requires argument: -o\n", 1},
      {{"--help=xyz"}, "", kBadFormat, 1},
      {{"-h=html,nope"}, "", kBadFormat, 1},
      // Values and "--" turn flag-like words into arguments.
      {{"-d", "-o", "a"}, "", "Requires at least 2 arguments, got 1\n", 1},
      {{"-oh", "a"}, "", "Requires at least 2 arguments, got 1\n", 1},
      {{"--", "-h"}, "", "Requires at least 2 arguments, got 1\n", 1},
      {{"--", "-a", "-b", "-c"}, "", "Unhandled argument, expected at most 2: -c\n", 1},
      {{"-", "", "x"}, "", "Unhandled argument, expected at most 2: x\n", 1},
  });
}

TEST_F(CommandLine, ArgumentFiles) {
  write("args", "-h\n");
  // Has no final line feed: c must still count as the third argument.
  write("three", "a\nb\nc");
  // A name inside an argument file is looked up from the directory of that file, so this one means
  // sub/inner, not ./inner.
  write("sub/outer", "@inner\n");
  write("sub/inner", "x\ny\nz\n");
  write("self", "@self\n");
  write("ping", "@pong\n");
  write("pong", "@ping\n");
  write("badref", "@nothere\n");
  // Seventeen files in a row, one more than a chain may have; the -h in the last one must never
  // take effect.
  for (int i = 1; i <= 17; ++i)
    write("deep/f" + std::to_string(i), i == 17 ? "-h\n" : "@f" + std::to_string(i + 1) + "\n");
  // The same chain with exactly sixteen files, the longest that is accepted, so its -h does give
  // the help screen.
  write("sixteen/f16", "-h\n");
  for (int i = 1; i < 16; ++i) write("sixteen/f" + std::to_string(i), "@f" + std::to_string(i + 1) + "\n");
  // Sixteen files, each naming the next four times: 4^15 files to read.
  write("fan/f16", "-h\n");
  // The chain is only sixteen deep, so the limit on depth cannot end it. The limit on the number
  // of files must: the first seven levels alone come to 1 + 4 + 16 + ... + 4096 = 5461 files, more
  // than 4096.
  for (int i = 1; i < 16; ++i) {
    std::string next = "@f" + std::to_string(i + 1) + "\n";
    write("fan/f" + std::to_string(i), next + next + next + next);
  }
  std::string tooDeep = "corvel: argument file chain longer than 16 files:\n";
  // The chain is listed from the outermost file inwards, each name as it was written where it was
  // referred to. Only the first came from the command line with its directory, hence "deep/f1" and
  // then plain "f2" to "f17".
  for (int i = 1; i <= 17; ++i) tooDeep += "  " + std::string(i == 1 ? "deep/" : "") + "f" + std::to_string(i) + "\n";
  check({
      {{"@args"}, kHelp80, "", 0},
      {{"@three"}, "", "Unhandled argument, expected at most 2: c\n", 1},
      {{"x", "@three"}, "", "Unhandled argument, expected at most 2: b\n", 1},
      {{"@sub/outer"}, "", "Unhandled argument, expected at most 2: z\n", 1},
      {{"--", "@args"}, "", "Requires at least 2 arguments, got 1\n", 1},
      {{"@self"}, "", "corvel: argument file chain loops:\n  self\n  self\n", 1},
      {{"@ping"}, "", "corvel: argument file chain loops:\n  ping\n  pong\n  ping\n", 1},
      {{"@sixteen/f1"}, kHelp80, "", 0},
      {{"@deep/f1"}, "", tooDeep, 1},
      {{"@fan/f1"}, "", "corvel: argument files expand to more than 4096 files\n", 1},
      {{"@missing"}, "", "corvel: ./missing: openFile: does not exist (No such file or directory)\n", 1},
      {{"@badref"}, "", "corvel: ./nothere: openFile: does not exist (No such file or directory)\n", 1},
      {{"@sub"}, "", "corvel: ./sub: openFile: inappropriate type (is a directory)\n", 1},
      {{"@" + (dir() / "three").string(), "-h"}, "", "Unhandled argument, expected at most 2: c\n", 1},
  });
}

// A small problem, valid for both places.
const std::string kProblem = "(VAR x)\n(RULES f(x) -> x)\n";

TEST_F(CommandLine, ArgumentsThatHoldANulByte) {
  using namespace std::string_literals;
  // Without the check, firs<NUL>t would name the problem file ./firs.
  write("firs", kProblem);
  write("a.trs", kProblem);
  // The s suffix keeps the length of the literal. Without it the string would end at the NUL byte
  // and the file would hold only "a" and "firs".
  write("id", "a\nfirs\0t\n"s);
  // The byte sits in the value of -o. Cut off there, the value would name the file "out", which
  // the last expectation of this test looks for.
  write("output", "a\na\n-o\nout\0.trs\n"s);
  write("sub/outer", "a\n@inner\n");
  write("sub/inner", "\n\0"s);
  write("name", "@fir\0st\n"s);
  write("bad", "a\n\xff\n");
  const std::string helper = "CORVEL_HELPER";
  check({
      {{"@id", "a"}, "", "corvel: ./id: line 2: argument holds a NUL byte\n", 1},
      {{"@output"}, "", "corvel: ./output: line 4: argument holds a NUL byte\n", 1},
      {{"@sub/outer"}, "", "corvel: ./sub/inner: line 2: argument holds a NUL byte\n", 1},
      {{"@name"}, "", "corvel: ./name: line 1: argument holds a NUL byte\n", 1},
      // A byte that does not decode is reported as before.
      {{"@bad"}, "", "corvel: ./bad: hGetContents: invalid argument (invalid byte sequence)\n", 1},
      {{}, "", "Error when running helper printf 'a\\nfirs\\000t\\n'\nline 2 of its output holds a NUL byte\n", 1,
       {{helper, "printf 'a\\nfirs\\000t\\n'"}}},
      {{}, "", "Error when running helper printf '\\000'\nline 1 of its output holds a NUL byte\n", 1,
       {{helper, "printf '\\000'"}}},
  });
  EXPECT_FALSE(read("out"));
}

TEST_F(CommandLine, BoundsEndAnExpansionWhileItIsRead) {
  // Such memory would count towards the peak that is compared below.
  if (sanitizer::kAddressSanitizer) GTEST_SKIP() << "the address sanitizer keeps freed memory";
  // 50 MB of line feeds, written a piece at a time so that the test itself
  // stays small: a run starts with the memory of the process it forks from.
  {
    // The enclosing block closes the stream, and so flushes it, before the first run reads the
    // file. It holds 50,000,000 bytes, about three times the 16,777,216 allowed.
    std::ofstream lines(dir() / "lines", std::ios::binary);
    const std::string piece(1'000'000, '\n');
    for (int i = 0; i < 50; ++i) lines << piece;
  }
  // 1.8 million empty arguments, and a line that never ends.
  for (const std::string ref : {"@lines", "@/dev/zero"}) {
    SCOPED_TRACE(ref);
    Invocation inv{{ref, "a", "b"}};
    const auto began = std::chrono::steady_clock::now();
    // Started and finished in two steps because finish() can also hand back the resource usage of
    // the process.
    pid_t pid = start(inv);
    struct rusage usage {};
    Outcome r = finish(pid, inv, &usage);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "corvel: argument files expand to more than 16777216 bytes\n");
    EXPECT_EQ(r.status, 1);
    // Linux gives ru_maxrss in kilobytes, hence the factor 1024. The ceiling is 64 MiB, four times
    // the bound on the expanded bytes.
    EXPECT_LE(static_cast<std::size_t>(usage.ru_maxrss) * 1024, std::size_t{64} << 20);
    EXPECT_LT(took.count(), 2.0);
  }
}

TEST_F(CommandLine, NamesInArgumentFilesAreBytesOfTheLocale) {
  // A locale whose character set is not UTF-8, made for this test.
  Outcome made = bash(
      "mkdir locale && localedef -i fr_FR -f ISO-8859-1 \"$PWD/locale/fr_FR.ISO-8859-1\" >/dev/null 2>&1\n"
      "LOCPATH=\"$PWD/locale\" LC_ALL=fr_FR.ISO-8859-1 locale charmap");
  // If the locale was not built, the charmap printed is a different one, and the test is skipped
  // rather than failed.
  if (made.out != "ISO-8859-1\n") GTEST_SKIP() << "localedef could not make an ISO-8859-1 locale: " << made.err;
  const std::map<std::string, std::string> latin1 = {{"LOCPATH", (dir() / "locale").string()},
                                                     {"LC_ALL", "fr_FR.ISO-8859-1"}};
  // The same bytes as arguments and as lines: an identifier, the name of
  // an argument file, an output file.
  write("first.trs", kProblem);
  // The byte e9 is a whole character in ISO-8859-1 but not valid UTF-8 before a dot, so a name
  // decoded with the wrong character set would not find this file.
  write("caf\xe9.trs", kProblem);
  // Expands to "first" and then, through the second file, to the same two arguments as the direct
  // run below.
  write("ids", "first\n@more\xe9\n");
  write("more\xe9", "caf\xe9\n");
  write("output", "-o\nout\xe9.trs\n");
  Invocation direct{{"first", "caf\xe9"}, latin1};
  Outcome want = run(direct);
  ASSERT_EQ(want.status, 0) << want.err;
  // With an empty result the comparisons below would prove nothing.
  ASSERT_NE(want.out, "");
  for (const auto& args : std::vector<std::vector<std::string>>{{"@ids"}, {"first", "@more\xe9"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    Outcome r = run({args, latin1});
    EXPECT_EQ(r.out, want.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
  Outcome r = run({{"@ids", "@output"}, latin1});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read("out\xe9.trs"), want.out);
  // c3 a9 is the same letter in UTF-8: the output name must not have been recoded on its way to
  // the file system.
  EXPECT_FALSE(read("out\xc3\xa9.trs"));
}

TEST_F(CommandLine, ArgumentCommand) {
  const std::string general = "CORVEL_HELPER";
  // The quotes are part of the variable's name. A shell could not assign it, but an environment
  // passed to a new process can hold it.
  const std::string own = "CORVEL_HELPER_\"CORVEL\"";
  // The lines the command prints replace the arguments, so "@ignored" is never opened. When the
  // command fails, the message ends with its standard error, or with the exit status if it wrote
  // nothing there.
  check({
      {{"@ignored"}, kHelp80, "", 0, {{general, "printf '%s\\n' -h"}}},
      // The command gets the real arguments as its parameters.
      {{"a", "b", "c"}, "", "Unhandled argument, expected at most 2: c\n", 1, {{general, "printf '%s\\n' \"$@\""}}},
      // The program's own variable comes before the general one.
      {{}, kHelp80, "", 0, {{own, "echo -h"}, {general, "exit 1"}}},
      {{}, "", "Error when running helper echo broken >&2; exit 3\nbroken\n", 1,
       {{general, "echo broken >&2; exit 3"}}},
      {{}, "", "Error when running helper exit 4\nexit status 4\n", 1, {{own, "exit 4"}}},
  });
}

// Runs `program` with `args` in `dir`, started as a parent that ignores
// the signals `ignored` and blocks `blocked`, and waits for it; its
// standard output and error go to the file `out`.
int runStartedWith(const std::filesystem::path& dir, const std::string& program, std::vector<std::string> args,
                   const std::map<std::string, std::string>& env, const std::vector<int>& ignored,
                   const std::vector<int>& blocked, const std::string& out) {
  std::vector<std::string> envText;
  for (const auto& [k, v] : env) envText.push_back(k + "=" + v);
  std::vector<char*> argv, envp;
  // Pointers are taken only once envText is complete, since a vector that grows moves its strings.
  // Both lists must end in a null pointer for execve().
  for (auto& a : args) argv.push_back(a.data());
  for (auto& e : envText) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (::chdir(dir.c_str()) != 0 || fd < 0) ::_exit(120);
    ::dup2(fd, 1), ::dup2(fd, 2);
    // Ignored signals and the signal mask survive execve(), so the program begins with exactly
    // what is set here.
    for (int sig : ignored) ::signal(sig, SIG_IGN);
    sigset_t mask;
    sigemptyset(&mask);
    for (int sig : blocked) sigaddset(&mask, sig);
    ::sigprocmask(SIG_SETMASK, &mask, nullptr);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(122);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Follows the shell's convention, so death by signal 9 gives 137. The child's own 120 and 122
  // mean that the setup or the execve() failed.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(CommandLine, ArgumentCommandStartsAsCorvelWasStarted) {
  // The command notes its ignored and blocked signals, as it finds them
  // started by corvel and started directly by the same parent.
  const std::string command = "grep -E '^Sig(Ign|Blk)' /proc/self/status > \"$1\"; echo -h";
  const std::map<std::string, std::string> env = {
      {"LC_ALL", "C.UTF-8"}, {"PATH", "/usr/bin:/bin"}, {"CORVEL_HELPER", command}};
  struct Setup {
    std::vector<int> ignored, blocked;
  };
  for (const Setup& setup : {Setup{}, Setup{{SIGINT, SIGPIPE, SIGQUIT}, {SIGUSR1, SIGTERM, SIGXFSZ}},
                             Setup{{SIGHUP, SIGXFSZ}, {SIGINT, SIGPIPE}}}) {
    SCOPED_TRACE(::testing::PrintToString(setup.ignored) + " ignored, " + ::testing::PrintToString(setup.blocked) +
                 " blocked");
    const auto byCorvel = dir() / "by-corvel", direct = dir() / "direct", out = dir() / "out";
    EXPECT_EQ(runStartedWith(dir(), CORVEL_BINARY, {"corvel", byCorvel.string()}, env, setup.ignored,
                             setup.blocked, out.string()),
              0);
    EXPECT_EQ(read("out"), kHelp80);
    // After -c and the command, "sh" becomes $0, so that the path is $1 here just as it is under
    // corvel.
    EXPECT_EQ(runStartedWith(dir(), "/bin/sh", {"/bin/sh", "-c", command, "sh", direct.string()}, env,
                             setup.ignored, setup.blocked, out.string()),
              0);
    EXPECT_EQ(read("out"), "-h\n");
    auto seen = read("by-corvel");
    ASSERT_TRUE(seen);
    // Two empty notes would also be equal, so this makes sure that grep found something.
    EXPECT_NE(seen->find("SigBlk:"), std::string::npos);
    EXPECT_EQ(seen, read("direct"));
  }
}

// CORVEL_COMPLETE is the index of the word to complete, counted from 0 without the program name;
// left empty, it means the last word. Problems are offered without ".txt" files, -d offers
// directories, and -o offers other files too. An unknown flag does not stop completion, and
// neither does a CORVEL_HELPER that would fail.
TEST_F(CommandLine, CompletionMode) {
  write("12.trs", "");
  write("34.trs", "");
  write("notes.txt", "");
  write("cops/7.trs", "");
  check({
      {{"--o"}, "--output=\n", "", 0, {{"CORVEL_COMPLETE", ""}}},
      {{"--bad", ""}, "12.trs\n34.trs\ncops/\n", "", 0, {{"CORVEL_COMPLETE", ""}}},
      {{"-d", "cops", ""}, "7.trs\n", "", 0, {{"CORVEL_COMPLETE", "2"}, {"CORVEL_HELPER", "exit 1"}}},
      {{"-o", "n"}, "notes.txt\n", "", 0, {{"CORVEL_COMPLETE", "1"}}},
      {{"-d", "c"}, "cops/\n", "", 0, {{"CORVEL_COMPLETE", "1"}}},
  });
}

}  // namespace
}  // namespace tool
