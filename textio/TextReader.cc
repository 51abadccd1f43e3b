#include "textio/TextReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "text/Utf8.h"

namespace textio {

namespace {
// What one read from a file asks for.
constexpr std::size_t kChunk = 1 << 16;
// The most bytes one pull decodes.
constexpr std::size_t kPiece = 2 * kChunk;
}  // namespace

namespace {

// `readToEnd` of the descriptor `fd`, whose status `st` is.
ReadBytes readToEnd(int fd, const struct stat& st) {
  ReadBytes r;
  std::string& out = r.bytes;
  // The bytes are read rather than mapped: a mapped file that another
  // process cuts short ends the run with SIGBUS, a read one cannot.
  std::size_t room = kChunk;
  if (S_ISREG(st.st_mode)) {
    // One byte more than the size, so that the end is seen without growing
    // the room; files of /proc tell no size.
    room = std::max<std::size_t>(static_cast<std::size_t>(st.st_size) + 1, 4096);
  }
  out.resize(room);
  std::size_t have = 0;
  for (;;) {
    if (have == out.size()) out.resize(out.size() * 2);
    ssize_t n = ::read(fd, out.data() + have, out.size() - have);
    if (n < 0) {
      if (errno == EINTR) continue;
      r.failure = fromErrno(errno, "hGetContents");
      break;
    }
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  out.resize(have);
  return r;
}

// Opens `path` for reading, and gives its status in `st`. A directory
// fails to open (on Linux only its reads would fail).
Result<int> openDescriptor(const std::string& path, struct stat& st) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return fromErrno(errno, "openFile", path);
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return fromErrno(err, "openFile", path);
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return IOError{IOErrorKind::InappropriateType, "openFile", "is a directory", path, std::nullopt};
  }
  return fd;
}

}  // namespace

ReadBytes readToEnd(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) st.st_mode = 0;  // no regular file, as far as the size goes
  return readToEnd(fd, st);
}

TextReader::TextReader(int fd, bool owned, std::optional<std::string> fileName, std::optional<std::string> stream,
                       Decoder decoder)
    : fd_(fd), owned_(owned), fileName_(std::move(fileName)), stream_(std::move(stream)), decoder_(std::move(decoder)) {}

TextReader::TextReader(TextReader&& o) noexcept
    : fd_(std::exchange(o.fd_, -1)),
      owned_(o.owned_),
      fileName_(std::move(o.fileName_)),
      stream_(std::move(o.stream_)),
      decoder_(std::move(o.decoder_)),
      pending_(std::move(o.pending_)),
      at_(o.at_),
      eof_(o.eof_),
      inMemory_(o.inMemory_),
      readFailure_(std::move(o.readFailure_)),
      done_(o.done_),
      error_(std::move(o.error_)) {}

TextReader& TextReader::operator=(TextReader&& o) noexcept {
  if (this != &o) {
    close();
    fd_ = std::exchange(o.fd_, -1);
    owned_ = o.owned_;
    fileName_ = std::move(o.fileName_);
    stream_ = std::move(o.stream_);
    decoder_ = std::move(o.decoder_);
    pending_ = std::move(o.pending_);
    at_ = o.at_;
    eof_ = o.eof_;
    inMemory_ = o.inMemory_;
    readFailure_ = std::move(o.readFailure_);
    done_ = o.done_;
    error_ = std::move(o.error_);
  }
  return *this;
}

TextReader::~TextReader() { close(); }

void TextReader::close() {
  if (fd_ >= 0 && owned_) ::close(fd_);
  // Reset even when the descriptor is borrowed, which makes a second call harmless.
  fd_ = -1;
}

Result<TextReader> TextReader::openFile(const std::string& path, Decoder decoder) {
  struct stat st;
  auto fd = openDescriptor(path, st);
  if (!fd) return fd.error();
  return TextReader(fd.value(), true, path, std::nullopt, std::move(decoder));
}

