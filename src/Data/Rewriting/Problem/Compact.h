#pragma once
// A read problem held compactly: every name once in the problem's name
// table, every term a run of nodes in the problem's node store, in
// pre-order. This is the form the tool reads, renames and writes; the
// general `Problem` over texts converts to and from it.
//
//   (VAR x) (RULES f(x,a) -> x)
//   names: x f a        nodes: [f/2] [x var] [a/0] [x var]
//   strictRules: {lhs = 0, rhs = 3}

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "Data/Rewriting/Problem/CompactNames.h"
#include "Data/Rewriting/Problem/Type.h"

namespace rewriting::compact {

/// The arity of a node that is a variable.
inline constexpr std::uint32_t variableArity = UINT32_MAX;

/// One occurrence of a name in a term; a function symbol's arguments are
/// the terms that follow it.
struct Node {
  NameId name;
  std::uint32_t arity;  // `variableArity` for a variable

  bool isVar() const { return arity == variableArity; }
  friend bool operator==(const Node&, const Node&) = default;
};

/// A term: the index of its first node; its nodes follow in pre-order.
using TermRef = std::uint32_t;

/// A rule: its two sides.
struct Rule {
  TermRef lhs;
  TermRef rhs;
};

/// A property (such as "AC") of a list of function symbols.
struct SymbolProperty {
  std::string name;
  std::vector<NameId> symbols;
};

/// Equations of a theory, each held as a rule.
struct Equations {
  std::vector<Rule> rules;
};

/// A theory entry.
using Theory = std::variant<SymbolProperty, Equations>;

/// One problem, with the names and nodes its fields refer to. The list of
/// function symbols that the general `Problem` holds in `symbols` is not
/// kept: `symbols` computes it.
struct Problem {
  StartTerms startTerms = StartTerms::AllTerms;
  Strategy strategy = Strategy::Full;
  std::optional<std::vector<Theory>> theory;
  std::vector<Rule> strictRules;
  std::vector<Rule> weakRules;
  std::vector<NameId> variables;
  std::optional<std::vector<std::pair<NameId, Arity>>> signature;
  std::optional<std::string> comment;

  NameTable names;
  std::vector<Node> nodes;
};

/// The most nodes a problem holds, so that every node index, the end of
/// every term and every arity has a number below `variableArity`.
inline constexpr std::size_t maxNodes = variableArity - 1;

/// Calls `visit(node)` for each node of the term at `t`, in pre-order, and
/// gives the index one past its last node.
template <class Visit>
TermRef forEachNode(const std::vector<Node>& nodes, TermRef t, Visit&& visit) {
  // The term ends where no argument is still to come.
  std::uint64_t open = 1;
  TermRef i = t;
  while (open > 0) {
    const Node& n = nodes[i++];
    visit(n);
    open = open - 1 + (n.isVar() ? 0 : n.arity);
  }
  return i;
}

/// `forEachNode` over both sides of each of the rules `rs`, left side first.
template <class Visit>
void forEachNode(const std::vector<Node>& nodes, const std::vector<Rule>& rs, Visit&& visit) {
  for (const Rule& r : rs) {
    forEachNode(nodes, r.lhs, visit);
    forEachNode(nodes, r.rhs, visit);
  }
}

/// The index one past the last node of the term at `t`.
inline TermRef termEnd(const std::vector<Node>& nodes, TermRef t) {
  return forEachNode(nodes, t, [](const Node&) {});
}

/// The function symbols of the strict and then the weak rules, one entry
/// per occurrence (left side first, pre-order): the general problem's
/// `symbols`.
std::vector<NameId> symbols(const Problem& p);

/// The term at `t` in the general form over texts.
rewriting::Term<std::string, std::string> toTextTerm(const Problem& p, TermRef t);

/// The problem in the general form over texts.
rewriting::Problem<std::string, std::string> toTextProblem(const Problem& p);

/// The general problem over texts in compact form; `toTextProblem` gives
/// it back. `TooLarge` when it has more than `nodeLimit` nodes (a test
/// lowers the limit) or too many or too long names for the name table.
Problem fromTextProblem(const rewriting::Problem<std::string, std::string>& p, std::size_t nodeLimit = maxNodes);

}  // namespace rewriting::compact
