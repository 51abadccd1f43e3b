/*
 * Checks contexts of one, two and a million layers: their text form, ordering, substitution and
 * the plugging of a term. The nested constructor calls read from the root inwards, while the
 * layers are stored from the hole outwards, so the two-layer cases are the ones that tell both
 * directions apart.
 */
#include "Data/Rewriting/Context/Type.h"

#include <gtest/gtest.h>

#include <compare>
#include <string>
#include <vector>

#include "Data/Rewriting/Substitution/Ops.h"
#include "testing/TermNotation.h"

namespace rewriting {
namespace {

using C = Ctxt<int, int>;
using TI = Term<int, int>;
using testing::term;
using testing::terms;
using CS = Ctxt<std::string, std::string>;

TEST(ContextType, DebugTextForm) {
  C flat(1, {TI::Var(2)}, C::Hole(), {TI::Fun(3)});
  EXPECT_EQ(show(flat), "Ctxt 1 [Var 2] Hole [Fun 3 []]");
  C nested(1, {}, C(4, {}, C::Hole(), {}), {});
  EXPECT_EQ(show(nested), "Ctxt 1 [] (Ctxt 4 [] Hole []) []");
  std::string field;
  showsPrec(field, 11, nested);
  EXPECT_EQ(field, "(Ctxt 1 [] (Ctxt 4 [] Hole []) [])");
  std::string hole;
  showsPrec(hole, 11, C::Hole());
  EXPECT_EQ(hole, "Hole");
  // The negative symbol is parenthesised because symbols are shown at precedence 11. The lists
  // after the hole close from the inside out: [Var 6] belongs to symbol 2, [Var 7] to -1.
  EXPECT_EQ(show(C(-1, {}, C(2, {TI::Var(5)}, C(), {TI::Var(6)}), {TI::Var(7)})),
            "Ctxt (-1) [] (Ctxt 2 [Var 5] Hole [Var 6]) [Var 7]");
}

TEST(ContextType, EqualityAndOrdering) {
  C hole;
  C a(1, {TI::Var(2)}, C(), {});
  C b(1, {TI::Var(2)}, C(), {TI::Fun(0)});
  C innerSmall(1, {}, C(2, {}, C(), {}), {TI::Fun(9)});
  C innerLarge(1, {}, C(3, {}, C(), {}), {TI::Fun(0)});
  C innerHole(1, {}, C(), {TI::Fun(9)});
  EXPECT_TRUE(hole == C::Hole());
  EXPECT_FALSE(hole == a);
  EXPECT_TRUE(a == C(1, {TI::Var(2)}, C(), {}));
  EXPECT_FALSE(a == b);
  EXPECT_EQ(hole <=> a, std::weak_ordering::less);
  EXPECT_EQ(a <=> hole, std::weak_ordering::greater);
  EXPECT_EQ(a <=> b, std::weak_ordering::less);
  // The inner symbols decide, 2 < 3, before the lists after the hole, Fun 9 and Fun 0, are looked
  // at.
  EXPECT_EQ(innerSmall <=> innerLarge, std::weak_ordering::less);
  EXPECT_EQ(innerHole <=> innerSmall, std::weak_ordering::less);
  EXPECT_EQ(a <=> C(1, {TI::Var(2)}, C(), {}), std::weak_ordering::equivalent);
  // The lists before the hole compare element by element, so Var 3 against Var 2 decides and the
  // shorter list is the greater one.
  EXPECT_EQ(C(1, {TI::Var(3)}, C(), {}) <=> C(1, {TI::Var(2), TI::Var(0)}, C(), {}), std::weak_ordering::greater);
  EXPECT_EQ(C(0, {TI::Fun(5)}, C(), {}) <=> C(1, {}, C(), {}), std::weak_ordering::less);
}

TEST(ContextType, ApplyCtxtRewritesEveryTermAndKeepsTheHole) {
  auto sigma = Substitution<std::string, std::string>{{"x", term("a")}};
  CS c("f", terms({"x"}), CS::Hole(), terms({"g(x)"}));
  EXPECT_EQ(substitution::applyCtxt(sigma, c), CS("f", terms({"a"}), CS::Hole(), terms({"g(a)"})));
  EXPECT_EQ(substitution::applyCtxt(sigma, CS::Hole()), CS::Hole());
  // The substitution has no entry for y, so y stays as it is in the outer layer.
  CS deep("h", {}, c, terms({"x", "y"}));
  EXPECT_EQ(substitution::applyCtxt(sigma, deep),
            CS("h", {}, CS("f", terms({"a"}), CS::Hole(), terms({"g(a)"})), terms({"a", "y"})));
}

TEST(ContextType, ApplyPlugsATermIntoTheHole) {
  CS c("h", terms({"a"}), CS("f", terms({"x"}), CS::Hole(), terms({"b"})), {});
  // Plugging starts at the layer next to the hole: f(x, y, b) is built first and then becomes the
  // second argument of h.
  EXPECT_EQ(context::apply(c, term("y")), term("h(a, f(x, y, b))"));
  EXPECT_EQ(context::apply(CS::Hole(), term("y")), term("y"));
  EXPECT_EQ(c.symbol(), "h");
  EXPECT_EQ(c.inner().symbol(), "f");
  EXPECT_TRUE(c.inner().inner().isHole());
}

TEST(ContextType, DeepContextsNeitherOverflowNorLeak) {
  constexpr int kDepth = 1'000'000;
  C c;
  // Moving c in hands its layer vector on, so each step appends one layer; a copy would make the
  // loop quadratic.
  for (int i = 0; i < kDepth; ++i) c = C(1, {}, std::move(c), {});
  C d = c;
  EXPECT_TRUE(c == d);
  EXPECT_EQ(c <=> d, std::weak_ordering::equivalent);
  // Each layer adds 11 characters before the hole and 4 after it. "Hole" adds 4 and the missing
  // outermost parentheses take 2 away: one layer gives "Ctxt 1 [] Hole []", 17 characters.
  EXPECT_EQ(show(c).size(), 15u * kDepth + 2);  // "(Ctxt 1 [] " ... "Hole" ... " [])"
}

}  // namespace
}  // namespace rewriting
