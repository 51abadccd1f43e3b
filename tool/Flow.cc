#include "tool/Flow.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <new>

#include "Data/Rewriting/Problem/Compact.h"
#include "Data/Rewriting/Problem/Parse.h"
#include "Data/Rewriting/Problem/ParseCompact.h"
#include "Data/Rewriting/Problem/PrettyCompact.h"
#include "options/Declaration.h"
#include "renaming/RenameCompact.h"
#include "textio/Output.h"
#include "textio/ReplacedFile.h"
#include "textio/StartingSignals.h"
#include "textio/TextReader.h"
#include "tool/Settings.h"

namespace tool {
namespace {

void writeStderr(const std::string& s) { (void)textio::writeAll(2, s); }

// Whatever else wrote to standard output goes out before our own text.
void flushOtherWriters() {
  std::cout.flush();
  std::fflush(stdout);
}

// Ends a failed run: standard output is flushed (a failure of that flush
// is ignored), then the report goes to standard error.
int fail(const std::string& program, const std::string& text) {
  flushOtherWriters();
  (void)textio::Output::standardOutput().flush();
  writeStderr(program + ": " + text + "\n");
  return 1;
}

// Ends a run with an I/O error; a closed pipe on standard output ends it
// silently and successfully.
int failWith(const std::string& program, const textio::IOError& e) {
  if (textio::Output::isBrokenPipe(e)) {
    (void)textio::Output::standardOutput().flush();
    return 0;
  }
  return fail(program, e.text());
}

// Ends a run that did its work: a failure of the final flush of standard
// output is a failure of the run.
int succeed(const std::string& program) {
  flushOtherWriters();
  if (auto r = textio::Output::standardOutput().flush(); !r) return failWith(program, r.error());
  return 0;
}

// The problem of a file, or the failure after the exact reader's report.
// The file is read once, whole: the fast reader reads the problem when it
// can vouch for the text; otherwise the exact reader reads the same bytes
// (a pipe cannot be read again), and reports what is wrong with them.
textio::Result<rewriting::compact::Problem> readProblemOrReport(const std::string& path) {
  auto file = textio::TextReader::readFile(path);
  if (file) {
    if (auto p = rewriting::compact::tryReadProblemFrom(file.value())) return std::move(*p);
  }
  auto exact = rewriting::problem::parseTextReaderIO(path, std::move(file));
  if (!exact) return exact.error();
  return rewriting::compact::fromTextProblem(exact.value());
}

// What a run builds stays until the process ends: giving a large
// problem's memory back just before exit would only cost time.
struct KeptUntilExit {
  rewriting::compact::Problem first;
  rewriting::compact::Problem second;
};
KeptUntilExit* kept = nullptr;

// Writes the second problem, renamed against the first, in the problem
// format, and one line feed.
textio::Result<void> writeRenamed(textio::Output& dest, KeptUntilExit& k) {
  renaming::renameInPlace(k.first, k.second);
  textio::Result<void> written;
  rewriting::compact::writeProblem(k.second, [&](std::string_view piece) {
    if (written) written = dest.write(piece);
  });
  if (!written) return written;
  return dest.write("\n");
}

// An ending signal leaves the output file as it was; the interrupt also
// lets standard output show what it holds. The signal then ends the run
// as it would have: set back to its default action and raised again, it
// arrives as soon as the handler returns.
extern "C" void onEndingSignal(int sig) {
  textio::ReplacedFile::removeTemporaryFromSignal();
  if (sig == SIGINT) textio::Output::flushStandardOutputFromSignal();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

}  // namespace

std::string problemPath(const std::string& database, const std::string& identifier) {
  auto slash = identifier.rfind('/');
  std::string_view last = slash == std::string::npos ? std::string_view(identifier)
                                                     : std::string_view(identifier).substr(slash + 1);
  auto dot = last.rfind('.');
  std::string_view extension = dot == std::string_view::npos ? std::string_view() : last.substr(dot);
  std::string file = extension == ".trs" ? identifier : identifier + ".trs";
  if (!file.empty() && file[0] == '/') return file;
  if (database.empty()) return file;
  if (database.back() == '/') return database + file;
  return database + "/" + file;
}

void holdClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // A path descriptor can be neither read nor written (EBADF). It names
    // the root directory, so that a name that reaches it again
    // (/dev/stdout, /proc/self/fd/1) cannot be opened for writing either
    // and gives a report. Commands the run starts get it closed.
#ifdef O_PATH
    int held = ::open("/", O_PATH | O_CLOEXEC);
#else
    int held = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#endif
    if (held >= 0 && held != fd) {
      (void)::dup3(held, fd, O_CLOEXEC);
      ::close(held);
    }
  }
}

