#pragma once
// The primitive parsers: succeed, fail silently, the user state (read,
// changed, or updated by a parser's value), and the character parsers
// satisfy, char_, string, noneOf, oneOf, digit, eof.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "parsing/Core.h"
#include "parsing/Label.h"
#include "text/Utf8.h"

namespace parsing {

/// Succeeds with a copy of `value` without consuming.
template <class T>
struct Succeed : ParserTag {
  using value_type = T;
  T value;

  template <class S>
  Reply<T> operator()(State<S>& st) const {
    return Reply<T>::success(false, value, ReplyError(st.pos));
  }
};

/// Succeeds with `value` without consuming; the pending error has no
/// messages.
template <class T>
Succeed<std::decay_t<T>> succeed(T&& value) {
  return {{}, std::forward<T>(value)};
}

/// Fails without consuming, with an error without messages.
template <class T = Unit>
struct FailSilently : ParserTag {
  using value_type = T;

  template <class S>
  Reply<T> operator()(State<S>& st) const {
    return Reply<T>::failure(false, ReplyError(st.pos));
  }
};

/// Fails without consuming and without messages.
template <class T = Unit>
FailSilently<T> failSilently() {
  return {};
}

/// Succeeds with (a copy of) the user state.
template <class S>
struct GetState : ParserTag {
  using value_type = S;

  Reply<S> operator()(State<S>& st) const { return Reply<S>::success(false, st.user, ReplyError(st.pos)); }
};

/// The user state, read without consuming.
template <class S>
GetState<S> getState() {
  return {};
}

/// Replaces the user state by `f(old)` (the old one handed over as an
/// rvalue); succeeds without consuming.
template <class F>
struct ModifyState : ParserTag {
  using value_type = Unit;
  F f;

  template <class S>
  Reply<Unit> operator()(State<S>& st) const {
    st.setUser(f(std::move(st.user)));
    return Reply<Unit>::success(false, Unit{}, ReplyError(st.pos));
  }
};

/// Changes the user state by `f`.
template <class F>
ModifyState<std::decay_t<F>> modifyState(F&& f) {
  return {{}, std::forward<F>(f)};
}

/// p, then the user state becomes `f(p's value, user state)`.
template <IsParser P, class F>
struct UpdateState : ParserTag {
  using value_type = Unit;
  P p;
  F f;

  template <class S>
  Reply<Unit> operator()(State<S>& st) const {
    auto r = p(st);
    if (!r.ok) return Reply<Unit>::failure(r.consumed, std::move(r.err));
    st.setUser(f(std::move(*r.value), st.user));
    settle(r.err, st.pos);
    return Reply<Unit>::success(r.consumed, Unit{}, std::move(r.err));
  }
};

/// p, with its value folded into the user state by `f(value, state)`.
template <IsParser P, class F>
UpdateState<std::remove_cvref_t<P>, std::decay_t<F>> updateState(P&& p, F&& f) {
  return {{}, std::forward<P>(p), std::forward<F>(f)};
}

/// Succeeds with the value when there is one, else fails silently; both
/// without consuming. For choosing between the two after a `bind`.
template <class T>
struct SucceedIf : ParserTag {
  using value_type = T;
  std::optional<T> value;

  template <class S>
  Reply<T> operator()(State<S>& st) const {
    if (value) return Reply<T>::success(false, *value, ReplyError(st.pos));
    return Reply<T>::failure(false, ReplyError(st.pos));
  }
};

/// `succeed(*value)` when `value` holds one, else `failSilently()`.
template <class T>
SucceedIf<T> succeedIf(std::optional<T> value) {
  return {{}, std::move(value)};
}

/// Sets the user state to `value`.
template <class S>
auto putState(S value) {
  return modifyState([v = std::move(value)](auto&&) { return v; });
}

/// One character for which `pred` holds.
template <class Pred>
struct Satisfy : ParserTag {
  using value_type = char32_t;
  Pred pred;

