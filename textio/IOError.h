#pragma once
// Failures of file and stream operations, in the words the tool reports
// them: "./12.trs: openFile: does not exist (No such file or directory)".

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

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

/// Either a value or the `IOError` with which producing it failed.
template <class T>
class Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(IOError error) : v_(std::in_place_index<1>, std::move(error)) {}

  /// Holds when there is a value.
  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  /// The value; only when `ok()`.
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }

  /// The failure; only when not `ok()`.
  const IOError& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, IOError> v_;
};

/// The outcome of an operation that yields nothing: success or a failure.
template <>
class Result<void> {
 public:
  Result() = default;
  Result(IOError error) : error_(std::move(error)) {}

  bool ok() const { return !error_; }
  explicit operator bool() const { return ok(); }
  const IOError& error() const { return *error_; }

 private:
  std::optional<IOError> error_;
};

}  // namespace textio
