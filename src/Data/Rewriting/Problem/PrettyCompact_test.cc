/*
 * Compares the compact writer's text with the general writer's for the same problem, so the
 * general writer is the measure of what is right. `sameText` does this for problems with string
 * names: it renders one side through the document library, converts the other with
 * `fromTextProblem`, and reports the first line that differs. Names are stretched until lines end
 * just before, on and just past the page edge, where the choice between one line and a broken rule
 * is made. The deep-term and sink tests fill the node array of a compact problem by hand, and the
 * last test runs over a corpus of files.
 */
#include "Data/Rewriting/Problem/PrettyCompact.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Data/Rewriting/Problem/Parse.h"
#include "Data/Rewriting/Problem/Pretty.h"
#include "document/Render.h"
#include "testing/Corpus.h"
#include "testing/TermNotation.h"
#include "text/Utf8.h"

namespace rewriting::compact {
namespace {

using TextProblem = rewriting::Problem<std::string, std::string>;
using T = rewriting::Term<std::string, std::string>;
using TextRule = rewriting::Rule<std::string, std::string>;

// Unsigned, because the column sums compared with it are `std::size_t`; a signed page width would
// mix signs in those comparisons.
constexpr std::size_t kPage = pageWidth;

// What the general writer gives for `q`, as the tool renders it.
std::string general(const TextProblem& q) {
  // Both names and variables go through `document::string`, the setting for which the two writers
  // are to agree; it also makes a line feed in a name a line break.
  auto doc = problem::prettyWST<std::string, std::string>(document::string, document::string, q);
  return document::displayS(document::renderSmart(ribbonFraction, pageWidth, doc));
}

// A final line feed adds no empty line: "a\n" and "a" both give the one line "a".
std::vector<std::string> splitLines(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Both writers give the same text for `q`; on a difference, the first
// line that differs.
::testing::AssertionResult sameText(const TextProblem& q) {
  // The whole texts decide the result; the split into lines serves the failure message alone.
  std::string want = general(q);
  std::string got = writeProblem(fromTextProblem(q));
  if (got == want) return ::testing::AssertionSuccess();
  auto a = splitLines(want), b = splitLines(got);
  // The index stops at the end of the shorter text, so a text that is a prefix of the other is
  // shown as "(end)" against the other's next line.
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return ::testing::AssertionFailure() << "line " << i + 1 << "\n  general: " << (i < a.size() ? a[i] : "(end)")
                                       << "\n  compact: " << (i < b.size() ? b[i] : "(end)");
}

std::string repeat(std::string_view unit, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += unit;
  return s;
}

T var(std::string x) { return T::Var(std::move(x)); }
T fun(std::string f, std::vector<T> args = {}) { return T::Fun(std::move(f), std::move(args)); }

// The width of a term's one-line form, each name counted as a text
// document counts it.
std::size_t flatWidth(const T& t) {
  // For `f(x,y)` this gives 1 for the name, 2 for the parentheses, 1 for the comma and 1 for each
  // variable: 6. A constant still has its parentheses, so `a()` is 3 wide. It recurses on depth,
  // which suits the nesting of some hundred levels built here but not the million levels of the
  // deep-term test.
  if (t.isVar()) return text::codePoints(t.variable());
  std::size_t w = text::codePoints(t.symbol()) + 2 + (t.args().empty() ? 0 : t.args().size() - 1);
  for (const T& a : t.args()) w += flatWidth(a);
  return w;
}

TEST(CompactWriter, WorkedExamplesAndEmptyBlocks) {
  TextProblem empty;
  TextProblem everyBlockEmpty;
  // A block that is present but empty differs from an absent one: it is written with a body line
  // of blanks, whereas `empty` above gets VAR and RULES alone.
  everyBlockEmpty.theory = std::vector<rewriting::Theory<std::string, std::string>>{};
  everyBlockEmpty.signature = std::vector<std::pair<std::string, Arity>>{};
  everyBlockEmpty.comment = "";
  TextProblem emptyEntries;
  // Entries with nothing to list, and one whose name has no character: its "(" is followed
  // directly by the line break.
  emptyEntries.theory = std::vector<rewriting::Theory<std::string, std::string>>{
      rewriting::SymbolProperty<std::string>{"AC", {}}, rewriting::Equations<std::string, std::string>{},
      rewriting::SymbolProperty<std::string>{"", {"f"}}};
  TextProblem every;
  every.startTerms = StartTerms::BasicTerms;
  every.strategy = Strategy::Innermost;
  every.theory = std::vector<rewriting::Theory<std::string, std::string>>{
      rewriting::SymbolProperty<std::string>{"AC", {"plus", "times"}},
      rewriting::Equations<std::string, std::string>{{testing::rule("f(x, y) -> f(y, x)")}}};
  every.variables = {"x", "y"};
  every.signature = std::vector<std::pair<std::string, Arity>>{{"f", 2}, {"a", 0}};
  every.rules.strictRules = {testing::rule("f(a, x) -> x")};
  every.rules.weakRules = {testing::rule("a -> a")};
  TextProblem outermost = every;
  outermost.strategy = Strategy::Outermost;

  const std::pair<const TextProblem*, std::string> cases[] = {
      {&empty, "(VAR\n    \n)\n(RULES\n    \n)\n"},
      {&everyBlockEmpty, "(VAR\n    \n)\n(THEORY\n    \n)\n(SIG\n    \n)\n(RULES\n    \n)\n(COMMENT\n    \n)\n"},
      {&emptyEntries,
       "(VAR\n    \n)\n(THEORY\n    (AC\n        \n    )\n    \n    (EQUATIONS\n        \n    )\n    \n    (\n        f\n"
       "    )\n    \n)\n(RULES\n    \n)\n"},
      {&every,
       "(STARTTERM\n    CONSTRUCTOR-BASED\n)\n(STRATEGY\n    INNERMOST\n)\n(VAR\n    x y\n)\n(THEORY\n    (AC\n"
       "        plus times\n    )\n    \n    (EQUATIONS\n        f(x,y) == f(y,x)\n    )\n    \n)\n(SIG\n    (f 2) (a 0)\n)\n"
       "(RULES\n    f(a(),x) -> x\n    a() ->= a()\n)\n"},
      {&outermost, ""},
  };
  for (const auto& [q, text] : cases) {
    EXPECT_TRUE(sameText(*q));
    // A case without a text of its own is compared with the general writer only.
    if (!text.empty()) {
      EXPECT_EQ(writeProblem(fromTextProblem(*q)), text);
    }
  }
}

TEST(CompactWriter, CommentsAsTheyAre) {
  // Blanks at either end, line feeds, parentheses and multi-byte characters are where a writer
  // that trimmed, indented or escaped the comment would part from the general one.
  for (const char* c : {"", "  leading space", "two\nlines\n", "(nested (parentheses))", "\xce\xb1\xe2\x86\x92 \t end ",
                        "\n"}) {
    TextProblem q;
    q.variables = {"x"};
    q.comment = c;
    EXPECT_TRUE(sameText(q)) << c;
  }
}

// Units of names: ASCII, two-, three- and four-byte characters, and
// ill-formed UTF-8 (a lone continuation byte; a lead byte that swallows
// the byte after it).
const std::vector<std::string> kUnits = {"a", "\xce\xb1", "\xe2\x86\x92", "\xf0\x9f\x98\x80", "\x80", "\xc3"};

// Rules whose one-line form is `bulk` plus a name of `pad` units wide.
struct Shape {
  // Names the shape in failure messages.
  const char* what;
  // Builds the rule around a name; the test lengthens that name to move the end of the line column
  // by column.
  std::function<TextRule(const std::string& name)> rule;
};

std::vector<T> args(std::size_t n, const T& t) { return std::vector<T>(n, t); }

// Wraps from the inside out in a loop: depth 2 with `s` turns `t` into `s(s(t))`, and depth 0
// gives `t` back.
T nest(std::size_t depth, T t, const std::function<T(T)>& wrap) {
  for (std::size_t i = 0; i < depth; ++i) t = wrap(std::move(t));
  return t;
}

// With a name one column wide, each shape must stay narrower than 394 columns, or the test misses
// the narrow end of its range. The tightest is the last: as an equation it starts at 8 + 11 + 4 +
// 364 = 387 columns, for indentation, left side, spaced arrow and right side. Check this sum
// before making a shape larger.
std::vector<Shape> shapes() {
  return {
      {"wide constant on the right", [](const std::string& c) { return TextRule{fun("f", {var("x"), var("y")}), fun(c)}; }},
      {"wide head on the left",
       [](const std::string& c) { return TextRule{fun(c, {var("x"), var("y")}), fun("g", {var("x"), var("y")})}; }},
      {"wide variable, no list", [](const std::string& c) { return TextRule{var(c), var("x")}; }},
      {"many arguments on the left",
       [](const std::string& c) { return TextRule{fun("h", args(150, var("x"))), fun(c)}; }},
      {"many arguments on the right",
       [](const std::string& c) {
         // The 80 constants `k()` take 240 columns and their commas 80 more, so the growing name
         // is the head of the last argument, near the end of the line.
         auto as = args(80, fun("k"));
         as.push_back(fun(c, {var("x"), var("y")}));
         return TextRule{fun("f", {var("x")}), fun("h", as)};
       }},
      {"deep unary nesting",
       [](const std::string& c) {
         // Each level of `s` costs 3 columns, so 120 levels fill 360, and all their closing
         // parentheses follow the growing name.
         return TextRule{nest(120, fun(c), [](T t) { return fun("s", {std::move(t)}); }), var("x")};
       }},
      {"unary nesting over a list",
       [](const std::string& c) {
         return TextRule{var("x"),
                         nest(110, fun("g", {var("x"), fun(c)}), [](T t) { return fun("s", {std::move(t)}); })};
       }},
      {"deep binary nesting",
       [](const std::string& c) {
         // Each level adds `f(x,` and `)`, 5 columns, so a break may fall at any of 70 nested
         // lists.
         return TextRule{nest(70, fun(c), [](T t) { return fun("f", {var("x"), std::move(t)}); }), fun("a")};
       }},
      {"lists inside lists",
       [](const std::string& c) {
         auto as = args(30, fun("p", {var("x"), fun("q", {var("y"), var("z")})}));
         as.push_back(var(c));
         return TextRule{fun("g", {fun("q", {var("y"), var("z")}), var("x")}), fun("m", as)};
       }},
  };
}

// Rule lines within 6 columns of the page width, for each shape, unit of
// names, arrow and indentation: the same text both ways, and one line
// exactly when the line ends on the page.
TEST(CompactWriter, RulesAroundTheLineLimit) {
  // Count both outcomes, so that the test can't pass with rules that all fell on one side of the
  // limit.
  int broken = 0, oneLine = 0;
  for (const Shape& shape : shapes()) {
    for (const std::string& unit : kUnits) {
      for (int where = 0; where < 3; ++where) {  // strict rules, weak rules, equations
        // Equations stand in an entry inside THEORY, two levels of 4 columns deep; rules stand one
        // level deep.
        const std::size_t indent = where == 2 ? 8 : 4;
        // "->=" takes 3 columns, "->" and "==" take 2.
        const std::size_t arrow = where == 1 ? 3 : 2;
        std::vector<TextRule> rs;
        std::vector<std::size_t> lineWidths;
        // The loop has no bound of its own: it ends once the widening name carries the line past
        // 406 columns.
        for (std::size_t units = 1;; ++units) {
          TextRule r = shape.rule(repeat(unit, units));
          // The one-line width, with a space on each side of the arrow: `f(x,y) -> c()` in RULES
          // is 4 + 6 + 1 + 2 + 1 + 3 = 17.
          std::size_t w = indent + flatWidth(r.lhs) + 1 + arrow + 1 + flatWidth(r.rhs);
          if (w > kPage + 6) break;
          // Drops rules too far below the limit, and names that are a unit longer but no wider, as
          // when a lead byte swallows the next one.
          if (w < kPage - 6 || (!lineWidths.empty() && lineWidths.back() == w)) continue;
          lineWidths.push_back(w);
          rs.push_back(std::move(r));
        }
        // Where the width grows by single columns there are 13 rules, from 394 to 406; fewer than
        // 6 would leave the limit poorly covered.
        ASSERT_GE(rs.size(), 6u) << shape.what << ", unit " << unit;
        TextProblem q;
        q.variables = {"x", "y", "z"};
        if (where == 2) {
          q.theory = std::vector<rewriting::Theory<std::string, std::string>>{
              rewriting::Equations<std::string, std::string>{rs}};
        } else {
          (where == 0 ? q.rules.strictRules : q.rules.weakRules) = rs;
        }
        // Must hold before the line counts below mean anything: they look at the compact text
        // alone.
        ASSERT_TRUE(sameText(q)) << shape.what << ", unit " << unit << ", indentation " << indent;
        // A rule's first line stands in the rule's column, its other lines
        // deeper.
        auto lines = splitLines(writeProblem(fromTextProblem(q)));
        // The heading as a whole line, with the 4 blanks of a theory entry. `at` is then the line
        // of the first rule; without the heading it lies past the end and the assertion in the
        // loop stops the test.
        std::string head = where == 2 ? "    (EQUATIONS" : "(RULES";
        std::size_t at = std::find(lines.begin(), lines.end(), head) - lines.begin() + 1;
        // Rules are written in the order given, so the widths can be matched to them one after the
        // other.
        for (std::size_t w : lineWidths) {
          ASSERT_LT(at, lines.size());
          // Lines of this rule. The next rule starts in the rule column and the block's ")" left
          // of it, so either one ends the count.
          std::size_t n = 1;
          while (at + n < lines.size() && lines[at + n].find_first_not_of(' ') > indent) ++n;
          // A width of 400 still fits, 401 does not.
          EXPECT_EQ(n == 1, w <= kPage) << shape.what << ", unit " << unit << ", a line of " << w;
          ++(n == 1 ? oneLine : broken);
          at += n;
        }
      }
    }
  }
  EXPECT_GT(broken, 300);
  EXPECT_GT(oneLine, 300);
}

// Filled lists of items of many widths, for each unit of names: VAR, SIG
// with arities of several lengths and signs, and a property of a theory.
TEST(CompactWriter, FilledListsAroundTheLineLimit) {
  for (const std::string& unit : kUnits) {
    // The widths near 400 sit around the room left by the indentation: in VAR a name of 396 behind
    // 4 blanks ends exactly on the page and one of 397 runs over.
    for (std::size_t w : {1, 2, 3, 4, 5, 7, 13, 50, 131, 198, 391, 395, 396, 397, 400, 500}) {
      TextProblem q;
      std::vector<std::string> names;
      // Some 3000 units of names in all, so that lists run over several lines: 3003 names for
      // width 1, 9 for width 500. Names at even places are one unit shorter, except at width 1, so
      // neighbours differ in width.
      for (std::size_t i = 0; i < 3000 / w + 3; ++i) names.push_back(repeat(unit, w - (i % 2 == 0 && w > 1)));
      q.variables = names;
      q.signature.emplace();
      // Texts of 1, 1, 2, 5 and 20 columns. The last is the least 64-bit integer, which has no
      // positive counterpart; it is put as a difference because 9223372036854775808 fits no signed
      // 64-bit literal.
      const Arity arities[] = {0, 7, -3, 12345, -9223372036854775807 - 1};
      for (std::size_t i = 0; i < names.size(); ++i) q.signature->emplace_back(names[i], arities[i % 5]);
      // The same names again, now 8 columns in, under an entry name that is itself up to 500 units
      // wide; a short entry follows the long one.
      q.theory = std::vector<rewriting::Theory<std::string, std::string>>{
          rewriting::SymbolProperty<std::string>{repeat(unit, w), names},
          rewriting::SymbolProperty<std::string>{"C", {names.front()}}};
      EXPECT_TRUE(sameText(q)) << "unit " << unit << ", width " << w;
    }
  }
  // Names of every width from 1 to 40, each twice.
  TextProblem q;
  for (std::size_t w = 1; w <= 40; ++w)
    for (int k = 0; k < 2; ++k) q.variables.push_back(repeat("v", w));
  q.signature = std::vector<std::pair<std::string, Arity>>{};
  // The byte length is the width here, as these names are ASCII.
  for (const auto& v : q.variables) q.signature->emplace_back(v, static_cast<Arity>(v.size()));
  EXPECT_TRUE(sameText(q));
}

TEST(CompactWriter, NamesOfNoCharacterOrWithLineFeeds) {
  TextProblem q;
  q.variables = {"", "x", ""};
  q.signature = std::vector<std::pair<std::string, Arity>>{{"", 0}, {"f", 2}};
  // Without names, the first left side is just "(,())"; separators and parentheses must still be
  // written.
  q.rules.strictRules = {TextRule{fun("", {var(""), fun("")}), var("")}, TextRule{var(""), fun("f", {var("x"), var("")})}};
  EXPECT_TRUE(sameText(q));
  // A line feed in a name is a line break of the general writer's layout.
  q.variables.push_back("a\nb");
  // The right side alone, 398 characters and "()", is 400 wide, so behind its indentation this
  // rule can't fit on one line, besides having line feeds in its names.
  q.rules.weakRules = {TextRule{fun("f\ng", {var("x"), var("a\nb")}), fun(repeat("c", 398))}};
  EXPECT_TRUE(sameText(q));
}

// Terms a million nodes deep, and long lists: no recursion on depth, and
// the same text.
TEST(CompactWriter, DeepAndLongTerms) {
  Problem p;
  NameId s = p.names.intern("s"), zero = p.names.intern("0"), f = p.names.intern("f"), x = p.names.intern("x");
  // Appends both sides to the shared node array in prefix order, a symbol before its arguments. A
  // term is referred to by the index of its first node, so each index is taken before its nodes go
  // in.
  auto rule = [&](std::vector<Node> lhs, std::vector<Node> rhs) {
    auto l = static_cast<TermRef>(p.nodes.size());
    p.nodes.insert(p.nodes.end(), lhs.begin(), lhs.end());
    auto r = static_cast<TermRef>(p.nodes.size());
    p.nodes.insert(p.nodes.end(), rhs.begin(), rhs.end());
    p.strictRules.push_back({l, r});
  };
  std::vector<Node> unary(1000000, Node{s, 1});
  unary.push_back({zero, 0});
  rule(unary, {{zero, 0}});
  // 200000 levels of `s` over `f(x,0())`: a deep right side that ends in a list.
  std::vector<Node> overList(200000, Node{s, 1});
  overList.insert(overList.end(), {{f, 2}, {x, variableArity}, {zero, 0}});
  rule({{x, variableArity}}, overList);
  // One list of 100000 variables, 200002 columns on one line, to go with the deep terms.
  std::vector<Node> wide{{f, 100000}};
  wide.insert(wide.end(), 100000, Node{x, variableArity});
  rule(wide, {{x, variableArity}});
  p.variables = {x};
  std::string out = writeProblem(p);
  // The comparison also sends these terms through `toTextProblem` and the general writer, so
  // neither of them may recurse on depth either.
  EXPECT_EQ(out, general(toTextProblem(p)));
  EXPECT_TRUE(out.starts_with("(VAR\n    x\n)\n(RULES\n    s(s(s(s"));
}

// Written text reaches the sink in large pieces, in order.
TEST(CompactWriter, SinkTakesLargePieces) {
  Problem p;
  NameId x = p.names.intern("x"), f = p.names.intern("function");
  for (int i = 0; i < 100000; ++i) {
    auto l = static_cast<TermRef>(p.nodes.size());
    p.nodes.insert(p.nodes.end(), {{f, 2}, {x, variableArity}, {x, variableArity}});
    // The right side is the node after `f`, the first `x` of the left side: a term may share nodes
    // with another.
    p.strictRules.push_back({l, static_cast<TermRef>(l + 1)});
  }
  p.comment = std::string(300000, 'c');
  std::vector<std::size_t> sizes;
  std::string text;
  // The piece is appended at once, since a `std::string_view` owns no text.
  writeProblem(p, [&](std::string_view s) {
    sizes.push_back(s.size());
    text += s;
  });
  EXPECT_EQ(text, writeProblem(p));
  EXPECT_TRUE(text.starts_with("(VAR\n    \n)\n(RULES\n    function(x,x) -> x\n    function(x,x) -> x\n"));
  // Only the pieces around the long comment, which passes whole, are short.
  for (std::size_t i = 0; i + 3 < sizes.size(); ++i) EXPECT_GE(sizes[i], 60000u) << i;
  // A rule line has 23 bytes, so rules and comment come to some 2.6 million bytes, and the bound
  // works out as fewer than 46 pieces.
  EXPECT_LT(sizes.size(), text.size() / 60000 + 3);
}

// Every problem of the corpus, read by the exact reader, gives the same
// text both ways; and again with every name made longer, which breaks
// many of their rules.
TEST(CompactWriter, CorpusBothWays) {
  namespace fs = std::filesystem;
  std::setlocale(LC_ALL, "C.UTF-8");
  if (auto why = corpus::missing()) GTEST_SKIP() << *why;
  std::vector<fs::path> files = corpus::problemFiles(corpus::folder());
  ASSERT_GT(files.size(), 10000u);
  std::size_t compared = 0, stretched = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::ifstream in(files[i], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto read = problem::fromString(text.str());
    // Files that the reader rejects are passed over; the count at the end makes sure that enough
    // were compared.
    if (!read.ok()) continue;
    const TextProblem& q = read.value();
    ASSERT_EQ(writeProblem(fromTextProblem(q)), general(q)) << files[i];
    ++compared;
    if (i % 5 != 0) continue;
    Problem p = fromTextProblem(q);
    NameTable longer;
    // The nodes refer to names by id, so every name must keep its id in the new table. Interning
    // in id order does that, and the common suffix keeps different names different. It adds 11
    // columns but 12 bytes to each name.
    for (NameId id = 0; id < p.names.size(); ++id) longer.intern(std::string(p.names.text(id)) + "\xce\xb1_long_name");
    p.names = std::move(longer);
    ASSERT_EQ(writeProblem(p), general(toTextProblem(p))) << files[i] << " with longer names";
    ++stretched;
  }
  EXPECT_GT(compared, 10000u);
  EXPECT_GT(stretched, 2000u);
  // `setlocale` acts on the whole process, so "C" is put back for tests that run after this one.
  std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace rewriting::compact
