#pragma once
// Test support: runs the built corvel as a child process in a scratch
// directory and collects its standard output, standard error and status.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "testing/TempDir.h"

namespace tool {

/// How to start one run.
struct Invocation {
  std::vector<std::string> args;
  std::map<std::string, std::string> env = {};  ///< beside LC_ALL=C.UTF-8 and PATH
  std::string argv0 = "corvel";
  std::optional<std::string> stdoutPath = {};  ///< standard output goes there instead
};

/// What a run left.
struct Outcome {
  std::string out;
  std::string err;
  int status = -1;  ///< exit status; 128 + N for a death by signal N
};

/// A scratch directory that is the current directory of every run.
class SpawnTest : public textio::TempDirTest {
 protected:
  const std::filesystem::path& dir() const { return dir_; }

  void write(const std::string& name, const std::string& content) {
    auto path = dir_ / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }

  std::optional<std::string> read(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  /// Runs `program` (corvel unless given) with argv[0] `inv.argv0`.
  Outcome run(const Invocation& inv, const std::string& program = CORVEL_BINARY) {
    return finish(start(inv, program), inv);
  }

  /// Starts `program` as `run` does and returns its process id at once.
  pid_t start(const Invocation& inv, const std::string& program = CORVEL_BINARY) {
    std::map<std::string, std::string> env = {{"LC_ALL", "C.UTF-8"}, {"PATH", "/usr/bin:/bin"}};
    for (const auto& [k, v] : inv.env) env[k] = v;
    std::vector<std::string> envText;
    for (const auto& [k, v] : env) envText.push_back(k + "=" + v);
    std::vector<std::string> argvText{inv.argv0};
    argvText.insert(argvText.end(), inv.args.begin(), inv.args.end());
    std::vector<char*> argv, envp;
    for (auto& a : argvText) argv.push_back(a.data());
    for (auto& e : envText) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    auto [outPath, errPath] = capturePaths();
    std::string stdoutTarget = inv.stdoutPath.value_or(outPath.string());

    pid_t pid = ::fork();
    if (pid == 0) {
      if (::chdir(dir_.c_str()) != 0) ::_exit(120);
      int in = ::open("/dev/null", O_RDONLY);
      int out = ::open(stdoutTarget.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || out < 0 || err < 0) ::_exit(121);
      ::dup2(in, 0), ::dup2(out, 1), ::dup2(err, 2);
      ::execve(program.c_str(), argv.data(), envp.data());
      ::_exit(122);
    }
    return pid;
  }

  /// Waits for the run `pid` that `start` began with `inv`; `usage`, when
  /// given, gets what the run used (its peak memory, ...).
  Outcome finish(pid_t pid, const Invocation& inv, struct rusage* usage = nullptr) {
    auto [outPath, errPath] = capturePaths();
    Outcome r;
    int status = 0;
    ::wait4(pid, &status, 0, usage);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (!inv.stdoutPath) r.out = slurp(outPath);
    r.err = slurp(errPath);
    std::error_code ec;
    std::filesystem::remove(outPath, ec);
    std::filesystem::remove(errPath, ec);
    return r;
  }

  /// Runs a bash script in the scratch directory with corvel's directory
  /// first on PATH.
  Outcome bash(const std::string& script, std::map<std::string, std::string> env = {}) {
    Invocation inv;
    inv.argv0 = "bash";
    inv.args = {"-c", script};
    env["PATH"] = std::filesystem::path(CORVEL_BINARY).parent_path().string() + ":/usr/bin:/bin";
    inv.env = std::move(env);
    return run(inv, "/bin/bash");
  }

 private:
  std::pair<std::filesystem::path, std::filesystem::path> capturePaths() const {
    return {dir_.parent_path() / (dir_.filename().string() + ".out"),
            dir_.parent_path() / (dir_.filename().string() + ".err")};
  }
};

}  // namespace tool
