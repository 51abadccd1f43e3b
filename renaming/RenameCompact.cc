#include "renaming/RenameCompact.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "renaming/RenameProblem.h"

namespace renaming {

namespace {

using rewriting::Arity;
using rewriting::compact::NameId;
using rewriting::compact::NameTable;
using rewriting::compact::Node;
using rewriting::compact::Problem;
using rewriting::compact::forEachNode;

constexpr NameId noName = UINT32_MAX;
constexpr Arity noArity = INT64_MIN;

// Calls `visit(node)` for every node of the strict and then the weak
// rules, each side in pre-order, left side first.
template <class Visit>
void eachRuleNode(const Problem& p, Visit&& visit) {
  forEachNode(p.nodes, p.strictRules, visit);
  forEachNode(p.nodes, p.weakRules, visit);
}

// The first problem's function symbols, each name with the arity of its
// last entry (`noArity` for a name that is none).
std::vector<Arity> reservedArities(const Problem& p) {
  std::vector<Arity> last(p.names.size(), noArity);
  if (p.signature) {
    for (const auto& [f, n] : *p.signature) last[f] = n;
  } else {
    eachRuleNode(p, [&](const Node& n) {
      if (!n.isVar()) last[n.name] = n.arity;
    });
  }
  return last;
}

// The distinct (symbol, arity) entries of the second problem, its
// signature or the symbols of its rules, in no particular order.
std::vector<std::pair<NameId, Arity>> symbolEntries(const Problem& p) {
  // Most names have one arity: the first is kept per name, and only a
  // further arity goes to a set.
  std::vector<Arity> firstArity(p.names.size(), noArity);
  std::vector<std::pair<NameId, Arity>> out;
  std::set<std::pair<NameId, Arity>> further;
  auto add = [&](NameId f, Arity n) {
    Arity& a = firstArity[f];
    if (a == noArity) {
      a = n;
      out.emplace_back(f, n);
    } else if (a != n) {
      further.emplace(f, n);
    }
  };
  if (p.signature) {
    for (const auto& [f, n] : *p.signature) add(f, n);
  } else {
    eachRuleNode(p, [&](const Node& n) {
      if (!n.isVar()) add(n.name, n.arity);
    });
  }
  out.insert(out.end(), further.begin(), further.end());
  return out;
}

// Which names the second problem keeps (see `KeptNames`): the function
// symbols of its rules, theory and signature that are not the names of
// `entries`, and the variables of its rules and equations that its
// variable list leaves out.
std::vector<char> keptByNumber(const Problem& p, const std::vector<std::pair<NameId, Arity>>& entries) {
  std::vector<char> visited(p.names.size(), 0);
  for (const auto& [f, n] : entries) visited[f] = 1;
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
        forEachNode(p.nodes, std::get<rewriting::compact::Equations>(entry).rules, visit);
      }
    }
  return keep;
}

// The text without its trailing apostrophes: every candidate for a name
// has the name's base, so only names of one base can meet.
std::string_view base(std::string_view name) {
  std::size_t n = name.size();
  while (n > 0 && name[n - 1] == renameSuffix[0]) --n;
  return name.substr(0, n);
}

// The two stages of the renaming on names' numbers, over one table: what
// is reserved, taken and kept, by number.
struct Stages {
  explicit Stages(NameTable& t) : names(t) { fit(); }

  // Makes room for every name of the table.
  void fit() {
    std::size_t n = names.size();
    reservedArity.resize(n, noArity);
    firstVariable.resize(n, 0);
    taken.resize(n, 0);
    kept.resize(n, 0);
    variableTaken.resize(n, 0);
    suffixed.resize(n, noName);
  }

  // The name with the suffix appended.
  NameId next(NameId id) {
    if (suffixed[id] == noName) {
      std::string longer(names.text(id));
      longer += renameSuffix;
      NameId to = names.intern(longer);
      fit();
      suffixed[id] = to;
    }
    return suffixed[id];
  }

  // As `freshFunSymbol`: the first candidate that is reserved at most
  // with this arity, no variable of the first problem, not taken and not
  // kept.
  NameId freshFunSymbol(NameId name, Arity arity) {
    NameId c = name;
    while (!((reservedArity[c] == noArity || reservedArity[c] == arity) && !firstVariable[c] && !taken[c] &&
             !kept[c]))
      c = next(c);
    reservedArity[c] = arity;
    taken[c] = 1;
    return c;
  }

