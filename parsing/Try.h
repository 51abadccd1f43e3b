#pragma once
// try_(p): a failure of p after consuming input counts as a failure
// without consuming, with the same error; the caller's choice or
// repetition then goes on from the state before p.

#include "parsing/Core.h"

namespace parsing {

template <IsParser P>
struct Try : ParserTag {
  using value_type = ValueOf<P>;
  P p;

  template <class S>
  Reply<value_type> operator()(State<S>& st) const {
    Reply<value_type> r = p(st);
    if (!r.ok) r.consumed = false;
    return r;
  }
};

/// `p` with backtracking.
template <IsParser P>
Try<std::remove_cvref_t<P>> try_(P&& p) {
  return {{}, std::forward<P>(p)};
}

}  // namespace parsing
