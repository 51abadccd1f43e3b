#pragma once
// Repetition: many, many1, skipMany, foldMany, sepBy, sepBy1. An attempt
// that fails without consuming ends the repetition, and its error is the
// pending error; one that fails after consuming fails the whole. An
// attempt that succeeds without consuming would repeat forever: the run
// stops with an internal error instead.

#include <utility>
#include <vector>

#include "parsing/Core.h"
#include "parsing/Sequence.h"

namespace parsing {
namespace detail {

inline constexpr const char* kEmptyRepetition =
    "parsing: a repetition was given a parser that succeeds without consuming input";

// Runs further attempts of `p` after `first` values were kept; `Push`
// keeps a value. The outcome is that of the repetition alone.
template <class T, class P, class S, class Push>
Reply<T> repeat(const P& p, State<S>& st, T out, bool anyConsumed, Push push) {
  for (;;) {
    State<S> saved = st;
    ArenaMark mark;
    auto r = p(st);
    if (r.ok) {
      if (!r.consumed) throw InternalFault{kEmptyRepetition};
      push(out, std::move(*r.value));
      anyConsumed = true;
      // The attempt's pending error is dropped, and with it every message
      // the attempt made.
      mark.release();
      continue;
    }
    if (r.consumed) return Reply<T>::failure(true, std::move(r.err));
    st.restore(std::move(saved));
    return Reply<T>::success(anyConsumed, std::move(out), std::move(r.err));
  }
}

struct PushBack {
  template <class V, class X>
  void operator()(V& v, X&& x) const {
    v.push_back(std::forward<X>(x));
  }
};
// sep, then p, over parsers held elsewhere.
template <class Sep, class P>
struct SepThen : ParserTag {
  using value_type = ValueOf<P>;
  const Sep* sep;
  const P* p;

  template <class S>
  Reply<value_type> operator()(State<S>& st) const {
    auto r1 = (*sep)(st);
    if (!r1.ok) return Reply<value_type>::failure(r1.consumed, std::move(r1.err));
    Reply<value_type> r2 = (*p)(st);
    afterFirst(r1.consumed, std::move(r1.err), r2);
    return r2;
  }
};

struct Drop {
  template <class X>
  void operator()(Unit&, X&&) const {}
};

}  // namespace detail

/// Zero or more p; their values in order.
template <IsParser P>
struct Many : ParserTag {
  using value_type = std::vector<ValueOf<P>>;
  P p;

  template <class S>
  Reply<value_type> operator()(State<S>& st) const {
    return detail::repeat(p, st, value_type(), false, detail::PushBack{});
  }
};

/// Zero or more p, values dropped.
template <IsParser P>
struct SkipMany : ParserTag {
  using value_type = Unit;
  P p;

  template <class S>
  Reply<Unit> operator()(State<S>& st) const {
    return detail::repeat(p, st, Unit{}, false, detail::Drop{});
  }
};

/// Zero or more p, each value handed to `push(acc, value)` on an
/// accumulator that starts as a copy of `init`; the accumulator.
template <IsParser P, class T, class Push>
struct FoldMany : ParserTag {
  using value_type = T;
  P p;
  T init;
  Push push;

  template <class S>
  Reply<T> operator()(State<S>& st) const {
    return detail::repeat(p, st, T(init), false, push);
  }
};

/// One or more p: p, then many p, as a sequence.
template <IsParser P>
struct Many1 : ParserTag {
  using value_type = std::vector<ValueOf<P>>;
  P p;

  template <class S>
  Reply<value_type> operator()(State<S>& st) const {
    auto r1 = p(st);
    if (!r1.ok) return Reply<value_type>::failure(r1.consumed, std::move(r1.err));
    value_type first;
    first.push_back(std::move(*r1.value));
    auto r2 = detail::repeat(p, st, std::move(first), false, detail::PushBack{});
    detail::afterFirst(r1.consumed, std::move(r1.err), r2);
    if (r2.ok) settle(r2.err, st.pos);
    return r2;
  }
};

/// One or more p separated by sep: p, then many (sep, then p).
template <IsParser P, IsParser Sep>
struct SepBy1 : ParserTag {
  using value_type = std::vector<ValueOf<P>>;
  P p;
  Sep sep;

