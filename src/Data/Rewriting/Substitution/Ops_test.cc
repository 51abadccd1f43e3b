/*
 * Tests matching and the operations on substitutions: applying, composing, carrying terms to
 * another variable type and merging. Bindings are written as pairs of text and parsed into terms,
 * and many results are compared in text form, which also covers the case of no result. The last
 * test repeats matching and applying on terms a million levels deep, where one call per level
 * could exhaust the stack.
 */
#include "Data/Rewriting/Substitution/Ops.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Data/Rewriting/Substitution/Match.h"
#include "testing/TermNotation.h"

namespace rewriting {
namespace {

using testing::T;
using testing::term;
using S = Substitution<std::string, std::string>;

// {x -> a, y -> f(x)} written as {{"x", "a"}, {"y", "f(x)"}}.
S subst(std::initializer_list<std::pair<const char*, const char*>> bindings) {
  S s;
  for (auto [x, t] : bindings) s.emplace(x, term(t));
  return s;
}

std::string showSubst(const std::optional<S>& s) {
  // Kept apart from "{}", so that a failed match cannot pass for a match that binds no variables.
  if (!s) return "nothing";
  std::string out = "{";
  // The text is longer than its opening brace once a binding is written, so the comma precedes
  // each binding but the first.
  for (const auto& [x, t] : *s) out += (out.size() > 1 ? ", " : "") + x + " -> " + show(t);
  return out + "}";
}

TEST(SubstitutionMatch, BindsThePatternVariablesOrFails) {
  struct Case {
    const char* p;
    const char* t;
    std::optional<S> want;
  };
  // A repeated variable must meet equal terms: f(x, x) against f(a, b) fails because x is already
  // bound to a when b arrives. Variables of the term are plain data, so the pattern x can bind to
  // y, but f(x) cannot match y. Two constants that agree succeed with an empty substitution.
  const Case cases[] = {
      {"f(x, y)", "f(a, b)", subst({{"x", "a"}, {"y", "b"}})},
      {"f(x, x)", "f(a, a)", subst({{"x", "a"}})},
      {"f(x, x)", "f(a, b)", std::nullopt},
      {"f(x, g(x))", "f(a, g(b))", std::nullopt},
      {"x", "f(y, a)", subst({{"x", "f(y, a)"}})},
      {"x", "y", subst({{"x", "y"}})},
      {"a", "a", S{}},
      {"a", "b", std::nullopt},
      {"f(x)", "g(a)", std::nullopt},
      {"f(x)", "f(a, b)", std::nullopt},
      {"f(x)", "y", std::nullopt},
      {"f(x)", "f(x)", subst({{"x", "x"}})},
      {"f(x, g(y), x)", "f(h(z), g(z), h(z))", subst({{"x", "h(z)"}, {"y", "z"}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.p) + " against " + c.t);
    EXPECT_EQ(showSubst(substitution::match(term(c.p), term(c.t))), showSubst(c.want));
  }
}

TEST(SubstitutionMatch, PatternAndTermHaveTheirOwnVariableTypes) {
  using P = Term<std::string, int>;
  // Both occurrences of the pattern variable 1 meet the same term x, which leaves a single
  // binding.
  auto s = substitution::match(P::Fun("f", {P::Var(1), P::Var(1)}), term("f(x, x)"));
  ASSERT_TRUE(s);
  ASSERT_EQ(s->size(), 1u);
  EXPECT_EQ(s->at(1), term("x"));
}

TEST(SubstitutionOps, ApplyReplacesInOneSimultaneousStep) {
  // The x inside the inserted f(x) is not replaced again.
  EXPECT_EQ(substitution::apply(subst({{"x", "f(x)"}}), term("g(x, y)")), term("g(f(x), y)"));
  // Replacing one variable after the other would give g(y, y) and then g(x, x); a swap works only
  // in one step.
  EXPECT_EQ(substitution::apply(subst({{"x", "y"}, {"y", "x"}}), term("g(x, y)")), term("g(y, x)"));
  EXPECT_EQ(substitution::apply(S{}, term("g(x, a)")), term("g(x, a)"));
  EXPECT_EQ(substitution::applyRule(subst({{"x", "a"}}), testing::rule("f(x) -> g(x, y)")),
            testing::rule("f(a) -> g(a, y)"));
}

TEST(SubstitutionOps, ComposeActsSecondThenFirst) {
  struct Case {
    S s1, s2, want;
  };
  // The terms of s2 pass through s1: y goes to f(x) and then to f(a). When both bind x, the
  // binding from s2 stands, since x is gone before s1 acts. Bindings found only in s1 are kept,
  // like y -> b in the third row.
  const Case cases[] = {
      {subst({{"x", "a"}}), subst({{"y", "f(x)"}}), subst({{"x", "a"}, {"y", "f(a)"}})},
      {subst({{"x", "a"}}), subst({{"x", "b"}}), subst({{"x", "b"}})},
      {subst({{"y", "b"}}), subst({{"x", "y"}}), subst({{"x", "b"}, {"y", "b"}})},
      {S{}, subst({{"x", "y"}}), subst({{"x", "y"}})},
  };
  for (const auto& c : cases) {
    S got = substitution::compose(c.s1, c.s2);
    EXPECT_EQ(showSubst(got), showSubst(c.want));
    T t = term("h(x, y, z)");
    // The law that defines composition; z is bound in no row, so unbound variables are covered
    // too.
    EXPECT_EQ(substitution::apply(got, t), substitution::apply(c.s1, substitution::apply(c.s2, t)));
  }
}

TEST(SubstitutionOps, GApplyNeedsEveryVariableBound) {
  struct Case {
    S s;
    const char* t;
    std::optional<const char*> want;
  };
  // Where apply would leave y in place, gApply gives nothing for f(x, y) when only x is bound. A
  // term without variables needs no bindings at all.
  const Case cases[] = {
      {subst({{"x", "a"}}), "f(x, x)", "f(a, a)"},
      {subst({{"x", "a"}}), "f(x, y)", std::nullopt},
      {S{}, "x", std::nullopt},
      {S{}, "f(a)", "f(a)"},
      {subst({{"x", "f(x)"}}), "g(x)", "g(f(x))"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    auto got = substitution::gApply(c.s, term(c.t));
    // A mismatch ends the test here, so below a present result implies a present expectation to
    // read.
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (got) {
      EXPECT_EQ(*got, term(*c.want));
    }
  }
  using U = Term<std::string, int>;
  // The bound terms have integer variables, and so does the result. An unbound string variable
  // would have no form in that type.
  Substitution<std::string, std::string, int> toInts{{"x", U::Var(7)}};
  auto carried = substitution::gApply(toInts, term("f(x, a)"));
  ASSERT_TRUE(carried);
  EXPECT_EQ(show(*carried), "Fun \"f\" [Var 7,Fun \"a\" []]");
}

TEST(SubstitutionOps, MergeNeedsAgreementOnCommonVariables) {
  struct Case {
    S s1, s2;
    std::optional<S> want;
  };
  // A shared variable is accepted when both terms are equal and rejected when they differ, as a
  // and b do. An empty substitution changes nothing on either side.
  const Case cases[] = {
      {subst({{"x", "a"}}), subst({{"y", "b"}}), subst({{"x", "a"}, {"y", "b"}})},
      {subst({{"x", "a"}}), subst({{"x", "a"}, {"y", "b"}}), subst({{"x", "a"}, {"y", "b"}})},
      {subst({{"x", "a"}}), subst({{"x", "b"}}), std::nullopt},
      {S{}, subst({{"x", "a"}}), subst({{"x", "a"}})},
      {subst({{"x", "a"}}), S{}, subst({{"x", "a"}})},
  };
  for (const auto& c : cases) EXPECT_EQ(showSubst(substitution::merge(c.s1, c.s2)), showSubst(c.want));
}

TEST(SubstitutionOps, DeepTermsAreMatchedAndApplied) {
  constexpr int kDepth = 1'000'000;
  T t = T::Var("x");
  T u = T::Fun("a");
  for (int i = 0; i < kDepth; ++i) {
    t = T::Fun("f", {t});
    u = T::Fun("f", {u});
  }
  // Both terms have the same million f layers, with x at the bottom of one and a at the bottom of
  // the other, so x is bound only after the whole depth is walked.
  auto s = substitution::match(t, u);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->at("x"), term("a"));
  EXPECT_EQ(substitution::apply(*s, t), u);
  auto g = substitution::gApply(*s, t);
  ASSERT_TRUE(g);
  EXPECT_EQ(*g, u);
}

}  // namespace
}  // namespace rewriting
