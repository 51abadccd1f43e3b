/*
 * Feeds the problem reader literal texts, files and hand-made streams, and compares exact error
 * texts or the debug text of the problem that comes out. Table tests reduce a result to a string
 * through errorOf, field or outcome, so a mismatch shows up as a difference between two texts. The
 * file tests write into a temporary directory owned by their fixture and capture standard output,
 * because parseFileIO prints its reports there. Locale, current directory and captured output
 * belong to the whole process, so tests set them before a read and put them back afterwards. The
 * last test builds a second reader from parser combinators and requires it to agree with the real
 * one on tens of thousands of generated texts.
 */
#include "Data/Rewriting/Problem/Parse.h"
#include "Data/Rewriting/Problem/ParseBlocks.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "testing/Corpus.h"

namespace rewriting::problem {
namespace {

namespace fs = std::filesystem;

// Block labels in the order the reader's messages list them. "comment" is left out because its
// joining word varies: "or comment" when it ends the list, ", comment or end of input" once a
// block has been read and the text may also stop. Whole messages are compared, so renaming or
// reordering a block in the grammar means changing this string too.
const std::string kBlocks =
    "VAR block, THEORY block, SIG block, RULES block, STRATEGY block, STARTTERM block";

// The text of the reader's error for `text` read under the name of ./12.trs.
std::string errorOf(const std::string& text) {
  // The name goes into the message exactly as passed, so the angle brackets and the word "file"
  // have to be part of it here. No file is opened.
  ProblemResult r = fromCharStream("<file ./12.trs>", text);
  if (r.ok()) return "no error";
  return errorText(r.error());
}

// Pins position, unexpected item and list of expectations together, because a small change in how
// alternatives are tried or merged shows up only in the last of these.
TEST(ProblemReaderErrors, ExactTexts) {
  // Position and message follow the name directly, so each expected text below starts at "(line".
  const std::string head = "SomeParseError \"<file ./12.trs>\" ";
  // Has neither "space" nor "white space" in front, unlike the texts expected after a single
  // block.
  const std::string afterBlocks = "expecting " + kBlocks + ", comment or end of input";
  struct Case {
    const char* text;
    std::string error;
  };
  // Three details recur in the expected texts. Before the first block an unexpected character is
  // shown in double quotes, after a block in single quotes. "white space" is expected where no
  // blank has been read yet, "space" where at least one has: "x" gives the former, " x" the
  // latter. A tab moves to the next stop of eight columns, so the character after a leading tab is
  // at column 9. An unclosed "(VAR a" ends up being read as a plain comment group, which is why
  // "(" and ")" are what it expects.
  const Case cases[] = {
      {"", head + "(line 1, column 1):\nunexpected end of input\nexpecting white space, " + kBlocks + " or comment"},
      {"\n", head + "(line 2, column 1):\nunexpected end of input\nexpecting space, " + kBlocks + " or comment"},
      {"  ", head + "(line 1, column 3):\nunexpected end of input\nexpecting space, " + kBlocks + " or comment"},
      {"VAR x", head + "(line 1, column 1):\nunexpected \"V\"\nexpecting white space, " + kBlocks + " or comment"},
      {"x (VAR a)", head + "(line 1, column 1):\nunexpected \"x\"\nexpecting white space, " + kBlocks + " or comment"},
      {" x (VAR a)", head + "(line 1, column 2):\nunexpected \"x\"\nexpecting space, " + kBlocks + " or comment"},
      {")", head + "(line 1, column 1):\nunexpected \")\"\nexpecting white space, " + kBlocks + " or comment"},
      {"\t)", head + "(line 1, column 9):\nunexpected \")\"\nexpecting space, " + kBlocks + " or comment"},
      {"\tfoo", head + "(line 1, column 9):\nunexpected \"f\"\nexpecting space, " + kBlocks + " or comment"},
      {"\xC3\xA9", head + "(line 1, column 1):\nunexpected \"\\233\"\nexpecting white space, " + kBlocks + " or comment"},
      // Stray text after one block: the white space after it counts.
      {"(VAR x)\nfoo", head + "(line 2, column 1):\nunexpected 'f'\nexpecting space, " + kBlocks +
                           ", comment or end of input"},
      {"(VAR a) x", head + "(line 1, column 9):\nunexpected 'x'\nexpecting space, " + kBlocks +
                        ", comment or end of input"},
      {"(VAR a)x", head + "(line 1, column 8):\nunexpected 'x'\nexpecting white space, " + kBlocks +
                       ", comment or end of input"},
      {"(VAR a))", head + "(line 1, column 8):\nunexpected ')'\nexpecting white space, " + kBlocks +
                       ", comment or end of input"},
      // After two or more blocks only the last attempt's error remains.
      {"(VAR a)(VAR b) x", head + "(line 1, column 16):\nunexpected 'x'\n" + afterBlocks},
      {"(VAR x)\n(RULES\n  a -> b\n)\nfoo", head + "(line 5, column 1):\nunexpected 'f'\n" + afterBlocks},
      {"(VAR x)\n(RULES a -> b))", head + "(line 2, column 15):\nunexpected ')'\n" + afterBlocks},
      {"(VAR x) (COMMENT c) \"\n", head + "(line 1, column 21):\nunexpected '\"'\n" + afterBlocks},
      // A "(" that is never closed.
      {"(VAR x)\n(RULES\n  f(x) -> g(x)\n", head + "(line 4, column 1):\nunexpected end of input\nexpecting \"(\" or \")\""},
      {"(VAR a", head + "(line 1, column 7):\nunexpected end of input\nexpecting \"(\" or \")\""},
      {"(", head + "(line 1, column 2):\nunexpected end of input\nexpecting white space, \"(\" or \")\""},
      {"( ", head + "(line 1, column 3):\nunexpected end of input\nexpecting space, \"(\" or \")\""},
      {"(VAR a) (b (c)", head + "(line 1, column 15):\nunexpected end of input\nexpecting \"(\" or \")\""},
      {"(RULES\nf(x) -> x", head + "(line 2, column 10):\nunexpected end of input\nexpecting \"(\" or \")\""},
      {"(COMMENT a (b)", head + "(line 1, column 15):\nunexpected end of input\nexpecting \"(\" or \")\""},
      {"(COMMENT \"(\" a)", head + "(line 1, column 16):\nunexpected end of input\nexpecting \"(\" or \")\""},
      {"(STARTTERM CONSTRUCTOR-BASED", head + "(line 1, column 29):\nunexpected end of input\nexpecting \"(\" or \")\""},
      {"(a (", head + "(line 1, column 5):\nunexpected end of input\nexpecting \"(\" or \")\""},
  };
  // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the input is
  // printed because the messages alone are often alike.
  for (const auto& c : cases) EXPECT_EQ(errorOf(c.text), c.error) << "input: " << c.text;
}

// Works on a text without a line break too: find then gives npos, and substr up to npos returns
// the whole string.
std::string firstLine(const std::string& s) { return s.substr(0, s.find('\n')); }

// Only the first line is compared, since the source name and position stand there and the
// expectations below it are covered by the exact texts above.
TEST(ProblemReaderErrors, SourceNames) {
  EXPECT_EQ(firstLine(errorText(fromString("").error())), "SomeParseError \"supplied string\" (line 1, column 1):");
  // The source name is shown as it is, quotes and all.
  EXPECT_EQ(firstLine(errorText(fromCharStream("<file a\"b>", "x").error())),
            "SomeParseError \"<file a\"b>\" (line 1, column 1):");
  // An empty name drops the quotes and the space along with it, instead of printing a pair of
  // empty quotes.
  EXPECT_EQ(firstLine(errorText(fromCharStream("", "x").error())), "SomeParseError (line 1, column 1):");
}

// Covers the error alternatives that carry no parse position. Their string fields are printed
// escaped, so a quote inside comes out with a backslash, unlike the source name of a parse error,
// which is printed raw.
TEST(ProblemReaderErrors, OtherAlternativesText) {
  EXPECT_EQ(errorText(UnknownParseError{"a\"b"}), "UnknownParseError \"a\\\"b\"");
  EXPECT_EQ(errorText(UnsupportedStrategy{"FULL"}), "UnsupportedStrategy \"FULL\"");
  // The literal is split because a C++ hex escape takes as many hex digits as follow: "\xA91"
  // would be one escape, not the byte A9 and a "1". The expected text has the mirror image of
  // this: "\&" separates the decimal escape \233 from the digit, which would otherwise read as
  // \2331.
  EXPECT_EQ(errorText(UnsupportedDeclaration{"\xC3\xA9" "1"}), "UnsupportedDeclaration \"\\233\\&1\"");
  // The path is a field of the I/O error itself. It is printed first and unquoted, before the
  // operation, the kind and the system's description in parentheses.
  textio::IOError missing{textio::IOErrorKind::NoSuchThing, "openFile", "No such file or directory", "./12.trs", {}};
  EXPECT_EQ(errorText(FileReadError{missing}), "FileReadError ./12.trs: openFile: does not exist (No such file or directory)");
  EXPECT_EQ(errorText(noMsg()), "UnknownParseError \"\"");
  EXPECT_EQ(errorText(strMsg("m")), "UnknownParseError \"m\"");
  // As a field of an enclosing value the text is enclosed; in a list not.
  std::optional<ProblemParseError> e = ProblemParseError(UnsupportedStrategy{"x"});
  EXPECT_EQ(show(e), "Just (UnsupportedStrategy \"x\")");
  EXPECT_EQ(show(std::vector<ProblemParseError>{noMsg(), noMsg()}), "[UnknownParseError \"\",UnknownParseError \"\"]");
}

// The debug text of one field of the problem read from `text`.
std::string field(const std::string& text, const std::string& name) {
  ProblemResult r = fromString(text);
  if (!r.ok()) return "error: " + errorText(r.error());
  const TextProblem& p = r.value();
  if (name == "startTerms") return show(p.startTerms);
  if (name == "strategy") return show(p.strategy);
  if (name == "theory") return show(p.theory);
  if (name == "rules") return show(p.rules);
  if (name == "variables") return show(p.variables);
  if (name == "symbols") return show(p.symbols);
  if (name == "signature") return show(p.signature);
  if (name == "comment") return show(p.comment);
  return "no field " + name;
}

// One expectation about one field. A text appears in several rows when more than one field
// matters, typically to show that a rejected block left its own field alone and also landed in the
// comment.
struct FieldCase {
  const char* text;
  const char* field;
  const char* shown;
};

// Reads the text afresh for each row, so rows do not depend on one another or on their order.
void checkFields(const std::vector<FieldCase>& cases) {
  for (const auto& c : cases) EXPECT_EQ(field(c.text, c.field), c.shown) << "input: " << c.text << " field " << c.field;
}

// Shows how blocks combine. A parenthesised group that matches no known block becomes comment
// text, with leading white space dropped and trailing white space kept: "(  hello  world )" gives
// "hello  world ". Comments of several blocks are joined with nothing between them, so "(COMMENT
// a)(b)" gives "ab". Even "()" counts as a comment, an empty one, which differs from having none.
TEST(ProblemReader, WholeTexts) {
  checkFields({
      {"()", "comment", "Just \"\""},
      {"(COMMENT)", "comment", "Just \"\""},
      {"()", "variables", "[]"},
      {"(VAR x)\n\n\n", "variables", "[\"x\"]"},
      {"(RULES)(VAR x)(VAR y)", "variables", "[\"y\",\"x\"]"},
      {"(VAR x y)(RULES f(x) -> y)", "rules",
       "RulesPair {strictRules = [Rule {lhs = Fun \"f\" [Var \"x\"], rhs = Var \"y\"}], weakRules = []}"},
      {"  (VAR x)  ", "variables", "[\"x\"]"},
      {"(  hello  world )", "comment", "Just \"hello  world \""},
      {"(FOO (a) b)", "comment", "Just \"FOO (a) b\""},
      {"(COMMENT a)(b)", "comment", "Just \"ab\""},
      {"(hello (world))", "comment", "Just \"hello (world)\""},
  });
}

// The keyword needs no white space after it, so "(VARIABLES x)" declares "IABLES" and "x". Names
// of a later block go in front of the earlier ones, and earlier names already present are dropped:
// "x y" followed by "y z" gives y, z, x. Repeats within a single block stay, yet merging even an
// empty block removes them from the older names, so "(VAR x x)(VAR)" leaves one x. A block with a
// bracket or comma inside is rejected whole and kept as comment. In the last row U+00A0 separates
// names while U+200B is part of one.
TEST(ProblemReader, VarBlocks) {
  checkFields({
      {"(VAR x y)", "variables", "[\"x\",\"y\"]"},
      {"( VAR x y )", "variables", "[\"x\",\"y\"]"},
      {"(VAR)", "variables", "[]"},
      {"(VAR )", "variables", "[]"},
      {"(VARx y)", "variables", "[\"x\",\"y\"]"},
      {"(VARIABLES x)", "variables", "[\"IABLES\",\"x\"]"},
      {"(var x)", "variables", "[]"},
      {"(var x)", "comment", "Just \"var x\""},
      {"(VAR VAR RULES)", "variables", "[\"VAR\",\"RULES\"]"},
      {"(VAR x' y_1 ->)", "variables", "[\"x'\",\"y_1\",\"->\"]"},
      {"(VAR x x)", "variables", "[\"x\",\"x\"]"},
      {"(VAR x y)(VAR y z)", "variables", "[\"y\",\"z\",\"x\"]"},
      {"(VAR x x)(VAR)", "variables", "[\"x\"]"},
      {"(VAR x (y))", "variables", "[]"},
      {"(VAR x (y))", "comment", "Just \"VAR x (y)\""},
      {"(VAR x,y)", "comment", "Just \"VAR x,y\""},
      // Non-ASCII names and white space outside ASCII.
      {"(VAR \xCE\xB1\xC2\xA0\xCE\xB2\xE2\x80\x8B)", "variables", "[\"\\945\",\"\\946\\8203\"]"},
  });
}

// Only the white space right after the keyword or opening bracket is dropped; inner and trailing
// blanks and line breaks are kept as written. Brackets must balance, and the inner ones stay in
// the text. The last row shows that without a comment block the field is Nothing, not an empty
// string.
TEST(ProblemReader, CommentBlocks) {
  checkFields({
      {"(COMMENT some text)", "comment", "Just \"some text\""},
      {"(COMMENT   two  words  )", "comment", "Just \"two  words  \""},
      {"(COMMENT\n  line one\n  line two\n)", "comment", "Just \"line one\\n  line two\\n\""},
      {"(COMMENT  hello\n)", "comment", "Just \"hello\\n\""},
      {"(COMMENT a)(COMMENT b)", "comment", "Just \"ab\""},
      {"(COMMENT a (b c) d)", "comment", "Just \"a (b c) d\""},
      {"(COMMENT (a)(b))", "comment", "Just \"(a)(b)\""},
      {"(COMMENT ())", "comment", "Just \"()\""},
      {"(COMMENT ( x ) )", "comment", "Just \"( x ) \""},
      {"(COMMENT f(x) (g (h)))", "comment", "Just \"f(x) (g (h))\""},
      {"(COMMENTS apply)", "comment", "Just \"S apply\""},
      {"(COMMENT a, \"b\" \t c)", "comment", "Just \"a, \\\"b\\\" \\t c\""},
      {"(COMMENT ab)(COMMENT cd)(x y)", "comment", "Just \"abcdx y\""},
      {"(VAR x)", "comment", "Nothing"},
  });
  // The first ")" closes the block, so the "b" at column 13 is stray text outside any block, and
  // quoting or context does not extend the comment.
  EXPECT_EQ(firstLine(errorOf("(COMMENT a) b)")), "SomeParseError \"<file ./12.trs>\" (line 1, column 13):");
}

// A later block of the same kind overrides an earlier one, but only if it was recognised. STRATEGY
// has no FULL keyword, so "(STRATEGY INNERMOST)(STRATEGY FULL)" stays Innermost and the second
// block turns into comment text. STARTTERM does accept FULL. Full and AllTerms are also the values
// when no such block occurs, so the rows for those check the comment as well to tell a recognised
// block from a rejected one.
TEST(ProblemReader, StrategyAndStartTermBlocks) {
  checkFields({
      {"(STRATEGY INNERMOST)", "strategy", "Innermost"},
      {"(STRATEGY OUTERMOST)", "strategy", "Outermost"},
      {"( STRATEGY  INNERMOST)", "strategy", "Innermost"},
      {"(STRATEGY\nINNERMOST)", "strategy", "Innermost"},
      {"(STRATEGYINNERMOST)", "strategy", "Innermost"},
      // White space before ")" is skipped like after every other token, so
      // the writer's own layout reads back.
      {"(STRATEGY INNERMOST )", "strategy", "Innermost"},
      {"(STRATEGY INNERMOST )", "comment", "Nothing"},
      {"(STRATEGY\n  OUTERMOST\n)", "strategy", "Outermost"},
      {"(STARTTERM\n  CONSTRUCTOR-BASED\n)", "startTerms", "BasicTerms"},
      {"(STARTTERM FULL )", "startTerms", "AllTerms"},
      {"(STARTTERM FULL )", "comment", "Nothing"},
      {"(STRATEGY FULL)", "strategy", "Full"},
      {"(STRATEGY FULL)", "comment", "Just \"STRATEGY FULL\""},
      {"(STRATEGY INNERMOST)(STRATEGY FULL)", "strategy", "Innermost"},
      {"(STARTTERM CONSTRUCTOR-BASED)", "startTerms", "BasicTerms"},
      {"(STARTTERM FULL)", "startTerms", "AllTerms"},
      {"(STARTTERM CONSTRUCTOR-BASED)(STARTTERM FULL)", "startTerms", "AllTerms"},
      {"(strategy INNERMOST)", "comment", "Just \"strategy INNERMOST\""},
      {"(STRATEGY innermost)", "strategy", "Full"},
      {"(STARTTERM full)", "comment", "Just \"STARTTERM full\""},
      {"(STRATEGY INNERMOST)(STRATEGY OUTERMOST)", "strategy", "Outermost"},
      {"(STRATEGY)", "comment", "Just \"STRATEGY\""},
      {"(STRATEGY INNERMOSTX)", "comment", "Just \"STRATEGY INNERMOSTX\""},
      {"(STRATEGY INNERMOST X)", "comment", "Just \"STRATEGY INNERMOST X\""},
      {"(STRATEGY CONTEXTSENSITIVE (f 1))", "comment", "Just \"STRATEGY CONTEXTSENSITIVE (f 1)\""},
      {"(VAR x)", "strategy", "Full"},
      {"(VAR x)", "startTerms", "AllTerms"},
  });
}

// Declarations of several THEORY blocks accumulate, so an empty second block takes nothing away.
// Inside a block, EQUATIONS is first tried as a list of equations; if that does not fit, the word
// is read as an ordinary property name, as with "(EQUATIONS a b)". The keyword needs no blank
// after it, so "EQUATIONSX == Y" is the equation X == Y. Variables count only if declared before
// the block: x is a Var after "(VAR x)" and a Fun with no arguments otherwise. Symbols in
// equations do not enter the problem's symbols.
TEST(ProblemReader, TheoryBlocks) {
  checkFields({
      {"(THEORY)", "theory", "Just []"},
      {"(THEORY (AC plus))(THEORY)", "theory", "Just [SymbolProperty \"AC\" [\"plus\"]]"},
      {"(THEORY (EQUATIONS))", "theory", "Just [Equations []]"},
      {"(THEORY (AC))", "theory", "Just [SymbolProperty \"AC\" []]"},
      {"(THEORY (AC plus times) (C f))", "theory",
       "Just [SymbolProperty \"AC\" [\"plus\",\"times\"],SymbolProperty \"C\" [\"f\"]]"},
      {"(THEORY (EQUATIONS f(x) == g(x)))", "theory",
       "Just [Equations [Rule {lhs = Fun \"f\" [Fun \"x\" []], rhs = Fun \"g\" [Fun \"x\" []]}]]"},
      {"(VAR x)(THEORY (EQUATIONS f(x) == g(x)))", "theory",
       "Just [Equations [Rule {lhs = Fun \"f\" [Var \"x\"], rhs = Fun \"g\" [Var \"x\"]}]]"},
      {"(THEORY (EQUATIONS f(x) == g(x)))(VAR x)", "theory",
       "Just [Equations [Rule {lhs = Fun \"f\" [Fun \"x\" []], rhs = Fun \"g\" [Fun \"x\" []]}]]"},
      {"(THEORY (EQUATIONS a == b c == d))", "theory",
       "Just [Equations [Rule {lhs = Fun \"a\" [], rhs = Fun \"b\" []},Rule {lhs = Fun \"c\" [], rhs = Fun \"d\" []}]]"},
      {"(THEORY (EQUATIONS a b))", "theory", "Just [SymbolProperty \"EQUATIONS\" [\"a\",\"b\"]]"},
      {"(THEORY (EQUATIONS a = b))", "theory", "Just [SymbolProperty \"EQUATIONS\" [\"a\",\"=\",\"b\"]]"},
      {"(THEORY (EQUATIONS x==y))", "theory", "Just [SymbolProperty \"EQUATIONS\" [\"x==y\"]]"},
      {"(THEORY (EQUATIONSX a b))", "theory", "Just [SymbolProperty \"EQUATIONSX\" [\"a\",\"b\"]]"},
      {"(THEORY (EQUATIONSX))", "theory", "Just [SymbolProperty \"EQUATIONSX\" []]"},
      {"(THEORY (EQUATIONSX == Y))", "theory",
       "Just [Equations [Rule {lhs = Fun \"X\" [], rhs = Fun \"Y\" []}]]"},
      {"(THEORY (EQUATIONS f(x)==g(x)))", "theory",
       "Just [Equations [Rule {lhs = Fun \"f\" [Fun \"x\" []], rhs = Fun \"g\" [Fun \"x\" []]}]]"},
      {"(THEORY (AC (plus)))", "comment", "Just \"THEORY (AC (plus))\""},
      {"(THEORY (AC plus, times))", "comment", "Just \"THEORY (AC plus, times)\""},
      {"(THEORY ())", "comment", "Just \"THEORY ()\""},
      {"(THEORY ())", "theory", "Nothing"},
      {"(THEORYX (AC plus))", "theory", "Nothing"},
      {"(THEORYX (AC plus))", "comment", "Just \"THEORYX (AC plus)\""},
      {"(THEORY (EQUATIONS a == b) x)", "comment", "Just \"THEORY (EQUATIONS a == b) x\""},
      {"( THEORY ( AC plus ) )", "theory", "Just [SymbolProperty \"AC\" [\"plus\"]]"},
      {"(THEORY(AC plus))", "theory", "Just [SymbolProperty \"AC\" [\"plus\"]]"},
      {"(VAR x)(THEORY (AC x))", "theory", "Just [SymbolProperty \"AC\" [\"x\"]]"},
      {"(THEORY (EQUATIONS f(x) == g(x)))", "symbols", "[]"},
  });
}

// Signatures of several blocks are appended in reading order with no check for repeats or
// conflicting arities. Leading zeros are accepted and do not count towards the size limit: the
// largest arity, 2^63 - 1 = 9223372036854775807, still fits with three zeros in front.
// 18446744073709551617 is 2^64 + 1 and would become 1 if it wrapped. Only ASCII digits form an
// arity, so the Arabic digit U+0663, shown as \1635, sends the block to the comment.
TEST(ProblemReader, SigBlocks) {
  checkFields({
      {"(SIG (f 2) (g 0))", "signature", "Just [(\"f\",2),(\"g\",0)]"},
      {"(SIG)", "signature", "Just []"},
      {"(SIG )", "signature", "Just []"},
      {"(SIG (f 1)) (SIG (g 2))", "signature", "Just [(\"f\",1),(\"g\",2)]"},
      {"(SIG (f 2)) (SIG (g 1) (f 2))", "signature", "Just [(\"f\",2),(\"g\",1),(\"f\",2)]"},
      {"(SIG (f 2) (f 3))", "signature", "Just [(\"f\",2),(\"f\",3)]"},
      {"(SIG (f 2)(g 1))", "signature", "Just [(\"f\",2),(\"g\",1)]"},
      {"(SIG(f 2))", "signature", "Just [(\"f\",2)]"},
      {"(SIG (f 007))", "signature", "Just [(\"f\",7)]"},
      {"(SIG (+ 2))", "signature", "Just [(\"+\",2)]"},
      {"(SIG (f 9223372036854775807))", "signature", "Just [(\"f\",9223372036854775807)]"},
      {"(SIG (f 0009223372036854775807))", "signature", "Just [(\"f\",9223372036854775807)]"},
      // An arity that does not fit a signed 64-bit integer is not taken
      // modulo 2^64: the block stays comment text, verbatim.
      {"(SIG (f 9223372036854775808))", "signature", "Nothing"},
      {"(SIG (f 9223372036854775808))", "comment", "Just \"SIG (f 9223372036854775808)\""},
      {"(SIG (f 18446744073709551617))", "comment", "Just \"SIG (f 18446744073709551617)\""},
      {"(SIG (g 1))(SIG (f 99999999999999999999999999))", "signature", "Just [(\"g\",1)]"},
      {"(SIG (f))", "comment", "Just \"SIG (f)\""},
      {"(SIG (f -1))", "comment", "Just \"SIG (f -1)\""},
      {"(SIG (f 2 3))", "comment", "Just \"SIG (f 2 3)\""},
      {"(SIG (f2))", "comment", "Just \"SIG (f2)\""},
      {"(SIG (f, 2))", "comment", "Just \"SIG (f, 2)\""},
      {"(SIG (f 2x))", "comment", "Just \"SIG (f 2x)\""},
      {"(SIG (f \xD9\xA3))", "comment", "Just \"SIG (f \\1635)\""},
      {"(SIGNATURE (f 2))", "comment", "Just \"SIGNATURE (f 2)\""},
      {"(sig (f 2))", "signature", "Nothing"},
  });
}

// Unlike THEORY and SIG, a later RULES block replaces the rules and symbols of an earlier one,
// even when it is empty; a rejected one changes neither. Symbols are collected from the strict
// rules first and then the weak ones, with repeats and without variables, so "a ->= b c -> d"
// gives c, d, a, b. An arrow needs a blank before it after a bare name, because "a->b" is itself a
// valid name, but none after ")" and none behind it.
TEST(ProblemReader, RulesBlocks) {
  checkFields({
      {"(VAR x)(RULES f(x) -> g(x) a ->= b)", "rules",
       "RulesPair {strictRules = [Rule {lhs = Fun \"f\" [Var \"x\"], rhs = Fun \"g\" [Var \"x\"]}], "
       "weakRules = [Rule {lhs = Fun \"a\" [], rhs = Fun \"b\" []}]}"},
      {"(VAR x)(RULES f(x) -> g(x) a ->= b)", "symbols", "[\"f\",\"g\",\"a\",\"b\"]"},
      {"(RULES a ->= b c -> d)", "symbols", "[\"c\",\"d\",\"a\",\"b\"]"},
      {"(RULES a ->= b f(a) -> a)", "symbols", "[\"f\",\"a\",\"a\",\"a\",\"b\"]"},
      {"(RULES f(a) -> a)", "symbols", "[\"f\",\"a\",\"a\"]"},
      {"(RULES f(x)->g(x))", "rules",
       "RulesPair {strictRules = [Rule {lhs = Fun \"f\" [Fun \"x\" []], rhs = Fun \"g\" [Fun \"x\" []]}], weakRules = []}"},
      {"(VAR x)(RULES f(x) ->= x)", "rules",
       "RulesPair {strictRules = [], weakRules = [Rule {lhs = Fun \"f\" [Var \"x\"], rhs = Var \"x\"}]}"},
      {"(RULES a ->b)", "rules",
       "RulesPair {strictRules = [Rule {lhs = Fun \"a\" [], rhs = Fun \"b\" []}], weakRules = []}"},
      {"(RULES a ->=b)", "rules",
       "RulesPair {strictRules = [], weakRules = [Rule {lhs = Fun \"a\" [], rhs = Fun \"b\" []}]}"},
      {"(RULES a->b)", "comment", "Just \"RULES a->b\""},
      {"(RULES a->b)", "rules", "RulesPair {strictRules = [], weakRules = []}"},
      {"(RULES a -> b -> c)", "comment", "Just \"RULES a -> b -> c\""},
      {"(RULES a ==> b)", "comment", "Just \"RULES a ==> b\""},
      {"(RULES a => b)", "comment", "Just \"RULES a => b\""},
      {"(RULES a)", "comment", "Just \"RULES a\""},
      {"(VAR x)(RULES f(x) -> x | x == a)", "comment", "Just \"RULES f(x) -> x | x == a\""},
      {"(VAR x)(RULES x(a) -> a)", "comment", "Just \"RULES x(a) -> a\""},
      {"(RULES (a -> b))", "comment", "Just \"RULES (a -> b)\""},
      {"(RULES f(x) -> x)(VAR x)", "symbols", "[\"f\",\"x\",\"x\"]"},
      {"(RULES a -> b)(RULES)", "rules", "RulesPair {strictRules = [], weakRules = []}"},
      {"(RULES a -> b)(RULES)", "symbols", "[]"},
      {"(RULES a -> b) (RULES c -> d)", "symbols", "[\"c\",\"d\"]"},
      {"(RULES a -> b)(RULES a->b)", "symbols", "[\"a\",\"b\"]"},
      {"(RULESa -> b)", "symbols", "[\"a\",\"b\"]"},
      {"(rules a -> b)", "comment", "Just \"rules a -> b\""},
      {"(VAR x)(RULES x -> a)", "rules",
       "RulesPair {strictRules = [Rule {lhs = Var \"x\", rhs = Fun \"a\" []}], weakRules = []}"},
      {"(RULES c() -> f (a, b))", "rules",
       "RulesPair {strictRules = [Rule {lhs = Fun \"c\" [], rhs = Fun \"f\" [Fun \"a\" [],Fun \"b\" []]}], "
       "weakRules = []}"},
      {"(RULES\n  f(x , y) -> x\n)", "symbols", "[\"f\",\"x\",\"y\",\"x\"]"},
  });
}

// Text held in memory as a stream of its own: one code point per take,
// failing with `failure` where `failAt` characters have been taken.
class TestStream {
 public:
  // The default failAt is the largest size_t, a position no text here reaches, so a stream made
  // without it does not fail.
  TestStream(std::u32string text, std::size_t failAt = std::u32string::npos)
      : text_(std::make_shared<const std::u32string>(std::move(text))), failAt_(failAt) {}
  // The failure test comes before the end test so that failAt may equal the length: "(VAR x)" with
  // failAt 7 delivers its seven characters and then fails where the end would have been reported.
  StreamStep<TestStream> nextChar() const {
    if (at_ == failAt_) return ProblemParseError(UnsupportedDeclaration{"stream failed"});
    if (at_ >= text_->size()) return StreamEnd{};
    // Copying costs little because the copies share the text through the pointer; only the two
    // positions are duplicated.
    TestStream next = *this;
    ++next.at_;
    return std::pair<char32_t, TestStream>((*text_)[at_], next);
  }