  template <class S>
  Reply<char32_t> operator()(State<S>& st) const {
    std::int32_t c = st.peek();
    if (c < 0 || !pred(static_cast<char32_t>(c)))
      return Reply<char32_t>::failure(false, ReplyError(st.pos, Msg::met(c)));
    st.advance(static_cast<char32_t>(c));
    return Reply<char32_t>::success(true, static_cast<char32_t>(c), ReplyError(st.pos));
  }
};

/// One character satisfying `pred`; its failure names only what it met.
template <class Pred>
Satisfy<std::decay_t<Pred>> satisfy(Pred&& pred) {
  return {{}, std::forward<Pred>(pred)};
}

namespace detail {
struct IsChar {
  char32_t c;
  bool operator()(char32_t x) const { return x == c; }
};
struct InList {
  std::u32string list;
  bool operator()(char32_t x) const { return list.find(x) != std::u32string::npos; }
};
struct NotInList {
  std::u32string list;
  bool operator()(char32_t x) const { return list.find(x) == std::u32string::npos; }
};
struct IsDigit {
  bool operator()(char32_t x) const { return x >= U'0' && x <= U'9'; }
};
}  // namespace detail

/// The character `c`, expected as its quoted display ("\"(\"").
inline auto char_(char32_t c) {
  return label(satisfy(detail::IsChar{c}), Msg::charText(MessageKind::Expect, c));
}

/// One character not in `list` (UTF-8); no expected item.
inline auto noneOf(std::string_view list) { return satisfy(detail::NotInList{text::fromUtf8(list)}); }

/// One character in `list` (UTF-8); no expected item.
inline auto oneOf(std::string_view list) { return satisfy(detail::InList{text::fromUtf8(list)}); }

/// One of the characters 0 to 9, expected as "digit".
inline auto digit() { return label(satisfy(detail::IsDigit{}), "digit"); }

/// The characters of a text, in order. A mismatch fails at the position
/// where the text began, without consuming only when its first character
/// differs.
struct String : ParserTag {
  using value_type = std::string;
  std::shared_ptr<const std::u32string> chars;
  std::string utf8;

  template <class S>
  Reply<std::string> operator()(State<S>& st) const {
    const std::u32string& s = *chars;
    if (s.empty()) return Reply<std::string>::success(false, std::string(), ReplyError(st.pos));
    InputPos start = st.pos;
    for (std::size_t i = 0; i < s.size(); ++i) {
      std::int32_t c = st.peek();
      if (c < 0 || static_cast<char32_t>(c) != s[i]) {
        st.ctx->keepAlive(chars);
        return Reply<std::string>::failure(
            i > 0, ReplyError(start, Msg::literal(MessageKind::Expect, s), Msg::met(c)));
      }
      st.advance(s[i]);
    }
    return Reply<std::string>::success(true, utf8, ReplyError(st.pos));
  }
};

/// The UTF-8 text `s`, character by character.
inline String string(std::string_view s) {
  return {{}, std::make_shared<const std::u32string>(text::fromUtf8(s)), std::string(s)};
}

/// Succeeds without consuming at the end of the input; otherwise fails
/// without consuming, the next character unexpected.
struct Eof : ParserTag {
  using value_type = Unit;

  template <class S>
  Reply<Unit> operator()(State<S>& st) const {
    std::int32_t c = st.peek();
    Msg expected = Msg::label(MessageKind::Expect, "end of input");
    if (c < 0) return Reply<Unit>::success(false, Unit{}, ReplyError(st.pos, expected, Msg::end(MessageKind::SysUnExpect)));
    return Reply<Unit>::failure(
        false, ReplyError(st.pos, expected, Msg::charLit(MessageKind::UnExpect, static_cast<char32_t>(c))));
  }
};

/// The end of the input, expected as "end of input".
inline Eof eof() { return {}; }

}  // namespace parsing
