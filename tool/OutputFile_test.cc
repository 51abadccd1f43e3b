// End-to-end tests of the output file: it gets the renamed problem whole
// or keeps its old text, whatever ends the run.

#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

#include "testing/Sanitizer.h"
#include "tool/SpawnTest.h"

namespace tool {
namespace {

namespace fs = std::filesystem;

const std::string kFirst = "(VAR x y)\n(RULES\n  f(x, y) -> g(x)\n)\n";
const std::string kSecond = "(VAR x)\n(RULES\n  f(x) -> y\n  g(x, x) -> x\n)\n";
// The second problem declares only x as a variable, so its y is read as a constant and printed as
// y'(). f and g also occur in the first problem and get a prime; the variable x keeps its name.
// The last line feed is the one writeRenamed adds.
const std::string kRenamed = "(VAR\n    x\n)\n(RULES\n    f'(x) -> y'()\n    g'(x,x) -> x\n)\n\n";

// A second problem whose renaming and writing take a while.
std::string manyRules(int count) {
  std::string text = "(VAR x)\n(RULES\n";
  // Each rule gets a function symbol of its own, so the symbols grow with the rules: a count of 2
  // gives f0(x) -> g(x, x, x) and f1(x) -> g(x, x, x).
  for (int i = 0; i < count; ++i) text += "  f" + std::to_string(i) + "(x) -> g(x, x, x)\n";
  return text + ")\n";
}

// What /proc tells of a running process.
struct Seen {
  bool ended = false;       // gone or a zombie
  std::uint64_t held = 0;   // the signals it holds back, bit N-1 for signal N
};

Seen look(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  // Starts out as ended: when the process is gone, its status file cannot be opened, the loop
  // reads no line and this value is returned.
  Seen seen{true, 0};
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("State:", 0) == 0) seen.ended = line.find('Z') != std::string::npos;
    // The mask is in hexadecimal. The 7 characters of "SigBlk:" are cut off, and stoull skips the
    // white space after them.
    if (line.rfind("SigBlk:", 0) == 0) seen.held = std::stoull(line.substr(7), nullptr, 16);
  }
  return seen;
}

// Signal numbers start at 1 and bits at 0: for SIGTERM, 15, this tests bit 14.
bool holds(const Seen& seen, int sig) { return (seen.held >> (sig - 1)) & 1; }

// Whether the process `pid` has `file` open for writing.
bool writes(pid_t pid, const fs::path& file) {
  // The entries of /proc/PID/fd are links that give the resolved path of the open file, so `file`
  // has to be canonical to compare equal.
  const fs::path proc = "/proc/" + std::to_string(pid);
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(proc / "fd", ec)) {
    // A descriptor may be closed between the listing and this read. The error then yields an empty
    // path, which does not match, instead of an exception.
    std::error_code unread;
    if (fs::read_symlink(e.path(), unread) != file) continue;
    std::ifstream info(proc / "fdinfo" / e.path().filename());
    std::string key, flags;
    // The flags are printed in octal, and the access mode is only part of them, hence the mask.
    // The descriptor through which a run reads the same file as its input is read-only and does
    // not count.
    while (info >> key)
      if (key == "flags:" && info >> flags && (std::stoul(flags, nullptr, 8) & O_ACCMODE) == O_WRONLY) return true;
  }
  return false;
}

// Stops the process `pid` until `resume`.
void stop(pid_t pid) {
  ::kill(pid, SIGSTOP);
  // kill returns before the process has stopped. With WUNTRACED the wait reports the stop itself,
  // so what a caller looks at afterwards no longer moves.
  int stopped = 0;
  ::waitpid(pid, &stopped, WUNTRACED);
}

void resume(pid_t pid) { ::kill(pid, SIGCONT); }

// Keeps the runs that a signal ends with a core dump from leaving one.
class NoCoreFiles {
 public:
  // Resource limits are inherited, so the runs started while this object lives get the lowered
  // limit as well.
  NoCoreFiles() {
    ::getrlimit(RLIMIT_CORE, &old_);
    // Only the soft limit goes to 0. The hard limit stays, so that the destructor can raise the
    // soft one again without privileges.
    struct rlimit none = old_;
    none.rlim_cur = 0;
    ::setrlimit(RLIMIT_CORE, &none);
  }
  ~NoCoreFiles() { ::setrlimit(RLIMIT_CORE, &old_); }

 private:
  struct rlimit old_ {};
};

// Starts each test with the two problems in a.trs and b.trs, which the command lines name as "a"
// and "b". Tests compare names() with an expected set to show that no temporary file is left
// behind.
class RunWithOutputFile : public SpawnTest {
 protected:
  void SetUp() override {
    SpawnTest::SetUp();
    write("a.trs", kFirst);
    write("b.trs", kSecond);
  }