 private:
  // Shared and const: the reader may hold streams at several positions, and the text lives until
  // the last of them is gone.
  std::shared_ptr<const std::u32string> text_;
  std::size_t failAt_;
  std::size_t at_ = 0;
};

// Folds success and failure into one string so that two ways of reading can be compared with a
// single equality.
std::string outcome(const ProblemResult& r) { return r.ok() ? show(r.value()) : errorText(r.error()); }

// Runs the same text through three sources: a caller-defined stream of code points, TextStream and
// a plain string. The texts include successes, parse errors and blocks that are read twice, so
// both values and error positions have to agree.
TEST(ProblemReaderStream, SameResultsAsTextInMemory) {
  const char* texts[] = {"", "  ", "x", "(VAR x)(RULES f(x) -> x)", "(STRATEGY FULL)", "(VAR a) x", "(VAR a",
                         "(COMMENT \xC3\xA9 (a))", "(SIG (f 2))(THEORY (AC f))"};
  for (const char* t : texts) {
    std::u32string chars;
    std::string_view s(t);
    // nextUtf8 moves i past the character it decodes, which is why the loop has no step of its
    // own. The stream delivers code points, so é has to be one element here, not two bytes.
    for (std::size_t i = 0; i < s.size();) chars.push_back(text::nextUtf8(s, i));
    EXPECT_EQ(outcome(fromCharStream("src", TestStream(chars))), outcome(fromCharStream("src", std::string(t)))) << t;
    EXPECT_EQ(outcome(fromCharStream("src", TextStream(t))), outcome(fromCharStream("src", std::string(t)))) << t;
  }
  // A long text goes through several pulls.
  std::string big;
  // Gives 40890 bytes: 3000 times ten characters of block plus 10890 digits.
  for (int i = 0; i < 3000; ++i) big += "(COMMENT " + std::to_string(i) + ")";
  EXPECT_EQ(outcome(fromCharStream("src", TextStream(big))), outcome(fromCharStream("src", big)));
}

// A failing stream ends the read with its own error, unchanged and not wrapped in a parse error.
// It counts only if the reader actually gets that far.
TEST(ProblemReaderStream, FailureIsTheResult) {
  const std::string failed = "UnsupportedDeclaration \"stream failed\"";
  struct Case {
    std::u32string text;
    std::size_t failAt;
    std::string result;
  };
  // Positions count from 0. In "(STRATEGY INNERMOST)" 10 is the first letter of the keyword's
  // value, where falling back to a comment would hide the failure. In "(VAR x) y (VAR z)" the
  // stray y sits at 8, so the failure at 12 is not reached. In the last case 26 is the final ")",
  // well after the first block has been read again as a comment.
  const Case cases[] = {
      {U"(VAR x)", 0, failed},
      // Where the end of the input is checked.
      {U"(VAR x)", 7, failed},
      // Inside a block: no alternative is tried after it.
      {U"(STRATEGY INNERMOST)", 10, failed},
      // A parse error met before the failure comes first.
      {U"(VAR x) y (VAR z)", 12, "SomeParseError \"src\" (line 1, column 9):\nunexpected 'y'\nexpecting space, " + kBlocks +
                                   ", comment or end of input"},
      // A failure far beyond where a block fails and is read again.
      {U"(STRATEGY FULL) (COMMENT x)", 26, failed},
  };
  for (const auto& c : cases)
    EXPECT_EQ(outcome(fromCharStream("src", TestStream(c.text, c.failAt))), c.result) << c.failAt;
  // The block is first tried as a strategy and then read again as a comment from its start, which
  // works only because the earlier stream value is still usable.
  auto r = fromCharStream("src", TestStream(U"(STRATEGY FULL)"));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value().strategy, Strategy::Full);
  EXPECT_EQ(r.value().comment, "STRATEGY FULL");
}

// A reader that used one or more call frames per bracket would risk running out of stack at these
// depths, so merely returning is part of what is tested. The sizes then show that no level was
// lost.
TEST(ProblemReaderDepth, DeepNestingReads) {
  // Comment groups nested a million deep, and terms nested deeply.
  const std::size_t depth = 1000000;
  std::string comment = "(COMMENT " + std::string(depth, '(') + std::string(depth, ')') + ")";
  auto r = fromString(comment);
  ASSERT_TRUE(r.ok());
  // The inner brackets are all kept and the block's own pair is not, leaving one million of each
  // kind.
  EXPECT_EQ(r.value().comment->size(), 2 * depth);
  // There are 1000001 opening brackets on one line, so the end of the input is at column 1000002.
  EXPECT_EQ(errorOf(std::string(depth + 1, '(')),
            "SomeParseError \"<file ./12.trs>\" (line 1, column 1000002):\nunexpected end of input\n"
            "expecting \"(\" or \")\"");

  const std::size_t termDepth = 100000;
  std::string term;
  for (std::size_t i = 0; i < termDepth; ++i) term += "f(";
  term += "x";
  term += std::string(termDepth, ')');
  auto t = fromString("(VAR x)(RULES " + term + " -> x)");
  ASSERT_TRUE(t.ok());
  // Each "f" contributes one symbol. The x on both sides was declared as a variable and
  // contributes none.
  EXPECT_EQ(t.value().symbols.size(), termDepth);
}

// There is no time limit in the test; costs growing with the square of the block count would show
// as a very slow run. The checks on sizes make sure the fast path still keeps everything.
TEST(ProblemReaderCost, ManySmallBlocks) {
  // Many VAR blocks and many comment blocks after a big RULES block read
  // in time linear in the text.
  std::string text = "(VAR x)(RULES";
  for (int i = 0; i < 20000; ++i) text += " f(x) -> g(x)";
  text += ")";
  // The numbers repeat after 100, so most VAR blocks bring a name that is already known and
  // exercise the merging of duplicates.
  for (int i = 0; i < 50000; ++i) text += "(VAR v" + std::to_string(i % 100) + ")(COMMENT c)";
  auto r = fromString(text);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value().rules.strictRules.size(), 20000u);
  // The names v0 to v99 plus the x declared at the start.
  EXPECT_EQ(r.value().variables.size(), 101u);
  // Each of the 50000 comment blocks adds the single character "c", joined without separators.
  EXPECT_EQ(r.value().comment->size(), 50000u);
}

