// End-to-end tests of whole runs: the built corvel reads problems from a
// scratch directory, and its output, its reports and its status are
// compared exactly.

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>
#include <iostream>
#include <map>
#include <optional>
#include <vector>

#include "testing/Sanitizer.h"
#include "tool/SpawnTest.h"

namespace tool {
namespace {

const std::string kFirst =
    "(VAR x y)\n"
    "(RULES\n"
    "  plus(0, y) -> y\n"
    "  plus(s(x), y) -> s(plus(x, y))\n"
    ")\n";

// plus has another arity than in the first problem, y is a variable there
// and s a function symbol: all three are renamed.
const std::string kSecond =
    "(VAR x s)\n"
    "(RULES\n"
    "  plus(s, x, 0) -> s\n"
    "  x -> y\n"
    ")\n";

const std::string kRenamed =
    "(VAR\n"
    "    x s'\n"
    ")\n"
    "(RULES\n"
    "    plus'(s',x,0()) -> s'\n"
    "    x -> y'()\n"
    ")\n"
    "\n";

std::string missing(const std::string& path) {
  return "following error occured:\nFileReadError " + path +
         ": openFile: does not exist (No such file or directory)\n";
}

const std::string kMzero = "corvel: user error (mzero)\n";

class Run : public SpawnTest {
 protected:
  void SetUp() override {
    SpawnTest::SetUp();
    write("a.trs", kFirst);
    write("b.trs", kSecond);
  }
};

TEST_F(Run, WritesTheRenamedProblemToStandardOutput) {
  Outcome r = run({{"a", "b"}});
  EXPECT_EQ(r.out, kRenamed);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  // Identifiers with the extension, and flags after them, read the same files.
  EXPECT_EQ(run({{"a.trs", "-d", ".", "b.trs"}}).out, kRenamed);
  EXPECT_EQ(run({{"--", "./a", "b"}}).out, kRenamed);
}

TEST_F(Run, WritesTheRenamedProblemToTheOutputFile) {
  write("out.trs", "old text that is longer than the new one\n" + std::string(1000, 'z'));
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"a", "b", "-o", "out.trs"}, {"--out=out.trs", "a", "b"}, {"a", "b", "-oout.trs"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    Outcome r = run({args});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read("out.trs"), kRenamed);
  }
  // "-oh" is the output file h, not a help request.
  EXPECT_EQ(run({{"-oh", "a", "b"}}).status, 0);
  EXPECT_EQ(read("h"), kRenamed);
}

