#include "text/Utf8.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string_view>

namespace text {
namespace {

// The two widths agree on well-formed text and part on ill-formed bytes:
// `codePoints` takes a lead byte with the bytes its length claims, whatever
// they are, and a byte it cannot place as one; `characterStarts` counts
// every byte that is no continuation byte.
TEST(Utf8, TheTwoWidthsOfAText) {
  struct Case {
    const char* what;
    std::string_view s;
    std::size_t codePoints;
    std::size_t characterStarts;
  };
  for (const Case& c : {
           Case{"empty", "", 0, 0},
           Case{"ASCII, a tab and a line feed", "f'\t\nx", 5, 5},
           Case{"two, three and four bytes", "\xce\xb1\xe2\x86\x92\xf0\x9f\x98\x80", 3, 3},
           Case{"a stray continuation byte", "a\x80" "b", 3, 2},
           Case{"a lead byte before ASCII", "\xc3" "A", 1, 2},
           Case{"a lead byte cut off by the end", "x\xe2\x86", 3, 2},
           Case{"a four-byte lead before three bytes", "\xf0" "abc", 1, 4},
       }) {
    EXPECT_EQ(codePoints(c.s), c.codePoints) << c.what;
    EXPECT_EQ(characterStarts(c.s), c.characterStarts) << c.what;
  }
}

TEST(Utf8, CodePointsCountWhatTheDecoderGives) {
  for (std::string_view s : {"abc", "\xce\xb1z\xe2\x86", "\x80\x80\xc3", "\xf0\x9f\x98\x80\xf0\x9f"})
    EXPECT_EQ(codePoints(s), fromUtf8(s).size()) << s;
}

}  // namespace
}  // namespace text
