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

/// Gives each of the descriptors 0, 1 and 2 that the process was started
/// without a stand-in that fails every read and write as a closed one does,
/// so that no file the run opens takes its number (and a report meant for
/// standard error lands in it). Called before anything opens a file.
void holdClosedStandardDescriptors();

/// Installs the handling of a closed pipe and of the file-size limit (a
/// failed write, not a signal), and of the ending signals (the output
/// file keeps its old text; on the interrupt standard output is flushed).
void installSignalHandling();

}  // namespace tool
