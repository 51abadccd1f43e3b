// Whatever the problem reader reads, written as corvel writes it, reads
// back to the same problem, but for what the format loses by design, and
// but for one kind of problem that the format cannot write: one whose
// terms use a variable's name as a function symbol (a RULES block read
// before the VAR block that declares the name). The VAR block is written
// first, and a variable takes no argument list, so "x()" no longer reads.
// The compact form of what reads converts back to it unchanged, its
// writer gives the same text as the general writer, and the fast reader
// reads that text as the exact reader does.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Data/Rewriting/Problem/Compact.h"
#include "Data/Rewriting/Problem/Parse.h"
#include "Data/Rewriting/Problem/PrettyCompact.h"
#include "Data/Rewriting/Term/Parse.h"
#include "fuzz/Fuzz.h"
#include "testing/ProblemReadBack.h"
#include "testing/ReaderAgreement.h"

using namespace rewriting::problem;
using rewriting::term::TextTerm;

namespace {

bool usesVariableAsSymbol(const TextProblem& p) {
  std::set<std::string> variables(p.variables.begin(), p.variables.end());
  std::vector<const TextTerm*> todo;
  auto add = [&](const std::vector<TextRule>& rs) {
    for (const auto& r : rs) todo.insert(todo.end(), {&r.lhs, &r.rhs});
  };
  add(p.rules.strictRules);
  add(p.rules.weakRules);
  if (p.theory)
    for (const auto& entry : *p.theory)
      if (const auto* eqs = std::get_if<rewriting::Equations<std::string, std::string>>(&entry)) add(eqs->rules);
  while (!todo.empty()) {
    const TextTerm* t = todo.back();
    todo.pop_back();
    if (t->isVar()) continue;
    if (variables.contains(t->symbol())) return true;
    for (const auto& a : t->args()) todo.push_back(&a);
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::useUtf8Locale();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto read = fromString(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!read.ok()) return 0;
  const TextProblem& p = read.value();
  auto compact = rewriting::compact::fromTextProblem(p);
  auto d = rewriting::testing::problemDifference(p, rewriting::compact::toTextProblem(compact));
  if (!d.empty()) fuzz::fail("the compact form converts back to another problem: " + d);
  std::string text = rewriting::testing::written(p);
  std::string compactText = rewriting::compact::writeProblem(compact);
  if (compactText != text) fuzz::fail("the compact writer writes\n" + compactText + "\nfor\n" + text);
  auto readers = rewriting::compact::compareReaders(text);
  if (!readers.fault.empty()) fuzz::fail("the written text: " + readers.fault + "\n" + text);

  if (usesVariableAsSymbol(p)) return 0;
  d = rewriting::testing::readBackMismatch(p);
  if (!d.empty()) fuzz::fail(d);
  return 0;
}