// Two shapes that are costly when variables are kept in a plain list: one block declaring many
// names, each looked up later, and many small blocks that each extend the set just before rules
// are read against it.
TEST(ProblemReaderCost, ManyVariablesAndAlternatingBlocks) {
  // Terms are read against the variables in time that does not grow with
  // their number, and a RULES block after each VAR block does not copy the
  // variables so far.
  std::string many = "(VAR";
  for (int i = 0; i < 10000; ++i) many += " v" + std::to_string(i);
  many += ")(RULES";
  for (int i = 0; i < 10000; ++i) many += " f(v" + std::to_string(i) + ") -> w" + std::to_string(i);
  auto r = fromString(many + ")");
  ASSERT_TRUE(r.ok());
  // The last rule shows that lookup works for the last name declared as well, and that the
  // undeclared w9999 is still a function.
  EXPECT_EQ(show(r.value().rules.strictRules[9999]), "Rule {lhs = Fun \"f\" [Var \"v9999\"], rhs = Fun \"w9999\" []}");

  std::string alternating;
  for (int i = 0; i < 20000; ++i) {
    // Appended to: GCC 12 warns falsely (-Wrestrict) on "x" + a temporary.
    std::string x = "x";
    x += std::to_string(i);
    // Round i uses its own variable, x0 from the first round, and x(i+1), which is not declared
    // until the next round. Together they show that the set in force is exactly the one built so
    // far.
    alternating += "(VAR " + x + ")(RULES f(" + x + ", x0, x" + std::to_string(i + 1) + ") -> " + x + ")\n";
  }
  auto a = fromString(alternating);
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(a.value().variables.size(), 20000u);
  // Only the rule of the last round, i = 19999, remains because RULES blocks replace one another.
  // In it x19999 and x0 are variables, while x20000 was not declared and is a function.
  EXPECT_EQ(show(a.value().rules.strictRules),
            "[Rule {lhs = Fun \"f\" [Var \"x19999\",Var \"x0\",Fun \"x20000\" []], rhs = Var \"x19999\"}]");
}

