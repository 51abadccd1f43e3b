#pragma once
// Failures of file and stream operations, in the words the tool reports
// them: "./12.trs: openFile: does not exist (No such file or directory)".

#include <optional>
#include <string>
#include <string_view>

#include "text/Result.h"

namespace textio {

/// What kind of failure an `IOError` is; each kind has a fixed text.
enum class IOErrorKind {
  AlreadyExists,         // "already exists"
  NoSuchThing,           // "does not exist"
  ResourceBusy,          // "resource busy" (in use or locked)
  ResourceExhausted,     // "resource exhausted"
  EndOfFile,             // "end of file"
  IllegalOperation,      // "illegal operation"
  PermissionDenied,      // "permission denied"
  UserError,             // "user error"
  UnsatisfiedConstraints,// "unsatisfied constraints"
  SystemError,           // "system error"
  ProtocolError,         // "protocol error"
  OtherError,            // "failed"
  InvalidArgument,       // "invalid argument"
  InappropriateType,     // "inappropriate type"
  HardwareFault,         // "hardware fault"
  UnsupportedOperation,  // "unsupported operation"
  TimeExpired,           // "timeout"
  ResourceVanished,      // "resource vanished"
  Interrupted,           // "interrupted"
};

/// The fixed text of a kind ("does not exist", "user error", ...).
std::string_view kindText(IOErrorKind kind);

/// A failed file or stream operation.
struct IOError {
  IOErrorKind kind = IOErrorKind::OtherError;
  /// The operation that failed ("openFile", "hGetContents"); may be empty.
  std::string location;
  /// What went wrong, usually the C library's text for the error number.
  std::string description;
  /// The file the operation was about, as the caller named it.
  std::optional<std::string> fileName;
  /// A stream's name, shown as "{handle: NAME}" when there is no file name.
  std::optional<std::string> stream;

  friend bool operator==(const IOError&, const IOError&) = default;

  /// "FILE: LOCATION: KIND (DESCRIPTION)", "{handle: STREAM}: ..." when
  /// only a stream is known; empty parts are left out with their separator.
  std::string text() const;
};

/// The error for the system error number `err`: its kind, and the C
/// library's text for it as the description.
IOError fromErrno(int err, std::string location, std::optional<std::string> fileName = std::nullopt,
                  std::optional<std::string> stream = std::nullopt);

/// The error for `err` in an operation on a standard stream, which carries
/// the stream's name in place of a file name: "<stdout>: commitBuffer:
/// resource vanished (Broken pipe)".
IOError streamError(int err, std::string location, std::string streamName);

/// A failure the program raises itself; "user error (mzero)" for "mzero".
IOError userError(std::string description);

/// The kind that the system error number `err` stands for.
IOErrorKind kindOfErrno(int err);

/// Either a value or the `IOError` with which producing it failed;
/// `Result<void>` for an operation that yields nothing.
template <class T>
using Result = text::Result<T, IOError>;

}  // namespace textio
