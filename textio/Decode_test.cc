/*
 * Checks decoding through the public functions: tables of valid and broken UTF-8, text that
 * arrives in pieces, ASCII, several iconv character sets and the locale's own. The fast UTF-8
 * check is also compared with the decoder on pseudo-random bytes, so a change to one that the
 * other does not share shows up here. The iconv and locale cases need the system to provide those
 * character sets and the "C.UTF-8" locale.
 */
#include "textio/Decode.h"

#include <gtest/gtest.h>

#include <clocale>

namespace textio {
namespace {

struct Decoded {
  std::u32string text;
  std::size_t used;
  bool invalid;
};

// Decodes the text in one call with a fresh decoder. `atEnd` defaults to true, so a cut-off
// sequence counts as invalid unless a test says otherwise.
Decoded run(std::string_view codeset, std::string_view bytes, bool atEnd = true) {
  auto d = Decoder::forCodeset(codeset);
  EXPECT_TRUE(d.ok());
  Decoded r{U"", 0, false};
  r.used = d.value().decode(bytes, atEnd, r.text, r.invalid);
  return r;
}

TEST(DecodeUtf8, ValidPrefixThenStop) {
  struct Case {
    const char* bytes;
    std::u32string text;
    std::size_t used;
    bool invalid;
  };
  // One literal is split as "ab\xFF" "cd" because a hex escape takes in every hex digit that
  // follows it, and 'c' and 'd' are such digits.
  const Case cases[] = {
      {"abc", U"abc", 3, false},
      {"\xC3\xA9t\xC3\xA9", U"\u00E9t\u00E9", 5, false},
      {"\xE2\x82\xAC", U"\u20AC", 3, false},
      {"\xF0\x9F\x98\x80!", U"\U0001F600!", 5, false},
      {"ab\xFF" "cd", U"ab", 2, true},          // a byte that starts nothing
      {"a\x80", U"a", 1, true},                  // a stray continuation byte
      {"a\xC0\xAF", U"a", 1, true},              // overlong form of '/'
      {"a\xE0\x80\xAF", U"a", 1, true},          // overlong three-byte form
      {"a\xED\xA0\x80", U"a", 1, true},          // a surrogate
      {"a\xF4\x90\x80\x80", U"a", 1, true},      // above U+10FFFF
      {"a\xC3(", U"a", 1, true},                 // continuation missing
      {"a\xE2\x82", U"a", 1, true},              // cut off at the end of the text
  };
  for (const auto& c : cases) {
    auto r = run("UTF-8", c.bytes);
    EXPECT_EQ(r.text, c.text) << c.bytes;
    EXPECT_EQ(r.used, c.used) << c.bytes;
    EXPECT_EQ(r.invalid, c.invalid) << c.bytes;
  }
}

TEST(DecodeUtf8, CutSequenceWaitsForMoreBytes) {
  auto d = Decoder::forCodeset("utf8");
  ASSERT_TRUE(d.ok());
  std::u32string out;
  bool invalid = false;
  EXPECT_EQ(d.value().decode("a\xE2\x82", false, out, invalid), 1u);
  EXPECT_FALSE(invalid);
  // The decoder keeps no bytes of the cut sequence, so this call passes it again from its first
  // byte.
  EXPECT_EQ(d.value().decode("\xE2\x82\xAC", false, out, invalid), 3u);
  EXPECT_EQ(out, U"a\u20AC");
}

TEST(DecodeCheck, WellFormedUtf8AndAscii) {
  struct Case {
    std::string bytes;
    bool utf8;
    bool ascii;
  };
  // At offset 40 a bad byte lies beyond the first block of either check. With another 40 bytes
  // after it, a word test meets it; as the last of 41 bytes, it is left to the byte loop.
  const std::string run(40, 'a');  // longer than the words checked at once
  const Case cases[] = {
      {"", true, true},
      {"abc", true, true},
      {run + "\x7F" + run, true, true},
      {run + "\xC3\xA9" + run, true, false},
      {"\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", true, false},
      {run + "\xFF" + run, false, false},
      {run + "\x80", false, false},
      {"\xC0\xAF", false, false},
      {"\xE0\x80\xAF", false, false},
      {"\xED\xA0\x80", false, false},
      {"\xF4\x90\x80\x80", false, false},
      {"\xC3(", false, false},
      {run + "\xE2\x82", false, false},
      {std::string("a\0b", 3), true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isWellFormedUtf8(c.bytes), c.utf8) << c.bytes;
    EXPECT_EQ(isAsciiText(c.bytes), c.ascii) << c.bytes;
  }
}

// The check says yes exactly where the decoder takes the whole text.
TEST(DecodeCheck, AgreesWithTheDecoder) {
  // The fixed start value gives the same texts on each run, so a failing index can be reproduced.
  std::uint64_t state = 12345;
  auto next = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The top byte is used because the low bits of a generator of this kind repeat after short
    // periods.
    return static_cast<unsigned char>(state >> 56);
  };
  const unsigned char likely[] = {'a', 0x80, 0xBF, 0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xA0, 0x9F, 0x8F, 0x90};
  for (int i = 0; i < 20000; ++i) {
    std::string bytes;
    // Lengths run from 0 to 23, which covers empty text and texts long enough for the 16-byte
    // step.
    int n = next() % 24;
    for (int k = 0; k < n; ++k) {
      unsigned char b = next();
      // Draws below 200, about 78 percent, pick from the table, so valid and nearly valid
      // sequences turn up far more often than with uniform bytes.
      bytes.push_back(static_cast<char>(b < 200 ? likely[b % sizeof likely] : b));
    }
    auto r = run("UTF-8", bytes);
    EXPECT_EQ(isWellFormedUtf8(bytes), !r.invalid && r.used == bytes.size()) << i;
  }
}

TEST(DecodeAscii, BytesAbove127DoNotDecode) {
  auto r = run("ANSI_X3.4-1968", "ab\xC3\xA9");
  EXPECT_EQ(r.text, U"ab");
  EXPECT_EQ(r.used, 2u);
  EXPECT_TRUE(r.invalid);
  EXPECT_FALSE(run("ASCII", "x\x7F").invalid);
}

TEST(DecodeIconv, OtherCharacterSets) {
  auto latin = run("ISO-8859-1", "caf\xE9");
  EXPECT_EQ(latin.text, U"caf\u00E9");
  EXPECT_FALSE(latin.invalid);
  // 0x81 is unassigned in Windows-1252.
  auto cp = run("CP1252", "\x80x\x81y");
  EXPECT_EQ(cp.text, U"\u20ACx");
  EXPECT_EQ(cp.used, 2u);
  EXPECT_TRUE(cp.invalid);
  // The explicit length keeps the zero byte: 61 00 is a whole 'a', and the lone 62 is half a unit.
  auto cut = run("UTF-16LE", std::string_view("a\0b", 3));
  EXPECT_EQ(cut.text, U"a");
  EXPECT_TRUE(cut.invalid);
  EXPECT_FALSE(Decoder::forCodeset("NO-SUCH-CHARSET").ok());
}

TEST(DecodeLocale, CodesetFollowsLocale) {
  ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
  EXPECT_TRUE(isAsciiCodeset(localeCodeset())) << localeCodeset();
  ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
  EXPECT_TRUE(isUtf8Codeset(localeCodeset())) << localeCodeset();
  // The locale belongs to the whole process, so it is set back for tests that run later.
  std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace textio