TEST_F(Run, CreatesTheOutputFileWithTheFileCreationMask) {
  Outcome r = bash("umask 027 && corvel a b -o new.trs && stat -c %a new.trs");
  EXPECT_EQ(r.out, "640\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read("new.trs"), kRenamed);
}

TEST_F(Run, OutputFileMayBeAProblemFile) {
  Outcome r = run({{"a", "b", "-o", "b.trs"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read("b.trs"), kRenamed);
  EXPECT_EQ(read("a.trs"), kFirst);
}

TEST_F(Run, TheSameProblemTwice) {
  Outcome r = run({{"a", "a"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("(RULES\n"), std::string::npos);
}

// A new name never falls on a name that the second problem keeps: a
// symbol that its signature leaves out, or such a constant, which a
// variable would otherwise take.
TEST_F(Run, NewNamesAvoidSymbolsTheSignatureLeavesOut) {
  struct Case {
    const char* what;
    std::string first, second, want;
  };
  const Case cases[] = {
      {"a symbol", "(RULES f(a,b) -> a)\n", "(SIG (f 1)) (RULES f(f'(a,b)) -> f(a))\n",
       "(VAR\n"
       "    \n"
       ")\n"
       "(SIG\n"
       "    (f'' 1)\n"
       ")\n"
       "(RULES\n"
       "    f''(f'(a(),b())) -> f''(a())\n"
       ")\n"
       "\n"},
      {"a variable", "(VAR y) (RULES f(x) -> y)\n", "(VAR x) (SIG (g 1)) (RULES g(x') -> x)\n",
       "(VAR\n"
       "    x''\n"
       ")\n"
       "(SIG\n"
       "    (g 1)\n"
       ")\n"
       "(RULES\n"
       "    g(x'()) -> x''\n"
       ")\n"
       "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write("first.trs", c.first);
    write("second.trs", c.second);
    Outcome r = run({{"first", "second"}});
    EXPECT_EQ(r.out, c.want);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

TEST_F(Run, ProblemPathsInReports) {
  // The first problem is missing: its report shows the path that was tried.
  const std::string abs = (dir() / "abs" / "12").string();
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"12", "b"}, "./12.trs"},
      {{"12.trs", "b"}, "./12.trs"},
      {{"-d", "cops", "12", "b"}, "cops/12.trs"},
      {{"-d", "cops/", "12", "b"}, "cops/12.trs"},
      {{"-d", "cops", "12.TRS", "b"}, "cops/12.TRS.trs"},
      {{"-d", "cops", "12.txt", "b"}, "cops/12.txt.trs"},
      {{"-d", "cops", "12.", "b"}, "cops/12..trs"},
      {{"-d", "cops", "a.b/12", "b"}, "cops/a.b/12.trs"},
      {{"-d", "cops", "sub/12.trs", "b"}, "cops/sub/12.trs"},
      {{"-d", "cops", abs, "b"}, abs + ".trs"},
      {{"-d", "", "12", "b"}, "12.trs"},
      {{"", "b"}, "./.trs"},
      // The flag forms that name the directory.
      {{"--data=x", "12", "b"}, "x/12.trs"},
      {{"--d", "x", "12", "b"}, "x/12.trs"},
      {{"-d", "-o", "12", "b"}, "-o/12.trs"},
      {{"-database", "12", "b"}, "atabase/12.trs"},
      {{"-d", "x", "-d", "y", "12", "b"}, "y/12.trs"},
      {{"--database=", "12", "b"}, "12.trs"},
      {{"--", "-a", "-b"}, "./-a.trs"},
      {{"-", "b"}, "./-.trs"},
  };
  for (const auto& [args, path] : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    Outcome r = run({args});
    EXPECT_EQ(r.out, missing(path));
    EXPECT_EQ(r.err, kMzero);
    EXPECT_EQ(r.status, 1);
  }
}

TEST_F(Run, MissingFirstProblemStopsBeforeTheSecond) {
  // Both are missing: only the first is reported.
  Outcome r = run({{"12", "34", "-o", "out.trs"}});
  EXPECT_EQ(r.out, missing("./12.trs"));
  EXPECT_EQ(r.err, kMzero);
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(read("out.trs"));
}

TEST_F(Run, ParseErrorInTheSecondProblemLeavesTheOutputFileAlone) {
  write("34.trs", "");
  const std::string report =
      "following error occured:\n"
      "SomeParseError \"<file ./34.trs>\" (line 1, column 1):\n"
      "unexpected end of input\n"
      "expecting white space, VAR block, THEORY block, SIG block, RULES block, STRATEGY block, STARTTERM block or "
      "comment\n";
  Outcome r = run({{"a", "34", "-o", "out.trs"}});
  EXPECT_EQ(r.out, report);
  EXPECT_EQ(r.err, kMzero);
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(read("out.trs"));

  write("out.trs", "kept");
  EXPECT_EQ(run({{"a", "34", "-o", "out.trs"}}).status, 1);
  EXPECT_EQ(read("out.trs"), "kept");
}

TEST_F(Run, UndecodableProblem) {
  write("bad.trs", "(VAR x)\n(COMMENT \xff)\n");
  Outcome r = run({{"a", "bad"}});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "corvel: ./bad.trs: hGetContents: invalid argument (invalid byte sequence)\n");
  EXPECT_EQ(r.status, 1);
}

// Starts a process that writes what `text()` makes into the pipe `name`
// of the scratch directory, once a reader opens it. It gives up after a
// while, so that a run which never opens the pipe cannot hang the test.
template <class Text>
pid_t feedPipe(const std::filesystem::path& path, Text text) {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(60);
    int fd = ::open(path.c_str(), O_WRONLY);
    if (fd < 0) ::_exit(1);
    const std::string bytes = text();
    for (std::size_t done = 0; done < bytes.size();) {
      ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) ::_exit(2);
      done += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  return pid;
}

// Whether the writer `pid` of `feedPipe` wrote everything.
bool fedWhole(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(Run, AProblemFromAPipeReadsAsFromAFile) {
  // The reports name the same path, show the same positions, and a parse
  // error and a byte that does not decode come in the order of the text.
  const std::string longComment = "(COMMENT " + std::string(100000, 'c');
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"reads", kSecond},
      {"empty", ""},
      {"ill-formed", "(VAR x)\n(RULES f(x) -> x)\n  y\n"},
      {"never closed", "(VAR x)\n(RULES f(x -> x\n"},
      {"undecodable", "(VAR x)\n(COMMENT \xff)\n"},
      {"cut off at the end", "(VAR x)\xC3"},
      {"parse error, then a bad byte", "(VAR x)\n y \xff\n"},
      {"bad byte, then a parse error", "(VAR \xff)\n y\n"},
      {"bad byte beyond the first piece", longComment + "\xff)"},
      {"parse error beyond the first piece", longComment + ") y"},
  };
  for (const auto& c : cases) {
    const std::string& what = c.first;
    const std::string& text = c.second;  // a binding, which clang 14 cannot capture
    SCOPED_TRACE(what);
    std::filesystem::remove(dir() / "p.trs");
    write("p.trs", text);
    Outcome fromFile = run({{"a", "p"}});
    std::filesystem::remove(dir() / "p.trs");
    ASSERT_EQ(::mkfifo((dir() / "p.trs").c_str(), 0644), 0);
    pid_t writer = feedPipe(dir() / "p.trs", [&] { return text; });
    Outcome fromPipe = run({{"a", "p"}});
    EXPECT_TRUE(fedWhole(writer));
    EXPECT_EQ(fromPipe.out, fromFile.out);
    EXPECT_EQ(fromPipe.err, fromFile.err);
    EXPECT_EQ(fromPipe.status, fromFile.status);
    EXPECT_EQ(fromFile.status, what == "reads" ? 0 : 1);
  }
}

TEST_F(Run, ABigProblemFromAPipeTakesLittleMemory) {
  if (sanitizer::kAddressSanitizer) GTEST_SKIP() << "the address sanitizer keeps freed memory";
  // 50 MB through a pipe, read by the fast reader: within five times its
  // size, as from a file.
  constexpr std::size_t kSize = 50'000'000;
  ASSERT_EQ(::mkfifo((dir() / "big.trs").c_str(), 0644), 0);
  Invocation inv{{"a", "big"}};
  inv.stdoutPath = "/dev/null";
  // The run starts before the text is made, so that none of the test's
  // memory counts as the run's.
  pid_t pid = start(inv);
  pid_t writer = feedPipe(dir() / "big.trs", [&] {
    std::string text = "(VAR x y)\n(RULES\n";
    text.reserve(kSize + 100);
    for (int i = 0; text.size() < kSize; ++i)
      text.append("  f").append(std::to_string(i % 1000)).append("(x, g(y, s(0))) -> g(x, h(y))\n");
    return text + ")\n";
  });
  struct rusage usage {};
  Outcome r = finish(pid, inv, &usage);
  EXPECT_TRUE(fedWhole(writer));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_LE(static_cast<std::size_t>(usage.ru_maxrss) * 1024, 5 * kSize);
}

TEST_F(Run, OutputFileErrors) {
  std::filesystem::create_directory(dir() / "outdir");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/nonexistent/out.trs", "corvel: /nonexistent/out.trs: openFile: does not exist (No such file or directory)\n"},
      {"outdir", "corvel: outdir: openFile: inappropriate type (Is a directory)\n"},
      {"", "corvel: : openFile: does not exist (No such file or directory)\n"},
  };
  for (const auto& [path, err] : cases) {
    SCOPED_TRACE(path);
    Outcome r = run({{"a", "b", "-o", path}});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(r.status, 1);
  }
}

TEST_F(Run, OutputFileWithoutWritePermission) {
  std::string path = "out.trs";
  write(path, "kept");
  ::chmod((dir() / path).c_str(), 0444);
  if (::access((dir() / path).c_str(), W_OK) == 0) {
    // Root writes anyway; a sysfs file without a store refuses even root.
    path = "/sys/kernel/notes";
    int fd = ::open(path.c_str(), O_WRONLY);
    int err = errno;
    if (fd >= 0) ::close(fd);
    if (fd >= 0 || err != EACCES) GTEST_SKIP() << "running as root, and " << path << " does not refuse writing";
  }
  Outcome r = run({{"a", "b", "-o", path}});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "corvel: " + path + ": openFile: permission denied (Permission denied)\n");
  EXPECT_EQ(r.status, 1);
}

TEST_F(Run, FullDiskIsAFailure) {
  Invocation inv{{"a", "b"}};
  inv.stdoutPath = "/dev/full";
  Outcome r = run(inv);
  EXPECT_EQ(r.err, "corvel: <stdout>: hFlush: resource exhausted (No space left on device)\n");
  EXPECT_EQ(r.status, 1);

  inv.args = {"a", "b", "-o", "/dev/full"};
  inv.stdoutPath.reset();
  r = run(inv);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "corvel: /dev/full: hFlush: resource exhausted (No space left on device)\n");
  EXPECT_EQ(r.status, 1);

  // Help text is output too.
  inv = Invocation{{"-h"}};
  inv.stdoutPath = "/dev/full";
  r = run(inv);
  EXPECT_EQ(r.err, "corvel: <stdout>: hFlush: resource exhausted (No space left on device)\n");
  EXPECT_EQ(r.status, 1);
}

