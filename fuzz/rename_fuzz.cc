// The renaming of one fuzzed problem against another: the input holds the
// first problem's text, a NUL byte and the second's (without a NUL byte,
// the text is both). Checked: the renamed problem is the second with names
// replaced, the same name always by the same new name; distinct names of
// the second problem (function symbols, declared or not, and variables)
// stay distinct; no new name clashes with the first problem; undeclared
// symbols keep their names; and the written result reads back to the
// renamed problem, but for what the format loses by design. The renaming
// of the compact form gives the same problem, and its writer the same text,
// also on the compact problems that the fast reader makes (as corvel does
// where the fast reader vouches for both texts).

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Data/Rewriting/Problem/Compact.h"
#include "Data/Rewriting/Problem/Parse.h"
#include "Data/Rewriting/Problem/ParseCompact.h"
#include "Data/Rewriting/Problem/PrettyCompact.h"
#include "fuzz/Fuzz.h"
#include "renaming/RenameCompact.h"
#include "renaming/RenameProblem.h"
#include "testing/ProblemReadBack.h"

namespace {

using rewriting::problem::TextProblem;
using Term = rewriting::Term<std::string, std::string>;
using Rule = rewriting::Rule<std::string, std::string>;

// The new name of each name of the second problem, one map per kind,
// gathered by walking the second problem and the renamed one side by side.
class Correspondence {
 public:
  void symbol(const std::string& from, const std::string& to) { add(symbols_, from, to, "function symbol"); }
  void variable(const std::string& from, const std::string& to) { add(variables_, from, to, "variable"); }

  void names(const std::vector<std::string>& from, const std::vector<std::string>& to, bool symbols) {
    if (from.size() != to.size()) fuzz::fail("a name list changed its length");
    for (std::size_t i = 0; i < from.size(); ++i) symbols ? symbol(from[i], to[i]) : variable(from[i], to[i]);
  }

  void terms(const Term& from, const Term& to) {
    std::vector<std::pair<const Term*, const Term*>> todo{{&from, &to}};
    while (!todo.empty()) {
      auto [a, b] = todo.back();
      todo.pop_back();
      if (a->isVar() != b->isVar()) fuzz::fail("a variable became a function symbol, or the other way round");
      if (a->isVar()) {
        variable(a->variable(), b->variable());
        continue;
      }
      symbol(a->symbol(), b->symbol());
      if (a->args().size() != b->args().size()) fuzz::fail("an argument list changed its length");
      for (std::size_t i = 0; i < a->args().size(); ++i) todo.emplace_back(&a->args()[i], &b->args()[i]);
    }
  }

  void rules(const std::vector<Rule>& from, const std::vector<Rule>& to) {
    if (from.size() != to.size()) fuzz::fail("a rule list changed its length");
    for (std::size_t i = 0; i < from.size(); ++i) {
      terms(from[i].lhs, to[i].lhs);
      terms(from[i].rhs, to[i].rhs);
    }
  }

  const std::map<std::string, std::string>& symbols() const { return symbols_; }
  const std::map<std::string, std::string>& variables() const { return variables_; }

 private:
  static void add(std::map<std::string, std::string>& m, const std::string& from, const std::string& to,
                  const char* kind) {
    auto [it, fresh] = m.emplace(from, to);
    if (!fresh && it->second != to)
      fuzz::fail(std::string("the ") + kind + " " + from + " became both " + it->second + " and " + to);
  }

