#pragma once
// One run of corvel: the settings, the two problems read in order, the
// second renamed and written, and how the run ends.

#include <string>

#include "textio/IOError.h"

namespace tool {

/// The path of the problem `identifier` in the directory `database`:
/// ".trs" is appended unless the identifier's extension is exactly ".trs".
std::string problemPath(const std::string& database, const std::string& identifier);

/// Runs corvel on the process's arguments; yields the exit status. A run
/// that exhausts memory ends with the report "out of memory".
int run(int argc, char** argv);

/// Installs the handling of a closed pipe (a failed write, not a signal)
/// and of the terminal interrupt (standard output is flushed first).
void installSignalHandling();

}  // namespace tool
