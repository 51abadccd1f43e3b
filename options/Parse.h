#pragma once
// Reading an argument list against a declaration: flags (long, abbreviated
// long, short and bundled short), their values, positional arguments and
// help requests, with the message of the first error.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "options/Declaration.h"
#include "options/Help.h"

namespace options {

/// What a successful parse found.
struct Parsed {
  std::vector<std::string> positionals;              ///< in order
  std::vector<std::optional<std::string>> values;    ///< per flag: its last value
  std::optional<HelpFormat> help;                    ///< the last help request
};

/// The one-line message of a malformed command line.
struct ParseError {
  std::string message;
};

/// Parses `args` from left to right; stops at the first error. Does not
/// check that every positional slot was filled.
std::variant<Parsed, ParseError> parseArguments(const Declaration& decl, const std::vector<std::string>& args);

/// The message for fewer positional arguments than declared, or absent.
std::optional<std::string> missingPositionals(const Declaration& decl, const Parsed& parsed);

}  // namespace options
