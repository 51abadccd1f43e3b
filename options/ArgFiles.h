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

/// A whole file's text, or the text of the error that reading it gave.
using FileText = std::variant<std::string, std::string>;

/// Reads the file at a path (index 0: text, index 1: error text).
using FileReader = std::function<FileText(const std::string& path)>;

/// The directory of a path as a file inside it sees it ("." for a bare name).
std::string directoryOf(const std::string& path);

/// `dir` joined with `name` ("./b", "dir/b", an absolute name as it is).
std::string joinPath(const std::string& dir, const std::string& name);

/// The lines of a text: split at line feeds, a last line without a line
/// feed counts, a final line feed adds no empty line.
std::vector<std::string> splitLines(const std::string& text);

/// Expands the argument files in `args`; on failure the text of the
/// failure (a read error, a looping chain or a chain that is too long).
std::variant<std::vector<std::string>, std::string> expandArgumentFiles(const std::vector<std::string>& args,
                                                                        const FileReader& read);

}  // namespace options
