#include "renaming/RenameCompact.h"

#include <cstdint>
#include <string>
#include <vector>

#include "renaming/RenameProblem.h"

namespace renaming {

namespace {

using rewriting::compact::NameId;
using rewriting::compact::Node;
using rewriting::compact::Problem;
using rewriting::compact::Rule;
using rewriting::compact::TermRef;

constexpr std::uint32_t none = UINT32_MAX;

// Calls `visit(node)` for every node of the strict and then the weak
// rules, each side in pre-order, left side first.
template <class Visit>
void eachRuleNode(const Problem& p, Visit&& visit) {
  for (const auto* rules : {&p.strictRules, &p.weakRules})
    for (const Rule& r : *rules) {
      TermRef end = rewriting::compact::termEnd(p.nodes, r.rhs);
      for (TermRef i = r.lhs; i < end; ++i) visit(p.nodes[i]);
    }
}

// The first problem's function symbols, each name with the arity of its
// last entry.
std::map<std::string, rewriting::Arity> reservedFunSymbs(const Problem& p) {
  std::map<std::string, rewriting::Arity> out;
  if (p.signature) {
    for (const auto& [f, n] : *p.signature) out.insert_or_assign(std::string(p.names.text(f)), n);
    return out;
  }
  std::vector<std::uint32_t> last(p.names.size(), none);
  eachRuleNode(p, [&](const Node& n) {
    if (!n.isVar()) last[n.name] = n.arity;
  });
  for (NameId id = 0; id < last.size(); ++id)
    if (last[id] != none) out.emplace(std::string(p.names.text(id)), last[id]);
  return out;
}

// The distinct (symbol, arity) entries of the second problem: its
// signature, or the symbols of its rules.
std::set<SymbolEntry> symbolEntries(const Problem& p) {
  std::set<SymbolEntry> out;
  auto text = [&](NameId id) { return std::string(p.names.text(id)); };
  if (p.signature) {
    for (const auto& [f, n] : *p.signature) out.emplace(text(f), n);
    return out;
  }
  // Most names have one arity: the first is kept per name, and only a
  // further arity goes to the set at once.
  std::vector<std::uint32_t> first(p.names.size(), none);
  eachRuleNode(p, [&](const Node& n) {
    if (n.isVar()) return;
    std::uint32_t& a = first[n.name];
    if (a == none)
      a = n.arity;
    else if (a != n.arity)
      out.emplace(text(n.name), n.arity);
  });
  for (NameId id = 0; id < first.size(); ++id)
    if (first[id] != none) out.emplace(text(id), first[id]);
  return out;
}

// From each name's number to the number of its new name; new names are
// added to `p`'s table.
std::vector<NameId> numbered(Problem& p, const std::map<std::string, std::string>& renamed) {
  std::vector<NameId> out(p.names.size());
  for (NameId id = 0; id < out.size(); ++id) out[id] = id;
  for (const auto& [from, to] : renamed) {
    if (from == to) continue;
    if (auto id = p.names.find(from)) {
      NameId target = p.names.intern(to);
      out[*id] = target;
    }
  }
  return out;
}

}  // namespace

void renameProblem(const Problem& first, Problem& second) {
  std::set<std::string> firstVariables;
  for (NameId x : first.variables) firstVariables.emplace(first.names.text(x));
  ReservedSymbs reserved = RSymb(reservedFunSymbs(first), std::move(firstVariables));

  auto [symbolMap, afterSymbols] = renameFunSymbols({}, std::move(reserved), symbolEntries(second));
  // The first problem's variables are not reserved for the second's.
  afterSymbols.varSymbs.clear();
  std::set<std::string> variableNames;
  for (NameId x : second.variables) variableNames.emplace(second.names.text(x));
  auto [variableMap, unused] = renameVariables({}, std::move(afterSymbols), variableNames);
  (void)unused;

  const std::vector<NameId> fs = numbered(second, symbolMap);
  const std::vector<NameId> fv = numbered(second, variableMap);
  for (Node& n : second.nodes) n.name = n.isVar() ? fv[n.name] : fs[n.name];
  for (NameId& x : second.variables) x = fv[x];
  if (second.signature)
    for (auto& entry : *second.signature) entry.first = fs[entry.first];
  if (second.theory)
    for (auto& entry : *second.theory)
      if (auto* sp = std::get_if<rewriting::compact::SymbolProperty>(&entry))
        for (NameId& s : sp->symbols) s = fs[s];
}

}  // namespace renaming
