#pragma once
// The option facility's entry: from the environment and the argument list
// to the parsed values, or to how the run ends (help, completions, errors).

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "options/Declaration.h"
#include "options/Platform.h"

namespace options {

/// The general argument-command variable; the program's own one is its
/// name, "_" and the upper-cased program name in double quotes.
inline constexpr const char* kHelperVariable = "CORVEL_HELPER";

/// The name of the argument-command variable of `program`.
std::string programHelperVariable(const std::string& program);

/// The values of a complete command line.
struct Values {
  std::vector<std::string> positionals;            ///< exactly as declared
  std::vector<std::optional<std::string>> values;  ///< per flag: its last value
};

/// The run ends here: `out` goes to standard output, `err` to standard
/// error, then the process exits with `status`.
struct Finish {
  int status = 0;
  std::string out;
  std::string err;
};

/// The run ends with the program's failure report of `text` (argument files).
struct Failure {
  std::string text;
};

/// What reading the command line comes to.
using Outcome = std::variant<Values, Finish, Failure>;

/// Reads the command line `args` (without the program name) against `decl`.
Outcome readCommandLine(const Declaration& decl, const std::vector<std::string>& args, const Platform& platform);

}  // namespace options