  // Lists one level only: a subdirectory counts as a single name, whatever it holds.
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& e : fs::directory_iterator(dir())) found.insert(e.path().filename().string());
    return found;
  }

  // Uses lstat, so that a symbolic link would be described itself and not the file it leads to.
  struct stat status(const std::string& name) const {
    struct stat st {};
    EXPECT_EQ(::lstat((dir() / name).c_str(), &st), 0) << name;
    return st;
  }
};

TEST_F(RunWithOutputFile, ReplacesTheFileWhole) {
  // 255 bytes is the longest name common Linux file systems take, so a temporary name made by
  // adding to the output's name would be refused.
  const std::string longName(255, 'n');
  write(longName, "old");
  // The old text is far longer than the new one, so that a tail left over from it would show.
  write("sub/old.trs", std::string(100000, 'z'));
  const std::vector<std::string> paths = {"b.trs", "new.trs", longName, "sub/old.trs", (dir() / "abs.trs").string()};
  for (const auto& path : paths) {
    SCOPED_TRACE(path);
    Outcome r = run({{"a", "b", "-o", path}});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(slurp(dir() / path), kRenamed);
    // The first path is the second input itself. Without putting it back, the following runs would
    // rename a problem already renamed.
    write("b.trs", kSecond);
  }
  EXPECT_EQ(names(), (std::set<std::string>{"a.trs", "b.trs", "new.trs", longName, "sub", "abs.trs"}));
  EXPECT_EQ(read("sub/old.trs"), kRenamed);
}

TEST_F(RunWithOutputFile, FileSizeLimitKeepsTheInput) {
  // rules of the input, the write that meets the limit of 20 KiB: one of
  // the full buffers, or the last flush.
  const std::vector<std::pair<int, std::string>> cases = {{40000, "hPutStr"}, {1000, "hFlush"}};
  // A thousand rules come to about 25 bytes each when written, some 24,900 in all, which is just
  // above the limit of 20,480; 40000 rules pass it many times over.
  for (const auto& [rules, location] : cases) {
    const std::string input = manyRules(rules);
    // Replaced through a temporary file, and written in place.
    for (bool linked : {false, true}) {
      SCOPED_TRACE(std::to_string(rules) + (linked ? " rules, two links" : " rules, one link"));
      write("long.trs", input);
      // A second link makes the run write in place, since a rename over one name would leave the
      // other with the old file.
      if (linked) fs::create_hard_link(dir() / "long.trs", dir() / "link.trs");
      // The limit is set in the shell of this one command, so the test process can still write its
      // large input files.
      Outcome r = bash("ulimit -f 20; corvel a long -o long.trs");
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "corvel: long.trs: " + location + ": resource exhausted (File too large)\n");
      EXPECT_EQ(r.status, 1);
      // Compared inside EXPECT_TRUE, so that a failure prints the short message and not two very
      // long texts.
      EXPECT_TRUE(read("long.trs") == input) << "long.trs changed";
      // Replacing the name by a new file would bring the count down to 1 in the linked case.
      EXPECT_EQ(fs::hard_link_count(dir() / "long.trs"), linked ? 2u : 1u);
      if (linked) fs::remove(dir() / "link.trs");
      EXPECT_EQ(names(), (std::set<std::string>{"a.trs", "b.trs", "long.trs"}));
    }
  }

  // Standard output meets the limit in a write that fails, too.
  write("long.trs", manyRules(40000));
  // The shell opens shown.trs, so the run knows it only as standard output, and the report names
  // <stdout> instead of a path.
  Outcome r = bash("ulimit -f 100; corvel a long > shown.trs");
  EXPECT_EQ(r.err, "corvel: <stdout>: hPutStr: resource exhausted (File too large)\n");
  EXPECT_EQ(r.status, 1);
}

