#pragma once
// Operations on terms: symbol and variable lists, arities, positions and
// subterms, predicates, and the instance and variant tests. None of them
// recurses on the depth of a term.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "Data/Rewriting/Substitution/Match.h"
#include "Data/Rewriting/Term/Type.h"

namespace rewriting {

/// Argument indices from the root downwards, each counted from 0; the
/// empty position is the whole term.
using Position = std::vector<std::int64_t>;

namespace term {

namespace detail {

// Appends the symbols of `t` in pre-order.
template <class F, class V>
void appendFuns(std::vector<F>& out, const Term<F, V>& t) {
  std::vector<const Term<F, V>*> todo{&t};
  while (!todo.empty()) {
    const Term<F, V>* u = todo.back();
    todo.pop_back();
    if (u->isVar()) continue;
    out.push_back(u->symbol());
    const auto& args = u->args();
    for (std::size_t i = args.size(); i-- > 0;) todo.push_back(&args[i]);
  }
}

// Appends the variables of `t` from left to right.
template <class F, class V>
void appendVars(std::vector<V>& out, const Term<F, V>& t) {
  std::vector<const Term<F, V>*> todo{&t};
  while (!todo.empty()) {
    const Term<F, V>* u = todo.back();
    todo.pop_back();
    if (u->isVar()) {
      out.push_back(u->variable());
      continue;
    }
    const auto& args = u->args();
    for (std::size_t i = args.size(); i-- > 0;) todo.push_back(&args[i]);
  }
}

// `out` followed by `tail`.
template <class T>
std::vector<T> withTail(std::vector<T> out, std::vector<T>&& tail) {
  if (out.empty()) return std::move(tail);
  out.insert(out.end(), std::make_move_iterator(tail.begin()), std::make_move_iterator(tail.end()));
  return out;
}

// Whether no variable occurs twice in `vs`.
template <class V>
bool allOnce(const std::vector<V>& vs) {
  std::map<V, std::size_t> counts;
  for (const V& x : vs) ++counts[x];
  for (const auto& [x, n] : counts)
    if (n != 1) return false;
  return true;
}

}  // namespace detail

/// Pairs every symbol occurrence with its own number of arguments.
template <class F, class V>
Term<std::pair<F, Arity>, V> withArity(const Term<F, V>& t) {
  using Out = Term<std::pair<F, Arity>, V>;
  return fold([](const V& x) { return Out::Var(x); },
              [](const F& f, std::vector<Out> args) {
                auto n = static_cast<Arity>(args.size());
                return Out::Fun({f, n}, std::move(args));
              },
              t);
}

/// The symbols of `t` in pre-order, one per occurrence, then `tail`.
template <class F, class V>
std::vector<F> funsDL(const Term<F, V>& t, std::vector<F> tail) {
  std::vector<F> out;
  detail::appendFuns(out, t);
  return detail::withTail(std::move(out), std::move(tail));
}

/// The symbols of `t` in pre-order, one per occurrence.
template <class F, class V>
std::vector<F> funs(const Term<F, V>& t) {
  std::vector<F> out;
  detail::appendFuns(out, t);
  return out;
}

/// The variables of `t` from left to right, one per occurrence, then `tail`.
template <class F, class V>
std::vector<V> varsDL(const Term<F, V>& t, std::vector<V> tail) {
  std::vector<V> out;
  detail::appendVars(out, t);
  return detail::withTail(std::move(out), std::move(tail));
}

/// The variables of `t` from left to right, one per occurrence.
template <class F, class V>
std::vector<V> vars(const Term<F, V>& t) {
  std::vector<V> out;
  detail::appendVars(out, t);
  return out;
}

/// The subterm at position `p`, or nothing when `t` has no such position.
template <class F, class V>
std::optional<Term<F, V>> subtermAt(const Term<F, V>& t, const Position& p) {
  const Term<F, V>* u = &t;
  for (std::int64_t i : p) {
    if (u->isVar() || i < 0 || static_cast<std::uint64_t>(i) >= u->args().size()) return std::nullopt;
    u = &u->args()[static_cast<std::size_t>(i)];
  }
  return *u;
}

/// Every subterm below the root, in pre-order, one per position.
template <class F, class V>
std::vector<Term<F, V>> properSubterms(const Term<F, V>& t) {
  std::vector<Term<F, V>> out;
  std::vector<const Term<F, V>*> todo;
  for (std::size_t i = t.args().size(); i-- > 0;) todo.push_back(&t.args()[i]);
  while (!todo.empty()) {
    const Term<F, V>* u = todo.back();
    todo.pop_back();
    out.push_back(*u);
    const auto& args = u->args();
    for (std::size_t i = args.size(); i-- > 0;) todo.push_back(&args[i]);
  }
  return out;
}

/// `t` followed by its proper subterms.
template <class F, class V>
std::vector<Term<F, V>> subterms(const Term<F, V>& t) {
  auto rest = properSubterms(t);
  std::vector<Term<F, V>> out;
  out.reserve(rest.size() + 1);
  out.push_back(t);
  out.insert(out.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
  return out;
}

/// `t` with the subterm at `p` replaced by `s`, or nothing when `t` has no
/// such position. Arguments off the path are shared, not copied.
template <class F, class V>
std::optional<Term<F, V>> replaceAt(const Term<F, V>& t, const Position& p, Term<F, V> s) {
  std::vector<const Term<F, V>*> path;
  path.reserve(p.size());
  const Term<F, V>* u = &t;
  for (std::int64_t i : p) {
    if (u->isVar() || i < 0 || static_cast<std::uint64_t>(i) >= u->args().size()) return std::nullopt;
    path.push_back(u);
    u = &u->args()[static_cast<std::size_t>(i)];
  }
  for (std::size_t k = path.size(); k-- > 0;) {
    std::vector<Term<F, V>> args = path[k]->args();
    args[static_cast<std::size_t>(p[k])] = std::move(s);
    s = Term<F, V>::Fun(path[k]->symbol(), std::move(args));
  }
  return s;
}

/// Holds when `t` has no variables.
template <class F, class V>
bool isGround(const Term<F, V>& t) {
  std::vector<const Term<F, V>*> todo{&t};
  while (!todo.empty()) {
    const Term<F, V>* u = todo.back();
    todo.pop_back();
    if (u->isVar()) return false;
    for (const auto& a : u->args()) todo.push_back(&a);
  }
  return true;
}

/// Holds when no variable occurs twice in `t`.
template <class F, class V>
bool isLinear(const Term<F, V>& t) {
  return detail::allOnce(vars(t));
}

/// The variable of a `Var` (first alternative) or the symbol of a `Fun`
/// (second alternative).
template <class F, class V>
std::variant<V, F> root(const Term<F, V>& t) {
  if (t.isVar()) return std::variant<V, F>(std::in_place_index<0>, t.variable());
  return std::variant<V, F>(std::in_place_index<1>, t.symbol());
}

/// Holds for `Var`.
template <class F, class V>
bool isVar(const Term<F, V>& t) {
  return t.isVar();
}

/// Holds for `Fun`, constants included.
template <class F, class V>
bool isFun(const Term<F, V>& t) {
  return t.isFun();
}

/// Maps `fv` over every variable occurrence; symbols stay.
template <class F, class V, class FV>
auto rename(FV&& fv, const Term<F, V>& t) {
  return map([](const F& f) { return f; }, fv, t);
}

/// Holds when `t` is an instance of `u`: `u` matches `t`.
template <class F, class V, class W>
bool isInstanceOf(const Term<F, V>& t, const Term<F, W>& u) {
  return substitution::match(u, t).has_value();
}

/// Holds when each of `t` and `u` is an instance of the other.
template <class F, class V, class W>
bool isVariantOf(const Term<F, V>& t, const Term<F, W>& u) {
  return isInstanceOf(t, u) && isInstanceOf(u, t);
}

}  // namespace term
}  // namespace rewriting
