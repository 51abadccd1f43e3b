/*
 * Checks the term operations on small terms written as text, which `term` and `terms` turn into
 * `T` values. In this notation "x", "y" and "z" read as variables, while "a", "b" and "c" are
 * constants. Several tests loop over a table of cases and name the current row with SCOPED_TRACE,
 * so a failure shows which input caused it. Terms are compared with ==, or through `show` where
 * the symbol or variable type is no longer a string. The last test builds its term in a loop to
 * reach a great depth.
 */
#include "Data/Rewriting/Term/Ops.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "testing/TermNotation.h"

namespace rewriting {
namespace {

using testing::T;
using testing::term;
using testing::terms;
using Strings = std::vector<std::string>;

TEST(TermOps, SymbolsAndVariablesInOrderWithRepetitions) {
  struct Case {
    const char* t;
    Strings funs, vars;
    bool ground, linear;
  };
  // A ground term is linear too, since an empty variable list repeats nothing. In "f(x, g(y,
  // h(z)), y)" only the second y breaks linearity.
  const Case cases[] = {
      {"c", {"c"}, {}, true, true},
      {"x", {}, {"x"}, false, true},
      {"f(g(x), x)", {"f", "g"}, {"x", "x"}, false, false},
      {"f(f(a), b)", {"f", "f", "a", "b"}, {}, true, true},
      {"f(x, g(y, h(z)), y)", {"f", "g", "h"}, {"x", "y", "z", "y"}, false, false},
      {"f(x, g(y), z)", {"f", "g"}, {"x", "y", "z"}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    T t = term(c.t);
    EXPECT_EQ(term::funs(t), c.funs);
    EXPECT_EQ(term::vars(t), c.vars);
    EXPECT_EQ(term::isGround(t), c.ground);
    EXPECT_EQ(term::isLinear(t), c.linear);
  }
}

TEST(TermOps, DifferenceListsPutTheTailLast) {
  EXPECT_EQ(term::funsDL(term("f(a, b)"), {"c"}), (Strings{"f", "a", "b", "c"}));
  EXPECT_EQ(term::varsDL(term("f(x, y)"), {"z"}), (Strings{"x", "y", "z"}));
  // A lone variable yields no symbols, so the result is the tail alone.
  EXPECT_EQ(term::funsDL(term("x"), {"c", "d"}), (Strings{"c", "d"}));
  EXPECT_EQ(term::varsDL(term("a"), {}), Strings{});
}

// Arity belongs to the occurrence, not the symbol: the two f's of "f(f(a), b)" get 2 and 1.
TEST(TermOps, WithArityPairsEachOccurrenceWithItsOwnCount) {
  EXPECT_EQ(show(term::withArity(term("f(f(a), b)"))),
            "Fun (\"f\",2) [Fun (\"f\",1) [Fun (\"a\",0) []],Fun (\"b\",0) []]");
  EXPECT_EQ(show(term::withArity(term("f(g(x), x)"))), "Fun (\"f\",2) [Fun (\"g\",1) [Var \"x\"],Var \"x\"]");
  EXPECT_EQ(show(term::withArity(term("x"))), "Var \"x\"");
}

TEST(TermOps, SubtermsInPreOrderOnePerPosition) {
  EXPECT_EQ(term::properSubterms(term("f(g(x), x)")), terms({"g(x)", "x", "x"}));
  EXPECT_EQ(term::subterms(term("f(g(x), x)")), terms({"f(g(x), x)", "g(x)", "x", "x"}));
  EXPECT_EQ(term::properSubterms(term("f(g(a, b), h(c))")), terms({"g(a, b)", "a", "b", "h(c)", "c"}));
  // `properSubterms` reads the root's arguments without testing for a variable, so "x" must
  // present an empty argument list just as "c" does.
  for (const char* leaf : {"c", "x"}) {
    EXPECT_TRUE(term::properSubterms(term(leaf)).empty());
    EXPECT_EQ(term::subterms(term(leaf)), terms({leaf}));
  }
}

TEST(TermOps, SubtermAtFollowsValidPositionsOnly) {
  struct Case {
    const char* t;
    Position p;
    std::optional<const char*> want;
  };
  // In "f(g(a))", {0, 1} first reaches g(a), whose single argument has index 0, so index 1 gives
  // nothing. The empty position is valid even for a variable.
  const Case cases[] = {
      {"f(a, b)", {}, "f(a, b)"},  {"x", {}, "x"},          {"x", {0}, std::nullopt},
      {"f(a, b)", {1}, "b"},       {"f(a, b)", {0}, "a"},   {"f(a, b)", {2}, std::nullopt},
      {"f(a, b)", {-1}, std::nullopt}, {"f(g(a))", {0, 0}, "a"}, {"f(g(a))", {0, 1}, std::nullopt},
      {"c", {0}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    auto got = term::subtermAt(term(c.t), c.p);
    // Stops the test on a mismatch, so that below a present `got` implies a present `want`.
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (got) {
      EXPECT_EQ(*got, term(*c.want));
    }
  }
}

TEST(TermOps, ReplaceAtRebuildsThePathOnly) {
  struct Case {
    const char* t;
    Position p;
    std::optional<const char*> want;
  };
  // For {0, 1} in "f(g(a, b), c)" the walk records f and g, then rebuilds upwards: g(a, s), then
  // f(g(a, s), c). Adding a further 0 fails, because b has no arguments.
  const Case cases[] = {
      {"x", {}, "s"},
      {"x", {0}, std::nullopt},
      {"f(a, b)", {0}, "f(s, b)"},
      {"f(a, b)", {1}, "f(a, s)"},
      {"f(a, b)", {2}, std::nullopt},
      {"f(a, b)", {-1}, std::nullopt},
      {"f(g(a, b), c)", {0, 1}, "f(g(a, s), c)"},
      {"f(g(a, b), c)", {0, 1, 0}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    auto got = term::replaceAt(term(c.t), c.p, term("s"));
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (got) {
      EXPECT_EQ(*got, term(*c.want));
    }
  }
  T t = term("f(g(a), h(b))");
  auto r = term::replaceAt(t, {0, 0}, term("c"));
  ASSERT_TRUE(r);
  // Equality alone would also accept a copied h(b); comparing nodes shows that the argument off
  // the path is shared.
  EXPECT_TRUE(r->args()[1].sameNode(t.args()[1]));
}

TEST(TermOps, RootAndKindPredicates) {
  auto v = term::root(term("x"));
  // Symbols and variables are both strings here, so only the index tells the alternatives apart.
  ASSERT_EQ(v.index(), 0u);
  EXPECT_EQ(std::get<0>(v), "x");
  auto f = term::root(term("c"));
  ASSERT_EQ(f.index(), 1u);
  EXPECT_EQ(std::get<1>(f), "c");
  EXPECT_TRUE(term::isVar(term("x")));
  EXPECT_FALSE(term::isFun(term("x")));
  EXPECT_TRUE(term::isFun(term("c")));
  EXPECT_FALSE(term::isVar(term("f(x)")));
}

TEST(TermOps, MapMergesSymbolsAndRenameNeverTouchesThem) {
  auto merged = term::map([](const std::string& s) { return s == "g" ? std::string("f") : s; },
                          [](const std::string& x) { return x; }, term("f(g(x))"));
  EXPECT_EQ(merged, term("f(f(x))"));
  // A symbol named like the variable keeps its name.
  auto renamed = term::rename([](const std::string& x) { return x + "1"; }, T::Fun("x", {T::Var("x")}));
  EXPECT_EQ(renamed, T::Fun("x", {T::Var("x1")}));
  // The result type of the function becomes the variable type: "x" turns into 1 and "y'" into 2.
  auto typed = term::rename([](const std::string& x) { return static_cast<int>(x.size()); }, term("f(x, y')"));
  EXPECT_EQ(show(typed), "Fun \"f\" [Var 1,Var 2]");
}

TEST(TermOps, InstanceAndVariantTests) {
  struct Case {
    const char* t;
    const char* u;
    bool instance, variant;
  };
  // `u` is the pattern. "f(x, x)" is an instance of "f(x, y)" with both variables bound to x, but
  // the reverse would need x to be both x and y. Names on the two sides are independent, so
  // swapping x and y still gives a variant.
  const Case cases[] = {
      {"f(a, a)", "f(x, x)", true, false},
      {"f(a, b)", "f(x, x)", false, false},
      {"g(a, y)", "x", true, false},
      {"f(x, y)", "f(y, x)", true, true},
      {"f(x, x)", "f(x, y)", true, false},
      {"f(x, y)", "f(x, x)", false, false},
      {"a", "a", true, true},
      {"x", "f(x)", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.t) + " vs " + c.u);
    EXPECT_EQ(term::isInstanceOf(term(c.t), term(c.u)), c.instance);
    EXPECT_EQ(term::isVariantOf(term(c.t), term(c.u)), c.variant);
  }
}

TEST(TermOps, DeepTermsAreTraversedWithoutRecursion) {
  constexpr int kDepth = 1'000'000;
  T t = T::Var("x");
  for (int i = 0; i < kDepth; ++i) t = T::Fun("f", {t});
  EXPECT_EQ(term::funs(t).size(), static_cast<std::size_t>(kDepth));
  EXPECT_EQ(term::vars(t), Strings{"x"});
  EXPECT_FALSE(term::isGround(t));
  EXPECT_TRUE(term::isLinear(t));
  EXPECT_EQ(term::withArity(t).args().size(), 1u);
  // Below the root lie kDepth - 1 applications of f and the variable.
  EXPECT_EQ(term::properSubterms(t).size(), static_cast<std::size_t>(kDepth));
  // Parentheses matter: this makes kDepth zeros, whereas braces would make a position of two
  // elements.
  Position deep(kDepth, 0);
  auto leaf = term::subtermAt(t, deep);
  ASSERT_TRUE(leaf);
  EXPECT_EQ(*leaf, T::Var("x"));
  auto replaced = term::replaceAt(t, deep, T::Var("y"));
  ASSERT_TRUE(replaced);
  EXPECT_EQ(term::vars(*replaced), Strings{"y"});
  EXPECT_TRUE(term::isVariantOf(t, *replaced));
  EXPECT_FALSE(t == *replaced);
}

}  // namespace
}  // namespace rewriting
