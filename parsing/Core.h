#pragma once
// The core of the parser facility: states, the four outcomes, running a
// parser. See parsing/Parsing.h for how grammars are written.

#include <any>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "parsing/Error.h"
#include "parsing/Source.h"

namespace parsing {

/// The value of parsers that yield nothing, and the empty user state.
struct Unit {
  friend bool operator==(Unit, Unit) = default;
};

/// Every parser type derives from this tag: a parser is a type derived
/// from it with a `value_type` and
/// `template <class S> Reply<value_type> operator()(State<S>&) const`.
struct ParserTag {};

namespace detail {

/// What one run shares between all its states.
struct RunContext {
  explicit RunContext(Source* s) : source(s), outerArena(tlsArena) { tlsArena = &arena; }
  ~RunContext() { tlsArena = outerArena; }
  RunContext(const RunContext&) = delete;
  RunContext& operator=(const RunContext&) = delete;

  Source* source;
  MsgArena arena;
  MsgArena* outerArena;
  std::uint64_t stamps = 0;
  // Owners of texts that messages point into, for parsers made while
  // running (by `bind`) that are gone before the run ends.
  std::vector<std::shared_ptr<const void>> keep;

  void keepAlive(const std::shared_ptr<const void>& p) {
    std::size_t n = keep.size();
    for (std::size_t i = n > 4 ? n - 4 : 0; i < n; ++i)
      if (keep[i] == p) return;
    keep.push_back(p);
  }
};

/// Thrown on a misuse of the facility found while running; `run` reports
/// it as an internal error.
struct InternalFault {
  const char* what;
};

}  // namespace detail

/// A parser: any type derived from `ParserTag`.
template <class P>
concept IsParser = std::derived_from<std::remove_cvref_t<P>, ParserTag>;

/// The type of value a parser yields.
template <class P>
using ValueOf = typename std::remove_cvref_t<P>::value_type;

/// A parser state: the position in the shared input and the user state.
template <class S>
struct State {
  InputPos pos;
  S user;
  // Changes with every change of the user state: a restore copies the
  // saved user state back only when the stamps differ.
  std::uint64_t stamp = 0;
  detail::RunContext* ctx = nullptr;

  /// The next character, or -1 at the end of the input.
  std::int32_t peek() const { return ctx->source->at(pos.index); }
  /// The character `k` places ahead, or -1 beyond the end.
  std::int32_t peekAt(std::size_t k) const { return ctx->source->at(pos.index + k); }
  /// The source read; `source().read()` holds the characters read so far.
  Source& source() const { return *ctx->source; }
  /// Takes the character `c` (which is the next one).
  void advance(char32_t c) {
    ++pos.index;
    advancePos(pos.line, pos.column, c);
  }
  /// Replaces the user state.
  void setUser(S s) {
    user = std::move(s);
    stamp = ++ctx->stamps;
  }
  /// Goes back to a saved state; the user state is copied only if changed.
  void restore(const State& saved) {
    pos = saved.pos;
    if (stamp != saved.stamp) {
      user = saved.user;
      stamp = saved.stamp;
    }
  }
  void restore(State&& saved) {
    pos = saved.pos;
    if (stamp != saved.stamp) {
      user = std::move(saved.user);
      stamp = saved.stamp;
    }
  }
};

/// The outcome of running a parser: success or failure, after consuming
/// input or not. A success holds its value and its pending error and has
/// moved the state; after a failure the state is unspecified and the
/// caller goes on from a state it saved.
template <class T>
struct Reply {
  bool ok = false;
  bool consumed = false;
  std::optional<T> value;
  ReplyError err;

  Reply() = default;
  Reply(bool ok_, bool consumed_, ReplyError&& e) : ok(ok_), consumed(consumed_), err(std::move(e)) {}

