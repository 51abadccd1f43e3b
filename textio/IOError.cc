/*
 * Builds error values from system error numbers or from the program's own messages, and renders
 * them as one line of text. An errno value is sorted into a kind, paired with the C library's
 * description and stored with the operation and the file or stream name; text() later joins the
 * parts that are present. Nothing here reads errno itself, so callers pass the number they saved.
 */
#include "textio/IOError.h"

#include <cerrno>
#include <cstring>

namespace textio {

std::string_view kindText(IOErrorKind kind) {
  switch (kind) {
    case IOErrorKind::AlreadyExists: return "already exists";
    case IOErrorKind::NoSuchThing: return "does not exist";
    case IOErrorKind::ResourceBusy: return "resource busy";
    case IOErrorKind::ResourceExhausted: return "resource exhausted";
    case IOErrorKind::EndOfFile: return "end of file";
    case IOErrorKind::IllegalOperation: return "illegal operation";
    case IOErrorKind::PermissionDenied: return "permission denied";
    case IOErrorKind::UserError: return "user error";
    case IOErrorKind::UnsatisfiedConstraints: return "unsatisfied constraints";
    case IOErrorKind::SystemError: return "system error";
    case IOErrorKind::ProtocolError: return "protocol error";
    case IOErrorKind::OtherError: return "failed";
    case IOErrorKind::InvalidArgument: return "invalid argument";
    case IOErrorKind::InappropriateType: return "inappropriate type";
    case IOErrorKind::HardwareFault: return "hardware fault";
    case IOErrorKind::UnsupportedOperation: return "unsupported operation";
    case IOErrorKind::TimeExpired: return "timeout";
    case IOErrorKind::ResourceVanished: return "resource vanished";
    case IOErrorKind::Interrupted: return "interrupted";
  }
  // Reached only by a value that is no enumerator. With no default label above, compilers can warn
  // when a new kind lacks a text.
  return "failed";
}

std::string IOError::text() const {
  std::string out;
  if (fileName) {
    out += *fileName;
    out += ": ";
  } else if (stream) {
    out += "{handle: ";
    out += *stream;
    out += "}: ";
  }
  if (!location.empty()) {
    out += location;
    out += ": ";
  }
  // The kind is the one part written unconditionally, so an error with nothing else set reads
  // "failed".
  out += kindText(kind);
  if (!description.empty()) {
    out += " (";
    out += description;
    out += ')';
  }
  return out;
}

// Many numbers share a kind, so the number cannot be recovered from the result; the description is
// what still tells ENOENT from ENOTDIR. Numbers without a case become OtherError.
IOErrorKind kindOfErrno(int err) {
  switch (err) {
    case EEXIST:
    case ENOTEMPTY:
      return IOErrorKind::AlreadyExists;
    case ENOENT:
    case ENOTDIR:
    case ENXIO:
    case ESRCH:
    case ENODEV:
      return IOErrorKind::NoSuchThing;
    case EBUSY:
    case ETXTBSY:
    case EDEADLK:
    // On Linux EWOULDBLOCK has the same value and arrives here too; a case of its own would be a
    // duplicate label.
    case EAGAIN:
      return IOErrorKind::ResourceBusy;
    case ENOSPC:
    case ENOMEM:
    case EMFILE:
    case ENFILE:
    case EDQUOT:
    case EFBIG:
    case EMLINK:
    case ENOBUFS:
      return IOErrorKind::ResourceExhausted;
    case EACCES:
    case EPERM:
    case EROFS:
      return IOErrorKind::PermissionDenied;
    case EISDIR:
    case ENOTTY:
    case ESPIPE:
    case EBADF:
      return IOErrorKind::InappropriateType;
    case EINVAL:
    case EILSEQ:
    case ENAMETOOLONG:
    case ELOOP:
    case EDOM:
    case ERANGE:
    case E2BIG:
      return IOErrorKind::InvalidArgument;
    case EIO:
      return IOErrorKind::HardwareFault;
    case ENOSYS:
    case EOPNOTSUPP:
    case EXDEV:
      return IOErrorKind::UnsupportedOperation;
    case ETIMEDOUT:
      return IOErrorKind::TimeExpired;
    // Output::isBrokenPipe expects this kind for EPIPE, so moving it to another group would stop
    // that test from matching.
    case EPIPE:
    case ECONNRESET:
    case ENOTCONN:
      return IOErrorKind::ResourceVanished;
    case EINTR:
      return IOErrorKind::Interrupted;
    case EPROTO:
    case EPROTONOSUPPORT:
      return IOErrorKind::ProtocolError;
    default:
      return IOErrorKind::OtherError;
  }
}

IOError fromErrno(int err, std::string location, std::optional<std::string> fileName,
                  std::optional<std::string> stream) {
  char buf[256];
  // The GNU strerror_r returns a pointer that need not be `buf`.
  const char* desc = strerror_r(err, buf, sizeof buf);
  // `desc` may point into the local `buf`; the description is a std::string and copies the text
  // before `buf` goes away.
  return IOError{kindOfErrno(err), std::move(location), desc, std::move(fileName), std::move(stream)};
}

IOError streamError(int err, std::string location, std::string streamName) {
  // The name goes into `fileName` and `stream` stays empty, so text() prints it without the
  // "{handle: ...}" wrapping.
  return fromErrno(err, std::move(location), std::move(streamName));
}

IOError userError(std::string description) {
  return IOError{IOErrorKind::UserError, "", std::move(description), std::nullopt, std::nullopt};
}

}  // namespace textio
