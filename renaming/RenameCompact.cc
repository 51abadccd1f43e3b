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

// Calls `visit(node)` for every node of the rules `rs`, each side in
// pre-order, left side first.
template <class Visit>
void eachNode(const Problem& p, const std::vector<Rule>& rs, Visit&& visit) {
  for (const Rule& r : rs)
    for (TermRef t : {r.lhs, r.rhs}) {
      TermRef end = rewriting::compact::termEnd(p.nodes, t);
      for (TermRef i = t; i < end; ++i) visit(p.nodes[i]);
    }
}

// The same for the strict and then the weak rules.
template <class Visit>
void eachRuleNode(const Problem& p, Visit&& visit) {
  eachNode(p, p.strictRules, visit);
  eachNode(p, p.weakRules, visit);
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

// The names that `p` keeps (see `KeptNames`): the function symbols of its
// rules, theory and signature that are not the names of `entries`, and the
// variables of its rules and equations that its variable list leaves out.
KeptNames keptNames(const Problem& p, const std::set<SymbolEntry>& entries) {
  std::vector<char> visited(p.names.size(), 0);
  for (const auto& [f, n] : entries) visited[*p.names.find(f)] = 1;
  std::vector<char> listed(p.names.size(), 0);
  for (NameId x : p.variables) listed[x] = 1;
  std::vector<char> keep(p.names.size(), 0);
  auto visit = [&](const Node& n) {
    if (!(n.isVar() ? listed : visited)[n.name]) keep[n.name] = 1;
  };
  eachRuleNode(p, visit);
  if (p.theory)
    for (const auto& entry : *p.theory) {
      if (const auto* sp = std::get_if<rewriting::compact::SymbolProperty>(&entry)) {
        for (NameId f : sp->symbols)
          if (!visited[f]) keep[f] = 1;
      } else {
        eachNode(p, std::get<rewriting::compact::Equations>(entry).rules, visit);
      }
    }
  KeptNames out;
  for (NameId id = 0; id < keep.size(); ++id)
    if (keep[id]) out.emplace(p.names.text(id));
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

  std::set<SymbolEntry> entries = symbolEntries(second);
  KeptNames kept = keptNames(second, entries);
  auto [symbolMap, afterSymbols] = renameFunSymbols({}, std::move(reserved), entries, kept);
  // The first problem's variables are not reserved for the second's.
  afterSymbols.varSymbs.clear();
  std::set<std::string> variableNames;
  for (NameId x : second.variables) variableNames.emplace(second.names.text(x));
  auto [variableMap, unused] = renameVariables({}, std::move(afterSymbols), variableNames, kept);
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
