/*
 * Pins the outcomes of the white-space set, the skip, tokens, parentheses and identifiers as exact
 * text. Most tests build a parser, wrap it with `of` and hand `check` a table of inputs; each row
 * compares the whole outcome: success, consumption, value, index reached and error text. The
 * pending error of a success is compared too, so a change in how errors merge breaks rows whose
 * parse result stays the same. The character sets are instead tested by calling their predicates
 * directly.
 */
#include "Data/Rewriting/Utils/Parse.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/ParserTables.h"

namespace rewriting {
namespace {

using namespace parsing;

using parsing::tables::Case;
using parsing::tables::check;

// Turns parsers of different types into the one function type that a table row holds. The lambda
// keeps its own copy of `p`, so a temporary such as `spaces()` may be passed. A value is printed
// only if it is a `std::string`, which is why the rows for `spaces()` go straight from "consumed"
// to the index.
template <class P>
std::function<std::string(std::string_view)> of(P p) {
  return [p](std::string_view in) { return parsing::tables::outcome<true>(p, in); };
}

TEST(WhiteSpace, FixedSet) {
  std::vector<char32_t> space = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0xA0, 0x1680, 0x2000, 0x2005, 0x200A, 0x202F, 0x205F, 0x3000};
  // Mostly the neighbours of the set's ranges and single members, such as 0x08 and 0x0E around
  // 0x09 to 0x0D, or 0x9F and 0xA1 around 0xA0. 0x85, 0x2028 and 0x2029 are white space to Unicode
  // but not here.
  std::vector<char32_t> other = {0x08, 0x0E, 0x1F, 0x21, 0x85, 0x9F, 0xA1, 0x180E, 0x1FFF, 0x200B, 0x2028, 0x2029, 0x3001, 0xFEFF};
  // The cast makes the stream print a hexadecimal number; C++20 deletes `<<` for a `char32_t` on a
  // narrow stream.
  for (char32_t c : space) EXPECT_TRUE(isWhiteSpace(c)) << std::hex << static_cast<unsigned>(c);
  for (char32_t c : other) EXPECT_FALSE(isWhiteSpace(c)) << std::hex << static_cast<unsigned>(c);
}

TEST(WhiteSpace, Skip) {
  // The index after "@" counts characters, not bytes: U+00A0 and U+3000 take five bytes in UTF-8
  // but give @2. The expectation reads "space" once something was skipped and "white space" before
  // that.
  check({
      {"nothing to skip", of(spaces()), "x", "ok empty @0\n(line 1, column 1):\nunexpected \"x\"\nexpecting white space"},
      {"at the end", of(spaces()), "", "ok empty @0\n(line 1, column 1):\nunexpected end of input\nexpecting white space"},
      {"skipped", of(spaces()), " \t\nx", "ok consumed @3\n(line 2, column 1):\nunexpected \"x\"\nexpecting space"},
      {"no-break and ideographic spaces", of(spaces()), "\u00a0\u3000x",
       "ok consumed @2\n(line 1, column 3):\nunexpected \"x\"\nexpecting space"},
      {"stops at zero width space", of(spaces()), " \u200b", "ok consumed @1\n(line 1, column 2):\nunexpected \"\\8203\"\nexpecting space"},
      {"stops at next line", of(spaces()), "\u0085", "ok empty @0\n(line 1, column 1):\nunexpected \"\\133\"\nexpecting white space"},
      {"stops at line separator", of(spaces()), "\u2028", "ok empty @0\n(line 1, column 1):\nunexpected \"\\8232\"\nexpecting white space"},
  });
}

TEST(Lex, TokenTakesTheWhiteSpaceAfterIt) {
  auto a = lex(char_(U'a'));
  // A failing `string("ab")` reports the position where it began, column 1, although the character
  // it names is the blank at column 2.
  check({
      {"blank after", of(a), "a b", "ok consumed @2\n(line 1, column 3):\nunexpected \"b\"\nexpecting space"},
      {"nothing after", of(a), "ab", "ok consumed @1\n(line 1, column 2):\nunexpected \"b\"\nexpecting white space"},
      {"at the end", of(a), "a", "ok consumed @1\n(line 1, column 2):\nunexpected end of input\nexpecting white space"},
      {"failure without consuming", of(a), " a", "fail empty\n(line 1, column 1):\nunexpected \" \"\nexpecting \"a\""},
      {"failure after consuming", of(lex(string("ab"))), "a b",
       "fail consumed\n(line 1, column 1):\nunexpected \" \"\nexpecting \"ab\""},
      // The token's own pending error comes first at the same position.
      {"pending errors merged", of(lex(many(char_(U'a')))), "aab",
       "ok consumed @2\n(line 1, column 3):\nunexpected \"b\"\nexpecting \"a\" or white space"},
  });
}

TEST(Par, Parenthesised) {
  // The inner `lex` takes the blanks before ")"; `par` itself skips only after each parenthesis.
  // "( x ) y" thus reaches index 6, past the blank after ")".
  auto x = par(lex(ident("(),", {})));
  check({
      {"no opening parenthesis", of(x), "x", "fail empty\n(line 1, column 1):\nunexpected \"x\"\nexpecting \"(\""},
      {"plain", of(x), "(x)", "ok consumed x @3\n(line 1, column 4):\nunexpected end of input\nexpecting white space"},
      {"white space everywhere", of(x), "( x ) y", "ok consumed x @6\n(line 1, column 7):\nunexpected \"y\"\nexpecting space"},
      {"unclosed", of(x), "(x", "fail consumed\n(line 1, column 3):\nunexpected end of input\nexpecting white space or \")\""},
      {"two identifiers", of(x), "(x y)", "fail consumed\n(line 1, column 4):\nunexpected \"y\"\nexpecting space or \")\""},
      {"empty", of(x), "()", "fail consumed\n(line 1, column 2):\nunexpected \")\"\nexpecting white space"},
      {"empty after a blank", of(x), "( )", "fail consumed\n(line 1, column 3):\nunexpected \")\"\nexpecting space"},
  });
}

TEST(Ident, LongestRunOfIdentifierCharacters) {
  auto id = ident("(),", {});
  // `Ident` adds no expectation of its own, so these errors name just the character met. Since "-"
  // and ">" are not taboo, "a->b" is one identifier of four characters.
  check({
      {"before a parenthesis", of(id), "f(x)", "ok consumed f @1\n(line 1, column 2):\nunexpected \"(\""},
      {"before a comma", of(id), "a,b", "ok consumed a @1\n(line 1, column 2):\nunexpected \",\""},
      {"arrow", of(id), "->", "ok consumed -> @2\n(line 1, column 3):\nunexpected end of input"},
      {"prime", of(id), "x' y", "ok consumed x' @2\n(line 1, column 3):\nunexpected \" \""},
      {"arrow inside", of(id), "a->b", "ok consumed a->b @4\n(line 1, column 5):\nunexpected end of input"},
      {"ordinary characters", of(id), "\u200b\u0085\u2028 ", "ok consumed \u200b\u0085\u2028 @3\n(line 1, column 4):\nunexpected \" \""},
      {"parenthesis first", of(id), "(x", "fail empty\n(line 1, column 1):\nunexpected \"(\""},
      {"comma first", of(id), ",x", "fail empty\n(line 1, column 1):\nunexpected \",\""},
      {"blank first", of(id), " x", "fail empty\n(line 1, column 1):\nunexpected \" \""},
      {"end", of(id), "", "fail empty\n(line 1, column 1):\nunexpected end of input"},
  });
}

// The readers' identifier characters: all but white space and the taboo
// characters, the same for an identifier reader over those characters.
TEST(Ident, IdentifierCharactersOfTheFormat) {
  EXPECT_EQ(std::string_view(identTabooChars), "(),");
  const Ident id = ident(identTabooChars, {});
  // One taboo character on each side of 0x80: "x" is excluded through the ASCII table, U+00E9
  // through the search in `tabooChars`. Parentheses and commas are allowed here.
  const Ident other = ident("x\u00e9", {});
  // The bound takes the loop past 0x3000, the last white-space character, and across 0x80, where
  // the lookup changes method.
  for (char32_t c = 0; c < 0x3100; ++c) {
    bool want = !isWhiteSpace(c) && c != U'(' && c != U')' && c != U',';
    EXPECT_EQ(isIdentChar(c), want) << std::hex << static_cast<unsigned>(c);
    EXPECT_EQ(id.isIdentChar(c), want) << std::hex << static_cast<unsigned>(c);
    EXPECT_EQ(other.isIdentChar(c), !isWhiteSpace(c) && c != U'x' && c != 0xE9) << std::hex << static_cast<unsigned>(c);
  }
  EXPECT_TRUE(isIdentChar(0x1F600));
}

TEST(Ident, TabooWords) {
  auto id = ident("(),", {"VAR"});
  // The taboo check compares the whole run, so "VARx" passes. For "VAR x" the error stands at
  // column 4, after the run, because the position moves on before the words are compared; the
  // failure still counts as empty.
  check({
      {"taboo word", of(id), "VAR x", "fail empty\n(line 1, column 4):\nunexpected \" \""},
      {"longer run", of(id), "VARx", "ok consumed VARx @4\n(line 1, column 5):\nunexpected end of input"},
      {"case matters", of(id), "var", "ok consumed var @3\n(line 1, column 4):\nunexpected end of input"},
  });
}

}  // namespace
}  // namespace rewriting
