#pragma once
// label(p, "text"): where p ends without consuming input, its expected
// items are replaced by the label.

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "parsing/Core.h"

namespace parsing {

template <IsParser P>
struct Label : ParserTag {
  using value_type = ValueOf<P>;
  P p;
  Msg msg;
  std::shared_ptr<const std::string> owner;  // null for static texts

  template <class S>
  Reply<value_type> operator()(State<S>& st) const {
    Reply<value_type> r = p(st);
    if (r.consumed) return r;
    if (!r.ok || r.err.hasMessages()) {
      if (owner) st.ctx->keepAlive(owner);
      r.err.msgs.relabel(msg);
    }
    return r;
  }
};

/// `p` under a label given as a string literal (used in place).
template <IsParser P, std::size_t N>
Label<std::remove_cvref_t<P>> label(P&& p, const char (&text)[N]) {
  return {{}, std::forward<P>(p), Msg::label(MessageKind::Expect, std::string_view(text, N - 1)), nullptr};
}

/// `p` under a label given as any other text (copied).
template <IsParser P>
Label<std::remove_cvref_t<P>> label(P&& p, std::string text) {
  auto owner = std::make_shared<const std::string>(std::move(text));
  return {{}, std::forward<P>(p), Msg::label(MessageKind::Expect, *owner), owner};
}

/// `p` under a label made of a compact message, such as a displayed
/// character or a text that outlives every run (used in place).
template <IsParser P>
Label<std::remove_cvref_t<P>> label(P&& p, Msg m) {
  return {{}, std::forward<P>(p), m, nullptr};
}

}  // namespace parsing