void installSignalHandling() {
  // What the process was started with is noted for the commands it starts.
  textio::noteStartingAction(SIGPIPE, std::signal(SIGPIPE, SIG_IGN) == SIG_IGN);
  // Beyond the file-size limit a write fails (EFBIG) and is reported.
  textio::noteStartingAction(SIGXFSZ, std::signal(SIGXFSZ, SIG_IGN) == SIG_IGN);
  // The handler runs on a stack of its own, so that it runs also when the
  // stack ran out (the SIGSEGV of a recursion too deep).
  static char handlerStack[1 << 16];
  stack_t current {};
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
    stack_t own {};
    own.ss_sp = handlerStack;
    own.ss_size = sizeof handlerStack;
    (void)sigaltstack(&own, nullptr);
  }
  struct sigaction sa {};
  sa.sa_handler = onEndingSignal;
  sa.sa_mask = textio::endingSignals();
  sa.sa_flags = SA_ONSTACK;
  // One call a signal at start-up: each takes the handler and gives back
  // one it found in place. The signals wait meanwhile, so that none meets
  // the handler it should not (one that arrives for an ignored signal is
  // dropped when the signal is ignored again).
  sigset_t old;
  sigprocmask(SIG_BLOCK, &sa.sa_mask, &old);
  textio::noteStartingMask(old);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sigismember(&sa.sa_mask, sig) != 1) continue;
    // A signal that the parent chose to ignore (an interrupt of a
    // background job) stays ignored, and one that a runtime already
    // handles (a sanitizer's report of a fault) stays with it.
    struct sigaction before {};
    if (sigaction(sig, &sa, &before) != 0) continue;
    if (before.sa_handler == SIG_DFL)
      textio::noteStartingAction(sig, false);
    else
      sigaction(sig, &before, nullptr);
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

namespace {

int runUnguarded(const std::string& program, int argc, char** argv) {
  auto& out = textio::Output::standardOutput();

  SettingsOutcome outcome = getSettings(argc, argv);
  if (auto* finish = std::get_if<options::Finish>(&outcome)) {
    if (auto r = out.write(finish->out); !r) return failWith(program, r.error());
    if (finish->status != 0) {
      writeStderr(finish->err);
      flushOtherWriters();
      (void)out.flush();
      return finish->status;
    }
    return succeed(program);
  }
  if (auto* failure = std::get_if<options::Failure>(&outcome)) return fail(program, failure->text);
  const Settings& settings = std::get<Settings>(outcome);

  auto first = readProblemOrReport(problemPath(settings.database, settings.cops1));
  if (!first) return failWith(program, first.error());
  auto second = readProblemOrReport(problemPath(settings.database, settings.cops2));
  if (!second) return failWith(program, second.error());

  // The output file is opened only now that both problems were read whole,
  // so it may be one of them.
  std::unique_ptr<textio::Output> file;
  if (settings.output) {
    auto created = textio::Output::replaceFile(*settings.output);
    if (!created) return failWith(program, created.error());
    file = std::move(created.value());
  }
  textio::Output& dest = file ? *file : out;

  kept = new KeptUntilExit{std::move(first.value()), std::move(second.value())};
  if (auto r = writeRenamed(dest, *kept); !r) return failWith(program, r.error());
  if (file) {
    if (auto r = file->close(); !r) return failWith(program, r.error());
  }
  return succeed(program);
}

}  // namespace

int run(int argc, char** argv) {
  const std::string program = argc > 0 ? options::programName(argv[0]) : "";
  try {
    return runUnguarded(program, argc, argv);
  } catch (const std::bad_alloc&) {
    // The values the run's stack held are given back by now, so the short
    // report finds room.
    return fail(program, "out of memory");
  }
}

}  // namespace tool