  // As `freshVariable`, after the first problem's variables were let go:
  // the first candidate that is no function symbol's, not taken by another
  // variable and not kept.
  NameId freshVariable(NameId name) {
    NameId c = name;
    while (reservedArity[c] != noArity || variableTaken[c] || kept[c]) c = next(c);
    variableTaken[c] = 1;
    return c;
  }

  NameTable& names;
  std::vector<Arity> reservedArity;
  std::vector<char> firstVariable;
  std::vector<char> taken;
  std::vector<char> kept;
  std::vector<char> variableTaken;
  std::vector<NameId> suffixed;
};

}  // namespace

void renameInPlace(const Problem& first, Problem& second) {
  NameTable& names = second.names;
  const std::vector<std::pair<NameId, Arity>> entries = symbolEntries(second);
  std::vector<NameId> variables = second.variables;
  std::sort(variables.begin(), variables.end());
  variables.erase(std::unique(variables.begin(), variables.end()), variables.end());
  const std::vector<char> kept = keptByNumber(second, entries);

  // A name's candidates share its base, so the names fall into families
  // of one base each, and a family's new names depend on its own names
  // alone. A family with one name of the second problem keeps it when its
  // first candidate is free; only the other families go through the two
  // stages. The family of a name is the number of its base.
  std::vector<NameId> family(names.size(), noName);
  auto familyOf = [&](NameId id) {
    if (family[id] == noName) {
      std::string_view text = names.text(id);
      std::string_view b = base(text);
      family[id] = b.size() == text.size() ? id : names.intern(b);
    }
  };
  for (const auto& [f, n] : entries) familyOf(f);
  for (NameId x : variables) familyOf(x);
  for (NameId id = 0; id < kept.size(); ++id)
    if (kept[id]) familyOf(id);
  std::vector<char> isFamily(names.size(), 0);
  for (NameId id = 0; id < family.size(); ++id)
    if (family[id] != noName) isFamily[family[id]] = 1;

  // What the first problem reserves, in the families it meets; its names
  // there are added to the second problem's table.
  Stages stages(names);
  const std::vector<Arity> firstArity = reservedArities(first);
  std::vector<char> isFirstVariable(first.names.size(), 0);
  for (NameId x : first.variables) isFirstVariable[x] = 1;
  for (NameId id = 0; id < first.names.size(); ++id) {
    if (firstArity[id] == noArity && !isFirstVariable[id]) continue;
    std::string_view text = first.names.text(id);
    auto fam = names.find(base(text));
    if (!fam || *fam >= isFamily.size() || !isFamily[*fam]) continue;
    NameId same = names.intern(text);
    stages.fit();
    if (firstArity[id] != noArity) stages.reservedArity[same] = firstArity[id];
    if (isFirstVariable[id]) stages.firstVariable[same] = 1;
  }
  for (NameId id = 0; id < kept.size(); ++id) stages.kept[id] = kept[id];

  std::vector<std::uint32_t> members(names.size(), 0);
  std::vector<char> contested(names.size(), 0);
  for (const auto& [f, n] : entries) {
    ++members[family[f]];
    Arity r = stages.reservedArity[f];
    if (stages.firstVariable[f] || kept[f] || (r != noArity && r != n)) contested[family[f]] = 1;
  }
  for (NameId x : variables) {
    ++members[family[x]];
    if (stages.reservedArity[x] != noArity || kept[x]) contested[family[x]] = 1;
  }
  for (NameId id = 0; id < members.size(); ++id)
    if (members[id] > 1) contested[id] = 1;

  // Within a family, names in ascending order of their texts are names in
  // ascending order of length.
  auto inOrder = [&](NameId a, NameId b) {
    if (family[a] != family[b]) return family[a] < family[b];
    return names.text(a).size() < names.text(b).size();
  };
  std::vector<std::pair<NameId, Arity>> symbolTurns;
  for (const auto& e : entries)
    if (contested[family[e.first]]) symbolTurns.push_back(e);
  std::sort(symbolTurns.begin(), symbolTurns.end(), [&](const auto& x, const auto& y) {
    if (x.first != y.first) return inOrder(x.first, y.first);
    return x.second < y.second;
  });
  std::vector<NameId> variableTurns;
  for (NameId x : variables)
    if (contested[family[x]]) variableTurns.push_back(x);
  std::sort(variableTurns.begin(), variableTurns.end(), inOrder);

  std::vector<NameId> fs(names.size());
  std::vector<NameId> fv(names.size());
  for (NameId id = 0; id < fs.size(); ++id) fs[id] = fv[id] = id;
  for (const auto& [f, n] : symbolTurns) fs[f] = stages.freshFunSymbol(f, n);
  for (NameId x : variableTurns) fv[x] = stages.freshVariable(x);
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