TEST_F(RunWithOutputFile, ExhaustedMemoryWhileWritingKeepsTheInput) {
  // Reading takes a few bytes a symbol; a rule too wide for its line is
  // laid out from a document of it, which takes far more. The rules ahead
  // of it are written first, so the output has begun when memory runs out.
  std::string big = "(VAR x)\n(RULES\n";
  // These rules are short enough to be written one after the other; they make up the output that
  // has to appear before memory runs out.
  for (int i = 0; i < 40'000; ++i) big += "f(x,g(x),h(a,b)) -> g(x)\n";
  big += "f(x";
  // Gives f 300,001 arguments in a single rule, x and then g(x) repeated.
  for (int i = 0; i < 300'000; ++i) big += ",g(x)";
  big += ") -> x\n)\n";
  write("big.trs", big);
  // The least address space (in KiB) in which the output begins.
  int limit = 0;
  // Searches upwards in steps of 4,000 KiB. With too little memory the run ends before shown.txt
  // gets text, and with plenty it reports nothing; the first limit between the two has both the
  // report and some output. The value depends on the machine and build, so it is not fixed here.
  for (int kib = 8'000; kib <= 400'000 && limit == 0; kib += 4'000) {
    Outcome shown = bash("ulimit -v " + std::to_string(kib) + "; corvel a big > shown.txt");
    if (shown.err == "corvel: out of memory\n" && read("shown.txt").value_or("") != "") limit = kib;
  }
  ASSERT_NE(limit, 0) << "no address space found in which the output begins and memory runs out";

  // The same limit again, now with the input as the output file, so that memory runs out once
  // writing has begun.
  Outcome r = bash("ulimit -v " + std::to_string(limit) + "; corvel a big -o big.trs");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "corvel: out of memory\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(read("big.trs") == big) << "big.trs changed";
  // shown.txt is left from the search for the limit; a temporary file would be one name more.
  EXPECT_EQ(names(), (std::set<std::string>{"a.trs", "b.trs", "big.trs", "shown.txt"}));
}

TEST_F(RunWithOutputFile, SymbolicLinksAreFollowed) {
  write("real.trs", "old");
  write("sub/real.trs", "old");
  // link, what it points to, the file replaced.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"link.trs", "real.trs", "real.trs"},
      {"sub/link.trs", "real.trs", "sub/real.trs"},
      {"chain.trs", "sub/link.trs", "sub/real.trs"},
      {"abs.trs", (dir() / "real.trs").string(), "real.trs"},
      {"dangling.trs", "made.trs", "made.trs"},
  };
  // The rows build on each other: chain.trs leads through the sub/link.trs that the row before it
  // created. A relative target counts from the folder of its link, so sub/link.trs means
  // sub/real.trs.
  for (const auto& [link, to, replaced] : cases) {
    SCOPED_TRACE(link);
    fs::create_symlink(to, dir() / link);
    Outcome r = run({{"a", "b", "-o", link}});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read(replaced), kRenamed);
    // The link has to be still there with the same target: the new file takes the place of what
    // the link leads to, not of the link.
    EXPECT_EQ(fs::read_symlink(dir() / link), to);
    // Several rows share a target, so the old text is put back; otherwise a later row would pass
    // without writing anything.
    write(replaced, "old");
  }
  EXPECT_EQ(names(), (std::set<std::string>{"a.trs", "b.trs", "real.trs", "sub", "link.trs", "chain.trs", "abs.trs",
                                            "dangling.trs", "made.trs"}));
}

TEST_F(RunWithOutputFile, KeepsPermissionBitsAndOwner) {
  write("odd.trs", "old");
  ::chmod((dir() / "odd.trs").c_str(), 0654);
  // The file-creation mask is for new files only.
  Outcome r = bash("umask 077; corvel a b -o odd.trs");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read("odd.trs"), kRenamed);
  // 0654 is a mode that neither the usual defaults nor the mask 077 produce, so it can only come
  // from the old file. The mask 07777 drops the file type from st_mode.
  EXPECT_EQ(status("odd.trs").st_mode & 07777, 0654u);

  if (::geteuid() != 0) return;
  // Only root writes a read-only file, or one of another owner.
  write("locked.trs", "old");
  // User and group get different numbers, so that mixing them up would show below.
  ASSERT_EQ(::chown((dir() / "locked.trs").c_str(), 1234, 5678), 0);
  ::chmod((dir() / "locked.trs").c_str(), 0444);
  r = run({{"a", "b", "-o", "locked.trs"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read("locked.trs"), kRenamed);
  struct stat st = status("locked.trs");
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  EXPECT_EQ(st.st_uid, 1234u);
  EXPECT_EQ(st.st_gid, 5678u);
}

TEST_F(RunWithOutputFile, KeepsExtendedAttributes) {
  write("marked.trs", "old");
  const std::string value = "kept";
  const std::string file = (dir() / "marked.trs").string();
  // Not all file systems take attributes of the user namespace; there the test is skipped and does
  // not fail.
  if (::setxattr(file.c_str(), "user.corvel", value.data(), value.size(), 0) != 0)
    GTEST_SKIP() << "the file system of the test directory takes no user attributes: " << std::strerror(errno);
  Outcome r = run({{"a", "b", "-o", "marked.trs"}});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read("marked.trs"), kRenamed);
  // The attribute is stored without a terminating zero. The zeroed buffer supplies it, so that the
  // string below ends after the value.
  char got[16] = {};
  EXPECT_EQ(::getxattr(file.c_str(), "user.corvel", got, sizeof got), static_cast<ssize_t>(value.size()));
  EXPECT_EQ(std::string(got), value);
  EXPECT_EQ(names(), (std::set<std::string>{"a.trs", "b.trs", "marked.trs"}));
}

