#pragma once
// Ordered choice: each alternative runs only when all earlier ones failed
// without consuming input; the errors of those are merged in order. The
// state is saved once, before the first alternative.

#include <tuple>
#include <type_traits>
#include <utility>

#include "parsing/Core.h"

namespace parsing {

template <IsParser... Ps>
struct Choice : ParserTag {
  static_assert(sizeof...(Ps) >= 1);
  using value_type = ValueOf<std::tuple_element_t<0, std::tuple<Ps...>>>;
  static_assert((std::is_same_v<value_type, ValueOf<Ps>> && ...), "alternatives must yield one type");
  std::tuple<Ps...> ps;

  template <class S>
  Reply<value_type> operator()(State<S>& st) const {
    if constexpr (sizeof...(Ps) == 1) {
      return std::get<0>(ps)(st);
    } else {
      State<S> saved = st;
      return alt<0>(st, saved, nullptr);
    }
  }

 private:
  template <std::size_t I, class S>
  Reply<value_type> alt(State<S>& st, State<S>& saved, ReplyError* before) const {
    if constexpr (I + 1 == sizeof...(Ps))
      st.restore(std::move(saved));
    else if constexpr (I > 0)
      st.restore(saved);
    Reply<value_type> r = std::get<I>(ps)(st);
    if (r.consumed) return r;
    if (before) {
      mergeInto(*before, std::move(r.err));
      r.err = std::move(*before);
    }
    if constexpr (I + 1 < sizeof...(Ps)) {
      if (!r.ok) return alt<I + 1>(st, saved, &r.err);
    }
    return r;
  }
};

/// The alternatives in order.
template <IsParser... Ps>
Choice<std::remove_cvref_t<Ps>...> choice(Ps&&... ps) {
  return {{}, {std::forward<Ps>(ps)...}};
}

/// p | q: p, or else q.
template <IsParser P, IsParser Q>
Choice<std::remove_cvref_t<P>, std::remove_cvref_t<Q>> operator|(P&& p, Q&& q) {
  return {{}, {std::forward<P>(p), std::forward<Q>(q)}};
}

/// A chain of alternatives stays one choice.
template <IsParser... Ps, IsParser Q>
Choice<Ps..., std::remove_cvref_t<Q>> operator|(Choice<Ps...> c, Q&& q) {
  return {{}, std::tuple_cat(std::move(c.ps), std::tuple<std::remove_cvref_t<Q>>(std::forward<Q>(q)))};
}

}  // namespace parsing
