#pragma once
// Operations on one rule: symbol and variable lists, linearity and
// groundness, the variable properties, and the instance and variant tests.

#include <cstddef>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "Data/Rewriting/Rule/Type.h"
#include "Data/Rewriting/Substitution/Match.h"
#include "Data/Rewriting/Substitution/Ops.h"
#include "Data/Rewriting/Term/Ops.h"

namespace rewriting::rule {

namespace detail {

template <class F, class V>
std::set<V> varSet(const Term<F, V>& t) {
  auto vs = term::vars(t);
  return std::set<V>(vs.begin(), vs.end());
}

template <class F, class V>
std::map<V, std::size_t> varCounts(const Term<F, V>& t) {
  std::map<V, std::size_t> counts;
  for (auto& x : term::vars(t)) ++counts[std::move(x)];
  return counts;
}

template <class V>
bool isSubset(const std::set<V>& a, const std::set<V>& b) {
  for (const V& x : a)
    if (!b.contains(x)) return false;
  return true;
}

}  // namespace detail

/// `p` holds for the left-hand side and then for the right-hand side.
template <class F, class V, class P>
bool both(P&& p, const Rule<F, V>& r) {
  return p(r.lhs) && p(r.rhs);
}

/// `h` of the left-hand side.
template <class F, class V, class H>
decltype(auto) left(H&& h, const Rule<F, V>& r) {
  return h(r.lhs);
}

/// `h` of the right-hand side.
template <class F, class V, class H>
decltype(auto) right(H&& h, const Rule<F, V>& r) {
  return h(r.rhs);
}

/// Holds when neither side repeats a variable.
template <class F, class V>
bool isLinear(const Rule<F, V>& r) {
  return term::isLinear(r.lhs) && term::isLinear(r.rhs);
}

/// Holds when the left-hand side repeats no variable.
template <class F, class V>
bool isLeftLinear(const Rule<F, V>& r) {
  return term::isLinear(r.lhs);
}

/// Holds when the right-hand side repeats no variable.
template <class F, class V>
bool isRightLinear(const Rule<F, V>& r) {
  return term::isLinear(r.rhs);
}

/// Holds when neither side has a variable.
template <class F, class V>
bool isGround(const Rule<F, V>& r) {
  return term::isGround(r.lhs) && term::isGround(r.rhs);
}

/// Holds when the left-hand side has no variable.
template <class F, class V>
bool isLeftGround(const Rule<F, V>& r) {
  return term::isGround(r.lhs);
}

/// Holds when the right-hand side has no variable.
template <class F, class V>
bool isRightGround(const Rule<F, V>& r) {
  return term::isGround(r.rhs);
}

/// Maps `fv` over every variable occurrence of both sides.
template <class F, class V, class FV>
auto rename(FV&& fv, const Rule<F, V>& r) {
  auto l = term::rename(fv, r.lhs);
  auto rr = term::rename(fv, r.rhs);
  return Rule<F, typename decltype(l)::Variable>{std::move(l), std::move(rr)};
}

/// The symbols of the left-hand side, then of the right-hand side, each
/// in pre-order, then `tail`.
template <class F, class V>
std::vector<F> funsDL(const Rule<F, V>& r, std::vector<F> tail) {
  std::vector<F> out;
  term::detail::appendFuns(out, r.lhs);
  term::detail::appendFuns(out, r.rhs);
  return term::detail::withTail(std::move(out), std::move(tail));
}

/// The symbols of the left-hand side, then of the right-hand side.
template <class F, class V>
std::vector<F> funs(const Rule<F, V>& r) {
  return funsDL(r, {});
}

/// The variables of the left-hand side, then of the right-hand side, then
/// `tail`.
template <class F, class V>
std::vector<V> varsDL(const Rule<F, V>& r, std::vector<V> tail) {
  std::vector<V> out;
  term::detail::appendVars(out, r.lhs);
  term::detail::appendVars(out, r.rhs);
  return term::detail::withTail(std::move(out), std::move(tail));
}

/// The variables of the left-hand side, then of the right-hand side.
template <class F, class V>
std::vector<V> vars(const Rule<F, V>& r) {
  return varsDL(r, {});
}

/// Holds when a variable of the left-hand side is missing on the right.
template <class F, class V>
bool isErasing(const Rule<F, V>& r) {
  return !detail::isSubset(detail::varSet(r.lhs), detail::varSet(r.rhs));
}

/// Holds when a variable of the right-hand side is missing on the left.
template <class F, class V>
bool isCreating(const Rule<F, V>& r) {
  return !detail::isSubset(detail::varSet(r.rhs), detail::varSet(r.lhs));
}

/// Holds when a variable occurs more often on the right than on the left.
template <class F, class V>
bool isDuplicating(const Rule<F, V>& r) {
  auto cl = detail::varCounts(r.lhs);
  for (const auto& [x, n] : detail::varCounts(r.rhs)) {
    auto it = cl.find(x);
    if (it == cl.end() || n > it->second) return true;
  }
  return false;
}

/// Holds when the right-hand side is a variable.
template <class F, class V>
bool isCollapsing(const Rule<F, V>& r) {
  return r.rhs.isVar();
}

/// Holds when the left-hand side is a variable.
template <class F, class V>
bool isExpanding(const Rule<F, V>& r) {
  return r.lhs.isVar();
}

/// Holds when the rule creates no variable and its left-hand side is no
/// variable.
template <class F, class V>
bool isValid(const Rule<F, V>& r) {
  return !isCreating(r) && !r.lhs.isVar();
}

/// Holds when one substitution turns `r2` into `r1`, both sides at once.
template <class F, class V, class W>
bool isInstanceOf(const Rule<F, V>& r1, const Rule<F, W>& r2) {
  auto s1 = substitution::match(r2.lhs, r1.lhs);
  if (!s1) return false;
  auto s2 = substitution::match(r2.rhs, r1.rhs);
  if (!s2) return false;
  return substitution::merge(*s1, *s2).has_value();
}

/// Holds when each of `r1` and `r2` is an instance of the other.
template <class F, class V, class W>
bool isVariantOf(const Rule<F, V>& r1, const Rule<F, W>& r2) {
  return isInstanceOf(r1, r2) && isInstanceOf(r2, r1);
}

}  // namespace rewriting::rule
