/*
 * Pins down the exact text of the general problem writer and of the summary, then checks that
 * written problems can be read again. Small builder functions make the sample problems; `written`
 * gives the problem format and `summary` the overview with underlined headings, both compared
 * character by character with expected lines. Further tests hold the layout constants against what
 * `block` renders, so the texts copied by the compact writer can't drift from the documents. The
 * read-back tests parse the written text and compare it with the source problem, first on samples
 * and then on corpus files.
 */
#include "Data/Rewriting/Problem/Pretty.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Data/Rewriting/Problem/Parse.h"
#include "document/Render.h"
#include "testing/Corpus.h"
#include "testing/ProblemReadBack.h"
#include "testing/TermNotation.h"

namespace rewriting::problem {
namespace {

using PS = Problem<std::string, std::string>;
using testing::rule;
using testing::rules;
using testing::term;

// Expected texts below are worked out for a page of 400 columns, such as the 79 names on the first
// VAR line; a change of `pageWidth` needs new ones.
constexpr std::int64_t kPage = compact::pageWidth;

// The width is a parameter so that tests can try narrow pages; the ribbon stays the tool's.
std::string render(std::int64_t width, const document::Doc& d) {
  return document::displayS(document::renderSmart(compact::ribbonFraction, width, d));
}

using testing::written;

std::string summary(const PS& p, std::int64_t width = kPage) {
  return render(width, prettyProblem<std::string, std::string>(document::string, document::string, p));
}

// The lines of `s`, each followed by a line feed.
std::string lines(std::initializer_list<std::string> ls) {
  // Every line gets its line feed, the last one too: {"(RULES", ")"} gives "(RULES\n)\n", and an
  // empty string gives an empty line.
  std::string out;
  for (const auto& l : ls) out += l + "\n";
  return out;
}

// Apart from lines made of indentation alone, no line ends with a space.
bool noTrailingSpaces(const std::string& s) {
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) {
    // Lines of blanks alone are let through because an empty block body is written as its bare
    // indentation.
    if (!l.empty() && l.back() == ' ' && l.find_first_not_of(' ') != std::string::npos) return false;
  }
  return true;
}

// Theory, signature, strategy and start terms keep their defaults, so VAR, RULES and COMMENT are
// the blocks to expect.
PS additionProblem() {
  PS p;
  p.variables = {"x", "y"};
  p.rules.strictRules = rules({"plus(0, y) -> y", "plus(s(x), y) -> s(plus(x, y))"});
  p.comment = "addition on natural numbers";
  return p;
}

// Fills each block but COMMENT; a test that needs a comment sets it on its own copy.
PS everyBlockProblem() {
  PS p;
  p.startTerms = StartTerms::BasicTerms;
  p.strategy = Strategy::Innermost;
  p.theory =
      std::vector<Theory<std::string, std::string>>{SymbolProperty<std::string>{"AC", {"plus", "times"}},
                                                    Equations<std::string, std::string>{{rule("f(x, y) -> f(y, x)")}}};
  p.variables = {"x", "y"};
  p.signature = std::vector<std::pair<std::string, Arity>>{{"f", 2}, {"a", 0}};
  p.rules.strictRules = {rule("f(a, x) -> x")};
  p.rules.weakRules = {rule("a -> a")};
  return p;
}

TEST(ProblemPretty, WritesVariablesRulesAndComment) {
  // The constant `0` comes out as `0()`: the parentheses tell constants from variables in the
  // written text.
  EXPECT_EQ(written(additionProblem()),
            lines({"(VAR", "    x y", ")", "(RULES", "    plus(0(),y) -> y", "    plus(s(x),y) -> s(plus(x,y))", ")",
                   "(COMMENT", "    addition on natural numbers", ")"}));
}

TEST(ProblemPretty, WritesEveryBlockWithVariablesBeforeTheTheory) {
  // The lines of four blanks come from the inner blocks. Each entry ends with a line break to its
  // own indentation, and the next entry or the closing ")" then starts on a new line of its own.
  EXPECT_EQ(written(everyBlockProblem()), lines({"(STARTTERM",
                                                 "    CONSTRUCTOR-BASED",
                                                 ")",
                                                 "(STRATEGY",
                                                 "    INNERMOST",
                                                 ")",
                                                 "(VAR",
                                                 "    x y",
                                                 ")",
                                                 "(THEORY",
                                                 "    (AC",
                                                 "        plus times",
                                                 "    )",
                                                 "    ",
                                                 "    (EQUATIONS",
                                                 "        f(x,y) == f(y,x)",
                                                 "    )",
                                                 "    ",
                                                 ")",
                                                 "(SIG",
                                                 "    (f 2) (a 0)",
                                                 ")",
                                                 "(RULES",
                                                 "    f(a(),x) -> x",
                                                 "    a() ->= a()",
                                                 ")"}));
}

TEST(ProblemPretty, BlocksThatArePresentButEmpty) {
  // A problem with nothing set still has its VAR and RULES blocks. All start terms and the full
  // strategy, the defaults, get no block.
  PS nothing;
  EXPECT_EQ(written(nothing), lines({"(VAR", "    ", ")", "(RULES", "    ", ")"}));

  PS empty;
  // `emplace()` makes the optional present with an empty list, which is enough for the block to be
  // written.
  empty.strategy = Strategy::Outermost;
  empty.theory.emplace();
  empty.signature.emplace();
  empty.comment = "";
  EXPECT_EQ(written(empty), lines({"(STRATEGY", "    OUTERMOST", ")", "(VAR", "    ", ")", "(THEORY", "    ", ")",
                                   "(SIG", "    ", ")", "(RULES", "    ", ")", "(COMMENT", "    ", ")"}));

  PS entries;
  entries.theory = std::vector<Theory<std::string, std::string>>{SymbolProperty<std::string>{"AC", {}},
                                                                 Equations<std::string, std::string>{}};
  EXPECT_EQ(written(entries), lines({"(VAR", "    ", ")", "(THEORY", "    (AC", "        ", "    )", "    ",
                                     "    (EQUATIONS", "        ", "    )", "    ", ")", "(RULES", "    ", ")"}));
}

TEST(ProblemPretty, ListsAsGivenWeakRulesLastSymbolsIgnored) {
  // The weak rules are set first and still come out last, repeated variables and signature entries
  // stay repeated, and a negative arity is written as it is.
  PS p;
  p.variables = {"x", "y", "x"};
  p.symbols = {"never", "written"};
  p.signature = std::vector<std::pair<std::string, Arity>>{{"f", 1}, {"f", 1}, {"g", -3}};
  p.rules.weakRules = {rule("f(x) -> x")};
  p.rules.strictRules = {rule("g(x) -> x"), rule("h -> h")};
  EXPECT_EQ(written(p), lines({"(VAR", "    x y x", ")", "(SIG", "    (f 1) (f 1) (g -3)", ")", "(RULES",
                               "    g(x) -> x", "    h() -> h()", "    f(x) ->= x", ")"}));
}

TEST(ProblemPretty, CommentAndNamesAreWrittenUnchanged) {
  PS p;
  p.variables = {"x\"y", "(z)"};
  p.comment = "  first line\nsecond (line)\n";
  // The first comment line has 6 blanks, 4 of the block and 2 of its own. After a line feed in the
  // comment no indentation is added, so "second" starts at the margin, and the final line feed
  // leaves an empty line before the ")".
  EXPECT_EQ(written(p), lines({"(VAR", "    x\"y (z)", ")", "(RULES", "    ", ")", "(COMMENT", "      first line",
                               "second (line)", "", ")"}));
}

TEST(ProblemPretty, VariableListsFillLinesUpToThePageWidth) {
  PS p;
  // Three blanks, because each name brings one in front of it; together they make the indentation
  // of 4.
  std::string first = "   ", second = "   ";
  for (int i = 0; i < 120; ++i) {
    // Room for "x", three digits and the terminating zero, which holds for numbers below 1000.
    char name[5];
    std::snprintf(name, sizeof name, "x%03d", i);
    p.variables.push_back(name);
    (i < 79 ? first : second) += std::string(" ") + name;
  }
  // 4 + 79 * 4 + 78 = 398 columns; an 80th name with its space would end at 403. The other 41
  // names take 4 + 41 * 4 + 40 = 208.
  ASSERT_EQ(first.size(), 398u);
  ASSERT_EQ(second.size(), 208u);
  EXPECT_EQ(written(p), lines({"(VAR", first, second, ")", "(RULES", "    ", ")"}));

  // A name wider than the page is neither cut nor put on a further line: it runs over the edge,
  // and the next name starts a new line.
  PS wide;
  std::string name(500, 'v');
  wide.variables = {name, "x"};
  EXPECT_EQ(written(wide), lines({"(VAR", "    " + name, "    x", ")", "(RULES", "    ", ")"}));
}

TEST(ProblemPretty, LongRulesBreakByTheFitTest) {
  // On one line the right side would take 60 * 8 + 59 + 3 = 542 columns, so its list is broken
  // with one argument to a line.
  PS sixty;
  std::string rhs = "h(";
  std::vector<std::string> expected = {"(VAR", "    ", ")", "(RULES"};
  for (int i = 0; i < 60; ++i) {
    char g[4];
    std::snprintf(g, sizeof g, "g%02d", i);
    // The source text has spaces after its commas and the expected lines have none: spacing comes
    // from the writer, not from the parsed text.
    rhs += std::string(i ? ", " : "") + g + "(x, y)";
    // "    f(x,y) -> h" is 15 columns long, so 15 blanks put each leading comma right under the
    // "(" of `h`.
    expected.push_back(i == 0 ? std::string("    f(x,y) -> h(") + g + "(x,y)"
                              : std::string(15, ' ') + "," + g + "(x,y)" + (i == 59 ? ")" : ""));
  }
  sixty.rules.strictRules = {testing::R{term("f(x, y)"), term(rhs + ")")}};
  expected.push_back(")");
  std::string out = written(sixty);
  std::string want;
  for (const auto& l : expected) want += l + "\n";
  EXPECT_EQ(out, want);
  EXPECT_TRUE(noTrailingSpaces(out));

  // A rule line may be exactly as long as the page: "    f(x,y) -> " and
  // "()" take 16 columns.
  for (std::size_t len : {kPage - 16, kPage - 15}) {
    PS edge;
    std::string c(len, 'c');
    edge.rules.strictRules = {testing::R{term("f(x, y)"), term(c)}};
    // With 384 letters the line is exactly 400 wide and stays whole. With 385 it would be 401, so
    // the right side moves to the next line, 2 columns deeper than the rule, while the left side
    // keeps its one-line form.
    std::string want = len == kPage - 16 ? lines({"(VAR", "    ", ")", "(RULES", "    f(x,y) -> " + c + "()", ")"})
                                  : lines({"(VAR", "    ", ")", "(RULES", "    f(x,y) ->", "      " + c + "()", ")"});
    EXPECT_EQ(written(edge), want) << len;
  }

  PS constant;
  std::string name(500, 'c');
  // Here the right side is too wide even on a line of its own, and then the left side's list is
  // broken as well, short as it is; compare the case of 385 letters above, where it stays whole.
  constant.rules.strictRules = {testing::R{term("f(x, y)"), term(name)}};
  out = written(constant);
  EXPECT_EQ(out, lines({"(VAR", "    ", ")", "(RULES", "    f(x", "     ,y) ->", "      " + name + "()", ")"}));
  EXPECT_TRUE(noTrailingSpaces(out));
}

TEST(ProblemPretty, BlockKeepsTheIndentationInForce) {
  // A block counts its columns from the indentation around it: body at 2 + 4 = 6, ")" at 2, and
  // the line break after it indents by 2 again. Entries inside THEORY depend on this.
  document::Doc d = document::nest(2, document::beside(document::linebreak(), block("X", document::text("b"))));
  EXPECT_EQ(render(kPage, d), "\n  (X\n      b\n  )\n  ");
  EXPECT_EQ(render(kPage, block("X", document::empty())), "(X\n    \n)\n");
}

// The texts that the compact writer copies are the shapes `block` lays out.
TEST(ProblemPretty, LayoutTextsAreTheShapesOfBlocks) {
  EXPECT_EQ(render(kPage, block(format::strategyBlockName, document::text(format::innermostKeyword))),
            "(STRATEGY\n    INNERMOST\n)\n");
  // The extra parentheses are needed: the preprocessor does not group by angle brackets, so the
  // comma between the template arguments would split the macro's argument.
  EXPECT_EQ(render(kPage, block(format::strategyBlockName, document::text(format::innermostKeyword))),
            (layout::wordBlock<format::strategyBlockName, format::innermostKeyword>.view()));
  std::string theory = render(kPage, block(format::theoryBlockName, block("AC", document::text("plus"))));
  EXPECT_EQ(theory, "(THEORY\n    (AC\n        plus\n    )\n    \n)\n");
  // `closing<4>` ends in a line break and 4 blanks, and `closing<>` begins with a line break,
  // which together make the line of blanks. The view points into a temporary that lasts to the end
  // of the full expression, so it is compared in place and not stored.
  EXPECT_EQ(theory, (layout::join(layout::opening<format::theoryBlockName>, "(AC", layout::newLine<8>, "plus",
                                  layout::closing<4>, layout::closing<>)
                         .view()));
}

TEST(ProblemPretty, GenericWriterGivesTheSameText) {
  // `prettyWST_` takes no functions for the names; it must agree with the form that is given
  // `document::string`.
  for (const PS& p : {additionProblem(), everyBlockProblem()}) {
    EXPECT_EQ(render(kPage, prettyWST_(p)), written(p));
  }
  // Names need not be strings: here integers serve as both symbols and variables.
  Problem<int, int> numbers;
  numbers.variables = {1, 2};
  numbers.rules.strictRules = {
      Rule<int, int>{Term<int, int>::Fun(7, {Term<int, int>::Var(1)}), Term<int, int>::Var(1)}};
  EXPECT_EQ(render(kPage, prettyWST_(numbers)), lines({"(VAR", "    1 2", ")", "(RULES", "    7(1) -> 1", ")"}));
}

TEST(ProblemPretty, WrittenProblemWithTheoryReadsBackToTheSameProblem) {
  PS p = everyBlockProblem();
  p.rules.strictRules.push_back(rule("f(x, y) -> f(y, f(x, x))"));
  p.theory->push_back(Equations<std::string, std::string>{rules({"f(x, a) -> x", "g(y) -> y"})});
  p.comment = "checked";
  EXPECT_EQ(testing::readBackMismatch(p), "");
  auto back = fromString(written(p));
  ASSERT_TRUE(back.ok());
  // Entry 0 is the AC property, entry 1 the first list of equations. `x` reads as a variable here
  // because VAR is written before THEORY; the other way round, it would not yet be declared.
  const auto& eq = std::get<Equations<std::string, std::string>>((*back.value().theory)[1]).rules.at(0);
  EXPECT_TRUE(eq.lhs.args().at(0).isVar());
}

TEST(ProblemPretty, ReadBackDifferenceNamesTheFieldThatDiffers) {
  PS p = everyBlockProblem();
  // Reading drops the white space in front, the no-break space included, and keeps the line break
  // that the block's end adds, hence "spaced" with two line feeds. `readBackDifference` allows for
  // both and reports no difference.
  p.comment = " \u00a0 spaced\n";
  auto back = fromString(written(p));
  ASSERT_TRUE(back.ok());
  PS q = back.value();
  EXPECT_EQ(q.comment, "spaced\n\n");
  EXPECT_EQ(testing::readBackDifference(p, q), "");
  q.variables.pop_back();
  EXPECT_EQ(testing::readBackDifference(p, q), "variables differ:\n  [\"x\",\"y\"]\n  [\"x\"]");
  // Starts again from the problem as read, so that each check has one changed field.
  q = back.value();
  q.strategy = Strategy::Full;
  EXPECT_EQ(testing::readBackDifference(p, q), "strategies differ:\n  Innermost\n  Full");
  q = back.value();
  q.comment = "spaced\n";
  // The first comment in the message is what reading back should give, not the comment as it
  // stands in `p`.
  EXPECT_EQ(testing::readBackDifference(p, q), "comments differ:\n  Just \"spaced\\n\\n\"\n  Just \"spaced\\n\"");
  // The symbols read back are those of the rules, whatever was written.
  p.symbols = {"never", "written"};
  EXPECT_EQ(testing::readBackDifference(p, back.value()), "");
  q = back.value();
  q.symbols.clear();
  // The expected list follows strict, then weak rules, with repeats: `f` and `a` from `f(a,x) ->
  // x`, then `a` twice from `a -> a`. Symbols of the theory are not in it.
  EXPECT_EQ(testing::readBackDifference(p, q), "symbols differ:\n  [\"f\",\"a\",\"a\",\"a\"]\n  []");
  // Written without a comment, it reads back without one.
  p.comment.reset();
  EXPECT_EQ(testing::readBackMismatch(p), "");
  // A constant named like a variable no longer reads after "VAR x".
  p.rules.strictRules.push_back(testing::R{testing::T::Fun("x"), testing::T::Var("x")});
  // `rfind` from position 0 can match only at the very start, so this tests a prefix.
  EXPECT_EQ(testing::readBackMismatch(p).rfind("it reads back otherwise: rules differ:", 0), 0u);
}

// Every problem of the smaller corpus folders, and every 25th of the TPDB,
// reads back from its written text.
TEST(ProblemPretty, CorpusProblemsReadBackAsWritten) {
  namespace fs = std::filesystem;
  if (auto why = corpus::missing()) GTEST_SKIP() << *why;
  std::vector<fs::path> files;
  for (const char* dir : {"natt-samples", "cora", "maedmax", "tpdb-supplement", "tpdb"}) {
    std::vector<fs::path> found = corpus::problemFiles(corpus::folder() / dir);
    // The index starts at 0, so the first file of each folder is included whatever the step.
    std::size_t step = std::string(dir) == "tpdb" ? 25 : 1;
    for (std::size_t i = 0; i < found.size(); i += step) files.push_back(found[i]);
  }
  // Guards against a corpus folder that is there but nearly empty, with which the loop would pass
  // having checked little.
  ASSERT_GT(files.size(), 700u);
  int withTheory = 0;
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto first = fromString(text.str());
    // Only problems that can be read in the first place can be read back.
    if (!first.ok()) continue;
    const PS& p = first.value();
    EXPECT_EQ(testing::readBackMismatch(p), "") << f;
    // Adds 1 for a problem with a theory; the check after the loop makes sure that THEORY blocks
    // were really among those read back.
    withTheory += p.theory.has_value();
  }
  EXPECT_GT(withTheory, 10);
}