// Gives each test a directory of its own and a locale in which files decode as UTF-8. Decoding
// follows the process locale, so without this the non-ASCII files would be rejected.
class ProblemFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::setlocale(LC_ALL, "C.UTF-8");
    // The process id keeps test processes that run at the same time out of each other's directory.
    dir_ = fs::temp_directory_path() / ("problem_parse_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    std::setlocale(LC_ALL, "C");
  }
  // The stream is a temporary, destroyed at the end of its statement, so the bytes are written and
  // the file is closed before the path is returned. Binary mode keeps line breaks and invalid
  // UTF-8 as given.
  std::string file(const std::string& name, const std::string& bytes) {
    std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // What parseFileIO writes to standard output, and the text of its
  // failure (or "ok").
  std::pair<std::string, std::string> reportOf(const std::string& path) {
    testing::internal::CaptureStdout();
    auto r = parseFileIO(path);
    std::string out = testing::internal::GetCapturedStdout();
    return {out, r ? "ok" : r.error().text()};
  }
  // The same for the file read whole before the exact reader reads it.
  std::pair<std::string, std::string> reportOfReadWhole(const std::string& path) {
    testing::internal::CaptureStdout();
    auto r = parseTextReaderIO(path, textio::TextReader::readFile(path));
    std::string out = testing::internal::GetCapturedStdout();
    return {out, r ? "ok" : r.error().text()};
  }
  fs::path dir_;
};

