#include "textio/Output.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "textio/Decode.h"
#include "textio/Iconv.h"
#include "textio/ReplacedFile.h"

namespace textio {

Encoder::Encoder(Scheme scheme) : scheme_(scheme) {}
Encoder::Encoder(Encoder&&) noexcept = default;
Encoder& Encoder::operator=(Encoder&&) noexcept = default;
Encoder::~Encoder() = default;

Result<Encoder> Encoder::forCodeset(std::string_view codeset) {
  if (isUtf8Codeset(codeset)) return Encoder(Scheme::Utf8);
  if (isAsciiCodeset(codeset)) return Encoder(Scheme::Ascii);
  std::string name(codeset);
  // iconv_open takes the target first and the source second, the reverse of the reading order.
  iconv_t cd = iconv_open(name.c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    return IOError{IOErrorKind::InvalidArgument, "mkTextEncoding", "unknown encoding:" + name, std::nullopt,
                   std::nullopt};
  }
  Encoder e(Scheme::Iconv);
  e.iconv_ = std::make_unique<IconvHandle>(cd);
  return e;
}

Result<Encoder> Encoder::forLocale() { return forCodeset(localeCodeset()); }

bool Encoder::encode(std::string_view utf8, std::string& out) {
  switch (scheme_) {
    case Scheme::Utf8:
      out.append(utf8);
      return true;
    case Scheme::Ascii:
      for (char c : utf8) {
        // Characters before this one are already in `out`, and Output::write counts on that to
        // send them before it reports the failure.
        if (static_cast<unsigned char>(c) >= 0x80) return false;
        out.push_back(c);
      }
      return true;
    case Scheme::Iconv: break;
  }
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  char buf[4096];
  while (inLeft > 0) {
    char* o = buf;
    std::size_t outLeft = sizeof buf;
    std::size_t r = iconv(iconv_->cd, &in, &inLeft, &o, &outLeft);
    out.append(buf, static_cast<std::size_t>(o - buf));
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // Null arguments put the descriptor back in its initial state, so the next call does not
      // inherit a shift state from the failed text.
      iconv(iconv_->cd, nullptr, nullptr, nullptr, nullptr);
      return false;
    }
  }
  return true;
}

