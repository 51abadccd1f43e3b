#pragma once
// The completion mode (candidates for one argument of a partial command
// line) and the bash and zsh scripts that call it.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "options/Declaration.h"

namespace options {

/// The name of the variable that switches on the completion mode; its
/// value is the index (from 0) of the argument being completed, empty for
/// the last one.
inline constexpr const char* kCompleteVariable = "CORVEL_COMPLETE";

/// One entry of a directory.
struct DirEntry {
  std::string name;
  bool isDirectory = false;
};

/// Lists a directory (nothing when it cannot be read).
using DirLister = std::function<std::vector<DirEntry>(const std::string& dir)>;

/// Which argument the completion variable's value selects: a number in
/// range picks that argument, a number past the end a new empty one, and
/// anything else the last argument (a new one when there is none).
std::size_t completionIndex(const std::string& value, std::size_t argumentCount);

/// The candidates for argument `index` of `args` (a new empty argument
/// when `index` is past the end), sorted, directories ending in "/".
std::vector<std::string> completions(const Declaration& decl, const std::vector<std::string>& args,
                                     std::size_t index, const DirLister& list);

/// A bash script that completes the program's flags and files.
std::string bashScript(const Declaration& decl);

/// A zsh script that completes the program's flags and files.
std::string zshScript(const Declaration& decl);

}  // namespace options
