#pragma once
// Reading a file as text: opened at once, read and decoded piece by piece
// as the caller asks for more.

#include <optional>
#include <string>

#include "textio/Decode.h"
#include "textio/IOError.h"

namespace textio {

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
  std::string pending_;  // bytes read and not yet decoded
  bool eof_ = false;
  bool done_ = false;
  std::optional<IOError> error_;
};

}  // namespace textio
