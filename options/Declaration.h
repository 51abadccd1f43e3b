#pragma once
// What a program declares about its command line: flags with their names,
// values and help texts, the positional slots, the summary and the help flag.

#include <optional>
#include <string>
#include <vector>

namespace options {

/// What a flag's value is; decides what the completion mode offers for it.
enum class ValueKind { Text, Directory, File };

/// One flag that takes a required value.
struct Flag {
  std::vector<std::string> longNames;   ///< without the leading "--"
  std::vector<std::string> shortNames;  ///< one character each, without "-"
  ValueKind kind = ValueKind::Text;
  std::string placeholder;              ///< shown as "--name=PLACEHOLDER"
  std::string help;
};

/// A flag whose long name is the record field's name and whose short name
/// is the field name's first letter.
Flag fieldFlag(const std::string& field, ValueKind kind, std::string placeholder, std::string help);

/// One positional slot; `extension` and `directoryFlag` only steer the
/// completion mode (files ending in the extension, looked up in the
/// directory that the flag of that index names).
struct Positional {
  std::string placeholder;
  std::string extension;
  std::optional<std::size_t> directoryFlag;
};

/// The whole command line of a program.
struct Declaration {
  std::string program;  ///< the invocation name
  std::string summary;  ///< first line of the help screen
  std::vector<Flag> flags;  ///< in help-screen order
  std::vector<std::string> helpLongNames{"help"};
  std::vector<std::string> helpShortNames{"h"};
  std::string helpText = "Display help message";
  std::vector<Positional> positionals;  ///< all required
  bool argumentFiles = true;
};

/// The invocation name: `argv0` after its last "/".
std::string programName(const char* argv0);

}  // namespace options