// The summary's headings are underlined.
std::string u(const std::string& heading) { return "\x1b[4m" + heading + ":\x1b[0m"; }

// `x`, `plus` and `s` are repeated on purpose: the summary lists each variable and symbol once,
// unlike the problem format.
PS summaryProblem() {
  PS p;
  p.startTerms = StartTerms::BasicTerms;
  p.strategy = Strategy::Innermost;
  p.variables = {"x", "y", "x"};
  p.symbols = {"plus", "0", "plus", "s", "s", "plus", "f"};
  p.theory = std::vector<Theory<std::string, std::string>>{
      SymbolProperty<std::string>{"AC", {"plus"}},
      Equations<std::string, std::string>{{rule("plus(x, y) -> plus(y, x)")}}};
  p.rules.strictRules = rules({"plus(0, y) -> y", "plus(s(x), y) -> s(plus(x, y))"});
  p.rules.weakRules = {rule("f(x) -> x")};
  p.comment = "Addition.";
  return p;
}

TEST(ProblemSummary, ListsEverySection) {
  // Further lines of a section line up behind its heading: 8 blanks for "Theory: ", 7 for "Rules:
  // ".
  EXPECT_EQ(summary(summaryProblem()),
            u("Start-Terms") + " basic terms\n" + u("Strategy") + " innermost\n" + u("Variables") + " x, y\n" +
                u("Function Symbols") + " plus, 0, s, f\n" + u("Theory") + " AC: plus\n" +
                "        plus(x,y) == plus(y,x)\n" + u("Rules") + " plus(0(),y) -> y\n" +
                "       plus(s(x),y) -> s(plus(x,y))\n" + "       f(x) ->= x\n" + u("Comment") + " Addition.");
}