int writeAll(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    // An interrupted write that returns -1 has taken nothing, so the same bytes are offered again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    // Taking nothing without an error would otherwise repeat this loop forever.
    if (n == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

namespace {
// Stays null until standardOutput first runs. The signal path reads this pointer instead of
// calling standardOutput, whose static initialisation may take a lock.
Output* standardOutputInstance = nullptr;
}

Output::Output(int fd, bool owned, std::string name, bool isStream)
    : fd_(fd), owned_(owned), name_(std::move(name)), isStream_(isStream), buffer_(new char[kBufferSize]) {
  // A constructor cannot return a failure, so it is kept and handed out by each write. Exactly one
  // of `encoder_` and `encoderError_` is set.
  auto enc = Encoder::forLocale();
  if (enc)
    encoder_.emplace(std::move(enc.value()));
  else
    encoderError_ = enc.error();
}

Output::Output(std::unique_ptr<ReplacedFile> replaced, std::string name)
    : Output(replaced->fd(), false, std::move(name), false) {
  if (replaced->writtenInPlace()) held_.emplace();
  replaced_ = std::move(replaced);
}

Output::~Output() {
  if (owned_ && fd_ >= 0) ::close(fd_);
}

Result<std::unique_ptr<Output>> Output::createFile(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return fromErrno(errno, "openFile", path);
  return std::unique_ptr<Output>(new Output(fd, true, path, false));
}

Result<std::unique_ptr<Output>> Output::replaceFile(const std::string& path) {
  auto opened = ReplacedFile::open(path);
  if (!opened) return opened.error();
  return std::unique_ptr<Output>(new Output(std::move(opened.value()), path));
}

Output& Output::standardOutput() {
  static Output out(1, false, "<stdout>", true);
  standardOutputInstance = &out;
  return out;
}

IOError Output::failure(int err, const char* location) const {
  // A stream without a file of its own is named by its stream name.
  return isStream_ ? streamError(err, location, name_) : fromErrno(err, location, name_);
}

bool Output::isBrokenPipe(const IOError& e) {
  bool onStdout = e.fileName == "<stdout>" || e.stream == "<stdout>";
  // The kind alone is not enough, since ECONNRESET and ENOTCONN map to it too; the description
  // singles out EPIPE.
  return e.kind == IOErrorKind::ResourceVanished && onStdout && e.description == std::strerror(EPIPE);
}

Result<void> Output::write(std::string_view utf8) {
  if (encoderError_) return *encoderError_;
  if (encoder_->isUtf8()) return append(utf8);
  scratch_.clear();
  bool encoded = encoder_->encode(utf8, scratch_);
  // What could be encoded is written before the character that could not.
  if (auto r = append(scratch_); !r) return r;
  if (!encoded)
    return IOError{IOErrorKind::InvalidArgument, "hPutStr", "invalid character", name_, std::nullopt};
  return {};
}

Result<void> Output::append(std::string_view bytes) {
  if (held_) {
    held_->append(bytes);
    return {};
  }
  while (!bytes.empty()) {
    std::size_t used = used_.load(std::memory_order_relaxed);
    if (used == kBufferSize) {
      if (auto r = flushWith("hPutStr"); !r) return r;
      continue;
    }
    std::size_t n = std::min(bytes.size(), kBufferSize - used);
    std::memcpy(buffer_.get() + used, bytes.data(), n);
    used_.store(used + n, std::memory_order_release);
    bytes.remove_prefix(n);
  }
  return {};
}

Result<void> Output::flush() { return flushWith("hFlush"); }

Result<void> Output::flushWith(const char* location) {
  if (held_) return {};
  flushing_.store(true, std::memory_order_seq_cst);
  std::size_t used = used_.load(std::memory_order_acquire);
  int err = writeAll(fd_, {buffer_.get(), used});
  used_.store(0, std::memory_order_release);
  flushing_.store(false, std::memory_order_seq_cst);
  if (err != 0) return failure(err, location);
  return {};
}

Result<void> Output::close() {
  if (held_) return closeInPlace();
  auto r = flush();
  if (replaced_) {
    fd_ = -1;
    if (!r) {
      replaced_.reset();
      return r;
    }
    return replaced_->commit();
  }
  if (owned_ && fd_ >= 0) {
    int rc = ::close(fd_);
    int err = errno;
    fd_ = -1;
    if (r && rc != 0 && err != EINTR) return failure(err, "hClose");
  }
  return r;
}

Result<void> Output::closeInPlace() {
  std::string text = std::move(*held_);
  held_.reset();
  fd_ = -1;
  if (auto failed = replaced_->writeInPlace(text)) {
    replaced_.reset();
    if (!failed->offset) return failure(failed->err, "hClose");
    // Written as it came, the text would have gone out a buffer at a
    // time, the last one flushed by the closing.
    bool last = *failed->offset / kBufferSize == (text.size() - 1) / kBufferSize;
    return failure(failed->err, last ? "hFlush" : "hPutStr");
  }
  return replaced_->commit();
}

namespace {

// Writes what of `bytes` the descriptor `fd` takes without waiting; the
// rest is dropped. A pipe, a FIFO or a terminal is opened anew through
// /proc, as a file description of its own that does not wait (setting
// O_NONBLOCK on `fd` would change it for every process sharing it, and
// beyond this one's end); a socket is sent to without waiting; anything
// else but a regular file or a disk (or a pipe where /proc is missing)
// gets PIPE_BUF bytes at a time while poll finds room in it, which a pipe
// takes without waiting. A regular file or a disk takes its bytes as
// always. Safe to call from a signal handler.
void writeWithoutWaiting(int fd, std::string_view bytes) noexcept {
  if (bytes.empty()) return;
  struct stat st;
  int flags = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &st) != 0 || flags < 0 || (flags & O_ACCMODE) == O_RDONLY || S_ISREG(st.st_mode) ||
      S_ISBLK(st.st_mode)) {
    (void)writeAll(fd, bytes);
    return;
  }
  if (S_ISSOCK(st.st_mode)) {
    while (!bytes.empty()) {
      ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return;
  }
  if (flags & O_NONBLOCK) {  // it does not wait already
    (void)writeAll(fd, bytes);
    return;
  }
  // Of the devices only a terminal is opened anew: the master side of a
  // pseudo-terminal would open a new one, and another device might do
  // more than open (a tape rewinds when closed).
  constexpr unsigned ptmxMajor = 5, ptmxMinor = 2;
  bool ptmx = S_ISCHR(st.st_mode) && major(st.st_rdev) == ptmxMajor && minor(st.st_rdev) == ptmxMinor;
  struct termios mode;
  bool terminal = S_ISCHR(st.st_mode) && !ptmx && ::tcgetattr(fd, &mode) == 0;
  if (S_ISFIFO(st.st_mode) || terminal) {
    char path[32] = "/proc/self/fd/";
    std::size_t at = std::strlen(path);
    char digits[12];
    std::size_t count = 0;
    for (unsigned v = static_cast<unsigned>(fd); count == 0 || v > 0; v /= 10) digits[count++] = char('0' + v % 10);
    while (count > 0) path[at++] = digits[--count];
    path[at] = '\0';
    int own = ::open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // No reader (ENXIO): nothing would go out.
    if (own < 0 && errno == ENXIO) return;
    if (own >= 0) {
      while (!bytes.empty()) {
        ssize_t n = ::write(own, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.remove_prefix(static_cast<std::size_t>(n));
      }
      ::close(own);
      return;
    }
  }
  while (!bytes.empty()) {
    pollfd p{fd, POLLOUT, 0};
    int ready = ::poll(&p, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL)) || !(p.revents & POLLOUT)) return;
    ssize_t n = ::write(fd, bytes.data(), std::min<std::size_t>(bytes.size(), PIPE_BUF));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

void Output::flushStandardOutputFromSignal() noexcept {
  Output* out = standardOutputInstance;
  if (!out || out->flushing_.load()) return;
  std::size_t used = out->used_.load(std::memory_order_acquire);
  writeWithoutWaiting(out->fd_, {out->buffer_.get(), used});
  out->used_.store(0);
}

}  // namespace textio
