/*
 * Checks the term printer by rendering its documents to text and comparing the result with literal
 * strings, or with a second document of the same term. Small terms are written in the test
 * notation, where x, y and z read as variables and names such as a and f as symbols. The random
 * test compares `prettyTerm`, which tries to make the whole term one node, with
 * `detail::prettyTermNodes`, called directly so that the general form is built even where one node
 * would do. The last tests use printers that give something other than a plain text, or that call
 * the term printer themselves.
 */
#include "Data/Rewriting/Term/Pretty.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "document/Render.h"
#include "testing/TermNotation.h"

namespace rewriting::term {
namespace {

using testing::T;
using testing::term;

// The ribbon fraction 1.0 lets text fill the whole width, so the width alone decides where lines
// break.
std::string render(std::int64_t width, const document::Doc& d) {
  return document::displayS(document::renderSmart(1.0f, width, d));
}

std::string layout(std::string_view t, std::int64_t width) {
  return render(width, prettyTerm<std::string, std::string>(document::string, document::string, term(t)));
}

// "f(x,g(y),a())" has 13 characters, so width 13 keeps it whole and width 12 breaks the outer
// list, while g(y) has one argument and no place to break. In the nested case at width 10,
// "f(g(x,y)" fits with 8 characters but " ,h(z,a()))" needs 11, so only the second inner list
// breaks. The chain of s runs past width 3 because single arguments offer no break.
TEST(TermPretty, ArgumentListsStayOnOneLineOrBreakOnePerLine) {
  struct Case {
    const char* term;
    std::int64_t width;
    const char* expected;
  };
  for (const Case& c : {
           Case{"f(x, g(y), a)", 400, "f(x,g(y),a())"},
           Case{"f(x, g(y), a)", 13, "f(x,g(y),a())"},
           Case{"f(x, g(y), a)", 12, "f(x\n ,g(y)\n ,a())"},
           Case{"f(g(x, y), h(z, a))", 400, "f(g(x,y),h(z,a()))"},
           Case{"f(g(x, y), h(z, a))", 10, "f(g(x,y)\n ,h(z\n   ,a()))"},
           Case{"s(s(plus(x, y)))", 5, "s(s(plus(x\n        ,y)))"},
           Case{"x", 1, "x"},
           Case{"a", 400, "a()"},
           Case{"s(s(s(a)))", 3, "s(s(s(a())))"},
       }) {
    EXPECT_EQ(layout(c.term, c.width), c.expected) << c.term << " at " << c.width;
  }
}

TEST(TermPretty, PrintersAreUsedAsTheyAre) {
  Printer<std::string> fun = [](const std::string& f) { return document::text("<" + f + ">"); };
  Printer<std::string> var = [](const std::string& x) { return document::text("?" + x); };
  EXPECT_EQ(render(400, prettyTerm<std::string, std::string>(fun, var, term("f(x, a)"))), "<f>(?x,<a>())");
  // A printer giving nothing leaves the parentheses alone.
  Printer<std::string> none = [](const std::string&) { return document::empty(); };
  // Both names vanish, yet the constant keeps its own "()": that is the inner pair in "(,())".
  EXPECT_EQ(render(400, prettyTerm<std::string, std::string>(none, none, term("f(x, a)"))), "(,())");
}

TEST(TermPretty, GenericFormsOfTermsAndTermLists) {
  std::vector<T> ts = testing::terms({"f(x)", "a", "g(x, y)"});
  EXPECT_EQ(render(400, document::pretty(ts)), "[f(x),a(),g(x,y)]");
  // On one line the list takes 17 characters, one more than the width, so each element goes on its
  // own line.
  EXPECT_EQ(render(16, document::pretty(ts)), "[f(x)\n,a()\n,g(x,y)]");
  EXPECT_EQ(render(400, document::pretty(std::vector<T>{})), "[]");
  EXPECT_EQ(render(400, document::pretty(testing::terms({"a"}))), "[a()]");
  // Other name types use their own generic forms.
  using IT = Term<int, int>;
  EXPECT_EQ(render(400, document::pretty(IT::Fun(7, {IT::Var(1), IT::Var(-2)}))), "7(1,-2)");
}

TEST(TermPretty, DeepAndWideTermsNeedNoDeepRecursion) {
  constexpr int kDepth = 1000000;
  T t = T::Fun("0");
  for (int i = 0; i < kDepth; ++i) t = T::Fun("s", {t});
  std::string out = render(400, prettyTerm<std::string, std::string>(document::string, document::string, t));
  // Each s adds three characters, "s(" and ")", and the innermost "0()" adds the last three. All
  // opening pieces come first, so "0()" starts at index 2 * kDepth and only ")" may follow it.
  EXPECT_EQ(out.size(), 3u * kDepth + 3);
  EXPECT_EQ(out.substr(2 * kDepth - 4, 7), "s(s(0()");
  EXPECT_EQ(out.find_first_not_of(')', 2 * kDepth + 3), std::string::npos);

  // Nested argument lists of two: the layout is broken at every level.
  T comb = T::Var("x");
  // The new node holds a handle to the previous comb, so building takes one step per level and
  // copies no subterm.
  for (int i = 0; i < 100000; ++i) comb = T::Fun("f", {T::Var("x"), comb});
  document::Rendered r =
      document::renderSmart(1.0f, 400, prettyTerm<std::string, std::string>(document::string, document::string, comb));
  EXPECT_FALSE(r.failed);
  // A list of two has a single place to break, before its comma, which gives one mark per level.
  EXPECT_EQ(r.marks.size(), 100000u);
}

// Terms of random shape over names of all kinds: empty, long, and wider in
// bytes than in characters.
T randomTerm(std::mt19937& gen, int depth) {
  static const char* const symbols[] = {"f", "g", "cons", "a", "", "\xc3\xa9", "\xce\xb1\xce\xb2\xce\xb3",
                                        "a_rather_long_symbol_name"};
  static const char* const variables[] = {"x", "yy", "\xc3\xbc", ""};
  std::uniform_int_distribution<int> pick(0, 99);
  // Depth 0 always yields a variable, which ends the recursion; above that, about one term in five
  // is a variable.
  if (depth == 0 || pick(gen) < 20) return T::Var(variables[pick(gen) % 4]);
  int r = pick(gen);
  // Out of 100 draws, 25 give a constant, 25 one argument, 30 two, 12 three and 8 five; r = 85,
  // for example, gives three.
  std::size_t arity = r < 25 ? 0 : r < 50 ? 1 : r < 80 ? 2 : r < 92 ? 3 : 5;
  std::vector<T> args;
  for (std::size_t i = 0; i < arity; ++i) args.push_back(randomTerm(gen, depth - 1));
  return T::Fun(symbols[pick(gen) % 8], std::move(args));
}

TEST(TermPretty, OneNodeTermsLayOutAsTheGeneralDocument) {
  // Terms whose names are texts become one node; it must lay out exactly as
  // the document built node by node, wherever it stands.
  using document::Doc;
  const Printer<std::string> name = document::string;
  auto fast = [&](const T& t) { return prettyTerm<std::string, std::string>(name, name, t); };
  // Bypasses `prettyTerm`, which would return the one-node form for these names and leave nothing
  // to compare.
  auto general = [&](const T& t) { return detail::prettyTermNodes<std::string, std::string>(name, name, t); };
  auto rule = [](Doc l, Doc r) {
    return document::align(document::nest(
        2, document::beside(std::move(l), document::space(), document::text("->"), document::softline(), std::move(r))));
  };
  using Context = std::function<Doc(Doc, Doc)>;
  // Surroundings that can change a term's layout: a starting column, indentation, an enclosing
  // group or flattening, and text that follows. Some ignore the second term.
  const std::vector<std::pair<const char*, Context>> contexts = {
      {"alone", [](Doc a, Doc) { return a; }},
      {"after a text", [](Doc a, Doc) { return document::beside(document::text("abc"), std::move(a)); }},
      {"rule", rule},
      {"rules in a block",
       [&](Doc a, Doc b) {
         return document::beside(document::text("(RULES"),
                                 document::nest(4, document::beside(document::linebreak(),
                                                                    document::align(document::vcat(
                                                                        {rule(a, b), rule(b, a), document::text("z")})))),
                                 document::linebreak(), document::char_(U')'));
       }},
      {"filled", [](Doc a, Doc b) { return document::fillSep({a, document::text("mid"), b, a}); }},
      {"listed", [](Doc a, Doc b) {
         return document::encloseSep(document::char_(U'['), document::char_(U']'), document::char_(U','), {a, b});
       }},
      {"grouped", [](Doc a, Doc b) { return document::beside(document::group(a), document::line(), b); }},
      {"flattened", [](Doc a, Doc b) { return document::beside(document::flatten(a), document::line(), b); }},
      {"before a long line",
       [](Doc a, Doc b) {
         return document::beside(a, document::nest(3, document::beside(document::linebreak(),
                                                                       document::text("0123456789abcdefghij"), b)));
       }},
      {"underlined", [](Doc a, Doc b) { return document::beside(document::underline(a), document::softline(), b); }},
  };
  // The fixed seed repeats the same terms on each run, so a failure can be reproduced.
  std::mt19937 gen(20261221);
  for (int i = 0; i < 250; ++i) {
    T s = randomTerm(gen, 1 + i % 6);
    // This depth moves on every third round while that of `s` moves every round, so shallow terms
    // also meet deep ones: round 7 uses depths 2 and 3.
    T t = randomTerm(gen, 1 + (i / 3) % 6);
    for (const auto& [what, context] : contexts) {
      Doc one = context(fast(s), fast(t));
      Doc nodes = context(general(s), general(t));
      // With ribbon 0.5 a line may also be too full because of its text without the indentation,
      // not just because of its total width.
      for (float ribbon : {1.0f, 0.5f}) {
        for (std::int64_t width : {0, 1, 3, 5, 8, 11, 14, 18, 23, 30, 40, 60, 400}) {
          document::Rendered a = document::renderSmart(ribbon, width, one);
          document::Rendered b = document::renderSmart(ribbon, width, nodes);
          ASSERT_EQ(document::displayS(a), document::displayS(b))
              << what << ", " << show(s) << ", " << show(t) << ", width " << width << ", ribbon " << ribbon;
          ASSERT_EQ(a.failed, b.failed);
        }
      }
    }
  }
}

// `prettyTermTree` gives up at the first such name, and the term is built again from the start. At
// width 8 the line inside the name breaks along with the list around it and continues at column 1,
// where that list's "(" stands.
TEST(TermPretty, NamesThatAreNoPlainTextAreBuiltNodeByNode) {
  // A name with a line feed inside is `text`, `line`, `text`: a line break
  // outside any list, a space inside a list that fits.
  Printer<std::string> fun = [](const std::string& f) { return document::string(f == "g" ? "g\ng" : f); };
  Printer<std::string> var = [](const std::string& x) { return document::underline(document::text(x)); };
  EXPECT_EQ(render(400, prettyTerm<std::string, std::string>(fun, document::string, term("g(a)"))), "g\ng(a())");
  EXPECT_EQ(render(400, prettyTerm<std::string, std::string>(fun, document::string, term("f(g(a), x)"))),
            "f(g g(a()),x)");
  EXPECT_EQ(render(8, prettyTerm<std::string, std::string>(fun, document::string, term("f(g(a), x)"))),
            "f(g\n g(a())\n ,x)");
  EXPECT_EQ(render(400, prettyTerm<std::string, std::string>(document::string, var, term("f(a, x)"))),
            "f(a(),\x1b[4mx\x1b[0m)");
}

// The inner call starts and finishes a whole term while the outer one is half built, so the two
// builds must not share working state.
TEST(TermPretty, PrintersMayPrintTermsThemselves) {
  // Each symbol is written as the rendered text of another term, built
  // while the outer term is being built.
  Printer<std::string> inner = [](const std::string& f) {
    return document::text(render(400, prettyTerm<std::string, std::string>(document::string, document::string,
                                                                           term("k(" + f + ", z)"))));
  };
  EXPECT_EQ(render(400, prettyTerm<std::string, std::string>(inner, document::string, term("f(x, g(y, a))"))),
            "k(f(),z)(x,k(g(),z)(y,k(a(),z)()))");
  // The rendered symbol "k(f(),z)" is 8 characters wide, so the comma lines up under the "(" at
  // column 8. The second line then exceeds width 12, having no further place to break.
  EXPECT_EQ(render(12, prettyTerm<std::string, std::string>(inner, document::string, term("f(x, a)"))),
            "k(f(),z)(x\n        ,k(a(),z)())");
}

}  // namespace
}  // namespace rewriting::term
