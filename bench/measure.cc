// Runs a command N times and prints one line per run:
//   wall-seconds user-seconds sys-seconds peak-rss-KiB exit-status
// The figures are the child's own (wait4), so the measuring adds nothing
// but the fork. The status is the exit code, or 128 + the signal.
//
//   corvel-bench-measure [-n N] [-i INPUT] [-o OUTPUT] COMMAND [ARG...]
//
// Standard input comes from INPUT (default /dev/null), standard output
// goes to OUTPUT (default /dev/null); standard error is inherited.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

int usage(const char* self) {
  std::fprintf(stderr, "usage: %s [-n N] [-i INPUT] [-o OUTPUT] COMMAND [ARG...]\n", self);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  long runs = 1;
  const char* input = "/dev/null";
  const char* output = "/dev/null";
  int i = 1;
  for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
    if (std::strcmp(argv[i], "-n") == 0) {
      runs = std::strtol(argv[i + 1], nullptr, 10);
    } else if (std::strcmp(argv[i], "-i") == 0) {
      input = argv[i + 1];
    } else if (std::strcmp(argv[i], "-o") == 0) {
      output = argv[i + 1];
    } else {
      return usage(argv[0]);
    }
  }
  if (i >= argc || runs < 1) return usage(argv[0]);

  for (long r = 0; r < runs; ++r) {
    double start = now();
    pid_t pid = fork();
    if (pid < 0) {
      std::perror("fork");
      return 1;
    }
    if (pid == 0) {
      int in = open(input, O_RDONLY);
      int out = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0) {
        std::perror("redirect");
        _exit(127);
      }
      close(in);
      close(out);
      execvp(argv[i], argv + i);
      std::fprintf(stderr, "%s: cannot run %s: %s\n", argv[0], argv[i], std::strerror(errno));
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0) {
      if (errno != EINTR) {
        std::perror("wait4");
        return 1;
      }
    }
    double wall = now() - start;
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::printf("%.6f %.6f %.6f %ld %d\n", wall, seconds(usage.ru_utime), seconds(usage.ru_stime),
                usage.ru_maxrss, code);
  }
  return 0;
}
