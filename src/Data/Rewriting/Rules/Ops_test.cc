/*
 * Exercises the operations on rule lists: listings, predicates, filtering and mapping. Listings
 * finish one rule, left side then right, before the next. Linear, ground and valid ask for all
 * rules to pass, while erasing, creating, duplicating, collapsing and expanding are content with
 * one; the empty list and the mixed lists tell the two kinds apart.
 */
#include "Data/Rewriting/Rules/Ops.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "testing/TermNotation.h"

namespace rewriting {
namespace {

using testing::R;
using testing::rules;
using testing::terms;
using Strings = std::vector<std::string>;

TEST(RulesOps, ListsRuleByRuleLeftSideFirst) {
  auto rs = rules({"f(x, g(y)) -> g(x)", "a -> b"});
  // The first rule has g on both sides, and both occurrences are kept.
  EXPECT_EQ(rules::funs(rs), (Strings{"f", "g", "g", "a", "b"}));
  EXPECT_EQ(rules::funsDL(rs, {"c"}), (Strings{"f", "g", "g", "a", "b", "c"}));
  EXPECT_EQ(rules::vars(rs), (Strings{"x", "y", "x"}));
  EXPECT_EQ(rules::varsDL(rs, {"z"}), (Strings{"x", "y", "x", "z"}));
  EXPECT_EQ(rules::lhss(rs), terms({"f(x, g(y))", "a"}));
  EXPECT_EQ(rules::rhss(rs), terms({"g(x)", "b"}));
}

TEST(RulesOps, FunsOfArityPairsGivesOnePairPerOccurrence) {
  auto rs = rules({"f(x, g(y)) -> g(x)", "a -> b"});
  // Pairing each symbol with its argument count gives rules a new symbol type, which funs handles
  // unchanged. Constants such as a pair with 0, and the two occurrences of g stay two equal pairs.
  std::vector<Rule<std::pair<std::string, Arity>, std::string>> paired;
  for (const auto& r : rs) paired.push_back({term::withArity(r.lhs), term::withArity(r.rhs)});
  std::vector<std::pair<std::string, Arity>> want{{"f", 2}, {"g", 1}, {"g", 1}, {"a", 0}, {"b", 0}};
  EXPECT_EQ(rules::funs(paired), want);
}

TEST(RulesOps, EmptyListGivesTailTrueForEveryAndFalseForSome) {
  std::vector<R> none;
  EXPECT_TRUE(rules::funs(none).empty());
  EXPECT_TRUE(rules::vars(none).empty());
  EXPECT_EQ(rules::funsDL(none, {"t"}), Strings{"t"});
  EXPECT_TRUE(rules::lhss(none).empty());
  EXPECT_TRUE(rules::rhss(none).empty());
  EXPECT_TRUE(rules::restrictFuns([](const std::string&) { return false; }, none).empty());
  // With no rule to fail, these hold for the empty list; with no rule to satisfy them, the group
  // below does not.
  for (bool b : {rules::isLinear(none), rules::isLeftLinear(none), rules::isRightLinear(none), rules::isGround(none),
                 rules::isLeftGround(none), rules::isRightGround(none), rules::isValid(none)})
    EXPECT_TRUE(b);
  for (bool b : {rules::isErasing(none), rules::isCreating(none), rules::isDuplicating(none),
                 rules::isCollapsing(none), rules::isExpanding(none)})
    EXPECT_FALSE(b);
}

TEST(RulesOps, PredicatesAskEveryOrSomeRule) {
  // One rule settles most answers: g(x, x) -> a spoils linearity on the left and erases x, and
  // f(x) -> x is the collapsing one. All right sides are linear, yet x keeps them from all being
  // ground, although b -> c is ground by itself.
  auto rs = rules({"f(x) -> x", "g(x, x) -> a", "b -> c"});
  EXPECT_FALSE(rules::isLinear(rs));
  EXPECT_FALSE(rules::isLeftLinear(rs));
  EXPECT_TRUE(rules::isRightLinear(rs));
  EXPECT_FALSE(rules::isGround(rs));
  EXPECT_FALSE(rules::isLeftGround(rs));
  EXPECT_FALSE(rules::isRightGround(rs));
  EXPECT_TRUE(rules::isValid(rs));
  EXPECT_TRUE(rules::isErasing(rs));
  EXPECT_FALSE(rules::isCreating(rs));
  EXPECT_FALSE(rules::isDuplicating(rs));
  EXPECT_TRUE(rules::isCollapsing(rs));
  EXPECT_FALSE(rules::isExpanding(rs));
  // The valid rule a -> b cannot make up for x -> y, whose left side is a variable and whose y is
  // new on the right.
  auto bad = rules({"a -> b", "x -> y"});
  EXPECT_FALSE(rules::isValid(bad));
  EXPECT_TRUE(rules::isCreating(bad));
  EXPECT_TRUE(rules::isExpanding(bad));
}

TEST(RulesOps, RestrictFunsKeepsRulesWhoseSymbolsAllPass) {
  int calls = 0;
  auto notA = [&](const std::string& f) {
    ++calls;
    return f != "a";
  };
  // The rule x -> y has no symbols, so it is kept without asking the predicate. f(a) -> b is
  // dropped at a, before b is looked at.
  auto kept = rules::restrictFuns(notA, rules({"f(a) -> b", "x -> y", "g(x) -> x"}));
  EXPECT_EQ(kept, rules({"x -> y", "g(x) -> x"}));
  EXPECT_EQ(calls, 3);  // f, a (stop), then g
}

TEST(RulesOps, MapAppliesBothMappersToEveryRule) {
  // Symbols turn into their lengths, so gg becomes 2 and the resulting rules have numbers as
  // symbols. Variables are doubled even where they form a whole side.
  auto out = rules::map([](const std::string& f) { return f.size(); }, [](const std::string& x) { return x + x; },
                        rules({"f(x) -> gg", "x -> y"}));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(show(out), "[Rule {lhs = Fun 1 [Var \"xx\"], rhs = Fun 2 []},Rule {lhs = Var \"xx\", rhs = Var \"yy\"}]");
}

}  // namespace
}  // namespace rewriting