TEST_F(RunWithOutputFile, WritesInPlaceWhatIsNoPlainFile) {
  EXPECT_EQ(run({{"a", "b", "-o", "/dev/null"}}).status, 0);

  ASSERT_EQ(::mkfifo((dir() / "pipe").c_str(), 0644), 0);
  // Opening a pipe for writing waits for a reader, so cat is started first in the background. The
  // wait lets it finish before its copy is shown.
  Outcome r = bash("cat pipe > got & corvel a b -o pipe; wait; cat got");
  EXPECT_EQ(r.out, kRenamed);
  EXPECT_EQ(r.err, "");
  // A rename over the name would have left a plain file here.
  EXPECT_TRUE(S_ISFIFO(status("pipe").st_mode));

  // Files with two links and standard output stay the files they are.
  write("one.trs", "old text that is longer than the new one\n" + std::string(1000, 'z'));
  fs::create_hard_link(dir() / "one.trs", dir() / "two.trs");
  write("shown.trs", "old");
  // The inode number tells the same file with new text from a new file under the old name.
  const ino_t shown = status("shown.trs").st_ino;
  Invocation inv{{"a", "b", "-o", "one.trs"}};
  EXPECT_EQ(run(inv).status, 0);
  inv = Invocation{{"a", "b", "-o", "/dev/stdout"}};
  inv.stdoutPath = (dir() / "shown.trs").string();
  EXPECT_EQ(run(inv).status, 0);
  // Read through the other link: the text is there only if the shared file itself was written, and
  // the longer old text has to be cut off.
  EXPECT_EQ(read("two.trs"), kRenamed);
  EXPECT_EQ(status("one.trs").st_ino, status("two.trs").st_ino);
  EXPECT_EQ(read("shown.trs"), kRenamed);
  EXPECT_EQ(status("shown.trs").st_ino, shown);

  // Root may create files in a folder whatever its permission bits say, so the rest shows
  // something for other users only.
  if (::geteuid() == 0) return;
  // A directory where no new file can be made.
  write("locked/out.trs", "old");
  ::chmod((dir() / "locked").c_str(), 0555);
  // The folder refuses a temporary file, but the old file itself may be written, so the run falls
  // back to writing it in place.
  r = run({{"a", "b", "-o", "locked/out.trs"}});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read("locked/out.trs"), kRenamed);
}

