/*
 * Checks the predicates, listings, mappings and instance tests for a single rule against small
 * rules written as text. In that notation x and y are variables, while a and b are symbols without
 * arguments. Table rows are parsed afresh for each check loop and traced, so a failure names its
 * rule. Expected lists and call counts rely on the left side being handled before the right.
 */
#include "Data/Rewriting/Rule/Ops.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/TermNotation.h"

namespace rewriting {
namespace {

using testing::R;
using testing::rule;
using testing::T;
using Strings = std::vector<std::string>;

TEST(RuleOps, VariablePropertiesOfSingleRules) {
  struct Case {
    const char* r;
    bool linear, erasing, creating, duplicating, collapsing, expanding, valid;
  };
  // Duplicating compares occurrences per variable: f(x, x) -> g(x, x) has two on each side and is
  // not duplicating, while f(x, x, y) -> g(x, y, y) is, because y grows from one to two. In f(x)
  // -> y the count of y grows from zero to one, so the rule is creating and duplicating at once. A
  // rule is invalid when it creates a variable or when its left side is a variable, as in x ->
  // f(x).
  const Case cases[] = {
      {"f(x, x) -> x", false, false, false, false, true, false, true},
      {"f(x) -> g(x, x)", false, false, false, true, false, false, true},
      {"f(x) -> g(x)", true, false, false, false, false, false, true},
      {"f(x, y) -> x", true, true, false, false, true, false, true},
      {"f(x) -> y", true, true, true, true, true, false, false},
      {"x -> f(x)", true, false, false, false, false, true, false},
      {"x -> y", true, true, true, true, true, true, false},
      {"a -> b", true, false, false, false, false, false, true},
      {"f(x, x) -> g(x, x)", false, false, false, false, false, false, true},
      {"f(x, x, y) -> g(x, y, y)", false, false, false, true, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.r);
    R r = rule(c.r);
    EXPECT_EQ(rule::isLinear(r), c.linear);
    EXPECT_EQ(rule::isErasing(r), c.erasing);
    EXPECT_EQ(rule::isCreating(r), c.creating);
    EXPECT_EQ(rule::isDuplicating(r), c.duplicating);
    EXPECT_EQ(rule::isCollapsing(r), c.collapsing);
    EXPECT_EQ(rule::isExpanding(r), c.expanding);
    EXPECT_EQ(rule::isValid(r), c.valid);
  }
}

TEST(RuleOps, SidesAreJudgedOnTheirOwn) {
  struct Case {
    const char* r;
    bool leftLinear, rightLinear, linear, leftGround, rightGround, ground;
  };
  // Occurrences are not added up across the arrow: f(x) -> g(x) is linear although x stands on
  // both sides. The combined property needs both sides, so a -> g(y, y) is neither linear nor
  // ground because of its right side alone.
  const Case cases[] = {
      {"f(x, x) -> x", false, true, false, false, false, false},
      {"f(x) -> g(x)", true, true, true, false, false, false},
      {"f(x) -> a", true, true, true, false, true, false},
      {"a -> g(y, y)", true, false, false, true, false, false},
      {"a -> b", true, true, true, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.r);
    R r = rule(c.r);
    EXPECT_EQ(rule::isLeftLinear(r), c.leftLinear);
    EXPECT_EQ(rule::isRightLinear(r), c.rightLinear);
    EXPECT_EQ(rule::isLinear(r), c.linear);
    EXPECT_EQ(rule::isLeftGround(r), c.leftGround);
    EXPECT_EQ(rule::isRightGround(r), c.rightGround);
    EXPECT_EQ(rule::isGround(r), c.ground);
  }
}

TEST(RuleOps, SymbolsAndVariablesLeftSideFirst) {
  R r = rule("f(x, g(y)) -> h(y, a)");
  EXPECT_EQ(rule::funs(r), (Strings{"f", "g", "h", "a"}));
  EXPECT_EQ(rule::funsDL(r, {"c"}), (Strings{"f", "g", "h", "a", "c"}));
  // One entry per occurrence: y stands once on each side and is listed twice.
  EXPECT_EQ(rule::vars(r), (Strings{"x", "y", "y"}));
  EXPECT_EQ(rule::varsDL(r, {"z"}), (Strings{"x", "y", "y", "z"}));
}

TEST(RuleOps, BothStopsAfterAFailingLeftSide) {
  int calls = 0;
  auto ground = [&](const T& t) {
    ++calls;
    return term::isGround(t);
  };
  EXPECT_FALSE(rule::both(ground, rule("f(x) -> a")));
  // f(x) is not ground, so the right side is not tested. The ground rule a -> b then needs both
  // tests, which brings the count to 1 + 2 = 3.
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(rule::both(ground, rule("a -> b")));
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(rule::left([](const T& t) { return term::funs(t).size(); }, rule("f(a) -> b")), 2u);
  EXPECT_EQ(rule::right([](const T& t) { return term::isVar(t); }, rule("f(a) -> x")), true);
}

TEST(RuleOps, MapRenameAndMapSidesKeepTheSidesInPlace) {
  auto up = [](const std::string& s) { return s + "'"; };
  auto id = [](const std::string& s) { return s; };
  // Symbols take the first mapper and variables the second; swapped mappers would show up as f(x')
  // instead of f'(x).
  EXPECT_EQ(rule::map(up, id, rule("f(x) -> g(x)")), (R{T::Fun("f'", {T::Var("x")}), T::Fun("g'", {T::Var("x")})}));
  EXPECT_EQ(rule::rename(up, rule("f(x) -> y")), rule("f(x') -> y'"));
  // The function receives a whole side, so a side that is just a variable is wrapped too: x
  // becomes s(x).
  EXPECT_EQ(rule::mapSides([](const T& t) { return T::Fun("s", {t}); }, rule("x -> a")), rule("s(x) -> s(a)"));
}

TEST(RuleOps, InstanceAndVariantTestsShareOneSubstitution) {
  struct Case {
    const char* r1;
    const char* r2;
    bool instance, variant;
  };
  // One substitution must fit both sides: f(a) -> b is no instance of f(x) -> x, since x would
  // have to be a and b at once, but it is one of f(x) -> y. Two variables may share a term, as x
  // and y do for f(a, a). A variant needs more than an instance: binding x to a is not a renaming,
  // whereas x for y is.
  const Case cases[] = {
      {"f(a) -> a", "f(x) -> x", true, false},
      {"f(a) -> b", "f(x) -> x", false, false},
      {"f(a) -> b", "f(x) -> y", true, false},
      {"f(a, a) -> a", "f(x, y) -> x", true, false},
      {"f(x, y) -> x", "f(a, a) -> a", false, false},
      {"f(x) -> x", "f(y) -> y", true, true},
      {"f(x) -> y", "f(x) -> x", false, false},
      {"g(x) -> a", "f(x) -> a", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.r1) + " vs " + c.r2);
    EXPECT_EQ(rule::isInstanceOf(rule(c.r1), rule(c.r2)), c.instance);
    EXPECT_EQ(rule::isVariantOf(rule(c.r1), rule(c.r2)), c.variant);
  }
}

}  // namespace
}  // namespace rewriting
