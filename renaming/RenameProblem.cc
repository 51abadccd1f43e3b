/*
 * Chooses new names for the symbols and variables of a second problem and then applies them to the
 * whole problem in one pass. The choice runs in two stages that hand on one `ReservedSymbs`:
 * symbols come first, and variables then avoid the symbol names just chosen as well. Names that
 * the second problem uses but does not list are collected beforehand and barred in both stages.
 * Nothing is rewritten until both maps are complete.
 */
#include "renaming/RenameProblem.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>

#include "Data/Rewriting/Problem/Parse.h"
#include "Data/Rewriting/Rules/Ops.h"
#include "Data/Rewriting/Term/Ops.h"

namespace renaming {

namespace {

using Term = rewriting::Term<std::string, std::string>;

// Calls `symbol` with the name of every function-symbol occurrence of `t`
// and `variable` with the name of every variable occurrence.
template <class Symbol, class Variable>
void visitNames(const Term& t, Symbol&& symbol, Variable&& variable) {
  // An explicit stack replaces recursion, so the depth of a term does not use up the call stack.
  // Arguments are taken from the back, that is right to left; the callers here only fill a set, so
  // the order does not matter to them.
  std::vector<const Term*> todo{&t};
  while (!todo.empty()) {
    const Term* u = todo.back();
    todo.pop_back();
    if (u->isVar()) {
      variable(u->variable());
      continue;
    }
    symbol(u->symbol());
    for (const Term& a : u->args()) todo.push_back(&a);
  }
}

// The names that `p` keeps (see `KeptNames`) when `entries` are the symbol
// entries that are renamed. A declared signature is all of `entries`, so
// it keeps no name.
KeptNames keptNames(const TextProblem& p, const std::set<SymbolEntry>& entries) {
  // Both lookup sets hold views into `entries` and `p`, which must stay unchanged while the sets
  // are in use.
  std::unordered_set<std::string_view> renamed;
  // Only the name counts: a symbol listed at one arity is renamed at every arity, so it is not
  // kept.
  for (const auto& [f, n] : entries) renamed.insert(f);
  const std::unordered_set<std::string_view> listed(p.variables.begin(), p.variables.end());
  KeptNames kept;
  auto symbol = [&](const std::string& f) {
    if (!renamed.contains(f)) kept.insert(f);
  };
  auto variable = [&](const std::string& x) {
    if (!listed.contains(x)) kept.insert(x);
  };
  auto rules = [&](const std::vector<rewriting::Rule<std::string, std::string>>& rs) {
    for (const auto& r : rs) {
      visitNames(r.lhs, symbol, variable);
      visitNames(r.rhs, symbol, variable);
    }
  };
  rules(p.rules.strictRules);
  rules(p.rules.weakRules);
  for (const auto& f : p.symbols) symbol(f);
  if (p.theory)
    for (const auto& entry : *p.theory) {
      if (const auto* sp = std::get_if<rewriting::SymbolProperty<std::string>>(&entry))
        for (const auto& f : sp->symbols) symbol(f);
      else
        rules(std::get<rewriting::Equations<std::string, std::string>>(entry).rules);
    }
  return kept;
}

// Each name of `m` with its new name, for a lookup per occurrence; a name
// without an entry stays.
class Renaming {
 public:
  explicit Renaming(const std::map<std::string, std::string>& m) : m_(m.begin(), m.end()) {}
  std::string operator()(const std::string& name) const {
    auto it = m_.find(name);
    return it == m_.end() ? name : it->second;
  }

