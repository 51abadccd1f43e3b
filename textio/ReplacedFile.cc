#include "textio/ReplacedFile.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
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

// The folder part of `path` with its final "/" ("" for a bare name), and
// the last part.
std::pair<std::string, std::string> splitName(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return {std::string(), path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

std::string folderOf(const std::string& path) {
  std::string dir = splitName(path).first;
  return dir.empty() ? std::string(".") : dir;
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

// Whether the open file `fd`, named `path`, is a mount point of its own
// (a file bind-mounted over another, as containers do with /etc/hosts):
// renaming over it fails. The kernel says so where it can; a file on
// another file system than its folder is one too; a file bind-mounted
// from its own file system is found in the mount table.
bool isMountPoint(int fd, const std::string& path, const struct ::stat& st) {
#if defined(__linux__) && defined(STATX_ATTR_MOUNT_ROOT)
  struct statx sx {};
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_INO, &sx) == 0 && (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT))
    return (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
#else
  (void)fd;
#endif
  struct stat dirSt {};
  if (::stat(folderOf(path).c_str(), &dirSt) == 0 && dirSt.st_dev != st.st_dev) return true;
#ifdef __linux__
  char resolved[PATH_MAX];
  if (!::realpath(path.c_str(), resolved)) return false;
  std::ifstream table("/proc/self/mountinfo");
  std::ostringstream text;
  text << table.rdbuf();
  return mountPointListed(text.str(), resolved);
#else
  return false;
#endif
}

// Whether the folder `dir` lets a file in it be renamed over or removed:
// not where it is append-only or immutable.
bool folderTakesRenames(const std::string& dir) {
#ifdef __linux__
  Descriptor d{openRetrying(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY)};
  int flags = 0;
  if (d.fd < 0 || ::ioctl(d.fd, FS_IOC_GETFLAGS, &flags) != 0) return true;
  return (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) == 0;
#else
  (void)dir;
  return true;
#endif
}

// Whether the kernel follows the symbolic link `link` in the folder
// `dir`: where links are protected, a link in a sticky folder that anyone
// may write is followed only by its owner or when the folder's owner owns it.
bool kernelFollows(const struct ::stat& dir, const struct ::stat& link) {
  static const bool linksProtected = [] {
    std::ifstream setting("/proc/sys/fs/protected_symlinks");
    int value = 1;
    setting >> value;
    return value != 0;
  }();
  if (!linksProtected || link.st_uid == ::geteuid()) return true;
  if ((dir.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) return true;
  return dir.st_uid == link.st_uid;
}

// The name that opening `path` for writing creates, where opening it
// without creating found nothing there: `path` itself when it is free, or
// the free name that a dangling symbolic link at `path` points to, where
// the kernel follows the link. 0, or the error of the opening: EEXIST
// where a file came meanwhile, be it under the name or where its link
// points. `inProc` is set where a link in /proc stands in the way; such a
// name is opened as it is.
int nameToCreate(std::string& path, bool& inProc) {
  for (int hops = 0; hops < 40; ++hops) {
    auto [dir, base] = splitName(path);
    if (base.empty()) return 0;
    Descriptor folder{openRetrying(dir.empty() ? "." : dir, O_PATH | O_DIRECTORY | O_CLOEXEC)};
    if (folder.fd < 0) return errno == ENOENT ? 0 : errno;
    int fd;
    do {
      fd = ::openat(folder.fd, base.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    Descriptor link{fd};
    if (link.fd < 0) return errno == ENOENT ? 0 : errno;
    struct stat linkSt {}, dirSt {};
    if (::fstat(link.fd, &linkSt) != 0 || ::fstat(folder.fd, &dirSt) != 0) return errno;
    if (!S_ISLNK(linkSt.st_mode)) return EEXIST;
#ifdef __linux__
    struct statfs fs;
    if (::fstatfs(folder.fd, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC) {
      inProc = true;
      return 0;
    }
#endif
    if (!kernelFollows(dirSt, linkSt)) return EACCES;
    // The text of the very link whose owner was looked at.
    char to[PATH_MAX];
    ssize_t n = ::readlinkat(link.fd, "", to, sizeof to);
    if (n < 0) return errno;
    if (n == 0 || static_cast<std::size_t>(n) == sizeof to) return ENAMETOOLONG;
    std::string next(to, static_cast<std::size_t>(n));
    path = next[0] == '/' ? next : dir + next;
  }
  return ELOOP;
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
    if (onProcfs(folderOf(path))) return std::nullopt;
    char link[PATH_MAX];
    ssize_t n = ::readlink(path.c_str(), link, sizeof link);
    if (n <= 0 || static_cast<std::size_t>(n) == sizeof link) return std::nullopt;
    std::string to(link, static_cast<std::size_t>(n));
    path = to[0] == '/' ? to : splitName(path).first + to;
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

// Gives back the room reserved beyond the end of the file: cutting a file
// to its own length frees it. Where that fails too, the failure that led
// here is still the one reported.
void giveBackRoom(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || ::ftruncate(fd, st.st_size) != 0) return;
}

// Writes `text` over the text of the regular file `fd` (see
// `ReplacedFile::writeInPlace`).
std::optional<InPlaceFailure> writeTextInPlace(int fd, std::string_view text) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return InPlaceFailure{errno, std::nullopt};
  const std::size_t size = text.size();
  // A write beyond the file-size limit would fail once it got there.
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur)
    return InPlaceFailure{EFBIG, static_cast<std::size_t>(limit.rlim_cur)};
  // Writing would run out of room where it first needs room the file
  // does not have. A reservation that failed may hold part of the room.
  const auto oldSize = static_cast<std::size_t>(st.st_size);
  if (int err = reserveRoom(fd, size)) {
    giveBackRoom(fd);
    return InPlaceFailure{err, std::min(oldSize, size - 1)};
  }
  {
    EndingSignalsHeld held;
    for (std::size_t done = 0; done < size;) {
      ssize_t n = ::pwrite(fd, text.data() + done, size - done, static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        int err = n < 0 ? errno : EIO;
        giveBackRoom(fd);
        return InPlaceFailure{err, done};
      }
      done += static_cast<std::size_t>(n);
    }
    if (oldSize > size && ::ftruncate(fd, static_cast<off_t>(size)) != 0) return InPlaceFailure{errno, std::nullopt};
  }
  if (::fsync(fd) != 0 && errno != EINVAL) return InPlaceFailure{errno, std::nullopt};
  return std::nullopt;
}

// The whole content of the file `fd`, read from its start; nothing when
// reading fails (with errno set).
std::optional<std::string> readWhole(int fd) {
  std::string text;
  char buf[1 << 16];
  for (off_t at = 0;;) {
    ssize_t n = ::pread(fd, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return text;
    text.append(buf, static_cast<std::size_t>(n));
    at += n;
  }
}

// Whether a rename refused with `err` leaves the file to be written in
// place: a mount point, a folder that keeps its names, one where the
// rename is not allowed.
bool renameRefused(int err) {
  return err == EBUSY || err == EPERM || err == EACCES || err == EXDEV || err == EROFS || err == ENOTSUP;
}

}  // namespace

bool mountPointListed(std::string_view mountinfo, std::string_view path) {
  std::size_t at = 0;
  while (at < mountinfo.size()) {
    std::size_t eol = mountinfo.find('\n', at);
    if (eol == std::string_view::npos) eol = mountinfo.size();
    std::string_view line = mountinfo.substr(at, eol - at);
    at = eol + 1;
    // The fifth field is the mount point, with space, tab, line feed and
    // backslash written as three octal digits after a backslash.
    for (int field = 0; field < 4 && !line.empty(); ++field) {
      std::size_t space = line.find(' ');
      line = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    }
    line = line.substr(0, line.find(' '));
    std::string point;
    for (std::size_t i = 0; i < line.size(); ++i) {
      bool octal = line[i] == '\\' && i + 3 < line.size();
      for (std::size_t k = 1; k <= 3 && octal; ++k) octal = line[i + k] >= '0' && line[i + k] <= '7';
      if (octal) {
        point.push_back(static_cast<char>((line[i + 1] - '0') * 64 + (line[i + 2] - '0') * 8 + (line[i + 3] - '0')));
        i += 3;
      } else {
        point.push_back(line[i]);
      }
    }
    if (!point.empty() && point == path) return true;
  }
  return false;
}

Result<std::unique_ptr<ReplacedFile>> ReplacedFile::open(const std::string& path) {
  std::unique_ptr<ReplacedFile> file(new ReplacedFile(path));
  // Opening the destination as it is, without creating or emptying it,
  // fails where opening it for writing would, and with the same error.
  Descriptor existing{openRetrying(path, O_WRONLY | O_CLOEXEC | O_NOCTTY)};
  if (existing.fd < 0 && errno != ENOENT) return fromErrno(errno, "openFile", path);

  if (existing.fd < 0) {
    // A name found free is only ever created: a file or a link that comes
    // under it meanwhile is neither replaced nor followed.
    std::string name = path;
    bool inProc = false;
    if (int err = nameToCreate(name, inProc)) return fromErrno(err, "openFile", path);
    if (inProc) {
      file->fd_ = openRetrying(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    } else {
      if (folderTakesRenames(folderOf(name)) && file->makeTemporary(name, -1, nullptr)) {
        file->created_ = true;
        return file;
      }
      file->fd_ = openRetrying(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    }
    if (file->fd_ < 0) return fromErrno(errno, "openFile", path);
    struct stat st {};
    file->inPlace_ = ::fstat(file->fd_, &st) == 0 && S_ISREG(st.st_mode);
    return file;
  }

  struct stat st {};
  if (::fstat(existing.fd, &st) != 0) return fromErrno(errno, "openFile", path);
  // Several links stay one file only when the file is written in place.
  if (S_ISREG(st.st_mode) && st.st_nlink == 1) {
    auto target = followLinks(path);
    if (target && replaceable(*target, existing.fd, st) && file->makeTemporary(*target, existing.fd, &st)) {
      // Kept for writing in place, should the rename be refused after all.
      file->oldFd_ = existing.release();
      return file;
    }
  }
  file->inPlace_ = S_ISREG(st.st_mode);
  file->fd_ = existing.release();
  return file;
}

bool ReplacedFile::replaceable(const std::string& target, int fd, const struct ::stat& st) {
  struct stat now {}, dirSt {};
  // The name must still be the file that was opened.
  if (::lstat(target.c_str(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) return false;
  // In a sticky directory only the owner of the file or of the directory
  // may rename over it.
  const std::string dir = folderOf(target);
  if (::stat(dir.c_str(), &dirSt) != 0) return false;
  uid_t me = ::geteuid();
  if ((dirSt.st_mode & S_ISVTX) && me != 0 && st.st_uid != me && dirSt.st_uid != me) return false;
  return folderTakesRenames(dir) && !isMountPoint(fd, target, st);
}

bool ReplacedFile::makeTemporary(const std::string& target, int oldFd, const struct ::stat* old) {
  auto [dir, base] = splitName(target);
  if (base.empty()) return false;
  // The base is cut so that the temporary name fits wherever the name
  // itself does (255 bytes).
  std::string prefix = dir + "." + base.substr(0, 200) + ".corvel-";
  {
    EndingSignalsHeld held;
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
      std::string name = prefix + uniqueSuffix();
      // A new file gets 0666 less the file-creation mask, as the file
      // itself would; a replaced one gets its mode below. Readable, so
      // that its text can still be written in place of the file.
      int fd = openRetrying(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, old ? 0600 : 0666);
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
  forgetTemporary();
}

void ReplacedFile::forgetTemporary() {
  const char* mine = temporary_.c_str();
  pendingTemporary.compare_exchange_strong(mine, nullptr);
  temporary_.clear();
}

ReplacedFile::~ReplacedFile() {
  if (fd_ >= 0) ::close(fd_);
  if (oldFd_ >= 0) ::close(oldFd_);
  removeTemporary();
}

std::optional<InPlaceFailure> ReplacedFile::writeInPlace(std::string_view text) {
  return writeTextInPlace(fd_, text);
}

Result<void> ReplacedFile::commit() {
  if (fd_ < 0) return {};
  int fd = std::exchange(fd_, -1);
  if (temporary_.empty()) {
    if (::close(fd) != 0 && errno != EINTR) return fromErrno(errno, "hClose", name_);
    return {};
  }
  Descriptor old{std::exchange(oldFd_, -1)};
  int err = 0;
  // The new text is on the disk before its name is: a crash then leaves
  // the old file or the new one, never an empty one.
  if (::fsync(fd) != 0 && errno != EINVAL) err = errno;
  // Kept open to read the text back, should it have to be written in place.
  Descriptor text{err == 0 ? ::dup(fd) : -1};
  if (::close(fd) != 0 && errno != EINTR && err == 0) err = errno;
  if (err == 0) err = created_ ? placeNew(text.fd) : placeOver(text.fd, old.fd);
  removeTemporary();
  if (err != 0) return fromErrno(err, "hClose", name_);
  return {};
}

int ReplacedFile::placeOver(int text, int old) {
  EndingSignalsHeld held;
  if (::rename(temporary_.c_str(), target_.c_str()) == 0) {
    forgetTemporary();
    return 0;
  }
  int err = errno;
  // A file that cannot be renamed over (one mounted in its place, one in
  // a folder that keeps its names) gets the text written over its own.
  if (!renameRefused(err) || text < 0 || old < 0) return err;
  auto whole = readWhole(text);
  if (!whole) return errno;
  auto failed = writeTextInPlace(old, *whole);
  return failed ? failed->err : 0;
}

int ReplacedFile::placeNew(int text) {
  EndingSignalsHeld held;
  // Never over a file that came under the name meanwhile.
  if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) == 0) {
    forgetTemporary();
    return 0;
  }
  int err = errno;
  if (err == EEXIST) return err;
  // Where the file system knows no such rename, a second link does it.
  if (err == EINVAL || err == ENOSYS) {
    if (::link(temporary_.c_str(), target_.c_str()) == 0) return 0;
    err = errno;
    if (err == EEXIST) return err;
  }
  // Else the name is created and the text copied into it.
  if (text < 0) return err;
  auto whole = readWhole(text);
  if (!whole) return errno;
  Descriptor made{openRetrying(target_, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666)};
  if (made.fd < 0) return errno;
  if (auto failed = writeTextInPlace(made.fd, *whole)) {
    // Nothing half-written stays under the new name.
    ::unlink(target_.c_str());
    return failed->err;
  }
  return 0;
}

void ReplacedFile::removeTemporaryFromSignal() noexcept {
  if (const char* path = pendingTemporary.exchange(nullptr)) ::unlink(path);
}

}  // namespace textio
