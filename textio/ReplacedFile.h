#pragma once
// The output file of `corvel -o FILE`: a file that gets its new text only
// once that text is there whole, so that a failure, an interrupt or a
// termination signal while writing leaves it as it was.

#include <signal.h>
#include <sys/stat.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "textio/IOError.h"

namespace textio {

/// The signals whose default action ends the process and that can be
/// caught, but SIGPIPE and SIGXFSZ (which the tool ignores): those sent to
/// it (SIGHUP, SIGINT, SIGTERM, SIGUSR1, the timers' and limits' signals,
/// the real-time signals and the like) and those of a fault (SIGSEGV,
/// SIGBUS, SIGABRT, ...). Their handler calls
/// `ReplacedFile::removeTemporaryFromSignal`; they are held back while a
/// temporary file comes or goes and while a file is written in place.
const sigset_t& endingSignals();

/// Where writing a file in place failed: the error, and the offset in the
/// text of the first byte that did not go out (none when the text went
/// out whole and the file failed after it).
struct InPlaceFailure {
  int err;
  std::optional<std::size_t> offset;
};

/// Whether the mount table `mountinfo`, in the form of /proc/self/mountinfo,
/// lists the absolute path `path` as a mount point.
bool mountPointListed(std::string_view mountinfo, std::string_view path);

/// A file opened to be given a new text. A regular file with one link, or
/// a name not there yet, gets its text in a temporary file beside it
/// (".NAME.corvel-XXXXXX", with the file's permission bits, its owner and
/// group where permitted and its extended attributes where the file
/// system takes them), which `commit` renames over it; a symbolic link is
/// followed, so the file it names is replaced and the link stays. A name
/// found free is only ever created: a file or a link that comes under it
/// meanwhile is neither replaced nor followed, and the commit then fails
/// as "already exists"; a dangling link is followed only where the kernel
/// would follow it, and the name it points to is only ever created too.
/// Any other regular file (one with several links, one mounted in place of
/// another, one in a directory where no new file can be made or whose
/// names cannot be renamed over, another owner's file in a sticky
/// directory, a name in /proc) is written in place: it keeps its old text
/// until `writeInPlace` puts the whole new text over it; so is a new name
/// in such a directory, created at once. A rename that is refused at
/// `commit` all the same has the text written in place too. Anything else
/// (a device, a FIFO, a terminal) is written directly as the text comes.
class ReplacedFile {
 public:
  /// Opens `path`; fails where creating or opening it for writing fails,
  /// with the same error and the location "openFile". Creates nothing when
  /// it fails.
  static Result<std::unique_ptr<ReplacedFile>> open(const std::string& path);

  ReplacedFile(const ReplacedFile&) = delete;
  ReplacedFile& operator=(const ReplacedFile&) = delete;
  /// Closes the file; an uncommitted temporary file is removed.
  ~ReplacedFile();

  /// The descriptor the new text is written to, but for a file written in place.
  int fd() const { return fd_; }

  /// Whether the text goes to a temporary file that `commit` puts in place.
  bool throughTemporary() const { return !temporary_.empty(); }

  /// Whether the file is written in place: the caller holds the new text
  /// and hands it whole to `writeInPlace` before `commit`.
  bool writtenInPlace() const { return inPlace_; }

  /// Writes `text` over the old text of a file written in place and cuts
  /// the file to its length, with the ending signals held back, then syncs
  /// it to disk. Failures that can be seen coming (the file-size limit, no
  /// room on the disk) leave the old text, the file's length and the room
  /// it takes on the disk; a write that fails once begun leaves part of each.
  std::optional<InPlaceFailure> writeInPlace(std::string_view text);

  /// Closes the file; a temporary file is first synced to disk, then
  /// renamed over the destination (or, for a name found free, given that
  /// name only while it is still free). Failures name the destination as
  /// given and have the location "hClose"; the destination then keeps its
  /// old text.
  Result<void> commit();

  /// Removes the temporary file of the replacement under way, if any; safe
  /// to call from a signal handler.
  static void removeTemporaryFromSignal() noexcept;

 private:
  explicit ReplacedFile(std::string name) : name_(std::move(name)) {}
  static bool replaceable(const std::string& target, int fd, const struct ::stat& st);
  bool makeTemporary(const std::string& target, int oldFd, const struct ::stat* old);
  int placeOver(int text, int old);
  int placeNew(int text);
  void removeTemporary();
  void forgetTemporary();

  std::string name_;       // as the caller gave it, for reports
  std::string target_;     // the file renamed over: `name_` with its links followed
  std::string temporary_;  // empty when written directly
  int fd_ = -1;
  int oldFd_ = -1;         // the file replaced through a temporary file
  bool inPlace_ = false;
  bool created_ = false;   // `target_` was found free, and is only created
};

}  // namespace textio