// fromFile returns a result inside a result. The outer one tells whether reading went through, the
// inner one whether the text was a problem, so both are asserted before the value is used.
TEST_F(ProblemFiles, ReadsAFile) {
  auto r = fromFile(file("a.trs", "(VAR x)\n(RULES\n  f(x) -> x\n)\n(COMMENT \xC3\xA9)\n"));
  ASSERT_TRUE(r.ok());
  ASSERT_TRUE(r.value().ok());
  EXPECT_EQ(r.value().value().comment, "\xC3\xA9");
  auto p = reportOf(file("b.trs", "(VAR x)"));
  EXPECT_EQ(p, (std::pair<std::string, std::string>("", "ok")));
}

// A file that cannot be opened is reported on standard output in the same way as a parse error,
// under the same heading.
TEST_F(ProblemFiles, Reports) {
  fs::create_directories(dir_ / "d.trs");
  const std::string missing = (dir_ / "12.trs").string();
  const std::string directory = (dir_ / "d.trs").string();
  const std::string empty = file("e.trs", "");
  const std::string lf = file("lf.trs", "\n");
  struct Case {
    std::string path;
    std::string report;
  };
  const Case cases[] = {
      {missing, "FileReadError " + missing + ": openFile: does not exist (No such file or directory)\n"},
      {directory, "FileReadError " + directory + ": openFile: inappropriate type (is a directory)\n"},
      {empty, "SomeParseError \"<file " + empty + ">\" (line 1, column 1):\nunexpected end of input\n"
              "expecting white space, " + kBlocks + " or comment\n"},
      {lf, "SomeParseError \"<file " + lf + ">\" (line 2, column 1):\nunexpected end of input\n"
           "expecting space, " + kBlocks + " or comment\n"},
  };
  for (const auto& c : cases) {
    auto [out, failure] = reportOf(c.path);
    EXPECT_EQ(out, "following error occured:\n" + c.report);
    // The detail is in the printed report alone; the failure handed back has this same text for
    // all four cases.
    EXPECT_EQ(failure, "user error (mzero)");
  }
  // A missing file leaves the outer result ok and puts a FileReadError in the inner one, so
  // callers looking only at the outer result would miss it.
  auto r = fromFile(missing);
  ASSERT_TRUE(r.ok());
  ASSERT_FALSE(r.value().ok());
  EXPECT_TRUE(std::holds_alternative<FileReadError>(r.value().error()));
}

