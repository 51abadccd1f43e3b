#pragma once
// Reading a file as text: opened at once, then read and decoded piece by
// piece as the caller asks for more; or read whole at once, for callers
// that look at the bytes first, and decoded from memory the same way.

#include <optional>
#include <string>
#include <string_view>

#include "textio/Decode.h"
#include "textio/IOError.h"

namespace textio {

/// The bytes of an input, read to its end or up to a read that failed.
struct ReadBytes {
  std::string bytes;
  /// Why the reading stopped before the end, if it did: the failure of the
  /// operation "hGetContents", without a file name.
  std::optional<IOError> failure;
};

/// Reads what is left of the descriptor `fd` to its end. A regular file is
/// read into room for its size (as fstat gives it), so that one read takes
/// it whole; a pipe, a device or a terminal into room that grows until the
/// end. An interrupted read is tried again.
ReadBytes readToEnd(int fd);

/// A file open for reading text, decoded as it is read. Failures name the
/// file as the caller gave it and the operation "hGetContents".
class TextReader {
 public:
  /// What `pull` met.
  enum class Pull { Text, End, Failed };

  /// Opens `path` for reading, decoded with `decoder`. A failure has the
  /// location "openFile"; a directory fails with the kind "inappropriate
  /// type" and the description "is a directory".
  static Result<TextReader> openFile(const std::string& path, Decoder decoder);
  /// The same, decoded in the locale's character set.
  static Result<TextReader> openFile(const std::string& path);

  /// Opens `path` as `openFile` does and reads all its bytes at once (see
  /// `bytes`); `pull` then decodes them from memory. The text and the
  /// failures, and where in the text each failure comes, are those of a
  /// reader from `openFile`; a read that failed comes as the failure after
  /// the bytes read before it.
  static Result<TextReader> readFile(const std::string& path, Decoder decoder);
  /// The same, decoded in the locale's character set.
  static Result<TextReader> readFile(const std::string& path);

  /// Reads the descriptor `fd` (left open at the end); its failures carry
  /// the stream's name, such as "<stdin>", in place of a file name.
  static TextReader fromDescriptor(int fd, std::string stream, Decoder decoder);

  TextReader(TextReader&&) noexcept;
  TextReader& operator=(TextReader&&) noexcept;
  ~TextReader();

  /// Appends the next piece of text to `out` (one character or more) and
  /// yields `Text`; or yields `End` once the file is read, or `Failed`
  /// (see `error`) when reading or decoding failed. Characters decoded
  /// before a byte sequence that does not decode are handed out first; the
  /// failure comes with the next call. The file is closed at the end or at
  /// a failure, and `End` or `Failed` is then given for every further call.
  Pull pull(std::u32string& out);

  /// Why `pull` yielded `Failed`.
  const IOError& error() const { return *error_; }

  /// The bytes of a reader held in memory (`readFile`), all of
  /// them whatever `pull` took; empty for any other reader.
  std::string_view bytes() const { return inMemory_ ? std::string_view(pending_) : std::string_view(); }
  /// Whether a reader held in memory has every byte of its input: no read
  /// failed before the end.
  bool readWhole() const { return inMemory_ && !readFailure_; }
  /// The decoder of the text.
  const Decoder& decoder() const { return decoder_; }

 private:
  TextReader(int fd, bool owned, std::optional<std::string> fileName, std::optional<std::string> stream,
             Decoder decoder);
  void close();
  IOError failure(IOError e) const;

  int fd_;
  bool owned_;
  std::optional<std::string> fileName_;
  std::optional<std::string> stream_;
  Decoder decoder_;
  std::string pending_;  // bytes read; those from `at_` on are not yet decoded
  std::size_t at_ = 0;
  bool eof_ = false;
  bool inMemory_ = false;                 // read whole before the first pull
  std::optional<IOError> readFailure_;    // of a reader in memory: comes after its bytes
  bool done_ = false;
  std::optional<IOError> error_;
};

/// `bytes` of the character set `codeset` as UTF-8, decoded as a
/// `TextReader` decodes them; nothing when they do not decode or when
/// `codeset` is unknown.
std::optional<std::string> toUtf8(std::string_view codeset, std::string_view bytes);

}  // namespace textio