namespace {

// The decoder of the locale's character set; its failure names `path`.
Result<Decoder> localeDecoder(const std::string& path) {
  auto d = Decoder::forLocale();
  if (!d) {
    IOError e = d.error();
    e.fileName = path;
    return e;
  }
  return d;
}

}  // namespace

Result<TextReader> TextReader::openFile(const std::string& path) {
  auto d = localeDecoder(path);
  if (!d) return d.error();
  return openFile(path, std::move(d).value());
}

Result<TextReader> TextReader::readFile(const std::string& path, Decoder decoder) {
  struct stat st;
  auto fd = openDescriptor(path, st);
  if (!fd) return fd.error();
  ReadBytes read = readToEnd(fd.value(), st);
  ::close(fd.value());
  TextReader r(-1, false, path, std::nullopt, std::move(decoder));
  r.pending_ = std::move(read.bytes);
  r.readFailure_ = std::move(read.failure);
  r.eof_ = true;
  r.inMemory_ = true;
  return r;
}

Result<TextReader> TextReader::readFile(const std::string& path) {
  auto d = localeDecoder(path);
  if (!d) return d.error();
  return readFile(path, std::move(d).value());
}

TextReader TextReader::fromDescriptor(int fd, std::string stream, Decoder decoder) {
  // A stream without a file of its own is named by its handle's name.
  return TextReader(fd, false, std::move(stream), std::nullopt, std::move(decoder));
}

IOError TextReader::failure(IOError e) const {
  e.fileName = fileName_;
  e.stream = fileName_ ? std::nullopt : stream_;
  return e;
}

TextReader::Pull TextReader::pull(std::u32string& out) {
  if (error_) return Pull::Failed;
  if (done_) return Pull::End;
  const std::size_t before = out.size();
  for (;;) {
    if (!eof_ && pending_.size() - at_ < kChunk) {
      pending_.erase(0, at_);
      at_ = 0;
      std::size_t have = pending_.size();
      pending_.resize(have + kChunk);
      ssize_t n;
      do {
        n = ::read(fd_, pending_.data() + have, kChunk);
      } while (n < 0 && errno == EINTR);
      if (n < 0) {
        int err = errno;
        pending_.resize(have);
        error_ = failure(fromErrno(err, "hGetContents"));
        close();
        return Pull::Failed;
      }
      pending_.resize(have + static_cast<std::size_t>(n));
      if (n == 0) eof_ = true;
    }
    const std::string_view rest = std::string_view(pending_).substr(at_);
    const std::string_view piece = rest.substr(0, kPiece);
    const bool last = eof_ && piece.size() == rest.size();
    // Bytes cut short by a failed read do not end the input: a sequence
    // cut off there is the read's failure, not one that does not decode.
    bool invalid = false;
    at_ += decoder_.decode(piece, last && !readFailure_, out, invalid);
    if (invalid) {
      error_ = failure(IOError{IOErrorKind::InvalidArgument, "hGetContents", "invalid byte sequence", {}, {}});
      close();
      // The characters before the bad sequence come first.
      return out.size() > before ? Pull::Text : Pull::Failed;
    }
    if (out.size() > before) return Pull::Text;
    if (last) {
      close();
      if (readFailure_) {
        error_ = failure(*readFailure_);
        return Pull::Failed;
      }
      done_ = true;
      return Pull::End;
    }
  }
}

std::optional<std::string> toUtf8(std::string_view codeset, std::string_view bytes) {
  auto decoder = Decoder::forCodeset(codeset);
  if (!decoder) return std::nullopt;
  // Decoded where they lie, a piece at a time, as `pull` decodes them.
  std::string utf8;
  std::u32string chars;
  while (!bytes.empty()) {
    const std::string_view piece = bytes.substr(0, kPiece);
    bool invalid = false;
    chars.clear();
    const std::size_t used = decoder.value().decode(piece, piece.size() == bytes.size(), chars, invalid);
    // A character cut off at the piece's end starts the next piece.
    if (invalid || used == 0) return std::nullopt;
    for (char32_t c : chars) text::appendUtf8(utf8, c);
    bytes.remove_prefix(used);
  }
  return utf8;
}

}  // namespace textio