  std::map<std::string, std::string> symbols_;
  std::map<std::string, std::string> variables_;
};

Correspondence correspond(const TextProblem& second, const TextProblem& renamed) {
  if (second.startTerms != renamed.startTerms || second.strategy != renamed.strategy ||
      second.comment != renamed.comment)
    fuzz::fail("the start terms, the strategy or the comment changed");
  Correspondence c;
  if (second.theory.has_value() != renamed.theory.has_value() ||
      (second.theory && second.theory->size() != renamed.theory->size()))
    fuzz::fail("the theory changed its shape");
  if (second.theory) {
    for (std::size_t i = 0; i < second.theory->size(); ++i) {
      const auto& a = (*second.theory)[i];
      const auto& b = (*renamed.theory)[i];
      if (a.index() != b.index()) fuzz::fail("a theory entry changed its kind");
      if (const auto* sp = std::get_if<0>(&a)) {
        if (sp->name != std::get<0>(b).name) fuzz::fail("a property name changed");
        c.names(sp->symbols, std::get<0>(b).symbols, true);
      } else {
        c.rules(std::get<1>(a).rules, std::get<1>(b).rules);
      }
    }
  }
  c.rules(second.rules.strictRules, renamed.rules.strictRules);
  c.rules(second.rules.weakRules, renamed.rules.weakRules);
  c.names(second.variables, renamed.variables, false);
  c.names(second.symbols, renamed.symbols, true);
  if (second.signature.has_value() != renamed.signature.has_value() ||
      (second.signature && second.signature->size() != renamed.signature->size()))
    fuzz::fail("the signature changed its shape");
  if (second.signature) {
    for (std::size_t i = 0; i < second.signature->size(); ++i) {
      if ((*second.signature)[i].second != (*renamed.signature)[i].second) fuzz::fail("an arity changed");
      c.symbol((*second.signature)[i].first, (*renamed.signature)[i].first);
    }
  }
  return c;
}

// The compact `second`, renamed against the compact `first`, must be
// `renamed` and be written as it is.
void checkCompact(const rewriting::compact::Problem& first, rewriting::compact::Problem second,
                  const TextProblem& renamed, const char* which) {
  renaming::renameInPlace(first, second);
  auto d = rewriting::testing::problemDifference(renamed, rewriting::compact::toTextProblem(second));
  if (!d.empty()) fuzz::fail(std::string(which) + " is renamed otherwise: " + d);
  if (rewriting::compact::writeProblem(second) != rewriting::testing::written(renamed))
    fuzz::fail(std::string(which) + " is written otherwise");
}

void check(std::string_view firstText, const TextProblem& first, std::string_view secondText,
           const TextProblem& second) {
  TextProblem renamed = renaming::renameProblem(first, second);
  checkCompact(rewriting::compact::fromTextProblem(first), rewriting::compact::fromTextProblem(second), renamed,
               "the compact form");
  auto fastFirst = rewriting::compact::tryReadProblem(firstText);
  auto fastSecond = rewriting::compact::tryReadProblem(secondText);
  if (fastFirst && fastSecond) checkCompact(*fastFirst, std::move(*fastSecond), renamed, "the fast reader's problem");

  Correspondence c = correspond(second, renamed);

  // Distinct names, of whatever kind, stay distinct.
  std::map<std::string, std::string> origin;
  for (const auto* m : {&c.symbols(), &c.variables()}) {
    for (const auto& [from, to] : *m) {
      auto [it, fresh] = origin.emplace(to, from);
      if (!fresh && it->second != from) fuzz::fail("both " + it->second + " and " + from + " became " + to);
    }
  }

  // What the first problem reserves: its function symbols, each with the
  // arity of its last entry, and its variables for function symbols.
  std::map<std::string, rewriting::Arity> reserved;
  for (const auto& [f, n] : renaming::fsymbs(first)) reserved.insert_or_assign(f, n);
  std::set<std::string> firstVariables(first.variables.begin(), first.variables.end());

  // The renamed symbols: a name takes the new name chosen for its highest
  // arity; a name that the second problem does not declare keeps itself.
  std::map<std::string, rewriting::Arity> highest;
  for (const auto& [f, n] : renaming::fsymbs(second)) {
    auto [it, fresh] = highest.emplace(f, n);
    if (!fresh && n > it->second) it->second = n;
  }
  for (const auto& [from, to] : c.symbols()) {
    auto h = highest.find(from);
    if (h == highest.end()) {
      if (to != from) fuzz::fail("the undeclared function symbol " + from + " became " + to);
      continue;
    }
    if (firstVariables.contains(to)) fuzz::fail("the function symbol " + from + " became the first's variable " + to);
    auto r = reserved.find(to);
    if (r != reserved.end() && r->second != h->second)
      fuzz::fail("the function symbol " + from + " of arity " + std::to_string(h->second) + " became " + to +
                 ", of arity " + std::to_string(r->second) + " in the first");
  }
  for (const auto& [from, to] : c.variables())
    if (reserved.contains(to)) fuzz::fail("the variable " + from + " became the first's function symbol " + to);

  auto d = rewriting::testing::readBackMismatch(renamed);
  if (!d.empty()) fuzz::fail("the renamed problem: " + d);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::useUtf8Locale();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t nul = input.find('\0');
  std::string_view firstText = input.substr(0, nul);
  std::string_view secondText = nul == std::string_view::npos ? input : input.substr(nul + 1);
  auto first = rewriting::problem::fromString(firstText);
  if (!first.ok()) return 0;
  auto second = rewriting::problem::fromString(secondText);
  if (!second.ok()) return 0;
  check(firstText, first.value(), secondText, second.value());
  return 0;
}
