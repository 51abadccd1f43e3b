/*
 * Holds the compact reader to the exact reader's results, and checks by itself what that
 * comparison does not spell out: the order of nodes, the nodes dropped with a failed block, deep
 * nesting, decoding and failed reads. Hand-written texts, seeded random texts and corpus files go
 * through `compareReaders`, whose result says whether each reader read the text and whether the
 * two disagree. The file tests read real files and a pipe in a chosen locale. The locale belongs
 * to the whole process, so a test sets it before the first read and puts "C" back at its end.
 */
#include "Data/Rewriting/Problem/ParseCompact.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/Corpus.h"
#include "testing/ReaderAgreement.h"
#include "text/Utf8.h"
#include "textio/Decode.h"

namespace rewriting::compact {
namespace {

namespace fs = std::filesystem;

// Both readers on `text`: they agree, and the fast one vouches exactly
// where the exact one reads.
void expectSameAsExact(std::string_view text) {
  // Two separate demands: an empty `fault` means the readers do not disagree, and the second check
  // also rules out a fast reader that declines a text the exact one reads. Both are EXPECTs, so
  // one bad text does not hide the next in a table.
  ReaderComparison c = compareReaders(text);
  EXPECT_EQ(c.fault, "") << "input: " << text;
  EXPECT_EQ(c.fastReads, c.exactReads) << "input: " << text;
}

TEST(CompactReader, BlocksReadAsTheExactReaderReadsThem) {
  // Texts come in near pairs on either side of a decision, such as "(RULES a->b)" beside "(RULES a
  // -> b)", or "(STRATEGY INNERMOST)" beside "(STRATEGY INNERMOST X)". A keyword block whose body
  // does not read is still a good text, as a comment block, so many malformed bodies here read
  // without error. Only text outside the blocks, a missing block or an unclosed "(" makes a text
  // fail.
  const char* texts[] = {
      // Whole texts, white space and text outside the blocks.
      "", " ", "\n\t", "x", "x (VAR a)", "(VAR x) y", "(VAR x)y", "(VAR x))", ")", "(", "(()", "())", "()", "( )",
      "(COMMENT)", "  (VAR x)  ", "(VAR x)\n\n\n", "\f(VAR x)\v\r\n", "(VAR a)(VAR b) x", "\xC2\xA0(VAR x)\xE3\x80\x80",
      "\xE2\x80\x8B(VAR x)", "(VAR x)\xC2\x85", "(  hello  world )", "(FOO (a) b)", "(hello (world))",
      "(a \"(\" b)", "(a \"(\" b))", "(x)(y)(z)",
      // VAR.
      "(VAR x y)", "( VAR x y )", "(VAR)", "(VAR )", "(VARx y)", "(VARIABLES x)", "(var x)", "(VAR VAR RULES)",
      "(VAR x' y_1 ->)", "(VAR x x)", "(VAR x y)(VAR y z)", "(VAR x x)(VAR)", "(VAR x x y)(VAR y)", "(VAR x (y))",
      "(VAR x,y)", "(VAR x, y)", "(VAR \xCE\xB1\xC2\xA0\xCE\xB2\xE2\x80\x8B)", ("(VAR a\xE2\x80\x80" "b\xE2\x80\x8A" "c)"),
      ("(VAR a\xE1\x9A\x80" "b\xE2\x80\xAF" "c\xE2\x81\x9F" "d)"), "(VAR x)(VAR y)(VAR x z)(VAR)", "(VAR x", "(VAR x)(VAR",
      "(VAR \xE2\x80\x8C \xE2\x80\x8D \xE2\x81\xA0 \xEF\xBB\xBF)", "(VAR a\tb\nc\rd\fe\vf)",
      // COMMENT and bare blocks.
      "(COMMENT some text)", "(COMMENT   two  words  )", "(COMMENT\n  line one\n  line two\n)", "(COMMENT a)(COMMENT b)",
      "(COMMENT a (b c) d)", "(COMMENT (a)(b))", "(COMMENT ())", "(COMMENT ( x ) )", "(COMMENTS apply)",
      "(COMMENT a, \"b\" \t c)", "(COMMENT ab)(COMMENT cd)(x y)", "(COMMENT a) b)", "(COMMENT (a)", "(COMMENT a",
      "(COMMENT \xC3\xA9 (a))", "(comment x)", "(COMMENT ((((((deep))))))) ( (more) )",
      // STRATEGY and STARTTERM.
      "(STRATEGY INNERMOST)", "(STRATEGY OUTERMOST)", "( STRATEGY  INNERMOST)", "(STRATEGY\nINNERMOST)",
      "(STRATEGYINNERMOST)", "(STRATEGY INNERMOST )", "(STRATEGY\n  OUTERMOST\n)", "(STARTTERM\n  CONSTRUCTOR-BASED\n)",
      "(STARTTERM FULL )", "(STRATEGY FULL)", "(STRATEGY INNERMOST)(STRATEGY FULL)", "(STARTTERM CONSTRUCTOR-BASED)",
      "(STARTTERM FULL)", "(STARTTERM CONSTRUCTOR-BASED)(STARTTERM FULL)", "(strategy INNERMOST)",
      "(STRATEGY innermost)", "(STARTTERM full)", "(STRATEGY)", "(STRATEGY INNERMOSTX)", "(STRATEGY INNERMOST X)",
      "(STRATEGY CONTEXTSENSITIVE (f 1))", "(STRATEGY INNER)", "(STRATEGY OUTERMOST INNERMOST)",
      "(STARTTERM CONSTRUCTOR)", "(STARTTERM FULLY)", "(STRATEGY INNERMOST\xC2\xA0)", "(STRATEGY INNERMOST\xE2\x80\x8B)",
      // THEORY.
      "(THEORY)", "(THEORY (AC plus))(THEORY)", "(THEORY (EQUATIONS))", "(THEORY (AC))",
      "(THEORY (AC plus times) (C f))", "(THEORY (EQUATIONS f(x) == g(x)))", "(VAR x)(THEORY (EQUATIONS f(x) == g(x)))",
      "(THEORY (EQUATIONS f(x) == g(x)))(VAR x)", "(THEORY (EQUATIONS a == b c == d))", "(THEORY (EQUATIONS a b))",
      "(THEORY (EQUATIONS a = b))", "(THEORY (EQUATIONS x==y))", "(THEORY (EQUATIONSX a b))", "(THEORY (EQUATIONSX))",
      "(THEORY (EQUATIONSX == Y))", "(THEORY (EQUATIONS f(x)==g(x)))", "(THEORY (AC (plus)))",
      "(THEORY (AC plus, times))", "(THEORY ())", "(THEORYX (AC plus))", "(THEORY (EQUATIONS a == b) x)",
      "( THEORY ( AC plus ) )", "(THEORY(AC plus))", "(VAR x)(THEORY (AC x))", "(THEORY (EQUATIONS a == b (c)))",
      "(THEORY (EQUATIONS, a))", "(THEORY (EQUATIONS a == ))", "(THEORY (EQUATIONS a == (b)))",
      "(THEORY (EQUATIONS a ==b ===c))", "(THEORY (EQUATIONS f(a, == b))", "(THEORY (EQUATIONS f(a) == g(b) c))",
      "(THEORY (EQUAL a b))", "(THEORY (E))", "(THEORY (AC f) (EQUATIONS f(x,y) == f(y,x)) (C g))",
      "(VAR x y)(THEORY (EQUATIONS x == y))(RULES x -> y)", "(THEORY (AC f)) (THEORY (C g)) (THEORY (A h))",
      // SIG.
      "(SIG (f 2) (g 0))", "(SIG)", "(SIG )", "(SIG (f 1)) (SIG (g 2))", "(SIG (f 2)) (SIG (g 1) (f 2))",
      "(SIG (f 2) (f 3))", "(SIG (f 2)(g 1))", "(SIG(f 2))", "(SIG (f 007))", "(SIG (+ 2))",
      "(SIG (f 9223372036854775807))", "(SIG (f 0009223372036854775807))", "(SIG (f 9223372036854775808))",
      "(SIG (f 18446744073709551617))", "(SIG (g 1))(SIG (f 99999999999999999999999999))", "(SIG (f))",
      "(SIG (f -1))", "(SIG (f 2 3))", "(SIG (f2))", "(SIG (f, 2))", "(SIG (f 2x))", "(SIG (f \xD9\xA3))",
      "(SIGNATURE (f 2))", "(sig (f 2))", "(SIG (2 3))", "(SIG ( f 2 ) )", "(SIG (f 2) x)", "(SIG (f 2)",
      "(SIG (f\n2\n)\n)", "(SIG (\xCE\xB1 1))", "(SIG (f 10000000000000000000))",
      // RULES.
      "(VAR x)(RULES f(x) -> g(x) a ->= b)", "(RULES a ->= b c -> d)", "(RULES a ->= b f(a) -> a)", "(RULES f(a) -> a)",
      "(RULES f(x)->g(x))", "(VAR x)(RULES f(x) ->= x)", "(RULES a ->b)", "(RULES a ->=b)", "(RULES a->b)",
      "(RULES a -> b -> c)", "(RULES a ==> b)", "(RULES a => b)", "(RULES a)", "(VAR x)(RULES f(x) -> x | x == a)",
      "(VAR x)(RULES x(a) -> a)", "(RULES (a -> b))", "(RULES f(x) -> x)(VAR x)", "(RULES a -> b)(RULES)",
      "(RULES a -> b) (RULES c -> d)", "(RULES a -> b)(RULES a->b)", "(RULESa -> b)", "(rules a -> b)",
      "(VAR x)(RULES x -> a)", "(RULES c() -> f (a, b))", "(RULES\n  f(x , y) -> x\n)", "(RULES a -> =b)",
      "(RULES a ->== b)", "(RULES a ->=)", "(RULES a -> )", "(RULES f( ) -> f(,))", "(RULES f(a,) -> a)",
      "(RULES f(a b) -> a)", "(RULES f((a)) -> a)", "(RULES f(a)(b) -> a)", "(RULES f(a -> b)", "(RULES f(a",
      "(RULES a -> b, c -> d)", ("(RULES a -> b\xC2\xA0->\xC2\xA0" "c)"), "(RULES a\xE2\x80\x8B -> b)",
      "(RULES \xCE\xB1(\xCE\xB2) -> \xCE\xB2)", "(VAR x)(RULES f(x,x) -> x)(VAR y)(RULES g(x,y) ->= y)",
      "(RULES f\n(\na\n,\nb\n)\n->\ng\n(\n)\n)", "(RULES -> -> ->)", "(RULES == -> ==)", "(VAR ->)(RULES -> -> ->)",
      "(RULES f(g(h(i(j(k))))) -> k)", "(RULES a -> b)(RULES c -> d e)", "(VAR x)(RULES f(x) -> g(x(y)))",
      "(RULES a -> f(b)c)", "(RULES f(a,b,c,d,e,f,g) -> f(g,f,e,d,c,b,a))",
      // Everything together, in odd orders.
      "(COMMENT start)(VAR x y)(SIG (f 2))(THEORY (AC f))(RULES f(x, y) -> f(y, x))(STRATEGY OUTERMOST)"
      "(STARTTERM CONSTRUCTOR-BASED)(VAR z)(COMMENT end)(other)",
      "(RULES f(x) -> x)(VAR x)(RULES g(x) -> x)(VAR y x)(THEORY (EQUATIONS f(x) == y))",
  };
  for (const char* t : texts) expectSameAsExact(t);
  // Texts with NUL bytes.
  expectSameAsExact(std::string_view("(VAR a\0b)(RULES a\0b -> c)", 26));
  // The length is passed because a view made from the bare literal would end at the NUL, after 9
  // characters. The 11 takes in the NUL and the ")" behind it.
  expectSameAsExact(std::string_view("(COMMENT \0)", 11));
}

TEST(CompactReader, RulesAsRunsOfNodes) {
  // The nodes come out in reading order: the strict rule has its left side at 0 to 3 and its right
  // side at 4, the weak rule its left side at 5 and its right side from 6 to 8. The second VAR
  // block stands after the rules to show that it adds a variable without changing them.
  auto p = tryReadProblem("(VAR x y)(RULES f(x, g(a)) -> x c() ->= f(y, c))(VAR z)");
  ASSERT_TRUE(p);
  ASSERT_EQ(p->strictRules.size(), 1u);
  ASSERT_EQ(p->weakRules.size(), 1u);
  // Each right side follows its left side: the renaming walks a rule as
  // one run of nodes.
  for (const Rule& r : {p->strictRules[0], p->weakRules[0]}) EXPECT_EQ(termEnd(p->nodes, r.lhs), r.rhs);
  // Shows a variable as its bare name and any other symbol as name/arity, so the list below also
  // tells whether a node was stored as a variable.
  auto node = [&](TermRef i) {
    const Node& n = p->nodes[i];
    std::string out(p->names.text(n.name));
    if (!n.isVar()) out.append("/").append(std::to_string(n.arity));
    return out;
  };
  std::vector<std::string> nodes;
  for (TermRef i = 0; i < p->nodes.size(); ++i) nodes.push_back(node(i));
  // "c()" and "c" both give c/0: an empty argument list leaves no trace in the nodes.
  EXPECT_EQ(nodes, (std::vector<std::string>{"f/2", "x", "g/1", "a/0", "x", "c/0", "f/2", "y", "c/0"}));
  std::vector<std::string> variables;
  for (NameId x : p->variables) variables.emplace_back(p->names.text(x));
  // The blocks are merged from the last to the first, so z of the later block comes before x and
  // y.
  EXPECT_EQ(variables, (std::vector<std::string>{"z", "x", "y"}));
}

// A body reader appends nodes while it reads, and must cut the store back to its starting size
// when the block fails. Without that cut the problem would still look right through its rules, so
// the size of the store is checked here.
TEST(CompactReader, BlocksReadAgainAsCommentLeaveNoNodes) {
  struct Case {
    const char* text;
    std::size_t nodes;
  };
  // In the first case "c -> d" has already added two nodes when "e" is found to have no arrow;
  // both go, and a and b stay. In the fourth the equations entry reads well and adds four nodes,
  // but the empty "()" after it fails the whole THEORY block, so they go too. In the last, x is a
  // variable and takes no arguments, so only the three nodes of the first RULES block remain.
  const Case cases[] = {
      {"(RULES a -> b)(RULES c -> d e)", 2},
      {"(RULES a -> b)(RULES f(c, g(d) -> d))", 2},
      {"(THEORY (EQUATIONS f(x) == g(x) y))(RULES a -> b)", 2},
      {"(THEORY (EQUATIONS f(x) == g(x)) (AC f) ())", 0},
      {"(VAR x)(RULES f(x) -> x)(RULES x(a) -> a)", 3},
  };
  for (const auto& c : cases) {
    auto p = tryReadProblem(c.text);
    ASSERT_TRUE(p) << c.text;
    EXPECT_EQ(p->nodes.size(), c.nodes) << c.text;
  }
}

TEST(CompactReader, FallsBackOnlyWhereItCannotVouch) {
  // Bytes that are not UTF-8 are left to the exact reader.
  EXPECT_FALSE(tryReadProblem("(COMMENT \xFF)"));
  // An overlong form: two bytes for a character that fits in one, which UTF-8 forbids.
  EXPECT_FALSE(tryReadProblem("(VAR \xC0\xAF)"));
  // The three-byte form of a surrogate, U+D800, which is no character in UTF-8.
  EXPECT_FALSE(tryReadProblem("(VAR \xED\xA0\x80)"));
  // A three-byte character cut off after two bytes, behind a block that is complete by itself. The
  // whole text is checked before any block is read, so the good block does not help.
  EXPECT_FALSE(tryReadProblem("(VAR x)\xE2\x82"));
  // A well-formed four-byte character is accepted as a name. White space has at most three bytes,
  // so the reader needs no further look at such a character.
  EXPECT_TRUE(tryReadProblem("(VAR \xF0\x9F\x98\x80)"));
}

// Every character whose first byte is also the first byte of a non-ASCII
// white-space character, and every ASCII character, within names and
// between them: white space exactly where the exact reader sees it.
TEST(CompactReader, WhiteSpaceAndIdentifierCharactersAsTheExactReaderHasThem) {
  std::vector<char32_t> chars;
  for (char32_t c = 0; c < 0x80; ++c) chars.push_back(c);
  for (char32_t c = 0x80; c < 0xC0; ++c) chars.push_back(c);  // first byte C2
  for (char32_t c = 0x1000; c < 0x4000; ++c) chars.push_back(c);  // first bytes E1 to E3
  for (char32_t c : chars) {
    std::string ch;
    text::appendUtf8(ch, c);
    // If the character is white space, "a" and "b" become two names, and "f(a b)" fails for want
    // of a comma, which turns the RULES block into comment text. If it belongs to identifiers, the
    // same text gives one name and one rule. A wrong class for a single character therefore
    // changes the problem that is read.
    expectSameAsExact("(VAR a" + ch + "b)(RULES f(a" + ch + "b) -> a" + ch + "b" + ch + ")");
    // Stops at the first character that differs; a mistake about a whole range would otherwise
    // print thousands of failures.
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(CompactReader, DeepTermsReadWithoutRecursing) {
  // One call for each level would need a million stack frames. `term` keeps its open argument
  // lists in a vector instead, so depth costs heap memory only.
  const int depth = 1000000;
  std::string text = "(VAR x)(RULES ";
  for (int i = 0; i < depth; ++i) text += "s(";
  text += "x";
  text += std::string(depth, ')');
  text += " -> x)";
  auto p = tryReadProblem(text);
  ASSERT_TRUE(p);
  ASSERT_EQ(p->strictRules.size(), 1u);
  // A million s nodes, the x inside them and the x on the right side.
  EXPECT_EQ(p->nodes.size(), depth + 2u);
  EXPECT_EQ(termEnd(p->nodes, p->strictRules[0].lhs), p->strictRules[0].rhs);
  // The innermost s is the last to open and the first to close, so its arity is filled in by the
  // first ")" of the run. The node after it is x itself.
  EXPECT_EQ(p->nodes[depth - 1].arity, 1u);
  EXPECT_TRUE(p->nodes[depth].isVar());
  // One ")" short: the block's "(" is never closed, so the text does not
  // read.
  text.erase(text.size() - 7, 1);
  // The text ends in " -> x)", six characters, so the one taken out at size - 7 is the last ")" of
  // the left side. The rule then fails at the arrow, and the search for the end of a comment block
  // uses the final ")" for the open "s(" and runs off the text.
  EXPECT_FALSE(tryReadProblem(text));
}

// ---------------------------------------------------------------------------
// Generated and damaged texts

// Problem texts made at random from the pieces of the format, in good and
// in bad shape, then damaged at random.
class TextMaker {
 public:
  // The seed fixes the text, so the seed printed with a failure is enough to make the same text
  // again.
  explicit TextMaker(std::uint64_t seed) : rng_(seed) {}

  std::string problem() {
    std::string t = space();
    // From 0 to 6 blocks. None at all needs both draws to come out so, about once in 60 texts, and
    // such a text should fail in both readers.
    int blocks = pick(6) + (chance(10) ? 0 : 1);
    for (int i = 0; i < blocks; ++i) {
      t += block();
      t += space();
      if (chance(3)) t += " \n";
    }
    // Damage comes last, over the joined text, so that it can also strike between blocks or merge
    // two of them.
    damage(t);
    return t;
  }

 private:
  // Yields 0 to n - 1; `n` must be positive, as it is the divisor.
  int pick(int n) { return static_cast<int>(rng_() % static_cast<std::uint64_t>(n)); }
  // True about once in `oneIn` calls, so a larger number makes the event rarer.
  bool chance(int oneIn) { return pick(oneIn) == 0; }
  template <std::size_t N>
  const char* among(const char* const (&xs)[N]) {
    // The size comes from the array's type, so a table can grow without a change here. An entry
    // written twice is drawn twice as often.
    return xs[pick(static_cast<int>(N))];
  }

  std::string space() {
    static const char* const spaces[] = {"",     "",     " ",    "  ",          "\n",           "\t",
                                         "\r\n", "\f",   "\v",   "\xC2\xA0",    "\xE3\x80\x80", "\xE2\x80\x8A",
                                         " \n ", "\t\t", "\r",   "\xE1\x9A\x80"};
    return among(spaces);
  }
  std::string sep() {
    std::string s = space();
    // `space` is empty in 2 of 16 draws, and half of those become a blank here. About one
    // separator in 16 is thus missing, and its neighbours run together.
    return s.empty() && chance(2) ? " " : s;
  }
  std::string name() {
    // Arrows and keywords serve as names too, because the body readers go by position: where a
    // term must start, "->" is read as a name like any other word.
    static const char* const names[] = {"x",   "y",    "z",   "f",  "g",         "h",  "a",   "b",         "0",
                                        "s",   "x'",   "f''", "nil", "cons",     "==", "->",  "->=",       "=",
                                        "-",   "VAR",  "EQUATIONS", "AC", "\xCE\xB1", "\xE2\x86\x92", "a->b", "12",
                                        "_",   "\"q\"", ("c\xE2\x80\x8B" "d"), "\xC2\x85", "RULES", "FULL", "f1", "x2"};
    return among(names);
  }
  std::string term(int depth) {
    std::string t = name();
    // The depth falls by one with each argument list, and at 0 the term must be a leaf, so the
    // recursion ends. One leaf in eight gets an empty list, with white space allowed before it, as
    // in "c ()".
    if (depth <= 0 || chance(2)) return chance(8) ? t + space() + "()" : t;
    t += chance(4) ? space() : "";
    t += "(" + space();
    int args = pick(4);
    for (int i = 0; i < args; ++i) {
      if (i > 0) t += space() + "," + space();
      t += term(depth - 1);
    }
    // Gives "f(,)", a comma with no argument on either side, which no term may have.
    if (args == 0 && chance(6)) t += ",";
    return t + space() + ")";
  }
  std::string arrow() {
    static const char* const arrows[] = {"->", "->", "->", "->=", "->=", "=>", "==", "->==", "-"};
    std::string a = among(arrows);
    // One arrow in ten gets no separators. Behind a ")" it can still be read, as in "f(x)->g(x)";
    // behind a bare name it may run into the name.
    return chance(10) ? a : sep() + a + sep();
  }
  std::string keyword(const char* k) {
    std::string w = k;
    if (chance(20)) {
      // Setting this bit turns an ASCII capital into its small letter, 'V' (0x56) into 'v' (0x76).
      // The keywords passed in consist of capitals only, so no other character is altered.
      for (char& c : w) c = static_cast<char>(c | 0x20);
    } else if (chance(25)) {
      // The reader compares only as many bytes as the keyword has, so "SIGX" still enters the SIG
      // body. It fails there, because X is no "(", and the block falls back to comment text.
      w += "X";
    }
    return w;
  }
  std::string block() {
    std::string t = "(" + space();
    // RULES has two of the nine cases, as its body has the most ways to go wrong. The last case is
    // a block with no keyword.
    switch (pick(9)) {
      case 0: {
        t += keyword("VAR");
        int n = pick(5);
        for (int i = 0; i < n; ++i) t += sep() + name();
        if (chance(12)) t += ",y";
        break;
      }
      case 1:
      case 2: {
        t += keyword("RULES") + space();
        int n = pick(5);
        for (int i = 0; i < n; ++i) t += sep() + term(3) + arrow() + term(3);
        // A condition after the rules is something the rules body cannot take, so the rules read
        // up to there must be thrown away again.
        if (chance(15)) t += " | x == y";
        break;
      }
      case 3: {
        t += keyword("THEORY");
        int n = pick(4);
        for (int i = 0; i < n; ++i) {
          t += space() + "(" + space();
          if (chance(2)) {
            t += keyword("EQUATIONS");
            int m = pick(3);
            for (int k = 0; k < m; ++k) {
              t += sep() + term(2) + sep() + (chance(10) ? "=" : "==") + space() + term(2);
            }
          } else {
            int m = pick(4);
            // The first name is the property and the rest are its symbols. With no name at all the
            // entry is "()", which fails the whole THEORY block.
            for (int k = 0; k < m; ++k) t += sep() + name();
          }
          t += space() + ")";
        }
        break;
      }
      case 4: {
        t += keyword("SIG");
        int n = pick(4);
        // The long numbers sit at the edges of 64-bit arithmetic: the largest signed value, one
        // more than it, and 2^64 + 1, which would wrap round to 1 if digits were added unchecked.
        // "007" has leading zeros, and "1 2" puts a second number where the ")" belongs.
        static const char* const arities[] = {"0",   "1",    "2",  "007", "9223372036854775807", "9223372036854775808",
                                              "-1", "2x",   "",   "1 2", "18446744073709551617"};
        for (int i = 0; i < n; ++i) t += space() + "(" + space() + name() + sep() + among(arities) + space() + ")";
        break;
      }
      case 5: {
        // FULL belongs to STARTTERM, and INNER is a mere beginning of INNERMOST. The empty word
        // leaves the block without a value.
        static const char* const words[] = {"INNERMOST", "OUTERMOST", "FULL", "innermost", "INNER", ""};
        t += keyword("STRATEGY") + space() + among(words) + space();
        break;
      }
      case 6: {
        static const char* const words[] = {"CONSTRUCTOR-BASED", "FULL", "INNERMOST", "full", ""};
        t += keyword("STARTTERM") + space() + among(words) + space();
        break;
      }
      case 7: t += keyword("COMMENT") + comment(); break;
      default: t += comment(); break;
    }
    return t + space() + ")";
  }
  std::string comment() {
    // The quoted "(" counts as a real one, since the search for the closing ")" knows no quotes. A
    // comment with that word therefore leaves its block open unless a spare ")" follows.
    static const char* const words[] = {"text", " ", "\n", "\"(\"", ",", "\xC3\xA9", "->", "VAR", "\t"};
    std::string t;
    int n = pick(6);
    for (int i = 0; i < n; ++i) {
      // One word in four is a nested comment. With 2.5 words on average that makes fewer than one
      // nested comment for each comment, so the recursion dies out.
      if (chance(4)) {
        t += '(';
        t += comment();
        t += ')';
      } else {
        t += among(words);
      }
    }
    return t;
  }
  // Truncation, a "(" or ")" put in or taken out, a byte put in or taken
  // out, text outside the blocks; at character boundaries, so the text
  // stays UTF-8.
  void damage(std::string& t) {
    // A third of the texts stay as they were made; the others take one to three rounds. The loop
    // stops early when truncation has left nothing.
    int rounds = chance(3) ? 0 : 1 + pick(3);
    for (int r = 0; r < rounds && !t.empty(); ++r) {
      // The size itself is a possible position, so text can also be put in at the very end.
      std::size_t at = boundary(t, static_cast<std::size_t>(pick(static_cast<int>(t.size()) + 1)));
      switch (pick(6)) {
        case 0: t.resize(at); break;
        case 1: t.insert(at, 1, chance(2) ? '(' : ')'); break;
        case 2: {
          // Takes the first parenthesis at or after the chosen place; when none follows, the round
          // changes nothing.
          std::size_t paren = t.find_first_of("()", at);
          if (paren != std::string::npos) t.erase(paren, 1);
          break;
        }
        case 3: {
          static const char* const bits[] = {" ", ",", "x", "\n", "->", "==", "\xC2\xA0", "\xCE\xB1"};
          t.insert(at, among(bits));
          break;
        }
        case 4:
          // Takes out one whole character: for a two-byte one, `at + 1` lies on its second byte
          // and `boundary` moves on to the next character, so both bytes go.
          if (at < t.size()) t.erase(at, boundary(t, at + 1) - at);
          break;
        // Either plain text outside the blocks or a last block that is never closed.
        default: t += chance(2) ? " junk" : "(tail"; break;
      }
    }
  }
  static std::size_t boundary(const std::string& t, std::size_t at) {
    while (at < t.size() && (static_cast<unsigned char>(t[at]) & 0xC0) == 0x80) ++at;
    // Bytes of the form 10xxxxxx continue a character, so the loop steps over them to the next
    // first byte, or to the end of the text.
    return at;
  }

  std::mt19937_64 rng_;
};

TEST(CompactReaderGenerated, AgreesWithTheExactReaderOnThousandsOfTexts) {
  int reads = 0, fails = 0, fallbacks = 0;
  const int count = 20000;
  for (int seed = 0; seed < count; ++seed) {
    std::string text = TextMaker(static_cast<std::uint64_t>(seed)).problem();
    // Guards the generator, not the readers: the fast reader declines text that is not UTF-8,
    // which would show up below as a fallback and blame the wrong code.
    ASSERT_TRUE(textio::isWellFormedUtf8(text)) << "seed " << seed;
    ReaderComparison c = compareReaders(text);
    ASSERT_EQ(c.fault, "") << "seed " << seed << ", input: " << text;
    (c.exactReads ? reads : fails) += 1;
    fallbacks += c.fellBack();
  }
  // The fast reader vouches for every UTF-8 text that reads.
  EXPECT_EQ(fallbacks, 0);
  // Both outcomes are well represented.
  EXPECT_GT(reads, count / 4);
  // Together with the line above this asks for more than 5000 texts that read and more than 2000
  // that fail. A change to `TextMaker` that made nearly all texts good, or nearly all bad, would
  // leave the comparison with little to prove.
  EXPECT_GT(fails, count / 10);
  std::printf("generated texts: %d read, %d fail, %d fallbacks\n", reads, fails, fallbacks);
}

// ---------------------------------------------------------------------------
// Problem files

std::string fileText(const fs::path& path) {
  // Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty text,
  // which has no block and so fails the `exactReads` check.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every corpus file (every 13th in a build with assertions, which is
// slow): read both ways, the same problem, and never a fallback.
TEST(CompactReaderCorpus, EveryFileReadsAsTheExactReaderReadsIt) {
  // A machine without the corpus skips the test instead of failing it.
  if (auto why = corpus::missing()) GTEST_SKIP() << *why;
  std::vector<fs::path> files = corpus::problemFiles(corpus::folder());
#ifdef NDEBUG
  const std::size_t step = 1;
#else
  const std::size_t step = 13;
#endif
  std::size_t fallbacks = 0, checked = 0;
  for (std::size_t i = 0; i < files.size(); i += step) {
    ReaderComparison c = compareReaders(fileText(files[i]));
    ASSERT_EQ(c.fault, "") << files[i];
    EXPECT_TRUE(c.exactReads) << files[i];
    fallbacks += c.fellBack();
    ++checked;
  }
  EXPECT_EQ(fallbacks, 0u);
  // Keeps the test from passing on an empty or nearly empty folder. The same floor holds for both
  // steps, so with step 13 the folder must have at least 10401 files.
  EXPECT_GT(checked, 800u);
}

// A file that lives as long as the object. The name depends only on the process number, so two
// objects alive at once in one process would share a file, and the first to go would delete it for
// both.
class TempFile {
 public:
  explicit TempFile(const std::string& text)
      : path_((fs::temp_directory_path() / ("compact_reader_" + std::to_string(::getpid()) + ".trs")).string()) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a reader opens it.
    std::ofstream(path_, std::ios::binary) << text;
  }
  ~TempFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The problem of `path` read by the exact reader in the current locale.
std::string exactOf(const std::string& path) {
  // There are two layers of result: the outer one fails when the file cannot be read or decoded,
  // the inner one when the text does not parse. Each failure comes back as text, so a mismatch
  // prints its reason.
  auto r = problem::fromFile(path);
  if (!r.ok()) return "failed: " + r.error().text();
  if (!r.value().ok()) return "error: " + problem::errorText(r.value().error());
  return show(r.value().value());
}

TEST(CompactReaderFile, DecodesInTheLocaleCharacterSet) {
  struct Case {
    const char* locale;
    std::string text;
    bool reads;
  };
  // The same bytes can read in one locale and not in another: "caf\xC3\xA9" is good UTF-8 but not
  // ASCII, so "C" declines it, while 0x7F, the last ASCII byte, is accepted. "(VAR x) y" and the
  // empty file decode well and are declined for their text.
  const Case cases[] = {
      {"C.UTF-8", "(VAR \xCE\xB1)(RULES f(\xCE\xB1) -> \xCE\xB1)", true},
      {"C.UTF-8", "(COMMENT caf\xC3\xA9)", true},
      {"C.UTF-8", "(COMMENT caf\xE9)", false},
      {"C.UTF-8", "(COMMENT \xE2\x82)", false},
      {"C.UTF-8", "(VAR x) y", false},
      {"C.UTF-8", "", false},
      {"C", "(VAR x)(RULES f(x) -> x)", true},
      {"C", "(COMMENT caf\xC3\xA9)", false},
      {"C", "(COMMENT \x7F)", true},
      {"POSIX", "(COMMENT caf\xE9)", false},
  };
  for (const auto& c : cases) {
    ASSERT_NE(std::setlocale(LC_ALL, c.locale), nullptr) << c.locale;
    TempFile f(c.text);
    auto p = tryReadProblemFile(f.path());
    EXPECT_EQ(p.has_value(), c.reads) << c.locale << ": " << c.text;
    if (p) {
      // The exact reader opens the file again, so this must run while `f` exists and the case's
      // locale is still set.
      EXPECT_EQ(show(toTextProblem(*p)), exactOf(f.path())) << c.locale << ": " << c.text;
    }
  }
  std::setlocale(LC_ALL, "C");
}

TEST(CompactReaderFile, OtherCharacterSetsGoThroughUtf8) {
  auto same = [](const std::optional<Problem>& p, std::string_view utf8) {
    auto q = tryReadProblem(utf8);
    ASSERT_TRUE(p && q) << utf8;
    EXPECT_EQ(show(toTextProblem(*p)), show(toTextProblem(*q)));
  };
  // In ISO-8859-1 the bytes E9 and A0 stand for U+00E9 and U+00A0, which take two bytes each in
  // UTF-8: C3 A9 and C2 A0.
  same(tryReadProblemIn("ISO-8859-1", "(VAR \xE9)(RULES f(\xE9) -> \xE9)(COMMENT caf\xE9 \xA0)"),
       "(VAR \xC3\xA9)(RULES f(\xC3\xA9) -> \xC3\xA9)(COMMENT caf\xC3\xA9 \xC2\xA0)");
  // Longer than one piece of the conversion, with characters across the
  // pieces' ends.
  std::string wide, utf8;
  for (int i = 0; i < 50000; ++i) {
    // Three characters of two bytes each; the length is given because the string holds NULs. The
    // whole input comes to 300000 bytes and its UTF-8 form to 200000, in 50000 small comment
    // blocks.
    wide += std::string("(\0\xE9\0)\0", 6);
    utf8 += "(\xC3\xA9)";
  }
  same(tryReadProblemIn("UTF-16LE", wide), utf8);
  EXPECT_FALSE(tryReadProblemIn("CP1252", "(COMMENT \x81)"));
  // Three bytes are one and a half UTF-16 units, so the input ends inside a character.
  EXPECT_FALSE(tryReadProblemIn("UTF-16LE", std::string_view("(\0)", 3)));
  EXPECT_FALSE(tryReadProblemIn("NO-SUCH-CHARSET", "(VAR x)"));
  // A registered name of ASCII, and the one glibc reports for the "C" locale. Under it a byte
  // above 0x7F is refused even where the bytes would be good UTF-8, as the next line shows.
  EXPECT_TRUE(tryReadProblemIn("ANSI_X3.4-1968", "(VAR x)"));
  EXPECT_FALSE(tryReadProblemIn("ANSI_X3.4-1968", "(VAR \xC3\xA9)"));
}

TEST(CompactReaderFile, ReadsLargeFilesWhole) {
  std::string text = "(VAR x y)\n(RULES\n";
  // The names f0 to f299 come round again, f1 at i = 1 and at i = 301, so interning is tested on
  // names already known while the rules keep growing in number.
  for (int i = 0; i < 20000; ++i) text += "  f" + std::to_string(i % 300) + "(x, g(y)) -> g(x)\n";
  text += ")\n";
  ASSERT_GT(text.size(), 300000u);
  ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
  TempFile f(text);
  auto p = tryReadProblemFile(f.path());
  ASSERT_TRUE(p);
  EXPECT_EQ(p->strictRules.size(), 20000u);
  EXPECT_EQ(show(toTextProblem(*p)), exactOf(f.path()));
  std::setlocale(LC_ALL, "C");
}

TEST(CompactReaderFile, ReadsAPipeToItsEnd) {
  // Far more than a pipe holds, so the writer waits on the reader.
  std::string text = "(VAR x y)\n(RULES\n";
  for (int i = 0; i < 20000; ++i) text += "  f" + std::to_string(i % 300) + "(x, g(y)) -> g(x)\n";
  text += ")\n";
  ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  // The writer needs its own thread: a write to a full pipe waits until someone reads, so writing
  // everything first on this thread would never end. A write may take only part of the data, which
  // `done` keeps track of. Closing the write end is what lets the reader see the end of the file.
  std::thread writer([&] {
    std::size_t done = 0;
    for (ssize_t n; done < text.size() && (n = ::write(ends[1], text.data() + done, text.size() - done)) > 0;)
      done += static_cast<std::size_t>(n);
    ::close(ends[1]);
  });
  // Opening this path gives a new descriptor for the pipe's read end, so the pipe goes through the
  // same call as a named file.
  auto p = tryReadProblemFile("/proc/self/fd/" + std::to_string(ends[0]));
  // The join comes before the ASSERT below, because leaving the test with a running `std::thread`
  // object would end the program. `ends[0]` stays open until then, so the writer never meets a
  // pipe without a reader.
  writer.join();
  ::close(ends[0]);
  ASSERT_TRUE(p);
  // The pipe is empty by now and cannot be read a second time, so the exact reader gets the same
  // text from a file.
  TempFile f(text);
  EXPECT_EQ(show(toTextProblem(*p)), exactOf(f.path()));
  std::setlocale(LC_ALL, "C");
}

TEST(CompactReaderFile, DeclinesAFileWhoseReadFails) {
  // Reading the start of the process's memory fails: nothing there is mapped.
  ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
  // Opening this file works and only the read fails, so `readFile` yields a reader that did not
  // reach the end. The assertions below make sure of that state before the fast reader is tried on
  // it.
  auto file = textio::TextReader::readFile("/proc/self/mem");
  ASSERT_TRUE(file.ok());
  ASSERT_FALSE(file.value().readWhole());
  EXPECT_FALSE(tryReadProblemFrom(file.value()));
  // Here the reader was opened as a stream and holds no whole text in memory, which is declined as
  // well.
  EXPECT_FALSE(tryReadProblemFrom(std::move(textio::TextReader::openFile("/proc/self/mem")).value()));
  std::setlocale(LC_ALL, "C");
}

TEST(CompactReaderFile, AnyFailureFallsBack) {
  ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
  EXPECT_FALSE(tryReadProblemFile("/nonexistent/dir/x.trs"));
  // A directory is a path that exists but has no bytes to read, unlike the missing path above and
  // the empty one below.
  EXPECT_FALSE(tryReadProblemFile(fs::temp_directory_path().string()));
  EXPECT_FALSE(tryReadProblemFile(""));
  std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace rewriting::compact