 private:
  std::unordered_map<std::string, std::string> m_;
};

}  // namespace

std::vector<SymbolEntry> fsymbs(const TextProblem& p) {
  if (p.signature) return *p.signature;
  // Each symbol is paired with the number of its arguments before the symbols are collected,
  // because the plain names no longer tell the arity.
  std::vector<rewriting::Rule<SymbolEntry, std::string>> annotated;
  for (const auto& r : rewriting::allRules(p.rules))
    annotated.push_back(rewriting::rule::mapSides([](const Term& t) { return rewriting::term::withArity(t); }, r));
  return rewriting::rules::funs(annotated);
}

void freshFunSymbol(SymbolMap& symbols, ReservedSymbs& reserved, std::set<std::string>& taken,
                    const SymbolEntry& entry, const KeptNames& kept) {
  const auto& [name, arity] = entry;
  std::string c = name;
  for (;;) {
    // A symbol of the same arity does not block a candidate, which is how both problems can share
    // it. With f reserved at arity 2, an entry f of arity 2 stays f, while one of arity 1 moves on
    // to f'. The loop ends because the candidate grows each round and the sets are finite.
    auto it = reserved.funSymbs.find(c);
    bool free = (it == reserved.funSymbs.end() || it->second == arity) && !reserved.varSymbs.contains(c) &&
                !taken.contains(c) && !kept.contains(c);
    if (free) break;
    c += renameSuffix;
  }
  reserved.funSymbs.insert_or_assign(c, arity);
  taken.insert(c);
  // The map is keyed by name alone, so a later entry of the same name at a higher arity replaces
  // the earlier choice. The replaced name stays in `reserved` and `taken`. The move comes last
  // because both sets copy `c` first.
  symbols.insert_or_assign(name, std::move(c));
}

std::pair<SymbolMap, ReservedSymbs> renameFunSymbols(SymbolMap symbols, ReservedSymbs reserved,
                                                     const std::set<SymbolEntry>& entries, const KeptNames& kept) {
  std::set<std::string> taken;
  for (const auto& [from, to] : symbols) taken.insert(to);
  for (const auto& e : entries) freshFunSymbol(symbols, reserved, taken, e, kept);
  return {std::move(symbols), std::move(reserved)};
}

void freshVariable(VariableMap& variables, ReservedSymbs& reserved, const std::string& name, const KeptNames& kept) {
  std::string c = name;
  while (reserved.funSymbs.contains(c) || reserved.varSymbs.contains(c) || kept.contains(c)) c += renameSuffix;
  reserved.varSymbs.insert(c);
  variables.insert_or_assign(name, std::move(c));
}

std::pair<VariableMap, ReservedSymbs> renameVariables(VariableMap variables, ReservedSymbs reserved,
                                                      const std::set<std::string>& names, const KeptNames& kept) {
  for (const auto& v : names) freshVariable(variables, reserved, v, kept);
  return {std::move(variables), std::move(reserved)};
}

TextProblem renameProblem(const TextProblem& first, const TextProblem& second) {
  // Each symbol of the first problem is reserved at the arity of its last
  // entry.
  ReservedSymbs reserved;
  for (const auto& [f, n] : fsymbs(first)) reserved.funSymbs.insert_or_assign(f, n);
  reserved.varSymbs.insert(first.variables.begin(), first.variables.end());

  const std::vector<SymbolEntry> listed = fsymbs(second);
  // The set drops repeated entries. Without that, the second f of arity 1 would find its own name
  // taken and move on to f'.
  const std::set<SymbolEntry> entries(listed.begin(), listed.end());
  const KeptNames kept = keptNames(second, entries);
  auto [symbols, afterSymbols] = renameFunSymbols({}, std::move(reserved), entries, kept);

  // The first problem's variables are not reserved for the second's.
  afterSymbols.varSymbs.clear();
  // Repeated variables are dropped here for the same reason. If f became f' in the symbol stage, a
  // variable f' now finds that name reserved and becomes f''.
  auto [variables, unused] =
      renameVariables({}, std::move(afterSymbols),
                      std::set<std::string>(second.variables.begin(), second.variables.end()), kept);
  (void)unused;

  // Every occurrence is looked up in its original spelling, so f to f' and f' to f'' do not chain.
  return rewriting::problem::map(Renaming(symbols), Renaming(variables), second);
}

textio::Result<TextProblem> corvelFile(const std::string& firstPath, const std::string& secondPath) {
  auto first = rewriting::problem::parseFileIO(firstPath);
  if (!first) return first.error();
  auto second = rewriting::problem::parseFileIO(secondPath);
  if (!second) return second.error();
  return renameProblem(first.value(), second.value());
}

}  // namespace renaming
