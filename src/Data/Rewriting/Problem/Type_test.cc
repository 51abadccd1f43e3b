/*
 * Checks a problem's text form, the equality of its parts, the joining of its rule lists and the
 * mapping of its symbols and variables. Most checks build a value in memory, turn it into text
 * with `show` or `showsPrec` and compare that with an exact string, so any change to spacing,
 * field order or escaping fails here. The two mapping tests share one sample problem, which each
 * gets as a fresh copy, so the tests can run in any order.
 */
#include "Data/Rewriting/Problem/Type.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "testing/TermNotation.h"

namespace rewriting {
namespace {

using PI = Problem<int, int>;
using PS = Problem<std::string, std::string>;
using testing::rule;
using testing::rules;

TEST(ProblemType, InitialProblemTextForm) {
  EXPECT_EQ(show(PI{}),
            "Problem {startTerms = AllTerms, strategy = Full, theory = Nothing, rules = RulesPair {strictRules = [], "
            "weakRules = []}, variables = [], symbols = [], signature = Nothing, comment = Nothing}");
}

TEST(ProblemType, RecordTextFormAtBothLevels) {
  PI p;
  p.startTerms = StartTerms::BasicTerms;
  p.strategy = Strategy::Innermost;
  p.theory = std::vector<Theory<int, int>>{Equations<int, int>{}};
  p.variables = {1};
  // The repeated 2 must come out twice, as the symbol list is printed as held and not as a set.
  p.symbols = {2, 2};
  p.signature = std::vector<std::pair<int, Arity>>{{2, 0}};
  const std::string text =
      "Problem {startTerms = BasicTerms, strategy = Innermost, theory = Just [Equations []], rules = RulesPair "
      "{strictRules = [], weakRules = []}, variables = [1], symbols = [2,2], signature = Just [(2,0)], comment = "
      "Nothing}";
  EXPECT_EQ(show(p), text);
  // Level 11 stands for an argument position, where a record needs parentheses; `show` above gives
  // the same text without them.
  std::string field;
  showsPrec(field, 11, p);
  EXPECT_EQ(field, "(" + text + ")");
}

TEST(ProblemType, FieldTextForms) {
  struct Case {
    std::string got, want;
  };
  // Plain names such as `Outermost` ignore the level, while constructors with arguments gain
  // parentheses from 11 on.
  auto at11 = [](const auto& x) {
    std::string out;
    showsPrec(out, 11, x);
    return out;
  };
  RulesPair<int, int> rp{{Rule<int, int>{Term<int, int>::Fun(1), Term<int, int>::Var(2)}}, {}};
  // In the escape case, bytes C3 88 are the UTF-8 form of code point 200, so the text holds \200.
  // The \& after it keeps the following digit 1 from being read as part of the number. The C++
  // literal is split for a like reason: a hex escape would otherwise swallow the 1.
  const Case cases[] = {
      {at11(Strategy::Outermost), "Outermost"},
      {at11(StartTerms::BasicTerms), "BasicTerms"},
      {at11(rp), "(RulesPair {strictRules = [Rule {lhs = Fun 1 [], rhs = Var 2}], weakRules = []})"},
      {show(Theory<int, int>{SymbolProperty<int>{"AC", {1, 2}}}), "SymbolProperty \"AC\" [1,2]"},
      {at11(Theory<int, int>{SymbolProperty<int>{"C", {}}}), "(SymbolProperty \"C\" [])"},
      {show(Theory<int, int>{Equations<int, int>{rp.strictRules}}), "Equations [Rule {lhs = Fun 1 [], rhs = Var 2}]"},
      {show(std::optional<std::string>("a\n\"b\"")), "Just \"a\\n\\\"b\\\"\""},
      {show(std::optional<std::string>("\xC3\x88"
                                       "1")),
       "Just \"\\200\\&1\""},
      {show(std::optional<std::vector<std::pair<int, Arity>>>(std::vector<std::pair<int, Arity>>{{3, -1}, {4, 2}})),
       "Just [(3,-1),(4,2)]"},
      {show(std::vector<std::string>{"x", "y'"}), "[\"x\",\"y'\"]"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(ProblemType, EqualityOfTheoryAndRulesPair) {
  using Th = Theory<std::string, std::string>;
  EXPECT_NE(Th(SymbolProperty<std::string>{"AC", {"a"}}), Th(SymbolProperty<std::string>{"AC", {"a", "a"}}));
  EXPECT_NE(Th(SymbolProperty<std::string>{"AC", {"a"}}), Th(SymbolProperty<std::string>{"C", {"a"}}));
  EXPECT_EQ(Th(Equations<std::string, std::string>{}), Th(Equations<std::string, std::string>{}));
  // Both sides are empty, so only the kind of entry held by the variant tells them apart.
  EXPECT_NE(Th(SymbolProperty<std::string>{"", {}}), Th(Equations<std::string, std::string>{}));
  EXPECT_EQ(Strategy::Innermost, Strategy::Innermost);
  EXPECT_NE(Strategy::Innermost, Strategy::Full);
  auto r = rules({"f(x) -> x"});
  RulesPair<std::string, std::string> strict{r, {}};
  RulesPair<std::string, std::string> weak{{}, r};
  EXPECT_NE(strict, weak);
  // The rules are built a second time, so equality has to come from their contents. The extra
  // parentheses keep the macro from splitting its argument at the commas inside the braces.
  EXPECT_EQ(strict, (RulesPair<std::string, std::string>{rules({"f(x) -> x"}), {}}));
}

TEST(ProblemType, AllRulesIsStrictThenWeak) {
  auto r1 = rule("f(x) -> x");
  auto r2 = rule("g(x) -> x");
  auto r3 = rule("a -> b");
  EXPECT_EQ(allRules(RulesPair<std::string, std::string>{{r1, r2}, {r3}}), (std::vector{r1, r2, r3}));
  EXPECT_TRUE(allRules(RulesPair<std::string, std::string>{}).empty());
  // A rule that is both strict and weak stays in the result twice; nothing is merged.
  EXPECT_EQ(allRules(RulesPair<std::string, std::string>{{r1}, {r1}}), (std::vector{r1, r1}));
}

// The property name and the comment reuse symbol names, so a map that wrongly touched them would
// show in the text. The repeated entries, and the arity 5 for `g`, which the rules use with one
// argument, must pass through unchanged.
PS sample() {
  PS p;
  p.startTerms = StartTerms::BasicTerms;
  p.strategy = Strategy::Outermost;
  p.theory = std::vector<Theory<std::string, std::string>>{
      SymbolProperty<std::string>{"f", {"f", "g"}},
      Equations<std::string, std::string>{rules({"f(x, y) -> f(y, x)"})}};
  p.rules = {rules({"f(x, g(y)) -> g(x)"}), rules({"a -> b"})};
  p.variables = {"x", "y", "x"};
  p.symbols = {"f", "g", "g", "a", "b"};
  p.signature = std::vector<std::pair<std::string, Arity>>{{"f", 2}, {"g", 5}};
  p.comment = "f and g";
  return p;
}

TEST(ProblemType, MapReachesEverySymbolAndVariableOccurrence) {
  // The two suffixes differ, so a symbol function applied to a variable, or the reverse, changes
  // the expected text.
  auto fs = [](const std::string& f) { return f + "'"; };
  auto fv = [](const std::string& x) { return x + "1"; };
  EXPECT_EQ(show(problem::map(fs, fv, sample())),
            "Problem {startTerms = BasicTerms, strategy = Outermost, theory = Just [SymbolProperty \"f\" "
            "[\"f'\",\"g'\"],Equations [Rule {lhs = Fun \"f'\" [Var \"x1\",Var \"y1\"], rhs = Fun \"f'\" [Var "
            "\"y1\",Var \"x1\"]}]], rules = RulesPair {strictRules = [Rule {lhs = Fun \"f'\" [Var \"x1\",Fun \"g'\" "
            "[Var \"y1\"]], rhs = Fun \"g'\" [Var \"x1\"]}], weakRules = [Rule {lhs = Fun \"a'\" [], rhs = Fun \"b'\" "
            "[]}]}, variables = [\"x1\",\"y1\",\"x1\"], symbols = [\"f'\",\"g'\",\"g'\",\"a'\",\"b'\"], signature = "
            "Just [(\"f'\",2),(\"g'\",5)], comment = Just \"f and g\"}");
}

TEST(ProblemType, MapWithIdentitiesKeepsPresenceAndMergesImages) {
  auto id = [](const std::string& s) { return s; };
  PS p = sample();
  // The texts are compared because `Problem` defines no equality of its own.
  EXPECT_EQ(show(problem::map(id, id, p)), show(p));
  // A theory or signature that is present but empty prints as `Just []` and must not turn into
  // `Nothing`; the default problem below checks the opposite case.
  PS empty;
  empty.theory.emplace();
  empty.signature.emplace();
  EXPECT_EQ(show(problem::map(id, id, empty)), show(empty));
  EXPECT_EQ(show(problem::map(id, id, PS{})), show(PS{}));
  // Sending `g` to `f` makes two symbols collide. The list f, g, g, a, b becomes f, f, f, a, b,
  // and the signature keeps both entries for `f`, with arities 2 and 5, in their old order.
  auto merge = [](const std::string& f) { return f == "g" ? std::string("f") : f; };
  PS m = problem::map(merge, id, p);
  EXPECT_EQ(m.symbols, (std::vector<std::string>{"f", "f", "f", "a", "b"}));
  EXPECT_EQ(show(m.signature), "Just [(\"f\",2),(\"f\",5)]");
}

}  // namespace
}  // namespace rewriting
