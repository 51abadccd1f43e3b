#pragma once
// The output file of `corvel -o FILE`: a file that is replaced only once
// its new text was written whole, so that a failure, an interrupt or a
// termination signal while writing leaves it as it was.

#include <sys/stat.h>

#include <csignal>
#include <memory>
#include <string>

#include "textio/IOError.h"

namespace textio {

/// The signals that end a run early; while a replacement is under way
/// their handler calls `ReplacedFile::removeTemporaryFromSignal`.
inline constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

/// A file opened to be given a new text. A regular file with one link, or
/// a name not there yet, gets its text in a temporary file beside it
/// (".NAME.corvel-XXXXXX", with the file's permission bits, owner and
/// group), which `commit` renames over it; a symbolic link is followed, so
/// the file it names is replaced and the link stays. Anything else (a
/// device, a FIFO, a file with several links, a file in a directory where
/// no new file can be made) is emptied and written directly, as opening it
/// with truncation would.
class ReplacedFile {
 public:
  /// Opens `path`; fails where creating or emptying it fails, with the same
  /// error and the location "openFile". Creates nothing when it fails.
  static Result<std::unique_ptr<ReplacedFile>> open(const std::string& path);

  ReplacedFile(const ReplacedFile&) = delete;
  ReplacedFile& operator=(const ReplacedFile&) = delete;
  /// Closes the file; an uncommitted temporary file is removed.
  ~ReplacedFile();

  /// The descriptor the new text is written to.
  int fd() const { return fd_; }

  /// Whether the text goes to a temporary file that `commit` puts in place.
  bool throughTemporary() const { return !temporary_.empty(); }

  /// Closes the file; a temporary file is first synced to disk, then
  /// renamed over the destination. Failures name the destination as given
  /// and have the location "hClose"; the destination then keeps its old text.
  Result<void> commit();

  /// Removes the temporary file of the replacement under way, if any; safe
  /// to call from a signal handler.
  static void removeTemporaryFromSignal() noexcept;

 private:
  explicit ReplacedFile(std::string name) : name_(std::move(name)) {}
  bool makeTemporary(const std::string& target, const struct ::stat* old);
  void removeTemporary();

  std::string name_;       // as the caller gave it, for reports
  std::string target_;     // the file renamed over: `name_` with its links followed
  std::string temporary_;  // empty when written directly
  int fd_ = -1;
};

}  // namespace textio
