#include "textio/Output.h"

#include <fcntl.h>
#include <unistd.h>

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
      iconv(iconv_->cd, nullptr, nullptr, nullptr, nullptr);
      return false;
    }
  }
  return true;
}

int writeAll(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

namespace {
Output* standardOutputInstance = nullptr;
}

Output::Output(int fd, bool owned, std::string name, bool isStream)
    : fd_(fd), owned_(owned), name_(std::move(name)), isStream_(isStream), buffer_(new char[kBufferSize]) {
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

void Output::flushStandardOutputFromSignal() noexcept {
  Output* out = standardOutputInstance;
  if (!out || out->flushing_.load()) return;
  std::size_t used = out->used_.load(std::memory_order_acquire);
  (void)writeAll(out->fd_, {out->buffer_.get(), used});
  out->used_.store(0);
}

}  // namespace textio
