#pragma once
// Lexical helpers of the readers: the white-space skip, tokens that take
// the white space after them, parenthesised parsers and identifiers.
// White space is skipped after tokens, never before them.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "parsing/Parsing.h"

namespace rewriting {

/// The fixed white-space set: U+0009 to U+000D, U+0020, U+00A0, U+1680,
/// U+2000 to U+200A, U+202F, U+205F, U+3000; nothing else, whatever the
/// locale.
constexpr bool isWhiteSpace(char32_t c) {
  if (c <= 0x377) return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0xA0;
  return c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000;
}

/// A set of ASCII characters.
struct AsciiSet {
  bool has[0x80] = {};

  constexpr void add(char32_t c) { has[c] = true; }
  constexpr bool contains(char32_t c) const { return c < 0x80 && has[c]; }
};

/// The ASCII characters that may occur in an identifier whose taboo
/// characters are `taboo` (UTF-8): those that are neither white space nor
/// taboo.
constexpr AsciiSet identAscii(std::string_view taboo) {
  AsciiSet set;
  for (char32_t c = 0; c < 0x80; ++c)
    if (!isWhiteSpace(c) && taboo.find(static_cast<char>(c)) == std::string_view::npos) set.add(c);
  return set;
}

/// What ends an identifier of the format besides white space.
inline constexpr char identTabooChars[] = "(),";

/// The ASCII characters that may occur in an identifier of the format.
inline constexpr AsciiSet identAsciiChars = identAscii(identTabooChars);

/// Whether `c` may occur in an identifier of the format: it is neither
/// white space nor one of `identTabooChars`.
constexpr bool isIdentChar(char32_t c) { return c < 0x80 ? identAsciiChars.contains(c) : !isWhiteSpace(c); }

/// The white-space skip: every white-space character that follows, each
/// expected as "space", the whole as "white space"; never fails. Behaves
/// as label(skipMany(label(satisfy(isWhiteSpace), "space")), "white space")
/// without saving a state per character.
struct Spaces : parsing::ParserTag {
  using value_type = parsing::Unit;

  template <class S>
  parsing::Reply<parsing::Unit> operator()(parsing::State<S>& st) const {
    using namespace parsing;
    bool consumed = false;
    std::int32_t c;
    while ((c = st.peek()) >= 0 && isWhiteSpace(static_cast<char32_t>(c))) {
      st.advance(static_cast<char32_t>(c));
      consumed = true;
    }
    Msg expected = Msg::label(MessageKind::Expect, consumed ? std::string_view("space") : std::string_view("white space"));
    return Reply<Unit>::success(consumed, Unit{}, ReplyError(st.pos, expected, Msg::met(c)));
  }
};

/// Skips white space.
inline Spaces spaces() { return {}; }

/// p as a token: p, then the white space after it; p's value.
template <parsing::IsParser P>
auto lex(P&& p) {
  return parsing::left(std::forward<P>(p), spaces());
}

/// p in parentheses: "(" and white space, p, ")" and white space.
template <parsing::IsParser P>
auto par(P&& p) {
  return parsing::between(lex(parsing::char_(U'(')), lex(parsing::char_(U')')), std::forward<P>(p));
}

/// An identifier: the longest run of characters that are neither white
/// space nor taboo, unless it is a taboo word. Fails only without
/// consuming; skips no white space.
struct Ident : parsing::ParserTag {
  using value_type = std::string;
  std::u32string tabooChars;
  std::vector<std::string> tabooWords;
  AsciiSet ascii;  // the ASCII characters that may occur in one

  bool isIdentChar(char32_t c) const {
    if (c < 0x80) return ascii.contains(c);
    return !isWhiteSpace(c) && tabooChars.find(c) == std::u32string::npos;
  }

  template <class S>
  parsing::Reply<std::string> operator()(parsing::State<S>& st) const {
    using namespace parsing;
    std::size_t len = 0;
    std::int32_t c;
    while ((c = st.peekAt(len)) >= 0 && isIdentChar(static_cast<char32_t>(c))) ++len;
    if (len == 0) return Reply<std::string>::failure(false, ReplyError(st.pos, Msg::met(c)));
    std::u32string_view run = st.source().read().substr(st.pos.index, len);
    std::string name;
    name.reserve(len);
    for (char32_t x : run) {
      if (x < 0x80)
        name.push_back(static_cast<char>(x));
      else
        text::appendUtf8(name, x);
    }
    // No identifier character is a line feed or a tab: each moves one column.
    st.pos.index += len;
    st.pos.column += static_cast<std::int64_t>(len);
    ReplyError pending(st.pos, Msg::met(c));
    for (const std::string& w : tabooWords)
      if (w == name) return Reply<std::string>::failure(false, std::move(pending));
    return Reply<std::string>::success(true, std::move(name), std::move(pending));
  }
};

/// An identifier with the given taboo characters (UTF-8) and taboo words.
Ident ident(std::string_view tabooChars, std::vector<std::string> tabooWords);

}  // namespace rewriting
