#pragma once
// Test support: corvel's command line as the option tests declare it, and
// the help screen it gives at 80 and at 40 columns, which the tool's tests
// expect from the built corvel as well.

#include <string>
#include <utility>

#include "options/Declaration.h"

namespace options {

/// corvel's two flags and two identifiers, for the invocation name `program`.
inline Declaration corvelDeclaration(std::string program = "corvel") {
  Declaration d;
  d.program = std::move(program);
  d.summary = "Renames function and variable symbols of COPS problems as needed.";
  d.flags = {fieldFlag("database", ValueKind::Directory, "DIR", "Directory of COPS problems (default = ./)"),
             fieldFlag("output", ValueKind::File, "FILE", "Output file (default output to stdout)")};
  d.positionals = {{"ID1", ".trs", 0}, {"ID2", ".trs", 0}};
  return d;
}

/// corvel's help screen at 80 columns.
inline const std::string kCorvelHelp80 =
    "Renames function and variable symbols of COPS problems as needed.\n"
    "\n"
    "corvel [OPTIONS] ID1 ID2\n"
    "\n"
    "  -d --database=DIR  Directory of COPS problems (default = ./)\n"
    "  -o --output=FILE   Output file (default output to stdout)\n"
    "  -h --help          Display help message\n";

/// corvel's help screen at 40 columns.
inline const std::string kCorvelHelp40 =
    "Renames function and variable symbols\n"
    "of COPS problems as needed.\n"
    "\n"
    "corvel [OPTIONS] ID1 ID2\n"
    "\n"
    "  -d --database=DIR  Directory of\n"
    "                     COPS problems\n"
    "                     (default = ./)\n"
    "  -o --output=FILE   Output file\n"
    "                     (default output to\n"
    "                     stdout)\n"
    "  -h --help          Display help\n"
    "                     message\n";

}  // namespace options