TEST_F(RunWithOutputFile, EndingSignalsWhileWritingKeepTheInput) {
  const std::string input = manyRules(100000);
  write("long.trs", input);
  // The length of the complete renamed problem, taken from a run to standard output. A temporary
  // file shorter than this is still being written.
  const std::size_t written = run({{"a", "long"}}).out.size();
  const std::set<std::string> before = names();
  NoCoreFiles noCore;
  // Sent by a terminal, by kill, by timers and limits, as by a fault.
  std::vector<int> signals = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT, SIGUSR1,   SIGUSR2,  SIGALRM,  SIGVTALRM, SIGPROF,
                              SIGXCPU, SIGPWR,  SIGIO,  SIGSTKFLT, SIGRTMIN, SIGRTMAX, SIGABRT, SIGSYS,   SIGTRAP};
  // Where the address sanitizer reports these faults, they are its own.
  if (!sanitizer::kAddressSanitizer) signals.insert(signals.end(), {SIGSEGV, SIGBUS});
  for (int sig : signals) {
    SCOPED_TRACE(strsignal(sig));
    Invocation inv{{"a", "long", "-o", "long.trs"}};
    pid_t pid = start(inv);
    // Wait for the temporary file, then hold the run while it is still
    // being written.
    std::string temporary;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (temporary.empty() && std::chrono::steady_clock::now() < deadline) {
      // The temporary file's name is not known here: whatever was not in the folder before the run
      // is taken for it.
      for (const auto& name : names())
        if (!before.count(name)) temporary = name;
      if (temporary.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::kill(pid, SIGSTOP);
    // Waits for the stop to take effect, so that the size read next cannot grow any more.
    int stopped = 0;
    ::waitpid(pid, &stopped, WUNTRACED);
    struct stat st {};
    bool writing = !temporary.empty() && ::stat((dir() / temporary).c_str(), &st) == 0 &&
                   static_cast<std::size_t>(st.st_size) < written;
    ::kill(pid, sig);
    ::kill(pid, SIGCONT);
    // The signal sent to the stopped run stays pending until SIGCONT. The run is collected before
    // the first assertion, so that a failing test leaves no process behind.
    Outcome r = finish(pid, inv);
    ASSERT_TRUE(writing) << "the run was not caught while writing";
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    // An end by a signal is reported as 128 plus its number, for SIGTERM 128 + 15 = 143. That
    // holds because the handler restores the default action and raises the signal again.
    EXPECT_EQ(r.status, 128 + sig);
    EXPECT_TRUE(read("long.trs") == input) << "long.trs changed";
    EXPECT_EQ(names(), before);
  }
}


TEST_F(RunWithOutputFile, FileWrittenInPlaceKeepsItsTextWhenASignalEndsTheRun) {
  const std::string input = manyRules(100000);
  write("long.trs", input);
  // The second link forces writing in place, and it gives the checks a way to read the file apart
  // from the name the run was given.
  fs::create_hard_link(dir() / "long.trs", dir() / "link.trs");
  const fs::path target = fs::canonical(dir() / "long.trs");
  const std::set<std::string> before = names();
  NoCoreFiles noCore;
  for (int sig : {SIGTERM, SIGUSR1, SIGXCPU, SIGRTMIN}) {
    SCOPED_TRACE(strsignal(sig));
    // Catch the run between opening the file and writing it: while it
    // writes the renamed problem into memory.
    bool caught = false;
    // The moment cannot be forced, only hit, so a miss is tried again, up to five runs a signal.
    for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
      Invocation inv{{"a", "long", "-o", "long.trs"}};
      pid_t pid = start(inv);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      // Polls without sleeping, because the file is open but unwritten only for a short time. The
      // loop also ends when the run does, or after 30 seconds.
      while (!writes(pid, target) && !look(pid).ended && std::chrono::steady_clock::now() < deadline) {
      }
      stop(pid);
      // Looked at again after the stop, since the run went on in between. It counts only if the
      // file is open for writing, the signal is not held back and the old text is still whole.
      caught = writes(pid, target) && !holds(look(pid), sig) && read("link.trs") == input;
      ::kill(pid, sig);
      resume(pid);
      Outcome r = finish(pid, inv);
      // A run that was missed may have written the file already, so the input is restored before
      // the next try, and its result is not judged.
      if (!caught) {
        write("long.trs", input);
        continue;
      }
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.status, 128 + sig);
    }
    ASSERT_TRUE(caught) << "the run was not caught while writing";
    EXPECT_TRUE(read("link.trs") == input) << "the file changed";
    EXPECT_EQ(fs::hard_link_count(target), 2u);
    EXPECT_EQ(names(), before);
  }
}

TEST_F(RunWithOutputFile, SignalWhileAFileIsWrittenInPlaceWaitsForTheWholeText) {
  const std::string input = manyRules(100000);
  write("long.trs", input);
  // The text the file must hold in the end, taken from a run that writes to standard output.
  const std::string renamed = run({{"a", "long"}}).out;
  fs::create_hard_link(dir() / "long.trs", dir() / "link.trs");
  const fs::path target = fs::canonical(dir() / "long.trs");
  bool caught = false;
  for (int attempt = 0; attempt < 10 && !caught; ++attempt) {
    // A run that was missed has replaced the input with its own output, so each try starts from
    // the original text.
    write("long.trs", input);
    Invocation inv{{"a", "long", "-o", "long.trs"}};
    pid_t pid = start(inv);
    // The ending signals are held back at start-up too: only with the
    // file open are they held for its writing.
    for (Seen seen = look(pid); !seen.ended; seen = look(pid)) {
      if (!holds(seen, SIGTERM)) continue;
      stop(pid);
      // Between the look and the stop the run may have left the section where signals are held, so
      // both conditions are tested again while it stands still. If one fails, it is resumed and
      // watched further.
      caught = holds(look(pid), SIGTERM) && writes(pid, target);
      if (caught) ::kill(pid, SIGTERM);
      resume(pid);
      if (caught) break;
    }
    Outcome r = finish(pid, inv);
    if (!caught) continue;
    EXPECT_EQ(r.err, "");
    // The signal is only delayed: once the text is complete it arrives and still ends the run.
    EXPECT_EQ(r.status, 128 + SIGTERM);
    EXPECT_TRUE(read("link.trs") == renamed) << "the file is not the renamed problem whole";
    EXPECT_EQ(fs::hard_link_count(target), 2u);
  }
  ASSERT_TRUE(caught) << "the run was not caught while writing the file";
}

// Runs corvel with the name-race shim preloaded, set by `env` (see
// shim/NameRace.cc).
Invocation raced(std::vector<std::string> args, std::map<std::string, std::string> env) {
  // The map is the function's own copy, so the caller's does not get this entry.
  env["LD_PRELOAD"] = CORVEL_NAME_RACE;
  return Invocation{std::move(args), std::move(env)};
}