  template <class U>
  static Reply success(bool consumed, U&& v, ReplyError&& e) {
    Reply r(true, consumed, std::move(e));
    r.value.emplace(std::forward<U>(v));
    return r;
  }
  template <class U>
  static Reply success(bool consumed, U&& v, const ReplyError& e) {
    return success(consumed, std::forward<U>(v), ReplyError(e));
  }
  static Reply failure(bool consumed, ReplyError&& e) { return Reply(false, consumed, std::move(e)); }
  static Reply failure(bool consumed, const ReplyError& e) { return Reply(false, consumed, ReplyError(e)); }
};

/// How a run ended when the source failed: the payload it failed with.
struct SourceFailure {
  std::any payload;
};

/// How a run ended on a misuse of the facility (such as `many` of a
/// parser that succeeds without consuming).
struct InternalError {
  std::string what;
};

/// The result of a run: the value, a parse error, the source's failure,
/// or an internal error.
template <class T>
class Result {
 public:
  using Variant = std::variant<T, ParseError, SourceFailure, InternalError>;
  /// The alternative `I` made from `args`, in place: a variant built
  /// first and moved in would leave a temporary whose inlined destructor
  /// GCC 12 at -O2 takes to read members never set (-Wmaybe-uninitialized).
  template <std::size_t I, class... A>
  explicit Result(std::in_place_index_t<I> i, A&&... args) : v_(i, std::forward<A>(args)...) {}

  bool isValue() const { return v_.index() == 0; }
  bool isParseError() const { return v_.index() == 1; }
  bool isSourceFailure() const { return v_.index() == 2; }
  bool isInternalError() const { return v_.index() == 3; }

  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  const ParseError& parseError() const { return std::get<1>(v_); }
  SourceFailure& sourceFailure() { return std::get<2>(v_); }
  const SourceFailure& sourceFailure() const { return std::get<2>(v_); }
  const InternalError& internalError() const { return std::get<3>(v_); }

  Variant& variant() { return v_; }
  const Variant& variant() const { return v_; }

 private:
  Variant v_;
};

/// Runs `p` on `source` from line 1, column 1 with the user state `user`.
/// The pending error of a success is dropped and the rest of the input is
/// not looked at (end a grammar with `eof` to demand the end).
template <IsParser P, class S>
Result<ValueOf<P>> run(const P& p, S user, const std::string& sourceName, Source& source) {
  using T = ValueOf<P>;
  using R = Result<T>;
  detail::RunContext ctx{&source};
  State<S> st{InputPos{}, std::move(user), 0, &ctx};
  try {
    Reply<T> r = p(st);
    if (r.ok) return R(std::in_place_index<0>, std::move(*r.value));
    return R(std::in_place_index<1>, detail::toParseError(r.err, sourceName));
  } catch (const Source::Abort&) {
    return R(std::in_place_index<2>, SourceFailure{source.takeFailure()});
  } catch (const detail::InternalFault& f) {
    return R(std::in_place_index<3>, InternalError{f.what});
  }
}

/// Runs `p` on UTF-8 text held in memory.
template <IsParser P, class S>
Result<ValueOf<P>> run(const P& p, S user, const std::string& sourceName, std::string_view text) {
  Source source = Source::fromUtf8(text);
  return run(p, std::move(user), sourceName, source);
}

/// All of what one parser did when run alone, its error made public.
template <class T>
struct DetachedReply {
  bool ok = false;
  bool consumed = false;
  std::optional<T> value;
  /// Where the parser stopped; of use after a success.
  InputPos pos;
  /// The error of a failure, or the pending error of a success.
  ParseError error;
};

/// Runs `p` once on UTF-8 text held in memory, from line 1, column 1, with
/// the user state `user`, and keeps its whole reply (the source name of
/// the error is empty). Unlike `run`, a success keeps its pending error: for
/// looking at a parser by itself.
template <IsParser P, class S = Unit>
DetachedReply<ValueOf<P>> runAlone(const P& p, std::string_view text, S user = S{}) {
  Source source = Source::fromUtf8(text);
  detail::RunContext ctx{&source};
  State<S> st{InputPos{}, std::move(user), 0, &ctx};
  Reply<ValueOf<P>> r = p(st);
  return {r.ok, r.consumed, std::move(r.value), st.pos, detail::toParseError(r.err, "")};
}

}  // namespace parsing