TEST(ProblemSummary, HeadingResetRestoresTheUnderlineAroundTheSummary) {
  PS p;
  std::string out =
      render(kPage,
             document::underline(prettyProblem<std::string, std::string>(document::string, document::string, p)));
  // A reset code ends all styles, so the outer underline has to be switched on again after the
  // heading's reset. The 33 bytes are two codes of 4, "Start-Terms:" with 12, two more codes and "
  // all" with its line feed, 5.
  EXPECT_EQ(out.substr(0, 33), "\x1b[4m\x1b[4mStart-Terms:\x1b[0m\x1b[4m all\n");
  EXPECT_EQ(out.substr(out.size() - 4), "\x1b[0m");
}

TEST(ProblemSummary, NarrowPageBreaksListsAndRules) {
  // The underline codes take no columns: "Rules: plus(0(),y) -> y" is 23 wide and stays on its
  // line of 24, which it could not if they counted. The equation would need 8 + 22 = 30 columns,
  // so it breaks after "==" and goes on 2 columns deeper.
  EXPECT_EQ(summary(summaryProblem(), 24),
            u("Start-Terms") + " basic terms\n" + u("Strategy") + " innermost\n" + u("Variables") + " x, y\n" +
                u("Function Symbols") + " plus,\n   0, s, f\n" + u("Theory") + " AC: plus\n" +
                "        plus(x,y) ==\n          plus(y,x)\n" + u("Rules") + " plus(0(),y) -> y\n" +
                "       plus(s(x),y) ->\n         s(plus(x,y))\n" + "       f(x) ->= x\n" + u("Comment") +
                " Addition.");
}

