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
  showsPrec(field, 11, t);
  EXPECT_EQ(field, "(Fun 1 [Var 2,Fun 3 []])");
  EXPECT_EQ(show(T::Var(-1)), "Var (-1)");
}

TEST(TermType, DeepTermsNeitherOverflowNorLeak) {
  T t = T::Var(0);
  for (int i = 0; i < 1'000'000; ++i) t = T::Fun(1, {t});
  T u = term::map([](int f) { return f; }, [](int x) { return x; }, t);
  EXPECT_TRUE(t == u);
  EXPECT_EQ(t <=> u, std::weak_ordering::equivalent);
  std::string text = show(t);
  EXPECT_EQ(text.size(), 1'000'000 * std::string("Fun 1 []").size() + std::string("Var 0").size());
}

}  // namespace
}  // namespace rewriting