// A second problem of `count` rules, some 26 bytes of output each.
std::string problemOfRules(int count) {
  std::string text = "(VAR x)\n(RULES\n";
  for (int i = 0; i < count; ++i) text += "  f" + std::to_string(i) + "(x) -> g(x, x, x)\n";
  return text + ")\n";
}

// A second problem whose output is far longer than a pipe holds.
std::string longProblem() { return problemOfRules(40000); }

TEST_F(Run, LongOutputToAFullDisk) {
  write("long.trs", longProblem());
  Invocation inv{{"a", "long"}};
  inv.stdoutPath = "/dev/full";
  Outcome r = run(inv);
  EXPECT_EQ(r.err, "corvel: <stdout>: hPutStr: resource exhausted (No space left on device)\n");
  EXPECT_EQ(r.status, 1);
}

TEST_F(Run, ExhaustedMemoryEndsInTheReport) {
  // Each rule makes ten nodes: reading a million of them needs far more
  // than the address space the run is given.
  std::string big = "(VAR x)\n(RULES\n";
  for (int i = 0; i < 1'000'000; ++i) big += "f(x,g(x),h(a,b)) -> g(x)\n";
  write("big.trs", big + ")\n");
  for (const char* limit : {"60000", "120000"}) {
    Outcome r = bash(std::string("ulimit -v ") + limit + "; corvel a big");
    EXPECT_EQ(r.out, "") << limit;
    EXPECT_EQ(r.err, "corvel: out of memory\n") << limit;
    EXPECT_EQ(r.status, 1) << limit;
  }
}

