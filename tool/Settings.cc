#include "tool/Settings.h"

#include <cstddef>

namespace tool {
namespace {

// The flags in the order they are declared, which is the order of the
// values read for them; each is named after the field it sets.
enum Flag : std::size_t { Database, Output };
constexpr const char* kFlagFields[] = {"database", "output"};

// The positional slots, in order.
enum Slot : std::size_t { Id1, Id2 };

}  // namespace

options::Declaration settingsDeclaration(const std::string& program) {
  options::Declaration d;
  d.program = program;
  d.summary = "Renames function and variable symbols of COPS problems as needed.";
  d.flags = {
      options::fieldFlag(kFlagFields[Database], options::ValueKind::Directory, "DIR",
                         "Directory of COPS problems (default = ./)"),
      options::fieldFlag(kFlagFields[Output], options::ValueKind::File, "FILE",
                         "Output file (default output to stdout)"),
  };
  // Both identifiers name problem files in the directory of the database
  // flag.
  d.positionals = {{"ID1", ".trs", Database}, {"ID2", ".trs", Database}};
  return d;
}

SettingsOutcome getSettings(const std::string& program, const std::vector<std::string>& args,
                            const options::Platform& platform) {
  auto outcome = options::readCommandLine(settingsDeclaration(program), args, platform);
  if (auto* finish = std::get_if<options::Finish>(&outcome)) return std::move(*finish);
  if (auto* failure = std::get_if<options::Failure>(&outcome)) return std::move(*failure);
  auto& v = std::get<options::Values>(outcome);
  Settings s;
  s.cops1 = v.positionals[Id1];
  s.cops2 = v.positionals[Id2];
  if (v.values[Database]) s.database = *v.values[Database];
  s.output = v.values[Output];
  return s;
}

SettingsOutcome getSettings(int argc, char** argv) {
  // With argc 0 there is no program name to read, so it stays empty.
  std::string program = argc > 0 ? options::programName(argv[0]) : "";
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return getSettings(program, args, options::systemPlatform());
}

}  // namespace tool
