#include "Data/Rewriting/Term/Pretty.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Data/Rewriting/Term/Testing.h"
#include "document/Render.h"

namespace rewriting::term {
namespace {

using testing::T;
using testing::term;

std::string render(std::int64_t width, const document::Doc& d) {
  return document::displayS(document::renderSmart(1.0f, width, d));
}

std::string layout(std::string_view t, std::int64_t width) {
  return render(width, prettyTerm<std::string, std::string>(document::string, document::string, term(t)));
}

TEST(TermPretty, ArgumentListsStayOnOneLineOrBreakOnePerLine) {
  struct Case {
    const char* term;
    std::int64_t width;
    const char* expected;
  };
  for (const Case& c : {
           Case{"f(x, g(y), a)", 400, "f(x,g(y),a())"},
           Case{"f(x, g(y), a)", 13, "f(x,g(y),a())"},
           Case{"f(x, g(y), a)", 12, "f(x\n ,g(y)\n ,a())"},
           Case{"f(g(x, y), h(z, a))", 400, "f(g(x,y),h(z,a()))"},
           Case{"f(g(x, y), h(z, a))", 10, "f(g(x,y)\n ,h(z\n   ,a()))"},
           Case{"s(s(plus(x, y)))", 5, "s(s(plus(x\n        ,y)))"},
           Case{"x", 1, "x"},
           Case{"a", 400, "a()"},
           Case{"s(s(s(a)))", 3, "s(s(s(a())))"},
       }) {
    EXPECT_EQ(layout(c.term, c.width), c.expected) << c.term << " at " << c.width;
  }
}

TEST(TermPretty, PrintersAreUsedAsTheyAre) {
  Printer<std::string> fun = [](const std::string& f) { return document::text("<" + f + ">"); };
  Printer<std::string> var = [](const std::string& x) { return document::text("?" + x); };
  EXPECT_EQ(render(400, prettyTerm<std::string, std::string>(fun, var, term("f(x, a)"))), "<f>(?x,<a>())");
  // A printer giving nothing leaves the parentheses alone.
  Printer<std::string> none = [](const std::string&) { return document::empty(); };
  EXPECT_EQ(render(400, prettyTerm<std::string, std::string>(none, none, term("f(x, a)"))), "(,())");
}

TEST(TermPretty, GenericFormsOfTermsAndTermLists) {
  std::vector<T> ts = testing::terms({"f(x)", "a", "g(x, y)"});
  EXPECT_EQ(render(400, document::pretty(ts)), "[f(x),a(),g(x,y)]");
  EXPECT_EQ(render(16, document::pretty(ts)), "[f(x)\n,a()\n,g(x,y)]");
  EXPECT_EQ(render(400, document::pretty(std::vector<T>{})), "[]");
  EXPECT_EQ(render(400, document::pretty(testing::terms({"a"}))), "[a()]");
  // Other name types use their own generic forms.
  using IT = Term<int, int>;
  EXPECT_EQ(render(400, document::pretty(IT::Fun(7, {IT::Var(1), IT::Var(-2)}))), "7(1,-2)");
}

TEST(TermPretty, DeepAndWideTermsNeedNoDeepRecursion) {
  constexpr int kDepth = 1000000;
  T t = T::Fun("0");
  for (int i = 0; i < kDepth; ++i) t = T::Fun("s", {t});
  std::string out = render(400, prettyTerm<std::string, std::string>(document::string, document::string, t));
  EXPECT_EQ(out.size(), 3u * kDepth + 3);
  EXPECT_EQ(out.substr(2 * kDepth - 4, 7), "s(s(0()");
  EXPECT_EQ(out.find_first_not_of(')', 2 * kDepth + 3), std::string::npos);

  // Nested argument lists of two: the layout is broken at every level.
  T comb = T::Var("x");
  for (int i = 0; i < 100000; ++i) comb = T::Fun("f", {T::Var("x"), comb});
  document::Rendered r =
      document::renderSmart(1.0f, 400, prettyTerm<std::string, std::string>(document::string, document::string, comb));
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(r.marks.size(), 100000u);
}

}  // namespace
}  // namespace rewriting::term
