/*
 * Implements the services that the option facility takes from the operating system and bundles
 * them into a Platform. openTextFile hands out a file in pieces through a closure that owns the
 * open reader, listDirectory reads a directory's entries, and runHelper runs a shell command and
 * collects its output through two pipes. Failures come back as text in the result, except that an
 * unreadable directory simply gives no entries.
 */
#include "options/Platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "text/Utf8.h"
#include "textio/Output.h"
#include "textio/StartingSignals.h"
#include "textio/TextReader.h"

namespace options {
namespace {

std::string endText(int status) {
  // The status macros are meaningful only after the matching test: WEXITSTATUS needs WIFEXITED,
  // and WTERMSIG needs WIFSIGNALED.
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return "ended abnormally";
}

}  // namespace

std::variant<FilePieces, std::string> openTextFile(const std::string& path) {
  auto reader = textio::TextReader::openFile(path);
  if (!reader) return reader.error().text();
  auto encoder = textio::Encoder::forLocale();
  if (!encoder) {
    textio::IOError e = encoder.error();
    // The encoder's error is not tied to a file, so the path is filled in before the text is made.
    e.fileName = path;
    return e.text();
  }
  struct Open {
    textio::TextReader reader;
    textio::Encoder encoder;
    std::string path;
  };
  // Copies of the closure share this one object, and with it the reading position; the file stays
  // open until the last copy is gone.
  auto file = std::make_shared<Open>(Open{std::move(reader).value(), std::move(encoder).value(), path});
  return FilePieces([file]() -> FilePiece {
    std::u32string chars;
    switch (file->reader.pull(chars)) {
      case textio::TextReader::Pull::Text: break;
      case textio::TextReader::Pull::End: return FilePiece(std::in_place_index<0>);
      case textio::TextReader::Pull::Failed: return FilePiece(std::in_place_index<1>, file->reader.error().text());
    }
    std::string utf8 = text::toUtf8(chars);
    // In a UTF-8 locale the text already has the bytes wanted, so the second encoding is skipped.
    if (file->encoder.isUtf8()) return FilePiece(std::in_place_index<0>, std::move(utf8));
    // Each character was decoded from the locale's character set, so it
    // has an encoding there; a byte sequence without one fails as one that
    // does not decode.
    std::string bytes;
    if (!file->encoder.encode(utf8, bytes))
      return FilePiece(std::in_place_index<1>, textio::IOError{textio::IOErrorKind::InvalidArgument, "hGetContents",
                                                               "invalid byte sequence", file->path, std::nullopt}
                                                   .text());
    return FilePiece(std::in_place_index<0>, std::move(bytes));
  });
}

std::vector<DirEntry> listDirectory(const std::string& dir) {
  std::vector<DirEntry> out;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    // The name is copied at once because the next readdir may overwrite the entry. "." and ".."
    // are not filtered out.
    DirEntry entry{e->d_name, false};
    struct stat st;
    std::string path = dir.empty() || dir.back() == '/' ? dir + e->d_name : dir + "/" + e->d_name;
    // stat follows symbolic links, so a link to a directory counts as one; an entry that can't be
    // examined, such as a dangling link, stays marked as no directory.
    if (::stat(path.c_str(), &st) == 0) entry.isDirectory = S_ISDIR(st.st_mode);
    out.push_back(std::move(entry));
  }
  ::closedir(d);
  return out;
}

HelperResult runHelper(const std::string& command, const std::vector<std::string>& args) {
  int out[2], err[2];
  // Close-on-exec keeps the pipe ends themselves out of the command; the copies that dup2 makes as
  // descriptors 1 and 2 don't inherit the flag and survive.
  if (::pipe2(out, O_CLOEXEC) != 0) return HelperResult(std::in_place_index<1>, std::strerror(errno));
  if (::pipe2(err, O_CLOEXEC) != 0) {
    int e = errno;
    ::close(out[0]), ::close(out[1]);
    return HelperResult(std::in_place_index<1>, std::strerror(e));
  }
  // The shell takes the word after the command as $0, so "sh" fills that place and args start at
  // $1.
  std::vector<std::string> argvText{"/bin/sh", "-c", command, "sh"};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers refer into argvText, which must not change from here until execv.
  for (auto& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = ::fork();
  if (pid < 0) {
    int e = errno;
    for (int fd : {out[0], out[1], err[0], err[1]}) ::close(fd);
    return HelperResult(std::in_place_index<1>, std::strerror(e));
  }
  if (pid == 0) {
    // The command starts with the signal dispositions and the mask this
    // process was started with, whatever it chose for itself.
    textio::restoreStartingSignals();
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::execv("/bin/sh", argv.data());
    // Reached only when execv fails. Descriptor 2 is the error pipe by now, so the parent receives
    // this message as the failure text along with status 127. _exit skips the parent's exit
    // handlers and buffered output, which the child holds copies of.
    const char* msg = std::strerror(errno);
    (void)!::write(2, msg, std::strlen(msg));
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  std::string outText, errText;
  // Both pipes are watched together: reading one to its end first could block for good once the
  // command fills the other. The end shows up only because the parent has closed its own write
  // ends above.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 2;
  char buf[65536];
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int k = 0; k < 2; ++k) {
      // A closed pipe is marked with -1, which poll ignores. POLLHUP is read too, since data may
      // remain before read returns 0.
      if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = ::read(fds[k].fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ::close(fds[k].fd);
        fds[k].fd = -1;
        --open;
      } else {
        (k == 0 ? outText : errText).append(buf, static_cast<std::size_t>(n));
      }
    }
  }
  for (auto& f : fds)
    if (f.fd >= 0) ::close(f.fd);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // On success the command's error output is passed on to this process's standard error; on
  // failure it becomes the result's text.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    (void)textio::writeAll(2, errText);
    std::vector<std::string> lines = splitLines(outText);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].find('\0') != std::string::npos)
        return HelperResult(std::in_place_index<1>,
                            "line " + std::to_string(i + 1) + " of its output holds a NUL byte");
    }
    return HelperResult(std::in_place_index<0>, std::move(lines));
  }
  while (!errText.empty() && errText.back() == '\n') errText.pop_back();
  // A command that writes "bad" and exits with 2 gives "bad"; a silent one gives "exit status 2".
  return HelperResult(std::in_place_index<1>, errText.empty() ? endText(status) : errText);
}

Platform systemPlatform() {
  Platform p;
  p.getenv = [](const std::string& name) -> std::optional<std::string> {
    const char* v = std::getenv(name.c_str());
    // An unset variable is absent, while one set to nothing is an empty string; callers can tell
    // the two apart.
    if (!v) return std::nullopt;
    return std::string(v);
  };
  p.readFile = openTextFile;
  p.listDirectory = listDirectory;
  p.runHelper = runHelper;
  return p;
}

}  // namespace options
