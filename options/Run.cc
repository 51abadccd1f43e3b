/*
 * Decides what a command line comes to, in a fixed order: completions, then the source of the
 * argument list, then parsing, help and the positional count. Each stage may end the run with its
 * own outcome, so later ones can rely on the earlier having passed.
 */
#include "options/Run.h"

#include "options/Help.h"
#include "options/Parse.h"
#include "text/Escape.h"

namespace options {

std::string programHelperVariable(const std::string& program) {
  std::string upper = program;
  // Only ASCII letters are raised; other bytes stay as they are.
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return std::string(kHelperVariable) + "_" + text::textLiteral(upper);
}

Outcome readCommandLine(const Declaration& decl, const std::vector<std::string>& args, const Platform& platform) {
  if (auto value = platform.getenv(kCompleteVariable)) {
    Finish done;
    for (const auto& c : completions(decl, args, completionIndex(*value, args.size()), platform.listDirectory))
      done.out += c + "\n";
    return done;
  }

  std::vector<std::string> list;
  auto helper = platform.getenv(programHelperVariable(decl.program));
  // The general variable counts only when the program's own is unset; an empty value is still run.
  if (!helper) helper = platform.getenv(kHelperVariable);
  if (helper) {
    auto supplied = platform.runHelper(*helper, args);
    if (supplied.index() == 1)
      return Finish{1, "", "Error when running helper " + *helper + "\n" + std::get<1>(supplied) + "\n"};
    // The helper's output replaces the arguments entirely, and argument files are not expanded in
    // it.
    list = std::move(std::get<0>(supplied));
  } else if (decl.argumentFiles) {
    auto expanded = expandArgumentFiles(args, platform.readFile);
    if (expanded.index() == 1) return Failure{std::move(std::get<1>(expanded))};
    list = std::move(std::get<0>(expanded));
  } else {
    list = args;
  }

  auto parsed = parseArguments(decl, list);
  if (parsed.index() == 1) return Finish{1, "", std::get<1>(parsed).message + "\n"};
  Parsed& p = std::get<0>(parsed);
  // Help comes before the count, so "-h" alone exits with status 0.
  if (p.help) return Finish{0, renderHelp(decl, *p.help), ""};
  if (auto missing = missingPositionals(decl, p)) return Finish{1, "", *missing + "\n"};
  return Values{std::move(p.positionals), std::move(p.values)};
}

}  // namespace options
