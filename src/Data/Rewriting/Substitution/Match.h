#pragma once
// Matching a pattern term against a term.

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "Data/Rewriting/Substitution/Type.h"
#include "Data/Rewriting/Term/Type.h"

namespace rewriting::substitution {

/// The substitution that turns the pattern `p` into `t`, binding exactly
/// the variables of `p`; nothing when there is none. The variables of `t`
/// are data, like symbols.
template <class F, class V, class W>
std::optional<Substitution<V, F, W>> match(const Term<F, V>& p, const Term<F, W>& t) {
  Substitution<V, F, W> sigma;
  // Pairs still to match, the next one on top: pre-order, left to right.
  std::vector<std::pair<const Term<F, V>*, const Term<F, W>*>> todo{{&p, &t}};
  while (!todo.empty()) {
    auto [q, u] = todo.back();
    todo.pop_back();
    if (q->isVar()) {
      auto [it, inserted] = sigma.try_emplace(q->variable(), *u);
      if (!inserted && !(it->second == *u)) return std::nullopt;
      continue;
    }
    if (u->isVar() || !(q->symbol() == u->symbol())) return std::nullopt;
    const auto& qs = q->args();
    const auto& us = u->args();
    if (qs.size() != us.size()) return std::nullopt;
    for (std::size_t i = qs.size(); i-- > 0;) todo.emplace_back(&qs[i], &us[i]);
  }
  return sigma;
}

}  // namespace rewriting::substitution
