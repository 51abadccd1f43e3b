#pragma once
// Operations on rule lists. Lists keep their order and repetitions.

#include <utility>
#include <vector>

#include "Data/Rewriting/Rule/Ops.h"
#include "Data/Rewriting/Rule/Type.h"
#include "Data/Rewriting/Term/Ops.h"

namespace rewriting::rules {

/// The left-hand sides, in list order.
template <class F, class V>
std::vector<Term<F, V>> lhss(const std::vector<Rule<F, V>>& rs) {
  std::vector<Term<F, V>> out;
  out.reserve(rs.size());
  for (const auto& r : rs) out.push_back(r.lhs);
  return out;
}

/// The right-hand sides, in list order.
template <class F, class V>
std::vector<Term<F, V>> rhss(const std::vector<Rule<F, V>>& rs) {
  std::vector<Term<F, V>> out;
  out.reserve(rs.size());
  for (const auto& r : rs) out.push_back(r.rhs);
  return out;
}

/// Maps symbols with `fs` and variables with `fv` over every rule.
template <class F, class V, class FS, class FV>
auto map(FS&& fs, FV&& fv, const std::vector<Rule<F, V>>& rs) {
  using Out = decltype(rule::map(fs, fv, std::declval<const Rule<F, V>&>()));
  std::vector<Out> out;
  out.reserve(rs.size());
  for (const auto& r : rs) out.push_back(rule::map(fs, fv, r));
  return out;
}

/// Rule by rule, the symbols of the left-hand side and then of the
/// right-hand side, each in pre-order, then `tail`.
template <class F, class V>
std::vector<F> funsDL(const std::vector<Rule<F, V>>& rs, std::vector<F> tail) {
  std::vector<F> out;
  for (const auto& r : rs) {
    term::detail::appendFuns(out, r.lhs);
    term::detail::appendFuns(out, r.rhs);
  }
  return term::detail::withTail(std::move(out), std::move(tail));
}

/// Rule by rule, the symbols of both sides, one per occurrence.
template <class F, class V>
std::vector<F> funs(const std::vector<Rule<F, V>>& rs) {
  return funsDL(rs, {});
}

/// Rule by rule, the variables of both sides, then `tail`.
template <class F, class V>
std::vector<V> varsDL(const std::vector<Rule<F, V>>& rs, std::vector<V> tail) {
  std::vector<V> out;
  for (const auto& r : rs) {
    term::detail::appendVars(out, r.lhs);
    term::detail::appendVars(out, r.rhs);
  }
  return term::detail::withTail(std::move(out), std::move(tail));
}

/// Rule by rule, the variables of both sides, one per occurrence.
template <class F, class V>
std::vector<V> vars(const std::vector<Rule<F, V>>& rs) {
  return varsDL(rs, {});
}

namespace detail {

template <class F, class V, class P>
bool every(const std::vector<Rule<F, V>>& rs, P p) {
  for (const auto& r : rs)
    if (!p(r)) return false;
  return true;
}

template <class F, class V, class P>
bool some(const std::vector<Rule<F, V>>& rs, P p) {
  for (const auto& r : rs)
    if (p(r)) return true;
  return false;
}

}  // namespace detail

/// Every rule is linear.
template <class F, class V>
bool isLinear(const std::vector<Rule<F, V>>& rs) {
  return detail::every(rs, [](const Rule<F, V>& r) { return rule::isLinear(r); });
}

/// Every rule is left-linear.
template <class F, class V>
bool isLeftLinear(const std::vector<Rule<F, V>>& rs) {
  return detail::every(rs, [](const Rule<F, V>& r) { return rule::isLeftLinear(r); });
}

/// Every rule is right-linear.
template <class F, class V>
bool isRightLinear(const std::vector<Rule<F, V>>& rs) {
  return detail::every(rs, [](const Rule<F, V>& r) { return rule::isRightLinear(r); });
}

/// Every rule is ground.
template <class F, class V>
bool isGround(const std::vector<Rule<F, V>>& rs) {
  return detail::every(rs, [](const Rule<F, V>& r) { return rule::isGround(r); });
}

/// Every rule is left-ground.
template <class F, class V>
bool isLeftGround(const std::vector<Rule<F, V>>& rs) {
  return detail::every(rs, [](const Rule<F, V>& r) { return rule::isLeftGround(r); });
}

/// Every rule is right-ground.
template <class F, class V>
bool isRightGround(const std::vector<Rule<F, V>>& rs) {
  return detail::every(rs, [](const Rule<F, V>& r) { return rule::isRightGround(r); });
}

/// Every rule is valid.
template <class F, class V>
bool isValid(const std::vector<Rule<F, V>>& rs) {
  return detail::every(rs, [](const Rule<F, V>& r) { return rule::isValid(r); });
}

/// Some rule is erasing.
template <class F, class V>
bool isErasing(const std::vector<Rule<F, V>>& rs) {
  return detail::some(rs, [](const Rule<F, V>& r) { return rule::isErasing(r); });
}

/// Some rule is creating.
template <class F, class V>
bool isCreating(const std::vector<Rule<F, V>>& rs) {
  return detail::some(rs, [](const Rule<F, V>& r) { return rule::isCreating(r); });
}

/// Some rule is duplicating.
template <class F, class V>
bool isDuplicating(const std::vector<Rule<F, V>>& rs) {
  return detail::some(rs, [](const Rule<F, V>& r) { return rule::isDuplicating(r); });
}

/// Some rule is collapsing.
template <class F, class V>
bool isCollapsing(const std::vector<Rule<F, V>>& rs) {
  return detail::some(rs, [](const Rule<F, V>& r) { return rule::isCollapsing(r); });
}

/// Some rule is expanding.
template <class F, class V>
bool isExpanding(const std::vector<Rule<F, V>>& rs) {
  return detail::some(rs, [](const Rule<F, V>& r) { return rule::isExpanding(r); });
}

/// The rules all of whose symbols satisfy `p`, in list order.
template <class F, class V, class P>
std::vector<Rule<F, V>> restrictFuns(P&& p, const std::vector<Rule<F, V>>& rs) {
  std::vector<Rule<F, V>> out;
  for (const auto& r : rs) {
    bool keep = true;
    for (const F& f : rule::funs(r)) {
      if (!p(f)) {
        keep = false;
        break;
      }
    }
    if (keep) out.push_back(r);
  }
  return out;
}

}  // namespace rewriting::rules
