/*
 * Turns the command line of a run into Settings, or into the Finish or Failure that ends it
 * instead. The argc/argv overload collects the strings and passes them to the other overload,
 * which parses them against the declaration. Parsed values are picked by position, so the order of
 * flags and positionals declared here must match the indexes used there.
 */
#include "tool/Settings.h"

namespace tool {
namespace {

// The record's fields in declaration order; the flags follow from their names.
enum Field { Cops1, Cops2, Database, Output };
// Indexed by Field, so both must keep the same order.
constexpr const char* kFieldNames[] = {"cops1", "cops2", "database", "output"};

}  // namespace

options::Declaration settingsDeclaration(const std::string& program) {
  options::Declaration d;
  d.program = program;
  d.summary = "Renames function and variable symbols of COPS problems as needed.";
  d.flags = {
      options::fieldFlag(kFieldNames[Database], options::ValueKind::Directory, "DIR",
                         "Directory of COPS problems (default = ./)"),
      options::fieldFlag(kFieldNames[Output], options::ValueKind::File, "FILE",
                         "Output file (default output to stdout)"),
  };
  // Both identifiers name problem files in the directory of the first flag.
  d.positionals = {{"ID1", ".trs", 0}, {"ID2", ".trs", 0}};
  return d;
}

SettingsOutcome getSettings(const std::string& program, const std::vector<std::string>& args,
                            const options::Platform& platform) {
  auto outcome = options::readCommandLine(settingsDeclaration(program), args, platform);
  if (auto* finish = std::get_if<options::Finish>(&outcome)) return std::move(*finish);
  if (auto* failure = std::get_if<options::Failure>(&outcome)) return std::move(*failure);
  auto& v = std::get<options::Values>(outcome);
  Settings s;
  s.cops1 = v.positionals[0];
  s.cops2 = v.positionals[1];
  // Indexes follow d.flags, not Field: 0 is the directory, 1 the output. An absent flag keeps the
  // default "."; an empty value replaces it, so 12 becomes 12.trs, not ./12.trs.
  if (v.values[0]) s.database = *v.values[0];
  s.output = v.values[1];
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
