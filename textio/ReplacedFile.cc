#include "textio/ReplacedFile.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace textio {

const sigset_t& endingSignals() {
  static const sigset_t set = [] {
    sigset_t s;
    sigemptyset(&s);
    // Sent to the process: by a terminal, by kill, by a timer or a limit.
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU})
      sigaddset(&s, sig);
#ifdef SIGIO
    sigaddset(&s, SIGIO);  // SIGPOLL on Linux
#endif
#ifdef SIGPOLL
    sigaddset(&s, SIGPOLL);
#endif
#ifdef SIGPWR
    sigaddset(&s, SIGPWR);
#endif
#ifdef SIGSTKFLT
    sigaddset(&s, SIGSTKFLT);
#endif
#ifdef SIGLOST
    sigaddset(&s, SIGLOST);
#endif
#ifdef SIGEMT
    sigaddset(&s, SIGEMT);
#endif
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&s, sig);
    // Of a fault in the process itself (SIGIOT is SIGABRT); their handler
    // touches nothing but the pending name, so it may run at any point.
    for (int sig : {SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS}) sigaddset(&s, sig);
    return s;
  }();
  return set;
}

namespace {

// The temporary file of the replacement under way, for the signal handler.
std::atomic<const char*> pendingTemporary{nullptr};

// Holds back the ending signals while a temporary file comes into being
// or leaves, so that their handler never finds it half registered, and
// while a file is written in place, so that it gets the whole text.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() { sigprocmask(SIG_BLOCK, &endingSignals(), &old_); }
  ~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t old_;
};

// A descriptor closed when it goes out of scope, unless released.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  int release() { return std::exchange(fd, -1); }
};

int openRetrying(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Whether `dir` is in /proc, whose symbolic links (/dev/stdout ends at
// /proc/self/fd/1) stand for open files rather than for names.
bool onProcfs(const std::string& dir) {
#ifdef __linux__
  struct statfs fs;
  return ::statfs(dir.c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
#else
  (void)dir;
  return false;
#endif
}

// The name that `path` stands for once its symbolic links are followed (a
// dangling link yields the name it points to); nothing when they cannot
// be followed to a name.
std::optional<std::string> followLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno == ENOENT) return path;
      return std::nullopt;
    }
    if (!S_ISLNK(st.st_mode)) return path;
    auto slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    if (onProcfs(dir)) return std::nullopt;
    char link[PATH_MAX];
    ssize_t n = ::readlink(path.c_str(), link, sizeof link);
    if (n <= 0 || static_cast<std::size_t>(n) == sizeof link) return std::nullopt;
    std::string to(link, static_cast<std::size_t>(n));
    path = to[0] == '/' || slash == std::string::npos ? to : path.substr(0, slash + 1) + to;
  }
  return std::nullopt;
}

// Six letters or digits, new at each call.
std::string uniqueSuffix() {
  static std::uint64_t state = [] {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
           (static_cast<std::uint64_t>(::getpid()) << 40);
  }();
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  state += 0x9e3779b97f4a7c15u;
  std::uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
  z ^= z >> 31;
  std::string s;
  for (int i = 0; i < 6; ++i, z /= 62) s.push_back(letters[z % 62]);
  return s;
}

// Gives `to` the extended attributes of `from` (its ACLs among them),
// each one that the file system and the permissions allow.
void copyExtendedAttributes(int from, int to) {
#ifdef __linux__
  std::vector<char> names;
  for (int attempt = 0; attempt < 4; ++attempt) {
    ssize_t n = ::flistxattr(from, nullptr, 0);
    if (n <= 0) return;
    names.resize(static_cast<std::size_t>(n));
    n = ::flistxattr(from, names.data(), names.size());
    if (n >= 0) {
      names.resize(static_cast<std::size_t>(n));
      break;
    }
    // Grown since it was measured: measure again.
    if (errno != ERANGE) return;
    names.clear();
  }
  std::vector<char> value;
  for (std::size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
    const char* name = names.data() + at;
    ssize_t n = ::fgetxattr(from, name, nullptr, 0);
    if (n < 0) continue;
    value.resize(static_cast<std::size_t>(n) + 1);
    n = ::fgetxattr(from, name, value.data(), value.size());
    if (n < 0) continue;
    (void)::fsetxattr(to, name, value.data(), static_cast<std::size_t>(n), 0);
  }
#else
  (void)from, (void)to;
#endif
}

// Reserves room on the disk for `size` bytes from the start of the file,
// keeping its length; the error when the file system has no room for
// them, else 0, also where nothing can be reserved (the writing then
// finds out).
int reserveRoom(int fd, std::size_t size) {
#ifdef __linux__
  if (size == 0) return 0;
  int r;
  do {
    r = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
  } while (r != 0 && errno == EINTR);
  if (r != 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) return errno;
#else
  (void)fd, (void)size;
#endif
  return 0;
}

}  // namespace

