#pragma once
// Writing text: UTF-8 text encoded in the locale's character set, buffered,
// to standard output, to a file created or emptied for it, or to a file
// replaced whole (the output file of `corvel -o`).

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "textio/IOError.h"

namespace textio {

struct IconvHandle;
class ReplacedFile;

/// Writes all of `bytes` to `fd`, again where a signal interrupted a write;
/// 0 when all went out, else the error of the write that failed (EIO for
/// one that took nothing). Safe to call from a signal handler.
int writeAll(int fd, std::string_view bytes) noexcept;

/// Encodes UTF-8 text into one character set.
class Encoder {
 public:
  /// The encoder of `codeset`; UTF-8 is copied, ASCII checked, any other
  /// character set converted through iconv. Fails when iconv does not know it.
  static Result<Encoder> forCodeset(std::string_view codeset);
  /// The encoder of the current locale's character set.
  static Result<Encoder> forLocale();

  Encoder(Encoder&&) noexcept;
  Encoder& operator=(Encoder&&) noexcept;
  ~Encoder();

  /// Appends the encoding of `utf8` to `out`; false when a character has
  /// no encoding in the character set (what comes before it is appended).
  bool encode(std::string_view utf8, std::string& out);

  /// Whether the encoding of UTF-8 text is the text itself.
  bool isUtf8() const { return scheme_ == Scheme::Utf8; }

 private:
  enum class Scheme { Utf8, Ascii, Iconv };
  explicit Encoder(Scheme scheme);

  Scheme scheme_;
  std::unique_ptr<IconvHandle> iconv_;
};

/// A buffered text output on a file descriptor. Failures name the file as
/// the caller gave it, or the stream ("<stdout>") in its place; writes
/// fail with the location "hPutStr", flushes with "hFlush", closing with
/// "hClose".
class Output {
 public:
  /// Creates `path` (permissions 0666 less the file-creation mask) or
  /// empties it, for writing; a failure has the location "openFile".
  static Result<std::unique_ptr<Output>> createFile(const std::string& path);

  /// The output file of `corvel -o`: `path` gets the text only when `close`
  /// succeeds and keeps its old text otherwise (see `ReplacedFile`); fails
  /// where `createFile` fails, with the same error. A file written in place
  /// gets its text whole at `close`, and a failure then is reported as the
  /// write of the buffer holding the failed byte would have reported it.
  static Result<std::unique_ptr<Output>> replaceFile(const std::string& path);

  /// Standard output, encoded in the locale's character set.
  static Output& standardOutput();

  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output();

  /// Encodes and buffers `utf8`, writing the buffer out when it is full.
  Result<void> write(std::string_view utf8);

  /// Writes out the buffer.
  Result<void> flush();

  /// Flushes and closes the file (standard output stays open); a replaced
  /// file takes its place now.
  Result<void> close();

  /// Whether `e` is the failure of a write to a pipe whose reading end
  /// was closed.
  static bool isBrokenPipe(const IOError& e);

  /// Writes what standard output holds in its buffer, if a flush is not
  /// under way, as far as it goes out without waiting (the rest is
  /// dropped); safe to call from a signal handler.
  static void flushStandardOutputFromSignal() noexcept;

 private:
  Output(int fd, bool owned, std::string name, bool isStream);
  Output(std::unique_ptr<ReplacedFile> replaced, std::string name);
  Result<void> flushWith(const char* location);
  Result<void> append(std::string_view bytes);
  Result<void> closeInPlace();
  IOError failure(int err, const char* location) const;

  static constexpr std::size_t kBufferSize = 1 << 16;

  int fd_;
  bool owned_;
  std::string name_;
  bool isStream_;
  std::optional<Encoder> encoder_;
  std::optional<IOError> encoderError_;
  std::unique_ptr<char[]> buffer_;
  std::atomic<std::size_t> used_{0};
  std::atomic<bool> flushing_{false};
  std::string scratch_;
  std::unique_ptr<ReplacedFile> replaced_;  // owns `fd_` when there is one
  std::optional<std::string> held_;         // the whole text, for a file written in place
};

}  // namespace textio
