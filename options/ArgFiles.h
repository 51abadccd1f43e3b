#pragma once
// Argument files: an argument "@NAME" before the first "--" stands for the
// lines of the file NAME; lines that begin with "@" are expanded in turn,
// along chains of at most 16 files.

#include <cstddef>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace options {

/// The longest chain of argument files that is expanded.
inline constexpr std::size_t kMaxArgumentFileChain = 16;

// Within the chain limit, files that each name the next several times
// still multiply: sixteen files naming the next four times stand for 4^15
// files. Two bounds end such an expansion at once, both far beyond any
// command line a program could be given: Linux takes at most 2 MiB of
// arguments (ARG_MAX, a quarter of the usual 8 MiB stack), and corvel
// itself takes a handful. Reading 4096 files takes a few milliseconds.
// The bounds hold while the files are read: a file is read piece by piece
// and each line is taken as it is complete, so an endless file (a device,
// a pipe) or an endless line ends at the bound as soon as it reaches it.

/// The most argument files expanded in one run, a file named twice
/// counting twice.
inline constexpr std::size_t kMaxArgumentFilesRead = 4096;

/// The largest expanded argument list, in bytes counted as the kernel
/// counts a command line against ARG_MAX: each argument's bytes, its
/// terminating zero byte and its pointer. Counting the pointer bounds the
/// number of empty arguments too. A line naming a file, which is no
/// argument, is held to the same bound on its own.
inline constexpr std::size_t kMaxExpandedArgumentBytes = std::size_t{16} << 20;

/// The next piece of an argument file's text, as bytes in the locale's
/// character set (index 0; empty once the file is read to its end), or the
/// text of the error that reading it gave (index 1). A line feed and a NUL
/// are the bytes 10 and 0 in every character set of a locale.
using FilePiece = std::variant<std::string, std::string>;

/// An argument file open for reading: each call gives its next piece.
using FilePieces = std::function<FilePiece()>;

/// Opens the file at a path: its pieces (index 0), or the text of the
/// error that opening it gave (index 1).
using FileReader = std::function<std::variant<FilePieces, std::string>(const std::string& path)>;

/// The pieces of `text`, at most `size` bytes each (0: the whole at once).
FilePieces piecesOf(std::string text, std::size_t size = 0);

/// The directory of a path as a file inside it sees it ("." for a bare name).
std::string directoryOf(const std::string& path);

/// `dir` joined with `name` ("./b", "dir/b", an absolute name as it is).
std::string joinPath(const std::string& dir, const std::string& name);

/// The lines of a text: split at line feeds, a last line without a line
/// feed counts, a final line feed adds no empty line.
std::vector<std::string> splitLines(const std::string& text);

/// Expands the argument files in `args`; on failure the text of the
/// failure (a read error, a line holding a NUL byte, a looping chain, a
/// chain that is too long, or an expansion beyond one of the bounds above).
std::variant<std::vector<std::string>, std::string> expandArgumentFiles(const std::vector<std::string>& args,
                                                                        const FileReader& read);

}  // namespace options