TEST_F(RunWithOutputFile, NameFoundFreeIsOnlyCreated) {
  write("victim.trs", "victim text\n");
  const std::set<std::string> before = names();
  const std::string exists = "already exists (File exists)\n";
  struct Case {
    std::string when;  // when the other process plants something
    bool link;         // a link to victim.trs, else a file
    // Calls that are made to fail, written as call=errno and joined by commas; empty for none.
    std::string refused;
    std::string err;
  };
  // A name planted at "look" is met when the output is opened, one planted at "commit" only when
  // the finished text is to get its name. The reports differ accordingly: openFile or hClose.
  const std::vector<Case> cases = {
      {"look", true, "", "corvel: new.trs: openFile: " + exists},
      {"look", false, "", "corvel: new.trs: openFile: " + exists},
      {"commit", true, "", "corvel: new.trs: hClose: " + exists},
      {"commit", false, "", "corvel: new.trs: hClose: " + exists},
      // File systems without the rename that keeps what it finds, and
      // without hard links: the same.
      {"commit", false, "renameat2=" + std::to_string(EINVAL), "corvel: new.trs: hClose: " + exists},
      {"commit", true, "renameat2=" + std::to_string(EINVAL) + ",link=" + std::to_string(EPERM),
       "corvel: new.trs: hClose: " + exists},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when + (c.link ? " link " : " file ") + c.refused);
    std::map<std::string, std::string> env = {{"CORVEL_RACE_NAME", "new.trs"}, {"CORVEL_RACE_WHEN", c.when}};
    if (c.link) env["CORVEL_RACE_LINK"] = "victim.trs";
    if (!c.refused.empty()) env["CORVEL_REFUSE"] = c.refused;
    Outcome r = run(raced({"a", "b", "-o", "new.trs"}, env));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, 1);
    // Had the run followed the planted link, its text would be in this file.
    EXPECT_EQ(read("victim.trs"), "victim text\n");
    if (c.link)
      EXPECT_EQ(fs::read_symlink(dir() / "new.trs"), "victim.trs");
    else
      EXPECT_EQ(read("new.trs"), "planted\n");
    // Removes the planted link and not what it points to, so victim.trs is there for the next row.
    fs::remove(dir() / "new.trs");
    EXPECT_EQ(names(), before);
  }
}

TEST_F(RunWithOutputFile, RefusedRenamesStillGiveTheText) {
  const std::string busy = std::to_string(EBUSY), refused = std::to_string(EPERM);
  // refused calls, the output file's name (old.trs exists)
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"rename=" + busy, "old.trs"},
      {"rename=" + refused, "old.trs"},
      {"renameat2=" + std::to_string(EINVAL), "new.trs"},
      {"renameat2=" + std::to_string(EINVAL) + ",link=" + refused, "new.trs"},
      {"renameat2=" + busy, "new.trs"},
  };
  // For old.trs the text has to arrive through the existing file, since rename is refused. For
  // new.trs the rename that keeps an existing name is refused, and another way of creating the
  // name has to serve.
  for (const auto& [calls, name] : cases) {
    SCOPED_TRACE(calls);
    write("old.trs", "old text that is longer than the new one\n" + std::string(1000, 'z'));
    ::chmod((dir() / "old.trs").c_str(), 0604);
    const ino_t old = status("old.trs").st_ino;
    Outcome r = bash("umask 022; LD_PRELOAD=" + std::string(CORVEL_NAME_RACE) + " CORVEL_REFUSE=" + calls +
                     " corvel a b -o " + name);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read(name), kRenamed);
    // The existing file keeps its own 0604. A new one gets the usual 0666 less the mask 022, which
    // is 0644.
    EXPECT_EQ(status(name).st_mode & 07777, name == "old.trs" ? 0604u : 0644u);
    if (name == "old.trs") {
      EXPECT_EQ(status(name).st_ino, old);
    }
    // A set, so the row's name adds nothing when it is old.trs itself.
    std::set<std::string> expected = {"a.trs", "b.trs", "old.trs", name};
    EXPECT_EQ(names(), expected);
    // Removing a name that does not exist is no error, so this also serves the rows that write
    // old.trs.
    fs::remove(dir() / "new.trs");
  }
}

