/*
 * Checks the text and HTML help screens, the word wrapping beneath them and the format parser. The
 * screens are rendered from the declaration that corvelDeclaration builds, whose argument sets the
 * invocation name. Wrapping is also tested directly, because the screens alone don't show which
 * side of the limit a break falls on.
 */
#include "options/Help.h"

#include <gtest/gtest.h>

#include "testing/CorvelCommandLine.h"

namespace options {
namespace {

TEST(HelpText, ScreenAtEightyColumns) {
  EXPECT_EQ(helpText(corvelDeclaration(), 80), kCorvelHelp80);
}

TEST(HelpText, WrapsAtFortyColumnsWithContinuationIndent) {
  EXPECT_EQ(helpText(corvelDeclaration(), 40), kCorvelHelp40);
}

TEST(HelpText, LongInvocationNameWrapsTheUsageLine) {
  // 62 characters of name make the usage line 80 long: it wraps.
  std::string name(62, 'n');
  std::string text = helpText(corvelDeclaration(name), 80);
  EXPECT_NE(text.find("\n" + name + " [OPTIONS] ID1\nID2\n"), std::string::npos) << text;
  std::string shorter(61, 'n');
  EXPECT_NE(helpText(corvelDeclaration(shorter), 80).find("\n" + shorter + " [OPTIONS] ID1 ID2\n"), std::string::npos);
}

TEST(HelpText, NarrowWidthsPutEveryWordOnItsOwnLine) {
  // Width 0 leaves the help column a limit of 0 - 21 = -21, so nothing joins, yet continuation
  // lines keep their indent of 21 blanks.
  std::string text = helpText(corvelDeclaration(), 0);
  // rfind from position 0 can only match at the start, which makes this a prefix check.
  EXPECT_EQ(text.rfind("Renames\nfunction\nand\nvariable\n", 0), 0u) << text;
  EXPECT_NE(text.find("  -h --help          Display\n                     help\n                     message\n"),
            std::string::npos)
      << text;
}

TEST(WrapWords, JoinsWhileShorterThanTheLimit) {
  EXPECT_EQ(wrapWords("ab cd ef", 5), (std::vector<std::string>{"ab", "cd", "ef"}));
  EXPECT_EQ(wrapWords("ab cd ef", 6), (std::vector<std::string>{"ab cd", "ef"}));
  // A run of blanks inside a piece is kept as it is, not reduced to one.
  EXPECT_EQ(wrapWords("ab   cd", 20), (std::vector<std::string>{"ab   cd"}));
  // The two opening blanks count: "  ab cd" has 7 characters, too many for limit 6, though "ab cd"
  // alone would fit.
  EXPECT_EQ(wrapWords("  ab cd", 6), (std::vector<std::string>{"  ab", "cd"}));
  EXPECT_EQ(wrapWords("abcdefgh x", 3), (std::vector<std::string>{"abcdefgh", "x"}));
  // Four characters in seven bytes: they join at limit 5 only because characters are counted.
  EXPECT_EQ(wrapWords("\xc3\xa9\xc3\xa9 \xc3\xa9", 5), (std::vector<std::string>{"\xc3\xa9\xc3\xa9 \xc3\xa9"}));
  EXPECT_TRUE(wrapWords("", 10).empty());
}

TEST(ParseHelpFormat, WordsApplyFromLeftToRight) {
  // A later word overrides an earlier one, and separators alone change nothing. "-40" and
  // "text;all" fail because neither "-" nor ";" separates words, so each is read as one unknown
  // word.
  const std::vector<std::pair<std::string, std::optional<HelpFormat>>> cases = {
      {"", HelpFormat{HelpOutput::Text, 80}},
      {":,  ", HelpFormat{HelpOutput::Text, 80}},
      {"all", HelpFormat{HelpOutput::Text, 80}},
      {"one", HelpFormat{HelpOutput::Text, 80}},
      {"def", HelpFormat{HelpOutput::Text, 80}},
      {"text", HelpFormat{HelpOutput::Text, 80}},
      {"40", HelpFormat{HelpOutput::Text, 40}},
      {"40,text", HelpFormat{HelpOutput::Text, 80}},
      {"all:40", HelpFormat{HelpOutput::Text, 40}},
      {"HTML", HelpFormat{HelpOutput::Html, 80}},
      {"html,bash", HelpFormat{HelpOutput::Bash, 80}},
      {"Zsh", HelpFormat{HelpOutput::Zsh, 80}},
      {"bash text", HelpFormat{HelpOutput::Text, 80}},
      {"99999999999999999999999", HelpFormat{HelpOutput::Text, 1000000000}},
      {"xyz", std::nullopt},
      {"-40", std::nullopt},
      {"40x", std::nullopt},
      {"text;all", std::nullopt},
  };
  for (const auto& [format, expected] : cases) EXPECT_EQ(parseHelpFormat(format), expected) << format;
}

TEST(HelpHtml, RendersTheLinesAsATable) {
  // The name "a<b" shows that the usage line is escaped.
  EXPECT_EQ(helpHtml(corvelDeclaration("a<b")),
            "<table class=\"help\">\n"
            "<tr><td colspan=\"3\">Renames function and variable symbols of COPS problems as needed.</td></tr>\n"
            "<tr><td colspan=\"3\">&nbsp;</td></tr>\n"
            "<tr><td colspan=\"3\">a&lt;b [OPTIONS] ID1 ID2</td></tr>\n"
            "<tr><td colspan=\"3\">&nbsp;</td></tr>\n"
            "<tr><td>-d</td><td>--database=DIR</td><td>Directory of COPS problems (default = ./)</td></tr>\n"
            "<tr><td>-o</td><td>--output=FILE</td><td>Output file (default output to stdout)</td></tr>\n"
            "<tr><td>-h</td><td>--help</td><td>Display help message</td></tr>\n"
            "</table>\n");
}

}  // namespace
}  // namespace options