Result<std::unique_ptr<ReplacedFile>> ReplacedFile::open(const std::string& path) {
  std::unique_ptr<ReplacedFile> file(new ReplacedFile(path));
  // Opening the destination as it is, without creating or emptying it,
  // fails where opening it for writing would, and with the same error.
  Descriptor existing{openRetrying(path, O_WRONLY | O_CLOEXEC)};
  if (existing.fd < 0 && errno != ENOENT) return fromErrno(errno, "openFile", path);
  struct stat st {};
  if (existing.fd >= 0 && ::fstat(existing.fd, &st) != 0) return fromErrno(errno, "openFile", path);

  // Several links stay one file only when the file is written in place.
  bool replaceable = existing.fd < 0 || (S_ISREG(st.st_mode) && st.st_nlink == 1);
  if (replaceable) {
    auto target = followLinks(path);
    if (target && file->makeTemporary(*target, existing.fd, existing.fd >= 0 ? &st : nullptr)) return file;
  }

  if (existing.fd < 0) {
    file->fd_ = openRetrying(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (file->fd_ < 0) return fromErrno(errno, "openFile", path);
    file->inPlace_ = ::fstat(file->fd_, &st) == 0 && S_ISREG(st.st_mode);
    return file;
  }
  file->inPlace_ = S_ISREG(st.st_mode);
  file->fd_ = existing.release();
  return file;
}

bool ReplacedFile::makeTemporary(const std::string& target, int oldFd, const struct ::stat* old) {
  auto slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  if (base.empty()) return false;
  if (old) {
    struct stat now, dirSt;
    // The name must still be the file that was opened.
    if (::lstat(target.c_str(), &now) != 0 || now.st_dev != old->st_dev || now.st_ino != old->st_ino) return false;
    // In a sticky directory only the owner of the file or of the directory
    // may rename over it.
    if (::stat(dir.empty() ? "." : dir.c_str(), &dirSt) != 0) return false;
    uid_t me = ::geteuid();
    if ((dirSt.st_mode & S_ISVTX) && me != 0 && old->st_uid != me && dirSt.st_uid != me) return false;
  }
  // The base is cut so that the temporary name fits wherever the name
  // itself does (255 bytes).
  std::string prefix = dir + "." + base.substr(0, 200) + ".corvel-";
  {
    EndingSignalsHeld held;
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
      std::string name = prefix + uniqueSuffix();
      // A new file gets 0666 less the file-creation mask, as the file
      // itself would; a replaced one gets its mode below.
      int fd = openRetrying(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, old ? 0600 : 0666);
      if (fd < 0) {
        if (errno == EEXIST) continue;
        return false;
      }
      temporary_ = std::move(name);
      fd_ = fd;
      pendingTemporary.store(temporary_.c_str());
    }
  }
  if (fd_ < 0) return false;
  if (old) {
    // The owner is kept where the system allows; the group may be allowed alone.
    int owned = ::fchown(fd_, old->st_uid, old->st_gid);
    if (owned != 0) owned = ::fchown(fd_, static_cast<uid_t>(-1), old->st_gid);
    (void)owned;
    // After the owner, whose change would drop some of them; before the
    // mode, which an ACL among them would otherwise change.
    copyExtendedAttributes(oldFd, fd_);
    if (::fchmod(fd_, old->st_mode & 07777) != 0) {
      ::close(std::exchange(fd_, -1));
      removeTemporary();
      return false;
    }
  }
  target_ = target;
  return true;
}

void ReplacedFile::removeTemporary() {
  if (temporary_.empty()) return;
  EndingSignalsHeld held;
  ::unlink(temporary_.c_str());
  const char* mine = temporary_.c_str();
  pendingTemporary.compare_exchange_strong(mine, nullptr);
  temporary_.clear();
}

ReplacedFile::~ReplacedFile() {
  if (fd_ >= 0) ::close(fd_);
  removeTemporary();
}

std::optional<InPlaceFailure> ReplacedFile::writeInPlace(std::string_view text) {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return InPlaceFailure{errno, std::nullopt};
  const std::size_t size = text.size();
  // A write beyond the file-size limit would fail once it got there.
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur)
    return InPlaceFailure{EFBIG, static_cast<std::size_t>(limit.rlim_cur)};
  // Writing would run out of room where it first needs room the file
  // does not have.
  const auto oldSize = static_cast<std::size_t>(st.st_size);
  if (int err = reserveRoom(fd_, size)) return InPlaceFailure{err, std::min(oldSize, size - 1)};
  {
    EndingSignalsHeld held;
    for (std::size_t done = 0; done < size;) {
      ssize_t n = ::pwrite(fd_, text.data() + done, size - done, static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return InPlaceFailure{n < 0 ? errno : EIO, done};
      done += static_cast<std::size_t>(n);
    }
    if (oldSize > size && ::ftruncate(fd_, static_cast<off_t>(size)) != 0) return InPlaceFailure{errno, std::nullopt};
  }
  if (::fsync(fd_) != 0 && errno != EINVAL) return InPlaceFailure{errno, std::nullopt};
  return std::nullopt;
}

Result<void> ReplacedFile::commit() {
  if (fd_ < 0) return {};
  int fd = std::exchange(fd_, -1);
  if (temporary_.empty()) {
    if (::close(fd) != 0 && errno != EINTR) return fromErrno(errno, "hClose", name_);
    return {};
  }
  int err = 0;
  // The new text is on the disk before its name is: a crash then leaves
  // the old file or the new one, never an empty one.
  if (::fsync(fd) != 0 && errno != EINVAL) err = errno;
  if (::close(fd) != 0 && errno != EINTR && err == 0) err = errno;
  if (err == 0) {
    EndingSignalsHeld held;
    if (::rename(temporary_.c_str(), target_.c_str()) == 0) {
      const char* mine = temporary_.c_str();
      pendingTemporary.compare_exchange_strong(mine, nullptr);
      temporary_.clear();
      return {};
    }
    err = errno;
  }
  removeTemporary();
  return fromErrno(err, "hClose", name_);
}

void ReplacedFile::removeTemporaryFromSignal() noexcept {
  if (const char* path = pendingTemporary.exchange(nullptr)) ::unlink(path);
}

}  // namespace textio