TEST_F(RunWithOutputFile, PlantedLinkIsFollowedOnlyWhereTheKernelWould) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the folder and the link other owners";
  // A sticky folder that anyone may write, of another owner; the link is
  // of a third one.
  fs::create_directory(dir() / "shared");
  ASSERT_EQ(::chown((dir() / "shared").c_str(), 1234, 1234), 0);
  ASSERT_EQ(::chmod((dir() / "shared").c_str(), 01777), 0);
  std::ifstream setting("/proc/sys/fs/protected_symlinks");
  // Stays 1 when the setting cannot be opened.
  int protectedLinks = 1;
  setting >> protectedLinks;
  Outcome r = run(raced({"a", "b", "-o", "shared/new.trs"}, {{"CORVEL_RACE_NAME", "shared/new.trs"},
                                                              {"CORVEL_RACE_WHEN", "look"},
                                                              {"CORVEL_RACE_LINK", "made.trs"},
                                                              {"CORVEL_RACE_OWNER", "4321"}}));
  EXPECT_EQ(fs::read_symlink(dir() / "shared/new.trs"), "made.trs");
  // With the protection on, the kernel follows a link in such a folder only for the link's owner,
  // or when folder and link have the same owner. Here the run is root, the folder belongs to 1234
  // and the link to 4321, so it is refused.
  if (protectedLinks != 0) {
    EXPECT_EQ(r.err, "corvel: shared/new.trs: openFile: permission denied (Permission denied)\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(fs::exists(dir() / "shared/made.trs"));
  } else {
    // Links are followed anywhere: to a name that is only created.
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read("shared/made.trs"), kRenamed);
  }
}

// Why mounting is not possible here, or "" where the test has a mount
// namespace of its own now: what it mounts goes when its process ends.
std::string ownMounts() {
  // Worked out once a process and kept: later tests share the namespace that the first call made.
  static const std::string why = []() -> std::string {
    if (::geteuid() != 0) return "needs root to mount";
    if (::unshare(CLONE_NEWNS) != 0) return std::string("no mount namespace of its own: ") + std::strerror(errno);
    // Makes the mounts private, so that what the tests mount does not spread to the namespace they
    // came from.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      return std::string("mounts not private: ") + std::strerror(errno);
    return "";
  }();
  return why;
}

// Unmounts `path` when it goes.
struct Mounted {
  fs::path path;
  // The detaching unmount takes the mount out of the tree at once, even if something still uses
  // it.
  ~Mounted() { ::umount2(path.c_str(), MNT_DETACH); }
};

TEST_F(RunWithOutputFile, MountedFileIsWrittenInPlace) {
  if (auto why = ownMounts(); !why.empty()) GTEST_SKIP() << why;
  // Bound from the same file system, and from another one.
  write("src.trs", "source\n");
  write("same.trs", "old\n");
  write("other.trs", "old\n");
  fs::create_directory(dir() / "tmpfs");
  ASSERT_EQ(::mount("tmpfs", (dir() / "tmpfs").c_str(), "tmpfs", 0, "size=1m"), 0) << std::strerror(errno);
  // Made only after the mount succeeded. Destruction runs in reverse order, so the file bound from
  // this tmpfs is unmounted before the tmpfs itself.
  Mounted tmpfs{dir() / "tmpfs"};
  write("tmpfs/src.trs", "source\n");
  ASSERT_EQ(::mount((dir() / "src.trs").c_str(), (dir() / "same.trs").c_str(), nullptr, MS_BIND, nullptr), 0);
  Mounted same{dir() / "same.trs"};
  ASSERT_EQ(::mount((dir() / "tmpfs/src.trs").c_str(), (dir() / "other.trs").c_str(), nullptr, MS_BIND, nullptr), 0);
  Mounted other{dir() / "other.trs"};
  const std::set<std::string> before = names();
  // The kernel refuses a rename over a mount point, so the text has to go into the mounted file;
  // it is read back through the source's own name.
  for (const auto& [name, source] : {std::pair{"same.trs", "src.trs"}, std::pair{"other.trs", "tmpfs/src.trs"}}) {
    SCOPED_TRACE(name);
    Outcome r = run({{"a", "b", "-o", name}});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read(source), kRenamed);
    EXPECT_EQ(names(), before);
  }
  // Only src.trs may be in the tmpfs: names() does not look inside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir() / "tmpfs"), fs::directory_iterator()), 1);
}

class RunInFolderThatKeepsNames : public RunWithOutputFile {
 protected:
  // Gives the folder `name` the attribute `flag`; false where the file
  // system or the user cannot.
  bool mark(const std::string& name, int flag) {
    fs::create_directory(dir() / name);
    int fd = ::open((dir() / name).c_str(), O_RDONLY | O_DIRECTORY);
    int flags = 0;
    bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    // Added to the flags just read, because the call sets them all at once and would otherwise
    // clear the others.
    flags |= flag;
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    if (fd >= 0) ::close(fd);
    // Remembered only if the flag was really set, for TearDown to take it off again.
    if (done) marked_.push_back(dir() / name);
    return done;
  }
  // Takes the flags off before the base class's TearDown, because names in an append-only or
  // immutable folder cannot be removed.
  void TearDown() override {
    for (const auto& folder : marked_) {
      int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
      int flags = 0;
      if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags &= ~(FS_APPEND_FL | FS_IMMUTABLE_FL);
        (void)::ioctl(fd, FS_IOC_SETFLAGS, &flags);
      }
      if (fd >= 0) ::close(fd);
    }
    RunWithOutputFile::TearDown();
  }

 private:
  std::vector<fs::path> marked_;
};

