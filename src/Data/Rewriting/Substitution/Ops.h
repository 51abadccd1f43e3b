#pragma once
// Applying, composing and merging substitutions.

#include <optional>
#include <utility>
#include <vector>

#include "Data/Rewriting/Context/Type.h"
#include "Data/Rewriting/Rule/Type.h"
#include "Data/Rewriting/Substitution/Type.h"
#include "Data/Rewriting/Term/Type.h"

namespace rewriting::substitution {

/// `t` with every variable that `sigma` binds replaced by its term, in one
/// simultaneous step; unbound variables stay.
template <class F, class V>
Term<F, V> apply(const Substitution<V, F, V>& sigma, const Term<F, V>& t) {
  return term::fold(
      [&](const V& x) {
        auto it = sigma.find(x);
        return it == sigma.end() ? Term<F, V>::Var(x) : it->second;
      },
      [](const F& f, std::vector<Term<F, V>> args) { return Term<F, V>::Fun(f, std::move(args)); }, t);
}

/// `apply` on both sides of `r`.
template <class F, class V>
Rule<F, V> applyRule(const Substitution<V, F, V>& sigma, const Rule<F, V>& r) {
  return Rule<F, V>{apply(sigma, r.lhs), apply(sigma, r.rhs)};
}

/// `apply` on every term of `c`; the hole stays.
template <class F, class V>
Ctxt<F, V> applyCtxt(const Substitution<V, F, V>& sigma, const Ctxt<F, V>& c) {
  auto all = [&](const std::vector<Term<F, V>>& ts) {
    std::vector<Term<F, V>> out;
    out.reserve(ts.size());
    for (const auto& t : ts) out.push_back(apply(sigma, t));
    return out;
  };
  Ctxt<F, V> result;
  for (const auto& layer : c.layers())
    result = Ctxt<F, V>(layer.symbol, all(layer.before), std::move(result), all(layer.after));
  return result;
}

/// The substitution that acts as `s2` followed by `s1`.
template <class F, class V>
Substitution<V, F, V> compose(const Substitution<V, F, V>& s1, const Substitution<V, F, V>& s2) {
  Substitution<V, F, V> out;
  for (const auto& [x, u] : s2) out.emplace_hint(out.end(), x, apply(s1, u));
  for (const auto& [x, u] : s1) out.try_emplace(x, u);
  return out;
}

/// `t` with every variable replaced by its term under `sigma`, carried to
/// the variable type of those terms; nothing when a variable is unbound.
template <class F, class V, class W>
std::optional<Term<F, W>> gApply(const Substitution<V, F, W>& sigma, const Term<F, V>& t) {
  // Find an unbound variable first, left to right, so that nothing is built
  // for a term that cannot be carried over.
  std::vector<const Term<F, V>*> todo{&t};
  while (!todo.empty()) {
    const Term<F, V>* u = todo.back();
    todo.pop_back();
    if (u->isVar()) {
      if (!sigma.contains(u->variable())) return std::nullopt;
      continue;
    }
    const auto& args = u->args();
    for (std::size_t i = args.size(); i-- > 0;) todo.push_back(&args[i]);
  }
  return term::fold([&](const V& x) { return sigma.find(x)->second; },
                    [](const F& f, std::vector<Term<F, W>> args) { return Term<F, W>::Fun(f, std::move(args)); }, t);
}

/// The union of `s1` and `s2` when they bind their common variables to
/// equal terms; nothing otherwise.
template <class V, class F, class W>
std::optional<Substitution<V, F, W>> merge(const Substitution<V, F, W>& s1, const Substitution<V, F, W>& s2) {
  for (const auto& [x, u] : s1) {
    auto it = s2.find(x);
    if (it != s2.end() && !(it->second == u)) return std::nullopt;
  }
  Substitution<V, F, W> out = s1;
  for (const auto& [x, u] : s2) out.try_emplace(x, u);
  return out;
}

}  // namespace rewriting::substitution