TEST_F(Run, ClosedPipeEndsTheRunQuietly) {
  write("long.trs", longProblem());
  Outcome r = bash("corvel a long | head -n 1; echo \"status ${PIPESTATUS[0]}\"");
  EXPECT_EQ(r.out, "(VAR\nstatus 0\n");
  EXPECT_EQ(r.err, "");
  // The reader's report meets the closed pipe too; corvel starts only once
  // the reading end has long been closed.
  r = bash("{ sleep 0.5; corvel 12 34; } | true; echo \"status ${PIPESTATUS[0]}\"");
  EXPECT_EQ(r.out, "status 0\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(Run, InterruptEndsTheRunAsTheSignalDoes) {
  // The first problem is a pipe that nobody writes: the run waits on it.
  ASSERT_EQ(::mkfifo((dir() / "slow.trs").c_str(), 0644), 0);
  // Job control keeps the interrupt of the background run at its default.
  Outcome r = bash(
      "set -m\n"
      "exec 3>&2 2>/dev/null\n"  // no job notices from bash
      "corvel slow b 2>&3 & pid=$!\n"
      "sleep 0.3\n"
      "kill -INT $pid\n"
      "(sleep 10; kill -KILL $pid) >/dev/null 2>&1 & dog=$!\n"
      "wait $pid; status=$?\n"
      "kill $dog 2>/dev/null\n"
      "echo \"status $status\"\n");
  EXPECT_EQ(r.out, "status 130\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(Run, ClosedStandardDescriptorsStayClosedToTheFilesTheRunOpens) {
  write("args", "a\nb\n");
  const std::string badDescriptor = "corvel: <stdout>: hFlush: inappropriate type (Bad file descriptor)\n";
  struct Case {
    std::string command;  // run by bash, corvel's standard streams closed as it says
    std::string err;
    int status;
    bool written;  // whether out.trs holds the renamed problem (else there is none)
    std::map<std::string, std::string> env = {};
  };
  const std::string helper = "printf '%s\\n' a b -o out.trs";
  const std::vector<Case> cases = {
      {"corvel a b -o out.trs >&-", "", 0, true},
      {"corvel a b -o out.trs 2>&-", "", 0, true},
      {"corvel a b -o out.trs <&-", "", 0, true},
      {"corvel a b -o out.trs <&- >&- 2>&-", "", 0, true},
      {"corvel a b >&-", badDescriptor, 1, false},
      {"corvel @args >&-", badDescriptor, 1, false},
      {"corvel @args -o out.trs <&- >&-", "", 0, true},
      {"corvel a missing -o out.trs >&-", badDescriptor, 1, false},
      // The pipes of the argument command are not the command's 0 and 1.
      {"corvel <&- >&-", "", 0, true, {{"CORVEL_HELPER", helper}}},
      {"corvel <&- >&- 2>&-", "", 0, true, {{"CORVEL_HELPER", helper}}},
      {"corvel >&- 2>&-", "", 0, true, {{"CORVEL_HELPER", helper}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    std::filesystem::remove(dir() / "out.trs");
    Outcome r = bash(c.command + "; echo \"status $?\"", c.env);
    EXPECT_EQ(r.out, "status " + std::to_string(c.status) + "\n");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(read("out.trs"), c.written ? std::optional(kRenamed) : std::nullopt);
    EXPECT_EQ(read("args"), "a\nb\n");
    EXPECT_EQ(read("a.trs"), kFirst);
    EXPECT_EQ(read("b.trs"), kSecond);
  }
}

// Whether the run `pid` has ended, waiting up to `seconds`; it is left to
// be reaped.
bool endsWithin(pid_t pid, double seconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  do {
    siginfo_t info{};
    if (::waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < until);
  return false;
}

// Stops the run `pid`; whether it stopped outside any system call (with
// /proc/PID/syscall unreadable, taken as so). A run that has ended is left
// to be reaped.
bool stopBetweenCalls(pid_t pid) {
  ::kill(pid, SIGSTOP);
  siginfo_t info{};
  if (::waitid(P_PID, pid, &info, WSTOPPED | WEXITED | WNOWAIT) != 0 || info.si_code != CLD_STOPPED) return false;
  int stopped = 0;
  ::waitpid(pid, &stopped, WUNTRACED);
  std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
  std::string call;
  return !(syscall >> call) || call == "-1";
}

// What a descriptor gives until its writers are gone.
std::string drain(int fd) {
  std::string got;
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return got;
    got.append(buf, static_cast<std::size_t>(n));
  }
}

// How many bytes wait to be read from `fd`.
int waiting(int fd) {
  int n = 0;
  return ::ioctl(fd, FIONREAD, &n) == 0 ? n : -1;
}

// Where a run's standard output goes: a pipe or a socket, of which the
// run writes one end and the test reads the other.
struct Destination {
  int run = -1;
  int test = -1;
};

Destination destination(bool socket) {
  int fds[2];
  if (socket ? ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0 : ::pipe(fds) != 0) return {};
  ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  return {fds[1], fds[0]};
}

class RunToDestination : public Run {
 protected:
  // Starts corvel with `second` as the second problem and standard output
  // at `d.run` (closed here then), in a mount namespace of its own without
  // /proc when `withoutProc`.
  pid_t startTo(Destination& d, const std::string& second, bool withoutProc) {
    std::string script = "exec \"$0\" a " + second + " >&" + std::to_string(d.run);
    Invocation inv;
    inv.argv0 = "bash";
    inv.args = {"-c", script, CORVEL_BINARY};
    if (withoutProc) {
      inv.argv0 = "unshare";
      inv.args = {"-m", "/bin/bash", "-c", "mount -t tmpfs none /proc && " + script, CORVEL_BINARY};
    }
    pid_t pid = start(inv, withoutProc ? "/usr/bin/unshare" : "/bin/bash");
    ::close(d.run);
    return pid;
  }

  // What became of a run sent `sig` while it filled its second buffer.
  struct Signalled {
    bool caught;  // stopped between two system calls, and then signalled
    bool ended;   // within 3 s of the signal
    Outcome outcome;
    std::string got;  // what the test then read from the destination
  };

  // Runs corvel into `d` until 64 KiB wait there, catches it between two
  // system calls and sends it `sig` (SIGKILL where it was not caught).
  Signalled signalWhileFilling(Destination d, bool withoutProc, int sig) {
    pid_t pid = startTo(d, "long", withoutProc);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (waiting(d.test) < (1 << 16) && std::chrono::steady_clock::now() < until) {
    }
    Signalled s{};
    s.caught = stopBetweenCalls(pid);
    ::kill(pid, s.caught ? sig : SIGKILL);
    ::kill(pid, SIGCONT);
    s.ended = endsWithin(pid, 3);
    if (!s.ended) ::kill(pid, SIGKILL);
    s.outcome = finish(pid, {});
    s.got = drain(d.test);
    ::close(d.test);
    return s;
  }

  // Why a run without /proc cannot be made here, if it cannot.
  static std::optional<std::string> noRunWithoutProc() {
    // The address sanitizer reads /proc for itself, and warns on standard error without it.
    if (sanitizer::kAddressSanitizer) return "the address sanitizer needs /proc";
    if (std::system("unshare -m /bin/sh -c 'mount -t tmpfs none /proc' >/dev/null 2>&1") != 0)
      return "no mount namespace without /proc can be made here";
    return std::nullopt;
  }
};

TEST_F(RunToDestination, EndingSignalsEndTheRunWhileStandardOutputIsAFullPipe) {
  write("long.trs", longProblem());
  const std::string whole = run({{"a", "long"}}).out;
  for (bool withoutProc : {false, true}) {
    if (auto why = withoutProc ? noRunWithoutProc() : std::nullopt) {
      std::cout << "[ SKIPPED  ] without /proc: " << *why << "\n";
      continue;
    }
    for (int sig : {SIGINT, SIGTERM}) {
      SCOPED_TRACE(std::string(strsignal(sig)) + (withoutProc ? ", without /proc" : ""));
      // The pipe is not read while the run goes on. It is full once it
      // holds the first buffer, 64 KiB: the run is caught then, while it
      // fills the next buffer (once it waits in the write of that buffer,
      // the buffer is not written again).
      bool caught = false;
      for (int attempt = 0; attempt < 50 && !caught; ++attempt) {
        Destination d = destination(false);
        ASSERT_GE(d.test, 0);
        Signalled s = signalWhileFilling(d, withoutProc, sig);
        caught = s.caught;
        if (!caught) continue;
        EXPECT_TRUE(s.ended) << "still running 3 s after the signal";
        EXPECT_EQ(s.outcome.status, 128 + sig);
        EXPECT_EQ(s.outcome.err, "");
        EXPECT_EQ(s.got, whole.substr(0, 1 << 16));
      }
      if (!caught) GTEST_SKIP() << "the run was never caught between two writes";
    }
  }
}

TEST_F(RunToDestination, InterruptLetsOutWhatTheRunHolds) {
  write("long.trs", longProblem());
  const std::string whole = run({{"a", "long"}}).out;
  struct Case {
    const char* name;
    bool socket, withoutProc;
  };
  for (Case c : {Case{"pipe", false, false}, Case{"pipe without /proc", false, true}, Case{"socket", true, false}}) {
    SCOPED_TRACE(c.name);
    if (auto why = c.withoutProc ? noRunWithoutProc() : std::nullopt) {
      std::cout << "[ SKIPPED  ] " << c.name << ": " << *why << "\n";
      continue;
    }
    // As above, the run is caught while it fills its second buffer, but
    // the pipe (made larger) and the socket have room for it. The run's
    // own writes are whole buffers: a text of another length shows that
    // the interrupt let out what the run held.
    bool caught = false;
    for (int attempt = 0; attempt < 50 && !caught; ++attempt) {
      Destination d = destination(c.socket);
      ASSERT_GE(d.test, 0);
      if (!c.socket) ::fcntl(d.run, F_SETPIPE_SZ, 1 << 18);
      Signalled s = signalWhileFilling(d, c.withoutProc, SIGINT);
      // Caught just after the first buffer went out, before it held anything.
      caught = s.caught && s.got.size() != (1u << 16);
      if (!caught) continue;
      EXPECT_TRUE(s.ended) << "still running 3 s after the signal";
      EXPECT_EQ(s.outcome.status, 128 + SIGINT);
      EXPECT_EQ(s.outcome.err, "");
      EXPECT_GT(s.got.size(), 1u << 16);
      EXPECT_LT(s.got.size(), 2u << 16);
      EXPECT_EQ(whole.compare(0, s.got.size(), s.got), 0) << "not the beginning of the output";
    }
    EXPECT_TRUE(caught) << "the run was never caught holding text";
  }
}

TEST_F(Run, ExamplesOfTheReadme) {
  Outcome r = run({{"-d", std::string(CORVEL_SOURCE_DIR) + "/examples", "first", "second"}});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "(VAR\n"
            "    x y s'\n"
            ")\n"
            "(RULES\n"
            "    plus'(x,y,0()) -> add(x,y)\n"
            "    plus'(x,y,succ(s')) -> succ(plus'(x,y,s'))\n"
            "    add(x,0()) -> x\n"
            "    add(x,succ(y)) -> succ(add(x,y))\n"
            ")\n"
            "(COMMENT\n"
            "    The sum of three unary numbers built from 0 and succ. Its plus takes three\n"
            "arguments and its variable s is a function symbol of first.trs: both are renamed.\n"
            ")\n"
            "\n");
}

}  // namespace
}  // namespace tool
