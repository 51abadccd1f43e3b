/*
 * Reads a descriptor in chunks and decodes the bytes into characters, a piece per `pull`. Bytes
 * that do not yet form a whole character wait in `pending_` until more are read. The end and a
 * failure are both remembered in the object and close the descriptor, so later calls answer from
 * that state without reading. A descriptor is closed here if the reader opened it itself; a
 * borrowed one is merely forgotten.
 */
#include "textio/TextReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace textio {

namespace {
constexpr std::size_t kChunk = 1 << 16;
}

TextReader::TextReader(int fd, bool owned, std::optional<std::string> fileName, std::optional<std::string> stream,
                       Decoder decoder)
    : fd_(fd), owned_(owned), fileName_(std::move(fileName)), stream_(std::move(stream)), decoder_(std::move(decoder)) {}

// The source is left with -1, so its destructor cannot close the descriptor that now belongs here.
TextReader::TextReader(TextReader&& o) noexcept
    : fd_(std::exchange(o.fd_, -1)),
      owned_(o.owned_),
      fileName_(std::move(o.fileName_)),
      stream_(std::move(o.stream_)),
      decoder_(std::move(o.decoder_)),
      pending_(std::move(o.pending_)),
      eof_(o.eof_),
      done_(o.done_),
      error_(std::move(o.error_)) {}

TextReader& TextReader::operator=(TextReader&& o) noexcept {
  // Without this test, assigning a reader to itself would close its own file. For another source,
  // the file held so far is closed first, or its descriptor would leak.
  if (this != &o) {
    close();
    fd_ = std::exchange(o.fd_, -1);
    owned_ = o.owned_;
    fileName_ = std::move(o.fileName_);
    stream_ = std::move(o.stream_);
    decoder_ = std::move(o.decoder_);
    pending_ = std::move(o.pending_);
    eof_ = o.eof_;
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
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return fromErrno(errno, "openFile", path);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    // Saved first, because `close` may change `errno`.
    int err = errno;
    ::close(fd);
    return fromErrno(err, "openFile", path);
  }
  // Opening a directory for reading succeeds on Linux; only its reads fail.
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return IOError{IOErrorKind::InappropriateType, "openFile", "is a directory", path, std::nullopt};
  }
  return TextReader(fd, true, path, std::nullopt, std::move(decoder));
}

Result<TextReader> TextReader::openFile(const std::string& path) {
  auto d = Decoder::forLocale();
  if (!d) {
    IOError e = d.error();
    // The locale's error knows no file, so the path is added before it is reported.
    e.fileName = path;
    return e;
  }
  return openFile(path, std::move(d).value());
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
    // Reading is skipped while a full chunk is waiting, so `pending_` never exceeds 65535 + 65536
    // bytes.
    if (!eof_ && pending_.size() < kChunk) {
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
      // The decoder is told of the end, so a sequence cut off there, such as a lone C3, counts as
      // invalid instead of waiting for more bytes.
      if (n == 0) eof_ = true;
    }
    bool invalid = false;
    std::size_t used = decoder_.decode(pending_, eof_, out, invalid);
    pending_.erase(0, used);
    if (invalid) {
      // Stored even when text is returned now; the next call finds it at the top and yields
      // `Failed`.
      error_ = failure(IOError{IOErrorKind::InvalidArgument, "hGetContents", "invalid byte sequence", {}, {}});
      close();
      // The characters before the bad sequence come first.
      return out.size() > before ? Pull::Text : Pull::Failed;
    }
    // Compared with `before` because the caller's string may already hold text. If the bytes read
    // made no whole character, the loop reads on rather than return an empty piece.
    if (out.size() > before) return Pull::Text;
    if (eof_) {
      close();
      done_ = true;
      return Pull::End;
    }
  }
}

}  // namespace textio
