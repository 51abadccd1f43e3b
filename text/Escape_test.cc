/*
 * Compares escaped literals with raw strings holding the exact expected output.
 */
#include "text/Escape.h"

#include <gtest/gtest.h>

#include <string>

#include "text/Utf8.h"

namespace text {
namespace {

TEST(Escape, TextLiterals) {
  // The explicit length 4 keeps the final NUL in its row, and the split literal stops \x0E from
  // taking the A as another hex digit.
  struct Case {
    std::u32string in;
    std::string out;
  } cases[] = {
      {U"", R"("")"},
      {U"a\"b\\c", R"("a\"b\\c")"},
      {U"\t\n\x7F", R"("\t\n\DEL")"},
      {U"\u00C81", R"("\200\&1")"},
      {U"\u00C8x", R"("\200x")"},
      {U"\x0EH", R"("\SO\&H")"},
      {std::u32string(U"\x0E" "A\x1F\x00", 4), R"("\SOA\US\NUL")"},
      {U"'", R"("'")"},
  };
  for (const auto& c : cases) {
    std::string got;
    appendTextLiteral(got, c.in);
    EXPECT_EQ(got, c.out);
    // The UTF-8 overload must agree with the one for code points.
    EXPECT_EQ(textLiteral(std::string_view(toUtf8(c.in))), c.out);
  }
}

TEST(Escape, CharLiterals) {
  struct Case {
    char32_t in;
    std::string out;
  } cases[] = {{U'x', "'x'"}, {U'\'', R"('\'')"}, {U'"', R"('"')"}, {U'\t', R"('\t')"}, {0xE9, R"('\233')"}};
  for (const auto& c : cases) {
    std::string got;
    appendCharLiteral(got, c.in);
    EXPECT_EQ(got, c.out);
  }
}

}  // namespace
}  // namespace text