// Relative paths must come out as typed, with "./" and not made absolute, which requires working
// inside the test directory for a while.
TEST_F(ProblemFiles, ReportsNameThePathAsGiven) {
  const fs::path here = fs::current_path();
  fs::current_path(dir_);
  auto missing = reportOf("./12.trs");
  fs::create_directories("d");
  auto directory = reportOf("./d");
  file("e.trs", "");
  auto empty = reportOf("./e.trs");
  // Restored before the comparisons, and before TearDown removes the directory that would
  // otherwise still be the current one.
  fs::current_path(here);
  EXPECT_EQ(missing.first, "following error occured:\nFileReadError ./12.trs: openFile: does not exist (No such file or directory)\n");
  EXPECT_EQ(directory.first, "following error occured:\nFileReadError ./d: openFile: inappropriate type (is a directory)\n");
  EXPECT_EQ(empty.first, "following error occured:\nSomeParseError \"<file ./e.trs>\" (line 1, column 1):\n"
                         "unexpected end of input\nexpecting white space, " + kBlocks + " or comment\n");
}

// Invalid bytes are an error of reading, not of the grammar, and matter only when the grammar asks
// for them.
TEST_F(ProblemFiles, DecodeFailureWhereTheGrammarReachesIt) {
  const std::string decode = ": hGetContents: invalid argument (invalid byte sequence)";
  // Before any parse error: the failure ends the read, nothing is reported.
  for (std::string bytes : {std::string("(VAR x)\n(COMMENT \xFF)"), std::string("\xFF"),
                            std::string("(VAR x)") + std::string(200000, ' ') + "\xC3"}) {
    std::string path = file("bad.trs", bytes);
    auto [out, failure] = reportOf(path);
    EXPECT_EQ(out, "");
    EXPECT_EQ(failure, path + decode);
  }
  // A parse error earlier in the text comes first.
  std::string path = file("late.trs", "(VAR x) y\n(COMMENT \xFF)");
  auto [out, failure] = reportOf(path);
  EXPECT_EQ(out, "following error occured:\nSomeParseError \"<file " + path +
                     ">\" (line 1, column 9):\nunexpected 'y'\nexpecting space, " + kBlocks +
                     ", comment or end of input\n");
  EXPECT_EQ(failure, "user error (mzero)");
}

