/*
 * Renders rules at chosen widths and compares the exact text, so each expected string fixes both
 * the line breaks and the indentation. Most rules are parsed from text, turned into a document by
 * strict and laid out by render; the last test takes the generic pretty forms instead.
 */
#include "Data/Rewriting/Rule/Pretty.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/Render.h"
#include "testing/TermNotation.h"

namespace rewriting::rule {
namespace {

using testing::R;
using testing::rule;

// The first layout argument stays at 1.0f, so width is the only setting the tests vary.
std::string render(std::int64_t width, const document::Doc& d) {
  return document::displayS(document::renderSmart(1.0f, width, d));
}

document::Doc strict(std::string_view r) {
  return prettyRule<std::string, std::string>(document::text("->"), document::string, document::string, rule(r));
}

TEST(RulePretty, RightSideMovesDownOrBreaksAsTheFitTestSays) {
  struct Case {
    const char* rule;
    std::int64_t width;
    const char* expected;
  };
  for (const Case& c : {
           // The one-line form f(x,y) -> g(y) takes 14 columns, so it fits at 14 and moves its
           // right side down at 12. The fit test also looks past the line break: accumulator()
           // needs 2 + 13 = 15 columns once moved, and at 14 the left side breaks too, although
           // f(x,y) -> would fit by itself.
           Case{"f(x, y) -> g(y)", 400, "f(x,y) -> g(y)"},
           Case{"f(x, y) -> g(y)", 14, "f(x,y) -> g(y)"},
           Case{"f(x, y) -> g(y)", 12, "f(x,y) ->\n  g(y)"},
           Case{"f(x, y) -> g(y)", 6, "f(x\n ,y) ->\n  g(y)"},
           Case{"f(x, y) -> g(x, y)", 16, "f(x,y) -> g(x,y)"},
           Case{"f(x, y) -> g(x, y)", 14, "f(x,y) -> g(x\n           ,y)"},
           Case{"f(x, y) -> g(x, y)", 12, "f(x,y) ->\n  g(x,y)"},
           Case{"f(x, y) -> accumulator", 15, "f(x,y) ->\n  accumulator()"},
           Case{"f(x, y) -> accumulator", 14, "f(x\n ,y) ->\n  accumulator()"},
           Case{"f(x, y) -> bottomvalue", 15, "f(x,y) ->\n  bottomvalue()"},
           Case{"f(x, y) -> bottomvalue", 14, "f(x\n ,y) ->\n  bottomvalue()"},
       }) {
    EXPECT_EQ(render(c.width, strict(c.rule)), c.expected) << c.rule << " at " << c.width;
  }
}

TEST(RulePretty, RightSideIsIndentedFromTheRulesOwnColumn) {
  // The rule starts at column 4, so its moved right side lands at column 4 + 2 = 6, not at 2.
  document::Doc d = document::beside(document::text("    "), strict("f(x, y) -> g(y)"));
  EXPECT_EQ(render(16, d), "    f(x,y) ->\n      g(y)");
  EXPECT_EQ(render(18, d), "    f(x,y) -> g(y)");
}

TEST(RulePretty, ArrowDocumentIsUsedUnchanged) {
  auto with = [](document::Doc arrow) {
    return render(400,
                  prettyRule<std::string, std::string>(arrow, document::string, document::string, rule("f(x) -> x")));
  };
  // The space before the arrow and the soft break after it both remain, hence two spaces.
  EXPECT_EQ(with(document::empty()), "f(x)  x");
  EXPECT_EQ(with(document::text("->=")), "f(x) ->= x");
  EXPECT_EQ(with(document::text("==")), "f(x) == x");
}

TEST(RulePretty, GenericFormsOfRulesAndRuleLists) {
  EXPECT_EQ(render(400, document::pretty(rule("f(x) -> a"))), "f(x) -> a()");
  std::vector<R> rs = testing::rules({"f(x) -> x", "a -> b"});
  EXPECT_EQ(render(400, document::pretty(rs)), "[f(x) -> x,a() -> b()]");
  EXPECT_EQ(render(12, document::pretty(rs)), "[f(x) -> x\n,a() -> b()]");
  // After the comma the second rule begins at column 1, which puts b() at column 3.
  EXPECT_EQ(render(10, document::pretty(rs)), "[f(x) -> x\n,a() ->\n   b()]");
}

}  // namespace
}  // namespace rewriting::rule