TEST_F(RunInFolderThatKeepsNames, ItsFilesAreWrittenInPlace) {
  // The old files are made before the folders are marked, as an immutable folder takes no new
  // names.
  write("append/old.trs", "old\n");
  write("fixed/old.trs", "old\n");
  if (!mark("append", FS_APPEND_FL) || !mark("fixed", FS_IMMUTABLE_FL))
    GTEST_SKIP() << "no append-only or immutable folders here: " << std::strerror(errno);
  // name, what the run says
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"append/old.trs", ""},
      {"append/new.trs", ""},
      {"fixed/old.trs", ""},
      {"fixed/new.trs", "corvel: fixed/new.trs: openFile: permission denied (Operation not permitted)\n"},
  };
  // An append-only folder lets names be added but not renamed or removed, so even a new file is
  // written directly. An immutable one refuses new names, while a file already in it can still be
  // written.
  for (const auto& [name, err] : cases) {
    SCOPED_TRACE(name);
    Outcome r = run({{"a", "b", "-o", name}});
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(r.status, err.empty() ? 0 : 1);
    if (err.empty()) {
      EXPECT_EQ(read(name), kRenamed);
    }
  }
  for (const auto& [folder, files] : {std::pair{"append", std::set<std::string>{"old.trs", "new.trs"}},
                                      std::pair{"fixed", std::set<std::string>{"old.trs"}}}) {
    std::set<std::string> found;
    for (const auto& e : fs::directory_iterator(dir() / folder)) found.insert(e.path().filename().string());
    EXPECT_EQ(found, files) << folder;
  }
}

TEST_F(RunWithOutputFile, WriteRefusedForWantOfRoomGivesTheRoomBack) {
  if (auto why = ownMounts(); !why.empty()) GTEST_SKIP() << why;
  // mkfs.ext4 is often outside a user's PATH, hence the added folders. With -m 0 no blocks are
  // reserved for root, so the free space is the same for whoever runs the test.
  Outcome made = bash("PATH=/usr/sbin:/sbin:$PATH; truncate -s 16M disk.img && mkfs.ext4 -q -F -m 0 disk.img "
                      "&& mkdir disk && mount -o loop disk.img disk");
  if (made.status != 0) GTEST_SKIP() << "no ext4 image can be mounted here: " << made.err;
  Mounted disk{dir() / "disk"};
  write("long.trs", manyRules(120000));
  const std::size_t renamed = run({{"a", "long"}}).out.size();
  // A file written in place, and a disk with less room than its new text.
  write("disk/out.trs", "old\n");
  fs::create_hard_link(dir() / "disk/out.trs", dir() / "disk/link.trs");
  struct statvfs vfs {};
  ASSERT_EQ(::statvfs((dir() / "disk").c_str(), &vfs), 0);
  const std::size_t room = vfs.f_bavail * vfs.f_frsize;
  ASSERT_GT(room, renamed / 2 + (1 << 20)) << "the disk is too small";
  {
    int filler = ::open((dir() / "disk/filler").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(filler, 0);
    // Leaves room for about half of the new text: with room R and text T the filler takes R - T/2.
    // fallocate claims the blocks without writing them.
    EXPECT_EQ(::fallocate(filler, 0, 0, static_cast<off_t>(room - renamed / 2)), 0) << std::strerror(errno);
    ::close(filler);
  }
  const struct stat before = status("disk/out.trs");
  ASSERT_EQ(::statvfs((dir() / "disk").c_str(), &vfs), 0);
  const auto freeBefore = vfs.f_bfree;
  // Makes sure that the text really does not fit, or the run would succeed and show nothing.
  ASSERT_LT(vfs.f_bavail * vfs.f_frsize, renamed);

  Outcome r = run({{"a", "long", "-o", "disk/out.trs"}});
  EXPECT_EQ(r.err, "corvel: disk/out.trs: hPutStr: resource exhausted (No space left on device)\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read("disk/link.trs"), "old\n");
  const struct stat after = status("disk/out.trs");
  EXPECT_EQ(after.st_size, before.st_size);
  // The size alone would not show blocks claimed beyond the end of the file, so the blocks are
  // compared too, and below the free blocks of the whole disk.
  EXPECT_EQ(after.st_blocks, before.st_blocks);
  ASSERT_EQ(::statvfs((dir() / "disk").c_str(), &vfs), 0);
  EXPECT_EQ(vfs.f_bfree, freeBefore);
}

}  // namespace
}  // namespace tool