// Compares both printed output and failure text of the two ways of reading, without writing down
// the expected texts again.
TEST_F(ProblemFiles, ReadWholeReportsAsReadAsItGoes) {
  // The reports, and where a parse error or a failure of the reading comes
  // first, are the same when the file is read whole before the grammar
  // runs over it.
  const std::string piece(100000, ' ');
  const std::string texts[] = {
      "(VAR x)\n(RULES f(x) -> x)\n",
      "",
      "(VAR x) y\n",
      "(VAR x)\n(RULES f(x -> x\n",
      "(VAR x)\n(COMMENT \xFF)",
      "(VAR x)\xC3",
      "(VAR x) y\n(COMMENT \xFF)",
      "(VAR \xFF) y",
      "(VAR x)" + piece + "(COMMENT \xFF)",
      "(VAR x)" + piece + "y \xFF",
      "(COMMENT " + piece + "\xE2\x82",
  };
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < std::size(texts); ++i) paths.push_back(file(std::to_string(i) + ".trs", texts[i]));
  fs::create_directories(dir_ / "d.trs");
  paths.push_back((dir_ / "d.trs").string());
  paths.push_back((dir_ / "missing.trs").string());
  // Reading fails there: nothing is mapped at the start of the memory.
  paths.push_back("/proc/self/mem");
  for (const auto& path : paths) EXPECT_EQ(reportOfReadWhole(path), reportOf(path)) << path;
  // The loop above would also pass if both readers were wrong in the same way, so this failure is
  // spelled out once.
  EXPECT_EQ(reportOfReadWhole("/proc/self/mem").second,
            "/proc/self/mem: hGetContents: hardware fault (Input/output error)");
}

// The same bytes that read as é under C.UTF-8 are an invalid sequence here, and no report is
// printed. The locale is changed after SetUp and before the read; TearDown sets "C" again in
// either case.
TEST_F(ProblemFiles, AsciiLocaleRejectsBytesAbove127) {
  std::setlocale(LC_ALL, "C");
  std::string path = file("e.trs", "(COMMENT \xC3\xA9)");
  auto [out, failure] = reportOf(path);
  EXPECT_EQ(out, "");
  EXPECT_EQ(failure, path + ": hGetContents: invalid argument (invalid byte sequence)");
}

