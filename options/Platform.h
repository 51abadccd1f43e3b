#pragma once
// What the option facility needs of the process and the file system:
// environment variables, argument files, directory listings for the
// completion mode, and running the argument command.

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "options/ArgFiles.h"
#include "options/Complete.h"

namespace options {

/// The argument list a command supplied, or the text of its failure.
using HelperResult = std::variant<std::vector<std::string>, std::string>;

/// The services the facility uses; `systemPlatform` gives the real ones,
/// tests give their own.
struct Platform {
  std::function<std::optional<std::string>(const std::string& name)> getenv;
  FileReader readFile;
  DirLister listDirectory;
  /// Runs a command with the given arguments and takes its output lines.
  std::function<HelperResult(const std::string& command, const std::vector<std::string>& args)> runHelper;
};

/// The process's environment and file system.
Platform systemPlatform();

/// Opens a file to be read piece by piece as text in the locale's
/// character set: each piece decoded, and encoded again, so that every
/// line holds the bytes that the same text given as an argument would
/// hold; or the text of the I/O error that opening it gave. A reading or
/// decoding error comes as the piece after the text before it.
std::variant<FilePieces, std::string> openTextFile(const std::string& path);

/// The entries of a directory (none when it cannot be read).
std::vector<DirEntry> listDirectory(const std::string& dir);

/// Runs `command` with /bin/sh, `args` as its positional parameters; its
/// standard output, split into lines, is the argument list. It fails when
/// it cannot be started or ends with a status other than 0; the failure's
/// text is what it wrote on standard error, or how it ended. It fails too
/// when a line of its output holds a NUL byte, which no argument can.
HelperResult runHelper(const std::string& command, const std::vector<std::string>& args);

}  // namespace options
