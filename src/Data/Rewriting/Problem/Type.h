#pragma once
// The in-memory form of one rewriting problem.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "Data/Rewriting/Rule/Type.h"
#include "Data/Rewriting/Show.h"

namespace rewriting {

/// From which terms rewriting starts.
enum class StartTerms { AllTerms, BasicTerms };

/// The rewriting strategy.
enum class Strategy { Innermost, Full, Outermost };

/// A property (such as "AC") that a list of function symbols has.
template <class F>
struct SymbolProperty {
  std::string name;
  std::vector<F> symbols;
  friend bool operator==(const SymbolProperty&, const SymbolProperty&) = default;
};

/// Equations of a theory, each held as a rule.
template <class F, class V>
struct Equations {
  std::vector<Rule<F, V>> rules;
  friend bool operator==(const Equations&, const Equations&) = default;
};

/// A theory entry: `SymbolProperty` or `Equations`, in that order.
template <class F, class V>
using Theory = std::variant<SymbolProperty<F>, Equations<F, V>>;

/// The strict ("->") and the weak ("->=") rules, each in file order.
template <class F, class V>
struct RulesPair {
  std::vector<Rule<F, V>> strictRules;
  std::vector<Rule<F, V>> weakRules;
  friend bool operator==(const RulesPair&, const RulesPair&) = default;
};

/// One problem; nothing ties its fields to each other.
template <class F, class V>
struct Problem {
  StartTerms startTerms = StartTerms::AllTerms;
  Strategy strategy = Strategy::Full;
  std::optional<std::vector<Theory<F, V>>> theory;
  RulesPair<F, V> rules;
  std::vector<V> variables;
  std::vector<F> symbols;
  std::optional<std::vector<std::pair<F, Arity>>> signature;
  std::optional<std::string> comment;
};

/// The strict rules followed by the weak rules.
template <class F, class V>
std::vector<Rule<F, V>> allRules(const RulesPair<F, V>& rp) {
  std::vector<Rule<F, V>> out;
  out.reserve(rp.strictRules.size() + rp.weakRules.size());
  out.insert(out.end(), rp.strictRules.begin(), rp.strictRules.end());
  out.insert(out.end(), rp.weakRules.begin(), rp.weakRules.end());
  return out;
}

namespace problem {

/// `Problem.map` whose strict and then weak rule lists are mapped by
/// `mapRules` (from a rule list to the mapped list) rather than rule by
/// rule; the equations of the theory are mapped rule by rule.
template <class F, class V, class FS, class FV, class MapRules>
auto mapWithRules(FS&& fs, FV&& fv, MapRules&& mapRules, const Problem<F, V>& p) {
  using G = std::decay_t<decltype(fs(std::declval<const F&>()))>;
  using W = std::decay_t<decltype(fv(std::declval<const V&>()))>;
  Problem<G, W> q;
  q.startTerms = p.startTerms;
  q.strategy = p.strategy;
  if (p.theory) {
    q.theory.emplace();
    q.theory->reserve(p.theory->size());
    for (const auto& entry : *p.theory) {
      if (const auto* sp = std::get_if<SymbolProperty<F>>(&entry)) {
        SymbolProperty<G> mapped{sp->name, {}};
        mapped.symbols.reserve(sp->symbols.size());
        for (const auto& s : sp->symbols) mapped.symbols.push_back(fs(s));
        q.theory->emplace_back(std::in_place_type<SymbolProperty<G>>, std::move(mapped));
      } else {
        Equations<G, W> mapped;
        const auto& rs = std::get<Equations<F, V>>(entry).rules;
        mapped.rules.reserve(rs.size());
        for (const auto& r : rs) mapped.rules.push_back(rule::map(fs, fv, r));
        q.theory->emplace_back(std::in_place_type<Equations<G, W>>, std::move(mapped));
      }
    }
  }
  q.rules.strictRules = mapRules(p.rules.strictRules);
  q.rules.weakRules = mapRules(p.rules.weakRules);
  q.variables.reserve(p.variables.size());
  for (const auto& x : p.variables) q.variables.push_back(fv(x));
  q.symbols.reserve(p.symbols.size());
  for (const auto& s : p.symbols) q.symbols.push_back(fs(s));
  if (p.signature) {
    q.signature.emplace();
    q.signature->reserve(p.signature->size());
    for (const auto& [s, n] : *p.signature) q.signature->emplace_back(fs(s), n);
  }
  q.comment = p.comment;
  return q;
}

/// Maps `fs` over every function-symbol occurrence and `fv` over every
/// variable occurrence; start terms, strategy, property names and the
/// comment stay.
template <class F, class V, class FS, class FV>
auto map(FS&& fs, FV&& fv, const Problem<F, V>& p) {
  using G = std::decay_t<decltype(fs(std::declval<const F&>()))>;
  using W = std::decay_t<decltype(fv(std::declval<const V&>()))>;
  auto rules = [&](const std::vector<Rule<F, V>>& rs) {
    std::vector<Rule<G, W>> out;
    out.reserve(rs.size());
    for (const auto& r : rs) out.push_back(rule::map(fs, fv, r));
    return out;
  };
  return mapWithRules(fs, fv, rules, p);
}

}  // namespace problem

template <>
struct Show<StartTerms> {
  static void put(std::string& out, int, StartTerms s) {
    out += s == StartTerms::AllTerms ? "AllTerms" : "BasicTerms";
  }
};

template <>
struct Show<Strategy> {
  static void put(std::string& out, int, Strategy s) {
    out += s == Strategy::Innermost ? "Innermost" : s == Strategy::Full ? "Full" : "Outermost";
  }
};

template <class F, class V>
struct Show<Theory<F, V>> {
  static void put(std::string& out, int d, const Theory<F, V>& t) {
    if (d >= 11) out += '(';
    if (const auto* sp = std::get_if<SymbolProperty<F>>(&t)) {
      out += "SymbolProperty ";
      text::appendTextLiteral(out, sp->name);
      out += ' ';
      showList(out, sp->symbols);
    } else {
      out += "Equations ";
      showList(out, std::get<Equations<F, V>>(t).rules);
    }
    if (d >= 11) out += ')';
  }
};

template <class F, class V>
struct Show<RulesPair<F, V>> {
  static void put(std::string& out, int d, const RulesPair<F, V>& rp) {
    if (d >= 11) out += '(';
    out += "RulesPair {strictRules = ";
    showList(out, rp.strictRules);
    out += ", weakRules = ";
    showList(out, rp.weakRules);
    out += '}';
    if (d >= 11) out += ')';
  }
};

template <class F, class V>
struct Show<Problem<F, V>> {
  static void put(std::string& out, int d, const Problem<F, V>& p) {
    if (d >= 11) out += '(';
    out += "Problem {startTerms = ";
    showsPrec(out, 0, p.startTerms);
    out += ", strategy = ";
    showsPrec(out, 0, p.strategy);
    out += ", theory = ";
    showsPrec(out, 0, p.theory);
    out += ", rules = ";
    showsPrec(out, 0, p.rules);
    out += ", variables = ";
    showList(out, p.variables);
    out += ", symbols = ";
    showList(out, p.symbols);
    out += ", signature = ";
    showsPrec(out, 0, p.signature);
    out += ", comment = ";
    showsPrec(out, 0, p.comment);
    out += '}';
    if (d >= 11) out += ')';
  }
};

}  // namespace rewriting
