/*
 * Pins down the debug text, the ordering and the mapping of the rule type. Rules over integers
 * show how numbers are written as fields, while rules parsed from text serve the order and mapping
 * tests.
 */
#include "Data/Rewriting/Rule/Type.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <compare>
#include <string>
#include <vector>

#include "testing/TermNotation.h"

namespace rewriting {
namespace {

using RI = Rule<int, int>;
using TI = Term<int, int>;
using testing::rule;
using testing::term;

TEST(RuleType, DebugTextForm) {
  RI r{TI::Fun(1, {TI::Var(2)}), TI::Var(2)};
  EXPECT_EQ(show(r), "Rule {lhs = Fun 1 [Var 2], rhs = Var 2}");
  std::string field;
  // Level 11 stands for a constructor's field and adds the parentheses that show, at level 0,
  // leaves out.
  showsPrec(field, 11, r);
  EXPECT_EQ(field, "(Rule {lhs = Fun 1 [Var 2], rhs = Var 2})");
  EXPECT_EQ(show(std::vector<RI>{}), "[]");
  // List elements are written at level 0 and stay bare, but -4 is a field of Var and is enclosed.
  EXPECT_EQ(show(std::vector<RI>{r, RI{TI::Fun(3), TI::Var(-4)}}),
            "[Rule {lhs = Fun 1 [Var 2], rhs = Var 2},Rule {lhs = Fun 3 [], rhs = Var (-4)}]");
}

TEST(RuleType, OrderedByLeftThenRightSide) {
  EXPECT_LT(rule("x -> a"), rule("f(x) -> a"));
  EXPECT_LT(rule("f(a) -> a"), rule("f(a) -> b"));
  // The left sides decide first: f(b) is greater than f(a), and the smaller right side a no longer
  // counts.
  EXPECT_GT(rule("f(b) -> a"), rule("f(a) -> b"));
  EXPECT_EQ(rule("f(x) -> g(x)") <=> rule("f(x) -> g(x)"), std::weak_ordering::equivalent);
  EXPECT_EQ(rule("f(x) -> g(x)"), rule("f(x) -> g(x)"));
  EXPECT_NE(rule("f(x) -> g(x)"), rule("g(x) -> f(x)"));
  // A variable sorts before a function term, so x -> y comes first; the two rules with left side
  // f(a) are then ordered by a before b.
  std::vector<testing::R> rs{rule("f(a) -> b"), rule("x -> y"), rule("f(a) -> a"), rule("a -> a")};
  std::sort(rs.begin(), rs.end());
  EXPECT_EQ(rs, testing::rules({"x -> y", "a -> a", "f(a) -> a", "f(a) -> b"}));
}

TEST(RuleType, MapAndMapSides) {
  auto r = rule::map([](const std::string& f) { return f + "1"; }, [](const std::string& x) { return x + "2"; },
                     rule("f(x) -> g(x, y)"));
  EXPECT_EQ(r, rule("f1(x2) -> g1(x2, y2)"));
  // The function may change the symbol type: the names ff and g become their lengths 2 and 1,
  // while variables stay strings.
  auto s = rule::mapSides([](const testing::T& t) { return term::map([](const std::string& f) { return f.size(); },
                                                                      [](const std::string& x) { return x; }, t); },
                          rule("ff(x) -> g"));
  EXPECT_EQ(show(s), "Rule {lhs = Fun 2 [Var \"x\"], rhs = Fun 1 []}");
}

}  // namespace
}  // namespace rewriting
