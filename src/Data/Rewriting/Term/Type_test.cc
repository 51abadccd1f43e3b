/*
 * Checks terms over int symbols and variables: their debug text, comparison, folding and mapping.
 * The expected values are built by hand with Fun and Var, while node sharing is checked through
 * sameNode, because == also holds for separately built terms. One test runs these operations on a
 * term a million levels deep.
 */
#include "Data/Rewriting/Term/Type.h"

#include <gtest/gtest.h>

#include <string>

namespace rewriting {
namespace {

using T = Term<int, int>;

TEST(TermType, DebugTextFormAtBothLevels) {
  T t = T::Fun(1, {T::Var(2), T::Fun(3)});
  EXPECT_EQ(show(t), "Fun 1 [Var 2,Fun 3 []]");
  std::string field;
  // Precedence 11 stands for an argument position, so the compound term gains parentheses that
  // show leaves out at the top level.
  showsPrec(field, 11, t);
  EXPECT_EQ(field, "(Fun 1 [Var 2,Fun 3 []])");
  EXPECT_EQ(show(T::Var(-1)), "Var (-1)");
}

TEST(TermType, DeepTermsNeitherOverflowNorLeak) {
  T t = T::Var(0);
  // Each round wraps the term in a one-argument Fun, giving a chain of 1,000,000 Fun nodes above a
  // single Var 0.
  for (int i = 0; i < 1'000'000; ++i) t = T::Fun(1, {t});
  // A map that changes the one variable rebuilds every node, so the
  // comparisons below walk the whole depth.
  T u = term::map([](int f) { return f; }, [](int x) { return x + 1; }, t);
  // Undoes the change made in u: the variable goes from 0 to 1 and back to 0, so v equals t
  // without sharing its root.
  T v = term::map([](int f) { return f; }, [](int x) { return x - 1; }, u);
  EXPECT_FALSE(v.sameNode(t));
  EXPECT_TRUE(t == v);
  EXPECT_FALSE(t == u);
  EXPECT_EQ(t <=> v, std::weak_ordering::equivalent);
  // The terms differ only in the innermost leaf, Var 0 against Var 1, so the answer is known only
  // at the bottom.
  EXPECT_EQ(t <=> u, std::weak_ordering::less);
  auto widened = term::map([](int f) { return static_cast<long>(f); }, [](int x) { return static_cast<long>(x); }, t);
  EXPECT_EQ(widened.args().size(), 1u);
  std::string text = show(t);
  // Each level adds the 8 characters of "Fun 1 []" around the 5 of "Var 0", 8,000,005 in all.
  EXPECT_EQ(text.size(), 1'000'000 * std::string("Fun 1 []").size() + std::string("Var 0").size());
}

}  // namespace
}  // namespace rewriting

namespace rewriting {
namespace {

TEST(TermType, EqualityAndOrdering) {
  using S = Term<std::string, std::string>;
  EXPECT_NE(S::Fun("a"), S::Var("a"));
  EXPECT_EQ(T::Fun(1, {T::Var(2), T::Fun(3)}), T::Fun(1, {T::Var(2), T::Fun(3)}));
  EXPECT_NE(T::Fun(1, {T::Var(2)}), T::Fun(1, {T::Var(2), T::Var(2)}));
  struct Case {
    T a, b;
    std::weak_ordering want;
  };
  // In the fourth row the first arguments, symbols 2 and 1, decide before the differing lengths
  // count.
  const Case cases[] = {
      {T::Var(9), T::Fun(0), std::weak_ordering::less},           // every Var before every Fun
      {T::Var(1), T::Var(2), std::weak_ordering::less},
      {T::Fun(1, {T::Fun(0)}), T::Fun(1, {T::Fun(0), T::Fun(2)}), std::weak_ordering::less},  // prefix first
      {T::Fun(1, {T::Fun(2)}), T::Fun(1, {T::Fun(1), T::Fun(3)}), std::weak_ordering::greater},
      {T::Fun(2), T::Fun(1, {T::Var(0)}), std::weak_ordering::greater},  // symbol before arguments
      {T::Fun(1, {T::Fun(1, {T::Var(3)})}), T::Fun(1, {T::Fun(1, {T::Var(3)})}), std::weak_ordering::equivalent},
      {T::Fun(1, {T::Fun(1, {T::Var(3)}), T::Var(0)}), T::Fun(1, {T::Fun(1, {T::Var(4)}), T::Var(9)}),
       std::weak_ordering::less},  // depth first, left to right
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(show(c.a) + " vs " + show(c.b));
    EXPECT_EQ(c.a <=> c.b, c.want);
    // Comparing 0 with an ordering reverses it: less becomes greater, and equivalent stays as it
    // is.
    EXPECT_EQ(c.b <=> c.a, 0 <=> c.want);
    EXPECT_EQ(c.a == c.b, c.want == 0);
  }
}

TEST(TermType, FoldSeesArgumentsInOrder) {
  T t = T::Fun(1, {T::Var(2), T::Fun(3, {T::Var(4)}), T::Fun(5)});
  // The function case receives the finished results of its arguments, so the trace shows both
  // nesting and order.
  std::string trace = term::fold([](int x) { return std::string("v").append(std::to_string(x)); },
                                 [](int f, std::vector<std::string> rs) {
                                   std::string s = std::string("f").append(std::to_string(f)).append("(");
                                   for (const auto& r : rs) s += r + ";";
                                   return s + ")";
                                 },
                                 t);
  EXPECT_EQ(trace, "f1(v2;f3(v4;);f5();)");
}

}  // namespace
}  // namespace rewriting

namespace rewriting {
namespace {

TEST(TermType, MapSharesSubtermsWhereNoNameChanges) {
  T left = T::Fun(1, {T::Var(2), T::Fun(3)});
  T right = T::Fun(4, {T::Var(5)});
  T t = T::Fun(0, {left, right});
  auto id = [](int n) { return n; };
  EXPECT_TRUE(term::map(id, id, t).sameNode(t));
  // Only Var 5 changes, so its parent and the root are rebuilt while the left subterm stays the
  // same node.
  T u = term::map(id, [](int x) { return x == 5 ? 6 : x; }, t);
  EXPECT_EQ(u, T::Fun(0, {left, T::Fun(4, {T::Var(6)})}));
  EXPECT_TRUE(u.args()[0].sameNode(left));
  T w = term::map([](int f) { return f == 3 ? 7 : f; }, id, t);
  EXPECT_EQ(w, T::Fun(0, {T::Fun(1, {T::Var(2), T::Fun(7)}), right}));
  EXPECT_TRUE(w.args()[1].sameNode(right));
  // Sharing also holds inside a rebuilt node: Var 2 is kept although its sibling became Fun 7.
  EXPECT_TRUE(w.args()[0].args()[0].sameNode(left.args()[0]));
}

}  // namespace
}  // namespace rewriting
