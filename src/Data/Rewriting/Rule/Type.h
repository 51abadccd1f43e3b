#pragma once
// Rewrite rules: a left-hand side and a right-hand side.

#include <compare>
#include <string>
#include <utility>
#include <vector>

#include "Data/Rewriting/Show.h"
#include "Data/Rewriting/Term/Type.h"

namespace rewriting {

/// A rule `lhs -> rhs`; nothing is required of either side.
template <class F, class V>
struct Rule {
  Term<F, V> lhs;
  Term<F, V> rhs;

  friend bool operator==(const Rule& a, const Rule& b) { return a.lhs == b.lhs && a.rhs == b.rhs; }
  friend std::weak_ordering operator<=>(const Rule& a, const Rule& b) {
    if (auto c = a.lhs <=> b.lhs; c != 0) return c;
    return a.rhs <=> b.rhs;
  }
};

namespace rule {

/// Maps symbols with `fs` and variables with `fv` on both sides.
template <class F, class V, class FS, class FV>
auto map(FS&& fs, FV&& fv, const Rule<F, V>& r) {
  auto l = term::map(fs, fv, r.lhs);
  auto rr = term::map(fs, fv, r.rhs);
  using Out = decltype(l);
  return Rule<typename Out::Symbol, typename Out::Variable>{std::move(l), std::move(rr)};
}

/// Applies the term function `g` to both sides.
template <class F, class V, class G>
auto mapSides(G&& g, const Rule<F, V>& r) {
  auto l = g(r.lhs);
  auto rr = g(r.rhs);
  using Out = decltype(l);
  return Rule<typename Out::Symbol, typename Out::Variable>{std::move(l), std::move(rr)};
}

}  // namespace rule

/// "Rule {lhs = ..., rhs = ...}", enclosed as a field.
template <class F, class V>
struct Show<Rule<F, V>> {
  static void put(std::string& out, int d, const Rule<F, V>& r) {
    if (d >= 11) out += '(';
    out += "Rule {lhs = ";
    showsPrec(out, 0, r.lhs);
    out += ", rhs = ";
    showsPrec(out, 0, r.rhs);
    out += '}';
    if (d >= 11) out += ')';
  }
};

}  // namespace rewriting