TEST(ProblemSummary, AbsentTheoryAndCommentLeaveTheirLineBreaks) {
  PS p = summaryProblem();
  p.theory.reset();
  p.comment.reset();
  p.startTerms = StartTerms::AllTerms;
  p.strategy = Strategy::Full;
  p.signature = std::vector<std::pair<std::string, Arity>>{{"never", 1}};
  // The absent theory shows as an empty line before "Rules", and without a comment the text ends
  // with the line break after the last rule. The signature set above appears nowhere.
  EXPECT_EQ(summary(p), u("Start-Terms") + " all\n" + u("Strategy") + " full rewriting\n" + u("Variables") + " x, y\n" +
                            u("Function Symbols") + " plus, 0, s, f\n\n" + u("Rules") + " plus(0(),y) -> y\n" +
                            "       plus(s(x),y) -> s(plus(x,y))\n" + "       f(x) ->= x\n");
  p.strategy = Strategy::Outermost;
  EXPECT_EQ(summary(p).rfind(u("Start-Terms") + " all\n" + u("Strategy") + " outermost\n", 0), 0u);
}

TEST(ProblemSummary, EmptySectionsEndInTheSpaceAfterTheColon) {
  PS p;
  p.theory.emplace();
  p.comment = "";
  // Present but empty sections keep their heading, unlike the absent ones in the test before.
  EXPECT_EQ(summary(p), u("Start-Terms") + " all\n" + u("Strategy") + " full rewriting\n" + u("Variables") + " \n" +
                            u("Function Symbols") + " \n" + u("Theory") + " \n" + u("Rules") + " \n" + u("Comment") +
                            " ");
}

