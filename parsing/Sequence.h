#pragma once
// Sequence: p, then q. When q consumes nothing, its error is merged after
// p's pending error and the whole counts as consumed exactly when p
// consumed.

#include <type_traits>
#include <utility>

#include "parsing/Core.h"

namespace parsing {
namespace detail {

/// Completes a sequence in place: `r2` is what ran after a first part that
/// succeeded, consumed as given, with pending error `e1`.
template <class T>
void afterFirst(bool firstConsumed, ReplyError&& e1, Reply<T>& r2) {
  if (r2.consumed) return;
  mergeInto(e1, std::move(r2.err));
  r2.err = std::move(e1);
  r2.consumed = firstConsumed;
}

}  // namespace detail

/// p, then the parser that `f` makes of p's value.
template <IsParser P, class F>
struct Bind : ParserTag {
  using Next = std::remove_cvref_t<std::invoke_result_t<const F&, ValueOf<P>>>;
  using value_type = ValueOf<Next>;
  P p;
  F f;

  template <class S>
  Reply<value_type> operator()(State<S>& st) const {
    auto r1 = p(st);
    if (!r1.ok) return Reply<value_type>::failure(r1.consumed, std::move(r1.err));
    Next q = f(std::move(*r1.value));
    Reply<value_type> r2 = q(st);
    detail::afterFirst(r1.consumed, std::move(r1.err), r2);
    return r2;
  }
};

/// p, then q; q's value.
template <IsParser P, IsParser Q>
struct Then : ParserTag {
  using value_type = ValueOf<Q>;
  P p;
  Q q;

  template <class S>
  Reply<value_type> operator()(State<S>& st) const {
    auto r1 = p(st);
    if (!r1.ok) return Reply<value_type>::failure(r1.consumed, std::move(r1.err));
    Reply<value_type> r2 = q(st);
    detail::afterFirst(r1.consumed, std::move(r1.err), r2);
    return r2;
  }
};

/// p, then q; p's value.
template <IsParser P, IsParser Q>
struct Left : ParserTag {
  using value_type = ValueOf<P>;
  P p;
  Q q;

  template <class S>
  Reply<value_type> operator()(State<S>& st) const {
    auto r1 = p(st);
    if (!r1.ok) return r1;
    auto r2 = q(st);
    detail::afterFirst(r1.consumed, std::move(r1.err), r2);
    if (!r2.ok) return Reply<value_type>::failure(r2.consumed, std::move(r2.err));
    settle(r2.err, st.pos);
    return Reply<value_type>::success(r2.consumed, std::move(*r1.value), std::move(r2.err));
  }
};

/// p, with `f` applied to its value.
template <IsParser P, class F>
struct Map : ParserTag {
  using value_type = std::remove_cvref_t<std::invoke_result_t<const F&, ValueOf<P>>>;
  P p;
  F f;

  template <class S>
  Reply<value_type> operator()(State<S>& st) const {
    auto r = p(st);
    if (!r.ok) return Reply<value_type>::failure(r.consumed, std::move(r.err));
    settle(r.err, st.pos);
    return Reply<value_type>::success(r.consumed, f(std::move(*r.value)), std::move(r.err));
  }
};

/// p, then q; `f` of both values.
template <IsParser P, IsParser Q, class F>
struct Map2 : ParserTag {
  using value_type = std::remove_cvref_t<std::invoke_result_t<const F&, ValueOf<P>, ValueOf<Q>>>;
  P p;
  Q q;
  F f;

  template <class S>
  Reply<value_type> operator()(State<S>& st) const {
    auto r1 = p(st);
    if (!r1.ok) return Reply<value_type>::failure(r1.consumed, std::move(r1.err));
    auto r2 = q(st);
    detail::afterFirst(r1.consumed, std::move(r1.err), r2);
    if (!r2.ok) return Reply<value_type>::failure(r2.consumed, std::move(r2.err));
    settle(r2.err, st.pos);
    return Reply<value_type>::success(r2.consumed, f(std::move(*r1.value), std::move(*r2.value)), std::move(r2.err));
  }
};

/// p, then q; the value is `f(p's value, q's value)`.
template <IsParser P, IsParser Q, class F>
Map2<std::remove_cvref_t<P>, std::remove_cvref_t<Q>, std::decay_t<F>> map2(P&& p, Q&& q, F&& f) {
  return {{}, std::forward<P>(p), std::forward<Q>(q), std::forward<F>(f)};
}

/// p, then `f(value)` as the next parser.
template <IsParser P, class F>
Bind<std::remove_cvref_t<P>, std::decay_t<F>> bind(P&& p, F&& f) {
  return {{}, std::forward<P>(p), std::forward<F>(f)};
}

/// p, then q, keeping q's value.
template <IsParser P, IsParser Q>
Then<std::remove_cvref_t<P>, std::remove_cvref_t<Q>> then(P&& p, Q&& q) {
  return {{}, std::forward<P>(p), std::forward<Q>(q)};
}

/// p, then q, keeping p's value.
template <IsParser P, IsParser Q>
Left<std::remove_cvref_t<P>, std::remove_cvref_t<Q>> left(P&& p, Q&& q) {
  return {{}, std::forward<P>(p), std::forward<Q>(q)};
}

/// p with its value mapped by `f`.
template <IsParser P, class F>
Map<std::remove_cvref_t<P>, std::decay_t<F>> map(P&& p, F&& f) {
  return {{}, std::forward<P>(p), std::forward<F>(f)};
}

/// p >> q: p, then q, keeping q's value.
template <IsParser P, IsParser Q>
auto operator>>(P&& p, Q&& q) {
  return then(std::forward<P>(p), std::forward<Q>(q));
}

/// p << q: p, then q, keeping p's value.
template <IsParser P, IsParser Q>
auto operator<<(P&& p, Q&& q) {
  return left(std::forward<P>(p), std::forward<Q>(q));
}

}  // namespace parsing
