/*
 * Checks the layout engine from outside: small documents are built with the combinators, laid out
 * by `renderSmart`, written by `displayS` and compared with the exact expected text. Most cases
 * sit on a boundary, with one page width at which a line just fits and a narrower one at which it
 * breaks, so an error of one column in the fit test shows. A randomized test lays out pairs of
 * documents, one using `encloseSep` and one its spelled-out composition, and demands equal
 * results. The last tests use very large documents to exercise the explicit pending list and going
 * back over many lines.
 */
#include "document/Render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/Pretty.h"

namespace document {
namespace {

// With the default ribbon of 1 only the page width limits a line. The `failed` flag is dropped
// here, so a layout that stopped early would show only as shortened text.
std::string render(std::int64_t width, const Doc& d, float ribbon = 1.0f) {
  return displayS(renderSmart(ribbon, width, d));
}

std::vector<Doc> texts(std::initializer_list<const char*> ws) {
  std::vector<Doc> ds;
  for (const char* w : ws) ds.push_back(text(w));
  return ds;
}

TEST(Render, FillSepFillsEachLineAsFarAsItFits) {
  struct Case {
    std::int64_t width;
    const char* expected;
  };
  // The full line is 5+1+4+1+5+1+5 = 22 wide and the first three words take 16. At 11, "gamma
  // delta" fills its line exactly; at 10 it no longer fits, while "alpha beta" still does.
  for (const Case& c : {Case{22, "alpha beta gamma delta"}, Case{16, "alpha beta gamma\ndelta"},
                        Case{11, "alpha beta\ngamma delta"}, Case{10, "alpha beta\ngamma\ndelta"}}) {
    EXPECT_EQ(render(c.width, fillSep(texts({"alpha", "beta", "gamma", "delta"}))), c.expected) << "width " << c.width;
  }
}

TEST(Render, IndentationIsWrittenAlsoOnEmptyLines) {
  // The first break carries indentation 4 and the second 0. The four spaces belong to the break
  // itself, so they are written even though nothing follows them on that line.
  Doc d = beside(text("(VAR"), nest(4, linebreak()), linebreak(), text(")"));
  EXPECT_EQ(render(400, d), "(VAR\n    \n)");
}

TEST(Render, TextWiderThanTheRoomIsWrittenWholeAndLaterChoicesBreak) {
  // At column 16 on a page of 10 the room is -6, so no fit test is opened and the separator breaks
  // at once. The next choice starts from column 1 and fits again.
  Doc d = fillSep(texts({"abcdefghijklmnop", "q", "r"}));
  EXPECT_EQ(render(10, d), "abcdefghijklmnop\nq r");
  // The group's one-line form is only 2 wide, but the room is already negative where it stands, so
  // it is laid out broken.
  Doc after = beside(text("abcdefghijklmnop"), group(beside(text("a"), linebreak(), text("b"))));
  EXPECT_EQ(render(10, after), "abcdefghijklmnopa\nb");
}

TEST(Render, LineOfExactlyThePageWidthFits) {
  std::string a(395, 'a');
  // 395 + 1 + 4 is exactly 400, which still fits; one more character makes 401 and forces the
  // break.
  EXPECT_EQ(render(400, fillSep(texts({a.c_str(), "1234"}))), a + " 1234");
  EXPECT_EQ(render(400, fillSep(texts({a.c_str(), "12345"}))), a + "\n12345");
}

TEST(Render, NewlineInsideTextCountsAsWidthAndGetsNoIndentation) {
  // The newline counts as one column and does not reset the column: "ab\ncd" is 5 wide, so with a
  // space and "xyz" the total is 9.
  Doc d = fillSep({text("ab\ncd"), text("xyz")});
  EXPECT_EQ(render(9, d), "ab\ncd xyz");
  EXPECT_EQ(render(8, d), "ab\ncd\nxyz");
  // Only the `linebreak` takes the nesting of 4. The newline within the text is copied as a plain
  // character, so "c" starts at the margin.
  EXPECT_EQ(render(400, nest(4, beside(text("a"), linebreak(), text("b\nc")))), "a\n    b\nc");
}

TEST(Render, NestIndentsFromTheIndentationAlignFromTheColumn) {
  EXPECT_EQ(render(400, beside(text("abc"), nest(2, beside(linebreak(), text("x"))))), "abc\n  x");
  EXPECT_EQ(render(400, beside(text("abc"), align(beside(linebreak(), text("x"))))), "abc\n   x");
  // `align` replaces the outer indentation of 2 by the column, 3, and the inner `nest` adds 1 to
  // that, giving 4.
  EXPECT_EQ(render(400, nest(2, beside(text("abc"), align(nest(1, beside(linebreak(), text("x"))))))), "abc\n    x");
  // The indentation becomes -2 here; a break with a negative indentation writes no spaces.
  EXPECT_EQ(render(400, nest(-2, beside(text("ab"), linebreak(), text("x")))), "ab\nx");
}

TEST(Render, FitTestLooksIntoDeeperIndentedFollowingLines) {
  // The choice's line fits; the deeper line after it decides.
  Doc d = beside(group(beside(text("x"), line(), text("y"))), nest(2, beside(linebreak(), text("12345678"))));
  // The break to 2 is deeper than the limit 0, so the test goes on with a room of 10 - 2 = 8, just
  // enough for the digits. At width 9 the room is 7, and the layout goes back to the group.
  EXPECT_EQ(render(10, d), "x y\n  12345678");
  EXPECT_EQ(render(9, d), "x\ny\n  12345678");
  // A following line at the choice's own indentation ends the test.
  Doc flat = beside(group(beside(text("x"), line(), text("y"))), linebreak(), text("123456789012"));
  // The break at indentation 0 settles the test as passed, so the 12 columns that follow may
  // overrun the page without undoing "x y".
  EXPECT_EQ(render(9, flat), "x y\n123456789012");
}

TEST(Render, FitTestLimitIsTheIndentationOfTheChoicesLine) {
  // The choice stands on a line indented 2: the following line, aligned
  // to column 3, is deeper and is tested too.
  Doc choice = group(beside(text("a"), line(), text("b")));
  // The choice stands at column 5 on a line indented 2, so the limit is min(2, 5) = 2. The last
  // line ends at column 3 + 6 = 9. With a limit of 3 its break would end the test, and "a b",
  // ending at column 8, would wrongly stay flat at width 8.
  Doc d = nest(2, beside(linebreak(), text("c"), align(beside(text("dd"), choice, linebreak(), text("123456")))));
  EXPECT_EQ(render(9, d), "\n  cdda b\n   123456");
  EXPECT_EQ(render(8, d), "\n  cdda\n   b\n   123456");
}

TEST(Render, LaterChoicesOnTheTestedLineAreSettledFirst) {
  // The first softline fits because the second one breaks.
  Doc d = fillSep(texts({"aa", "bb", "cc"}));
  // Flat, "cc" would end at column 8. That fails the second choice, the newest, and its break to
  // indentation 0 then lets the first one pass with "aa bb" at 5 columns.
  EXPECT_EQ(render(6, d), "aa bb\ncc");
}

TEST(Render, RibbonWidthLimitsTheTextBesidesIndentation) {
  // "aa b" needs a ribbon of 4 and "aaa b" one of 5: 14 * 0.25 = 3.5 rounds
  // to 4, 18 * 0.25 = 4.5 to 4 (half to even), 10 * 0.25 = 2.5 to 2.
  struct Case {
    float ribbon;
    std::int64_t width;
    const char* doc0;
    const char* expected;
  };
  // A ribbon above 1 is capped at the page width, so 2.0 at width 3 still breaks the four columns
  // of "aa b". A ribbon of 0 leaves no room after the first character.
  for (const Case& c : {Case{0.25f, 14, "aa", "aa b"}, Case{0.25f, 18, "aaa", "aaa\nb"}, Case{0.25f, 10, "a", "a\nb"},
                        Case{0.25f, 12, "a", "a b"}, Case{2.0f, 4, "aa", "aa b"}, Case{2.0f, 3, "aa", "aa\nb"},
                        Case{0.0f, 400, "a", "a\nb"}}) {
    EXPECT_EQ(render(c.width, fillSep(texts({c.doc0, "b"})), c.ribbon), c.expected) << c.ribbon << " at " << c.width;
  }
  // Indentation does not use up the ribbon.
  Doc indented = nest(20, beside(linebreak(), fillSep(texts({"aa", "b"}))));
  // The ribbon is 40 * 0.1 = 4. At column 22 on a line indented 20 the room is 4 - 22 + 20 = 2,
  // just enough for " b".
  EXPECT_EQ(render(40, indented, 0.1f), "\n                    aa b");
}

TEST(Render, UnderlineWritesSelectGraphicRenditionSequences) {
  EXPECT_EQ(render(400, beside(underline(text("ab")), text("c"))), "\x1b[4mab\x1b[0mc");
  // Where the inner stretch ends, the reset also clears the outer underlining, so it is switched
  // on again for "c".
  EXPECT_EQ(render(400, underline(beside(text("a"), underline(text("b")), text("c")))),
            "\x1b[4ma\x1b[4mb\x1b[0m\x1b[4mc\x1b[0m");
  // The sequences take no room on the line.
  EXPECT_EQ(render(5, fillSep({underline(text("abc")), text("d")})), "\x1b[4mabc\x1b[0m d");
}

TEST(Render, ColumnAndNestingSeeWhereTheyStand) {
  Doc col = column([](std::int64_t k) { return int_(k); });
  Doc ind = nesting([](std::int64_t i) { return int_(i); });
  EXPECT_EQ(render(400, beside(text("abc"), col)), "abc3");
  // `nesting` reports the indentation in force, 5, although no line break has used it yet;
  // `column` would give 3 here.
  EXPECT_EQ(render(400, beside(text("abc"), nest(5, ind))), "abc5");
  EXPECT_EQ(render(400, beside(text("ab"), nest(3, beside(linebreak(), col)))), "ab\n   3");
}

TEST(Render, FlattenAndGroupGiveTheOneLineForm) {
  // Flattening makes no choice, so the page width of 1 has no say: the break between lines becomes
  // nothing and the one between filled words a space.
  EXPECT_EQ(render(1, flatten(vcat(texts({"a", "b"})))), "ab");
  EXPECT_EQ(render(1, flatten(fillSep(texts({"a", "b"})))), "a b");
  EXPECT_EQ(render(1, flatten(beside(text("a"), char_(U'\n'), text("b")))), "a b");
  EXPECT_EQ(render(400, group(vcat(texts({"a", "b"})))), "ab");
  // Unlike `flatten`, a group tests its one-line form, and "ab" is 2 wide on a page of 1.
  EXPECT_EQ(render(1, group(vcat(texts({"a", "b"})))), "a\nb");
}

TEST(Render, BasicDocuments) {
  EXPECT_TRUE(text("").isEmpty());
  EXPECT_TRUE(string("").isEmpty());
  EXPECT_TRUE(fillSep({}).isEmpty());
  EXPECT_TRUE(vcat({}).isEmpty());
  EXPECT_EQ(render(400, char_(U'\n')), "\n");
  EXPECT_EQ(render(400, char_(U'\u00e4')), "\u00e4");
  EXPECT_EQ(render(400, int_(-42)), "-42");
  EXPECT_EQ(render(400, int_(INT64_MIN)), "-9223372036854775808");
  // `string` turns each newline into a line break that takes the nesting, unlike `text`, so the
  // empty line too gets its two spaces.
  EXPECT_EQ(render(400, nest(2, beside(text("x"), string("a\nb\n\nc")))), "xa\n  b\n  \n  c");
  EXPECT_EQ(render(400, beside(space(), empty(), text("x"))), " x");
  // Width is counted in code points.
  EXPECT_EQ(render(5, fillSep({text("\u00e4\u00f6\u00fc"), text("x")})), "\u00e4\u00f6\u00fc x");
  EXPECT_EQ(render(4, fillSep({text("\u00e4\u00f6\u00fc"), text("x")})), "\u00e4\u00f6\u00fc\nx");
}

TEST(Render, EncloseSepAndPunctuate) {
  auto enc = [](std::vector<Doc> ds) { return encloseSep(text("["), text("]"), text(","), std::move(ds)); };
  EXPECT_EQ(render(400, enc({})), "[]");
  // A single item leaves nothing to break between, so the list stays whole even when it is wider
  // than the page.
  EXPECT_EQ(render(1, enc(texts({"a"}))), "[a]");
  EXPECT_EQ(render(400, enc(texts({"a", "b", "c"}))), "[a,b,c]");
  // The breaks come before the separators and align with the opening bracket at column 2, not with
  // the indentation 0.
  EXPECT_EQ(render(6, beside(text("xy"), enc(texts({"a", "b", "c"})))), "xy[a\n  ,b\n  ,c]");
  EXPECT_EQ(render(400, hcat(punctuate(text(";"), texts({"a", "b", "c"})))), "a;b;c");
  EXPECT_TRUE(punctuate(text(";"), {}).empty());
}

// `encloseSep` as the composition it stands for, built from the operations
// that make no enclosing node.
Doc composedEncloseSep(Doc l, Doc r, Doc s, std::vector<Doc> ds) {
  // With fewer than two items there is no break to choose, so the list goes to `encloseSep`
  // itself.
  if (ds.size() < 2) return encloseSep(std::move(l), std::move(r), std::move(s), std::move(ds));
  std::vector<Doc> items;
  for (std::size_t i = 0; i < ds.size(); ++i) items.push_back(beside(i == 0 ? l : s, std::move(ds[i])));
  // The right end stands outside the group: it is not part of what the choice flattens, yet the
  // fit test still runs on into it.
  return align(beside(group(vcat(std::move(items))), std::move(r)));
}

using Enclose = std::function<Doc(Doc, Doc, Doc, std::vector<Doc>)>;

// A random document with enclosed lists in it, built with `enclose`; the
// same `seed` gives the same document whichever `enclose` builds it.
Doc randomDocument(std::mt19937& gen, int depth, const Enclose& enclose) {
  static const char* const words[] = {"a", "bb", "ccc", "dddddd", "e\nf", ""};
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(gen); };
  auto word = [&] { return text(words[pick(6)]); };
  if (depth == 0) return word();
  switch (pick(8)) {
    case 0:
      return word();
    case 1:
      return fillSep({randomDocument(gen, depth - 1, enclose), randomDocument(gen, depth - 1, enclose)});
    case 2:
      return nest(pick(4), beside(randomDocument(gen, depth - 1, enclose), line(),
                                  randomDocument(gen, depth - 1, enclose)));
    case 3:
      // `w` is drawn while building, so the function stays pure when a layout goes back and calls
      // it again. The length follows the column, for example 7 % 3 + 2 = 3, so a wrong column
      // changes the text.
      return column([w = pick(3)](std::int64_t k) { return text(std::string(static_cast<std::size_t>(k % 3 + w), 'k')); });
    default: {
      // The ends and the separator: plain, empty, wide, a break, or a
      // document that may break.
      static const char* const ends[] = {"(", "", "<<<<", "}"};
      auto end = [&] {
        int e = pick(6);
        return e == 4 ? linebreak() : e == 5 ? randomDocument(gen, depth - 1, enclose) : text(ends[e]);
      };
      Doc l = end();
      Doc r = end();
      Doc sep = pick(3) == 0 ? text(", ") : end();
      std::vector<Doc> ds;
      // Two to five items, so the composition does not take its shortcut for short lists.
      for (int i = 2 + pick(4); i > 0; --i) ds.push_back(randomDocument(gen, depth - 1, enclose));
      return enclose(std::move(l), std::move(r), std::move(sep), std::move(ds));
    }
  }
}

TEST(Render, EnclosedListLaysOutAsTheCompositionItStandsFor) {
  const Enclose held = [](Doc l, Doc r, Doc s, std::vector<Doc> ds) {
    return encloseSep(std::move(l), std::move(r), std::move(s), std::move(ds));
  };
  const Enclose composed = composedEncloseSep;
  using Context = std::function<Doc(Doc)>;
  // Each context puts the list in a different state: a shifted column, a deeper indentation, one
  // node used twice, the flat mode, a test kept open over a following line, or underlining to
  // restore when a choice is undone.
  const std::vector<std::pair<const char*, Context>> contexts = {
      {"alone", [](Doc d) { return d; }},
      {"after a text", [](Doc d) { return beside(text("abcd"), std::move(d)); }},
      {"nested, after a break", [](Doc d) { return nest(3, beside(text("x"), linebreak(), std::move(d))); }},
      {"filled", [](Doc d) { return fillSep({text("ab"), d, text("cd"), d}); }},
      {"flattened", [](Doc d) { return beside(flatten(std::move(d)), line(), text("z")); }},
      {"before a deeper line",
       [](Doc d) { return beside(std::move(d), nest(2, beside(linebreak(), text("0123456789")))); }},
      {"underlined", [](Doc d) { return beside(underline(std::move(d)), softline(), text("u")); }},
  };
  for (unsigned seed = 0; seed < 150; ++seed) {
    std::mt19937 genHeld(seed);
    std::mt19937 genComposed(seed);
    // Depths run from 1 to 4; seed 6, for example, gives 3.
    Doc a = randomDocument(genHeld, 1 + seed % 4, held);
    Doc b = randomDocument(genComposed, 1 + seed % 4, composed);
    for (const auto& [what, context] : contexts) {
      Doc one = context(a);
      Doc other = context(b);
      for (float ribbon : {1.0f, 0.5f}) {
        for (std::int64_t width : {0, 1, 2, 4, 6, 9, 12, 16, 20, 26, 34, 50, 400}) {
          Rendered x = renderSmart(ribbon, width, one);
          Rendered y = renderSmart(ribbon, width, other);
          ASSERT_EQ(displayS(x), displayS(y)) << what << ", seed " << seed << ", width " << width << ", ribbon " << ribbon;
          ASSERT_EQ(x.failed, y.failed) << what << ", seed " << seed;
        }
      }
    }
  }
}

TEST(Render, GenericFormsOfTextsListsAndNumbers) {
  EXPECT_EQ(render(400, pretty(std::string("a\nb"))), "a\nb");
  EXPECT_EQ(render(400, pretty(std::vector<int>{1, -2, 3})), "[1,-2,3]");
  EXPECT_EQ(render(400, pretty(std::vector<std::string>{"x", "y"})), "[x,y]");
  // Characters have their own `prettyList`, so the list is written as a string and not as "[a,b]".
  EXPECT_EQ(render(400, prettyList(std::vector<char32_t>{U'a', U'b'})), "ab");
}

TEST(Render, LongListsRenderWithoutDeepRecursion) {
  std::vector<Doc> items;
  std::string expected;
  for (int i = 0; i < 100000; ++i) {
    const char name[] = {'x', static_cast<char>('0' + i % 10), '\0'};
    items.push_back(text(name));
    // Twenty items of 2 columns with 19 spaces take 40 + 19 = 59, the page width used below, so
    // each twentieth item starts a new line.
    if (i > 0) expected += i % 20 == 0 ? '\n' : ' ';
    expected += name;
  }
  EXPECT_EQ(render(59, fillSep(items)), expected);
  std::string lines = render(400, vcat(items));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 99999);
  // A left-leaning chain of a million concatenations.
  Doc chain;
  // The first parts nest a million deep; each step down adds one entry to the pending list on the
  // heap instead of a call.
  for (int i = 0; i < 1000000; ++i) chain = beside(std::move(chain), text("ab"));
  EXPECT_EQ(render(400, chain).size(), 2000000u);
}

TEST(Render, FailedTestGoesBackAfterManyLines) {
  // The group's test stays open over every deeper line and fails only on
  // the last, long after the pending list was compacted several times.
  std::vector<Doc> items;
  for (int i = 0; i < 200000; ++i) items.push_back(group(beside(text("a"), linebreak(), text("bc"))));
  auto build = [&](std::size_t last) {
    return beside(group(beside(text("x"), line(), text("y"))),
                  nest(2, beside(linebreak(), vcat(items), linebreak(), text(std::string(last, 'z')))));
  };
  std::string body;
  for (int i = 0; i < 200000; ++i) body += "\n  abc";
  // The last line takes 2 + 18 = 20 columns and fits. With 19 the outer group must break, and the
  // lines between are laid out a second time with the same result.
  EXPECT_EQ(render(20, build(18)), "x y" + body + "\n  " + std::string(18, 'z'));
  EXPECT_EQ(render(20, build(19)), "x\ny" + body + "\n  " + std::string(19, 'z'));
}

}  // namespace
}  // namespace document
