#pragma once
// The settings of one run of corvel and their command line.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "options/Declaration.h"
#include "options/Platform.h"
#include "options/Run.h"

namespace tool {

/// Everything a run takes from its command line.
struct Settings {
  std::string cops1;                  ///< identifier of the first problem
  std::string cops2;                  ///< identifier of the problem that is renamed and written
  std::string database = ".";         ///< the problem directory
  std::optional<std::string> output;  ///< the output file; absent: standard output
  friend bool operator==(const Settings&, const Settings&) = default;
};

/// The command line of corvel for the invocation name `program`.
options::Declaration settingsDeclaration(const std::string& program);

/// The settings, or how the run ends instead (help, completions, errors).
using SettingsOutcome = std::variant<Settings, options::Finish, options::Failure>;

/// Reads the settings from the invocation name and arguments.
SettingsOutcome getSettings(const std::string& program, const std::vector<std::string>& args,
                            const options::Platform& platform);

/// Reads the settings from the process's arguments and environment.
SettingsOutcome getSettings(int argc, char** argv);

}  // namespace tool