TEST(ProblemSummary, TheoryEntries) {
  PS p;
  p.theory = std::vector<Theory<std::string, std::string>>{SymbolProperty<std::string>{"C", {"f", "g", "f"}},
                                                           Equations<std::string, std::string>{},
                                                           SymbolProperty<std::string>{"A", {}}};
  p.comment = "one\ntwo";
  std::string out = summary(p);
  // Symbols of a property keep their repeats, unlike the function symbols. An empty list of
  // equations still takes a line, made of the 8 blanks of the indentation.
  EXPECT_NE(out.find(u("Theory") + " C: f, g, f\n        \n        A: \n"), std::string::npos) << out;
  EXPECT_NE(out.find(u("Comment") + " one\ntwo"), std::string::npos) << out;
}

TEST(ProblemSummary, DeduplicationKeepsFirstOccurrences) {
  std::vector<std::string> names;
  for (int i = 0; i < 200000; ++i) {
    std::string v = "v";
    // The last 50000 names repeat the first 50000, which leaves 150000. The number is large on
    // purpose: comparing each name with all those already taken would need over ten thousand
    // million tests.
    v += std::to_string(i % 150000);
    names.push_back(std::move(v));
  }
  auto firsts = detail::firstOccurrences(names);
  ASSERT_EQ(firsts.size(), 150000u);
  EXPECT_EQ(*firsts[149999], "v149999");

  // A type with an equality test alone is compared with what was taken.
  struct Plain {
    // Has no ordering and no hash, so neither a sorted nor a hashed set can hold it. From 3, 1, 3,
    // 2, 1 the second 3 and the second 1 are dropped and the order of the rest is kept.
    int v;
    bool operator==(const Plain&) const = default;
  };
  std::vector<Plain> plain = {{3}, {1}, {3}, {2}, {1}};
  std::vector<int> got;
  for (const Plain* x : detail::firstOccurrences(plain)) got.push_back(x->v);
  EXPECT_EQ(got, (std::vector<int>{3, 1, 2}));
}

TEST(ProblemSummary, GenericFormsOfProblems) {
  PS p = summaryProblem();
  EXPECT_EQ(render(kPage, document::pretty(p)), summary(p));
  // In a list that fits on the line, each summary takes its one-line form.
  PS a;
  a.comment = "a";
  // In the one-line form the line breaks between sections vanish with nothing in their place, so
  // "all" is followed directly by the next heading.
  std::string flat = u("Start-Terms") + " all" + u("Strategy") + " full rewriting" + u("Variables") + " " +
                     u("Function Symbols") + " " + u("Rules") + " " + u("Comment") + " a";
  std::vector<PS> two{a, a};
  // One flat summary is 86 columns wide without its codes, so the list takes 2 * 86 + 3 = 175: it
  // fits on 400 columns but not on the 100 of the next check, where the sections get their line
  // breaks back.
  EXPECT_EQ(render(kPage, document::prettyList(two)), "[" + flat + "," + flat + "]");
  EXPECT_EQ(render(100, document::prettyList(two)), "[" + summary(a) + "\n," + summary(a) + "]");
}

}  // namespace
}  // namespace rewriting::problem