// The in-memory counterpart of the file reports: same heading and same failure text, with
// "supplied string" as the source name. A successful read prints nothing.
TEST(ProblemReaderIO, ParseIOReports) {
  testing::internal::CaptureStdout();
  auto r = parseIO("x");
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "following error occured:\nSomeParseError \"supplied string\" (line 1, column 1):\nunexpected \"x\"\n"
                 "expecting white space, " + kBlocks + " or comment\n");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "user error (mzero)");
  testing::internal::CaptureStdout();
  auto ok = parseIO("(VAR x)");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok.value().variables, std::vector<std::string>{"x"});
}

// Every problem of a sample of the corpus reads without error.
TEST(ProblemReaderCorpus, SampleReads) {
  std::setlocale(LC_ALL, "C.UTF-8");
  if (auto why = corpus::missing()) GTEST_SKIP() << *why;
  // Taking every seventh file keeps the run short while still spreading over the whole list.
  std::vector<fs::path> files = corpus::problemFiles(corpus::folder());
  std::size_t read = 0;
  for (std::size_t i = 0; i < files.size(); i += 7) {
    auto r = fromFile(files[i].string());
    // Stops at a file that cannot be read, since the inner result is needed on the next line. A
    // problem that fails to parse is only recorded, so one run lists all such files.
    ASSERT_TRUE(r.ok()) << files[i] << ": " << r.error().text();
    EXPECT_TRUE(r.value().ok()) << files[i] << ": " << errorText(r.value().error());
    ++read;
  }
  // Guards against a nearly empty corpus passing with hardly anything read. With a step of seven,
  // 101 reads need at least 701 files.
  EXPECT_GT(read, 100u);
  std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace rewriting::problem

namespace rewriting::problem {
namespace {

// The comment text written out as the grammar it stands for:
//   text ::= "(" text ")" text | noneOf("()")+ text | (empty)
// The reader's comment text must read, and fail, exactly like it.
parsing::Recursive<std::string, ProblemState> referenceCommentText() {
  using namespace parsing;
  // Text refers to itself twice in the grammar, so the parsers below are built on a reference
  // first and the definition is filled in by define at the end. It must be filled in before the
  // parser runs.
  Recursive<std::string, ProblemState> ct;
  auto self = ct.ref();
  // Reads the inner text, then ")", then whatever follows, and puts the brackets back. For "(b)c"
  // inner is "b" and rest is "c", giving "(b)c". inner is captured by value because it is used
  // after the outer function has returned.
  auto group = char_(U'(') >> bind(self, [self](std::string inner) {
                 return char_(U')') >> map(self, [inner](std::string rest) { return "(" + inner + ")" + rest; });
               });
  // many1 guarantees that at least one character is taken before the parser calls itself again;
  // with zero allowed it could recurse without making progress.
  auto run = map2(many1(noneOf("()")), self, [](std::vector<char32_t> cs, std::string rest) {
    std::string out;
    for (char32_t c : cs) text::appendUtf8(out, c);
    return out + rest;
  });
  // The empty alternative matches anywhere without taking anything, so it has to come last; tried
  // earlier, it would end the text before a group or a run was looked at.
  ct.define(Parser<std::string, ProblemState>(std::move(group) | std::move(run) | succeed(std::string())));
  return ct;
}

// The real reader and a plain composition of the same block parsers must give identical values and
// identical error texts. The two differ in how comment text is read.
TEST(ProblemReaderComments, SameAsTheGrammar) {
  using namespace parsing;
  auto ref = referenceCommentText();
  // Order decides the result. The bracketed comment at the end accepts any balanced group, so it
  // must follow the blocks with keywords, and COMMENT must precede it or "(COMMENT a)" would keep
  // its keyword in the text.
  auto block = choice(declBlock(varBlockName, varList(), addVariables), declBlock(theoryBlockName, theoryList(), addTheory),
                      declBlock(sigBlockName, signatureList(), addSignature), declBlock(rulesBlockName, ruleList(), setRules),
                      declBlock(strategyBlockName, strategyKeyword(), setStrategy),
                      declBlock(startTermBlockName, startTermsKeyword(), setStartTerms),
                      label(declBlock(commentBlockName, ref, addComment), commentLabel),
                      label(updateState(par(ref), addComment), commentLabel));
  // One block is required before the repetition, which is why an empty text is an error and not an
  // empty problem. eof then turns stray text after the last block into an error.
  auto reference = spaces() >> block >> skipMany(block) >> eof() >> currentProblem();
  auto readBy = [&](const std::string& text) {
    Source source = Source::fromUtf8(text);
    auto r = run(reference, initialProblem, "t", source);
    if (r.isValue()) return show(r.value().problem());
    // Wrapped in the reader's own error type so that both sides are printed by the same function.
    // The source name "t" also has to match the one passed to fromCharStream below.
    return errorText(ProblemParseError(SomeParseError{r.parseError()}));
  };
  // Short texts over a few characters, every one of them up to length 6,
  // then longer random ones.
  const std::string alphabet[] = {"(", ")", "a", " ", "\n", "VAR", "COMMENT", "(COMMENT", "(VAR"};
  std::vector<std::string> texts{""};
  // Each round appends every piece to the texts of the previous round only, which lie between
  // start and end. end is fixed before the inner loops because they make the vector grow. Zero to
  // five pieces give 1 + 9 + 81 + 729 + 6561 + 59049 = 66430 texts.
  for (int len = 1, start = 0; len <= 5; ++len) {
    int end = static_cast<int>(texts.size());
    for (int i = start; i < end; ++i)
      for (const auto& a : alphabet) texts.push_back(texts[i] + a);
    start = end;
  }
  // A fixed seed makes a failing text appear again on the next run.
  std::uint32_t seed = 12345;
  for (int i = 0; i < 2000; ++i) {
    std::string t;
    for (int k = 0; k < 30; ++k) {
      // The unsigned 32-bit product wraps modulo 2^32, which is well defined. The next line uses
      // the upper half because the low bits of such a generator repeat after a short period.
      seed = seed * 1103515245 + 12345;
      t += alphabet[(seed >> 16) % 9];
    }
    texts.push_back(t);
  }
  int checked = 0;
  for (const auto& t : texts) {
    ProblemResult mine = fromCharStream("t", t);
    std::string got = mine.ok() ? show(mine.value()) : errorText(mine.error());
    // Stops at the first difference; one wrong rule would otherwise print thousands of failures.
    ASSERT_EQ(got, readBy(t)) << "input: " << t;
    ++checked;
  }
  // Expected are 66430 + 2000 = 68430, so this fails if the generation above is cut down by
  // accident.
  EXPECT_GT(checked, 60000);
}

}  // namespace
}  // namespace rewriting::problem
