/*
 * Runs tables of argument lists through parseArguments, one table for lists that must parse and
 * one for those that must fail. The result is a variant, Parsed at index 0 and ParseError at index
 * 1, so each test asserts the index before it reads the alternative. Too few positional arguments
 * are no parse error; missingPositionals reports them in a separate step, which the last test
 * covers.
 */
#include "options/Parse.h"

#include <gtest/gtest.h>

#include "testing/CorvelCommandLine.h"

namespace options {
namespace {

// What one argument list must yield. An absent database or output means that the flag was not
// given, which differs from an empty string: "--database=" gives "".
struct Expect {
  std::vector<std::string> args;
  std::vector<std::string> positionals;
  std::optional<std::string> database;
  std::optional<std::string> output;
  std::optional<HelpFormat> help;
};

TEST(ParseArguments, ReadsFlagsValuesAndPositionals) {
  // A help request without a format, or with an empty one as in "-h=", must come out as this
  // value.
  const HelpFormat text80{HelpOutput::Text, 80};
  // For a short flag with a value, the rest of the argument is the value, less one leading "=":
  // "-d==x" gives "=x". The help flag takes no such tail, so "-hdx" reads as "-h" followed by "-d"
  // with value "x". "--h" is enough for help because no other long name starts with that letter.
  const std::vector<Expect> cases = {
      {{"a", "b"}, {"a", "b"}, {}, {}, {}},
      {{"-d", "x", "a", "-o", "f", "b"}, {"a", "b"}, "x", "f", {}},
      {{"--database=x", "--output", "f", "a", "b"}, {"a", "b"}, "x", "f", {}},
      // Abbreviations of long names.
      {{"--data=x", "a", "b"}, {"a", "b"}, "x", {}, {}},
      {{"--d", "x", "--o", "f", "a", "b"}, {"a", "b"}, "x", "f", {}},
      {{"--he"}, {}, {}, {}, text80},
      {{"--h"}, {}, {}, {}, text80},
      // A value is the next argument whatever it looks like.
      {{"-d", "-o", "a", "b"}, {"a", "b"}, "-o", {}, {}},
      {{"--database", "--", "a", "b"}, {"a", "b"}, "--", {}, {}},
      // Short flags with tails.
      {{"-database", "a", "b"}, {"a", "b"}, "atabase", {}, {}},
      {{"-oh", "a", "b"}, {"a", "b"}, {}, "h", {}},
      {{"-d=", "a", "b"}, {"a", "b"}, "", {}, {}},
      {{"-d==x", "a", "b"}, {"a", "b"}, "=x", {}, {}},
      {{"-hd", "x"}, {}, "x", {}, text80},
      {{"-hdx"}, {}, "x", {}, text80},
      {{"-h=html"}, {}, {}, {}, HelpFormat{HelpOutput::Html, 80}},
      {{"-h="}, {}, {}, {}, text80},
      // "--" makes every later argument positional.
      {{"--", "-a", "-b"}, {"-a", "-b"}, {}, {}, {}},
      {{"a", "--", "--help"}, {"a", "--help"}, {}, {}, {}},
      {{"-", ""}, {"-", ""}, {}, {}, {}},
      // The last value and the last help format win.
      {{"-d", "x", "-d", "y", "a", "b"}, {"a", "b"}, "y", {}, {}},
      {{"--database=", "--output=", "a", "b"}, {"a", "b"}, "", "", {}},
      {{"--help=html", "--help=40"}, {}, {}, {}, HelpFormat{HelpOutput::Text, 40}},
      // The help flag never takes the next argument.
      {{"--help", "foo"}, {"foo"}, {}, {}, text80},
      {{"--help=HTML"}, {}, {}, {}, HelpFormat{HelpOutput::Html, 80}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    auto r = parseArguments(corvelDeclaration(), c.args);
    // std::get<1> in the message is evaluated only when the assertion fails, when r does hold an
    // error. The assertion also ends the test before std::get<0> could throw.
    ASSERT_EQ(r.index(), 0u) << std::get<1>(r).message;
    const Parsed& p = std::get<0>(r);
    EXPECT_EQ(p.positionals, c.positionals);
    // Values are indexed by the flag's place in the declaration: database is 0 and output is 1.
    EXPECT_EQ(p.values[0], c.database);
    EXPECT_EQ(p.values[1], c.output);
    EXPECT_EQ(p.help, c.help);
  }
}

TEST(ParseArguments, StopsAtTheFirstError) {
  // Messages name the flag as it was typed, so "--data" is not expanded to "--database", and an
  // unknown short flag is reported as a whole character even when it takes two bytes. The empty
  // name in "--=x" abbreviates every long name, hence the list of all three. "-help" reads as "-h"
  // and then the unknown "-e". With two errors, as in "--help=xyz" before "--bad", the first is
  // reported.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--version"}, "Unknown flag: --version"},
      {{"--foo=bar", "a"}, "Unknown flag: --foo"},
      {{"-V"}, "Unknown flag: -V"},
      {{"-?"}, "Unknown flag: -?"},
      {{"-\xc3\xa9x"}, "Unknown flag: -\xc3\xa9"},
      {{"--=x", "a", "b"}, "Ambiguous flag '--', could be any of: database output help"},
      {{"a", "b", "--database"}, "Flag requires argument: --database"},
      {{"a", "b", "--data"}, "Flag requires argument: --data"},
      {{"a", "b", "-d"}, "Flag requires argument: -d"},
      {{"a", "b", "-o"}, "Flag requires argument: -o"},
      {{"a", "b", "c"}, "Unhandled argument, expected at most 2: c"},
      // A parse error wins over an earlier help request.
      {{"-h", "a", "b", "c"}, "Unhandled argument, expected at most 2: c"},
      {{"a", "b", "c", "-h"}, "Unhandled argument, expected at most 2: c"},
      {{"-help"}, "Unknown flag: -e"},
      {{"--help=xyz"}, "unrecognised help format, expected one of: all one def html text <NUMBER>"},
      {{"-h=text,foo"}, "unrecognised help format, expected one of: all one def html text <NUMBER>"},
      {{"--help=xyz", "--bad"}, "unrecognised help format, expected one of: all one def html text <NUMBER>"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    auto r = parseArguments(corvelDeclaration(), args);
    ASSERT_EQ(r.index(), 1u);
    EXPECT_EQ(std::get<1>(r).message, message);
  }
}

TEST(ParseArguments, CountsMissingPositionals) {
  for (auto [args, message] : std::vector<std::pair<std::vector<std::string>, std::optional<std::string>>>{
           {{}, "Requires at least 2 arguments, got 0"},
           {{"a"}, "Requires at least 2 arguments, got 1"},
           {{"a", "b"}, std::nullopt}}) {
    auto r = parseArguments(corvelDeclaration(), args);
    // Even the empty list has to parse, because the count is judged only by the call below.
    ASSERT_EQ(r.index(), 0u);
    EXPECT_EQ(missingPositionals(corvelDeclaration(), std::get<0>(r)), message);
  }
}

}  // namespace
}  // namespace options