  template <class S>
  Reply<value_type> operator()(State<S>& st) const {
    auto r1 = p(st);
    if (!r1.ok) return Reply<value_type>::failure(r1.consumed, std::move(r1.err));
    value_type first;
    first.reserve(2);
    first.push_back(std::move(*r1.value));
    auto r2 = detail::repeat(detail::SepThen<Sep, P>{{}, &sep, &p}, st, std::move(first), false, detail::PushBack{});
    detail::afterFirst(r1.consumed, std::move(r1.err), r2);
    if (r2.ok) settle(r2.err, st.pos);
    return r2;
  }
};

/// Zero or more p separated by sep: sepBy1, or else the empty list.
template <IsParser P, IsParser Sep>
struct SepBy : ParserTag {
  using value_type = std::vector<ValueOf<P>>;
  SepBy1<P, Sep> some;

  template <class S>
  Reply<value_type> operator()(State<S>& st) const {
    State<S> saved = st;
    auto r = some(st);
    if (r.ok || r.consumed) return r;
    st.restore(std::move(saved));
    settle(r.err, st.pos);
    return Reply<value_type>::success(false, value_type(), std::move(r.err));
  }
};

/// open, then p, then close; p's value.
template <IsParser Open, IsParser Close, IsParser P>
struct Between : ParserTag {
  using value_type = ValueOf<P>;
  Open open;
  Close close;
  P p;

  template <class S>
  Reply<value_type> operator()(State<S>& st) const {
    auto ro = open(st);
    if (!ro.ok) return Reply<value_type>::failure(ro.consumed, std::move(ro.err));
    Reply<value_type> rp = p(st);
    detail::afterFirst(ro.consumed, std::move(ro.err), rp);
    if (!rp.ok) return rp;
    auto rc = close(st);
    detail::afterFirst(rp.consumed, std::move(rp.err), rc);
    if (!rc.ok) return Reply<value_type>::failure(rc.consumed, std::move(rc.err));
    settle(rc.err, st.pos);
    return Reply<value_type>::success(rc.consumed, std::move(*rp.value), std::move(rc.err));
  }
};

/// Zero or more p.
template <IsParser P>
Many<std::remove_cvref_t<P>> many(P&& p) {
  return {{}, std::forward<P>(p)};
}

/// Zero or more p, values dropped.
template <IsParser P>
SkipMany<std::remove_cvref_t<P>> skipMany(P&& p) {
  return {{}, std::forward<P>(p)};
}

/// Zero or more p, folded into `init` by `push(acc, value)`.
template <IsParser P, class T, class Push>
FoldMany<std::remove_cvref_t<P>, std::decay_t<T>, std::decay_t<Push>> foldMany(P&& p, T&& init, Push&& push) {
  return {{}, std::forward<P>(p), std::forward<T>(init), std::forward<Push>(push)};
}

/// One or more p.
template <IsParser P>
Many1<std::remove_cvref_t<P>> many1(P&& p) {
  return {{}, std::forward<P>(p)};
}

/// One or more p separated by sep.
template <IsParser P, IsParser Sep>
SepBy1<std::remove_cvref_t<P>, std::remove_cvref_t<Sep>> sepBy1(P&& p, Sep&& sep) {
  return {{}, std::forward<P>(p), std::forward<Sep>(sep)};
}

/// Zero or more p separated by sep.
template <IsParser P, IsParser Sep>
SepBy<std::remove_cvref_t<P>, std::remove_cvref_t<Sep>> sepBy(P&& p, Sep&& sep) {
  return {{}, sepBy1(std::forward<P>(p), std::forward<Sep>(sep))};
}

/// open, p, close; p's value.
template <IsParser Open, IsParser Close, IsParser P>
Between<std::remove_cvref_t<Open>, std::remove_cvref_t<Close>, std::remove_cvref_t<P>> between(Open&& open, Close&& close,
                                                                                                 P&& p) {
  return {{}, std::forward<Open>(open), std::forward<Close>(close), std::forward<P>(p)};
}

}  // namespace parsing
