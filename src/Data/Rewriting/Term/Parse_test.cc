/*
 * Pins the term reader to literal results, where a value is checked as its shown form plus the
 * index at which reading stopped, and a failure as its full message with line and column. Most
 * cases run the parser from `parseWST` alone through a local helper, so unread input after a term
 * is visible rather than an error. The later tests go through the public entry points, then nest
 * terms deep enough to overflow a recursive reader. The last ones check variable sets on their own
 * and the node sharing that a leaf cache adds.
 */
#include "Data/Rewriting/Term/Parse.h"

#include "Data/Rewriting/Term/Ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace rewriting::term {
namespace {

using namespace parsing;

// The variables for the case tables; every other name in them reads as a function symbol.
const std::vector<std::string> xy = {"x", "y"};

// The term read from `input` with its text form and the index where the
// input stands after it, or the error text.
std::string readTerm(const std::vector<std::string>& vars, std::string_view input) {
  auto r = runAlone(parseWST(vars), input);
  // Whether input was consumed is kept beside the message, because the error text alone does not
  // show it.
  if (!r.ok) return std::string(r.consumed ? "fail consumed\n" : "fail empty\n") + errorText(r.error);
  return show(*r.value) + " @" + std::to_string(r.pos.index);
}

TEST(TermReader, Terms) {
  struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"x", "Var \"x\" @1"},
      {"f", "Fun \"f\" [] @1"},
      {"f()", "Fun \"f\" [] @3"},
      {"f( )", "Fun \"f\" [] @4"},
      {"x(a)", "Var \"x\" @1"},
      {"f (a)", "Fun \"f\" [Fun \"a\" []] @5"},
      {"f\n(a)", "Fun \"f\" [Fun \"a\" []] @5"},
      {"f( a , g( y ) ) z", "Fun \"f\" [Fun \"a\" [],Fun \"g\" [Var \"y\"]] @16"},
      {"f(x,y,x)", "Fun \"f\" [Var \"x\",Var \"y\",Var \"x\"] @8"},
      {"a->b", "Fun \"a->b\" [] @4"},
      {"x'", "Fun \"x'\" [] @2"},
      {"f(a)(b)", "Fun \"f\" [Fun \"a\" []] @4"},
      {"==\t", "Fun \"==\" [] @3"},
      {"\u00e9(x)", "Fun \"\\233\" [Var \"x\"] @4"},
  };
  for (const auto& c : cases) EXPECT_EQ(readTerm(xy, c.in), c.out) << c.in;
}

TEST(TermReader, Errors) {
  const std::string term = "\nexpecting term";
  // Expected where a first argument is missing. After a comma ")" is not accepted, so those cases
  // spell out a shorter list.
  const std::string inList = "variable, function symbol or \")\"";
  struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"", "fail empty\n(line 1, column 1):\nunexpected end of input" + term},
      {"( a )", "fail empty\n(line 1, column 1):\nunexpected \"(\"" + term},
      {" x", "fail empty\n(line 1, column 1):\nunexpected \" \"" + term},
      {",", "fail empty\n(line 1, column 1):\nunexpected \",\"" + term},
      {")", "fail empty\n(line 1, column 1):\nunexpected \")\"" + term},
      {"f(,)", "fail consumed\n(line 1, column 3):\nunexpected \",\"\nexpecting white space, " + inList},
      {"f( ,)", "fail consumed\n(line 1, column 4):\nunexpected \",\"\nexpecting space, " + inList},
      {"f(a,)", "fail consumed\n(line 1, column 5):\nunexpected \")\"\nexpecting white space, variable or function symbol"},
      {"f(a, )", "fail consumed\n(line 1, column 6):\nunexpected \")\"\nexpecting space, variable or function symbol"},
      {"f(a,,b)", "fail consumed\n(line 1, column 5):\nunexpected \",\"\nexpecting white space, variable or function symbol"},
      {"f(a b)", "fail consumed\n(line 1, column 5):\nunexpected \"b\"\nexpecting space, \"(\", \",\" or \")\""},
      {"f(x b)", "fail consumed\n(line 1, column 5):\nunexpected \"b\"\nexpecting space, \",\" or \")\""},
      {"f(g(a) b)", "fail consumed\n(line 1, column 8):\nunexpected \"b\"\nexpecting space, \",\" or \")\""},
      {"f(a", "fail consumed\n(line 1, column 4):\nunexpected end of input\nexpecting white space, \"(\", \",\" or \")\""},
      {"f(", "fail consumed\n(line 1, column 3):\nunexpected end of input\nexpecting white space, " + inList},
      {"f((a))", "fail consumed\n(line 1, column 3):\nunexpected \"(\"\nexpecting white space, " + inList},
      {"f(\ta\n,\n\t)", "fail consumed\n(line 3, column 9):\nunexpected \")\"\nexpecting space, variable or function symbol"},
  };
  for (const auto& c : cases) EXPECT_EQ(readTerm(xy, c.in), c.out) << c.in;
}

// Names match exactly, case included, and repeating one in the list changes nothing.
TEST(TermReader, VariableList) {
  EXPECT_EQ(readTerm({}, "x"), "Fun \"x\" [] @1");
  EXPECT_EQ(readTerm({"x"}, "X"), "Fun \"X\" [] @1");
  EXPECT_EQ(readTerm({"x", "x"}, "f(x)"), readTerm({"x"}, "f(x)"));
  EXPECT_EQ(readTerm({"x'"}, "x'"), "Var \"x'\" @2");
}

TEST(TermReader, VariableReader) {
  auto var = parseVar(identWST(), {"x"});
  auto outcome = [&](std::string_view in) {
    auto r = runAlone(var, in);
    std::string out = r.ok ? "ok " + *r.value + " @" + std::to_string(r.pos.index) : "fail";
    out += r.consumed ? " consumed\n" : " empty\n";
    return out + errorText(r.error);
  };
  // The name and the space are already consumed when y turns out not to be a variable, so the
  // error lies at column 3 and carries the token's own pending "space". The label "variable" shows
  // only when nothing was consumed, as in the last case.
  EXPECT_EQ(outcome("y z"), "fail consumed\n(line 1, column 3):\nunexpected \"z\"\nexpecting space");
  EXPECT_EQ(outcome("x z"), "ok x @2 consumed\n(line 1, column 3):\nunexpected \"z\"\nexpecting space");
  EXPECT_EQ(outcome("(x"), "fail empty\n(line 1, column 1):\nunexpected \"(\"\nexpecting variable");
}

TEST(TermReader, FromString) {
  auto term = [](const std::vector<std::string>& vars, std::string_view in) {
    auto r = fromString(vars, in);
    if (r.ok()) return show(r.value());
    return "error " + errorText(r.error());
  };
  EXPECT_EQ(term({"x"}, "f(x, a)"), "Fun \"f\" [Var \"x\",Fun \"a\" []]");
  EXPECT_EQ(term({"x"}, "f(x) junk"), "Fun \"f\" [Var \"x\"]");
  EXPECT_EQ(term({"x"}, "x(a)"), "Var \"x\"");
  EXPECT_EQ(term({"x"}, " x"), "error (line 1, column 1):\nunexpected \" \"\nexpecting term");
  EXPECT_EQ(term({}, ""), "error (line 1, column 1):\nunexpected end of input\nexpecting term");
}

TEST(TermReader, ParseIO) {
  std::ostringstream out;
  auto bad = parseIO({"x"}, "", out);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().text(), "user error (mzero)");
  // The position and expectations go to the stream alone; the returned error holds just "mzero".
  EXPECT_EQ(out.str(), "parse error at (line 1, column 1):\nunexpected end of input\nexpecting term\n");
  std::ostringstream quiet;
  auto good = parseIO({"x"}, "x", quiet);
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(show(good.value()), "Var \"x\"");
  EXPECT_EQ(quiet.str(), "");
  // On standard output.
  testing::internal::CaptureStdout();
  // This overload flushes before it returns, so the report has reached the captured output by the
  // time that is fetched.
  auto onStdout = parseIO({}, ")");
  std::string written = testing::internal::GetCapturedStdout();
  ASSERT_FALSE(onStdout.ok());
  EXPECT_EQ(onStdout.error().text(), "user error (mzero)");
  EXPECT_EQ(written, "parse error at (line 1, column 1):\nunexpected \")\"\nexpecting term\n");
}

TEST(TermReader, DeepNesting) {
  const std::size_t depth = 100000;
  std::string in;
  for (std::size_t i = 0; i < depth; ++i) in += "f(";
  in += "x";
  in += std::string(depth, ')');
  auto r = fromString({"x"}, in);
  ASSERT_TRUE(r.ok());
  // Walks down with a pointer into `r`, one argument per level, until it meets the variable at the
  // bottom.
  const TextTerm* t = &r.value();
  std::size_t levels = 0;
  while (t->isFun()) {
    ASSERT_EQ(t->args().size(), 1u);
    t = &t->args()[0];
    ++levels;
  }
  EXPECT_EQ(levels, depth);
  // An error at the innermost point.
  in[2 * depth] = ',';
  auto e = fromString({"x"}, in);
  ASSERT_FALSE(e.ok());
  // The comma replaced the x at index 200000, behind 100000 pairs of "f(". Columns start at 1,
  // hence 200001.
  EXPECT_EQ(e.error().pos.column, static_cast<std::int64_t>(2 * depth + 1));
}

TEST(TermReader, MillionLevelsDeep) {
  // Read without recursing: as deep as memory allows, open or closed.
  const std::size_t depth = 1000000;
  std::string open;
  for (std::size_t i = 0; i < depth; ++i) open += "f(";
  // The end is reached after 2000001 characters, so it is reported at column 2000002.
  auto e = fromString({"x"}, open + "x");
  ASSERT_FALSE(e.ok());
  EXPECT_EQ(errorText(e.error()),
            "(line 1, column 2000002):\nunexpected end of input\nexpecting white space, \",\" or \")\"");
  auto r = fromString({"x"}, open + "x" + std::string(depth, ')'));
  ASSERT_TRUE(r.ok());
  // One entry per level, as repeated symbols are counted each time.
  EXPECT_EQ(funs(r.value()).size(), depth);
}

TEST(VariableSets, Membership) {
  auto set = VariableSet::of({"x", "y", "x", "\u00e9", "a->b", "longer name than eight"});
  for (const char* in : {"x", "y", "\u00e9", "a->b", "longer name than eight"}) EXPECT_TRUE(set->contains(in)) << in;
  for (const char* in : {"X", "", "xy", "e", "\u00c3", "a->", "longer name than eigh", "longer name than eight "})
    EXPECT_FALSE(set->contains(in)) << in;
  // An empty list still gives a set object, one without layers, so it can be queried through the
  // pointer.
  EXPECT_TRUE(VariableSet::of({})->empty());
  EXPECT_FALSE(VariableSet::of({})->contains(""));
  EXPECT_TRUE(VariableSet::of({""})->contains(""));
}

TEST(VariableSets, ExtensionsKeepEveryName) {
  // Sets extended one block at a time, from the same base in two branches,
  // against the names given so far.
  // (Names are appended to: GCC 12 warns falsely, -Wrestrict, on "v" + a
  // temporary string.)
  auto name = [](int n) {
    std::string s = "v";
    s += std::to_string(n);
    return s;
  };
  std::shared_ptr<const VariableSet> set = VariableSet::of({});
  std::vector<std::string> given;
  std::shared_ptr<const VariableSet> branch;
  for (int i = 0; i < 700; ++i) {
    std::vector<std::string> block;
    // Block sizes cycle from 0 to 4, giving 1400 names drawn from 1200 numbers, so some are bound
    // to repeat across blocks.
    for (int k = 0; k < i % 5; ++k) block.push_back(name((i * 31 + k * 17) % 1200));
    // The blocks of 1, 2 and 3 names merge into one layer of 6; the next block of 4 is smaller
    // than that and becomes a second layer. Lookups therefore have to work across several layers.
    auto next = VariableSet::extend(set, block);
    if (block.empty()) {
      // With nothing to add, the base itself comes back, not a copy.
      EXPECT_EQ(next, set);
    }
    // Branches off the set as it stood before this round. The two share layers from here on, so
    // later merges in `set` must leave those untouched.
    if (i == 350) branch = VariableSet::extend(set, {"only in the branch"});
    set = next;
    given.insert(given.end(), block.begin(), block.end());
  }
  for (int n = 0; n < 1200; ++n) {
    bool in = std::find(given.begin(), given.end(), name(n)) != given.end();
    EXPECT_EQ(set->contains(name(n)), in) << name(n);
  }
  EXPECT_FALSE(set->contains("only in the branch"));
  EXPECT_TRUE(branch->contains("only in the branch"));
  // The first name was given long before round 350, so the branch must have it from its base.
  EXPECT_TRUE(branch->contains(given.front()));
}

TEST(TermReader, SharedLeavesAreEqualTerms) {
  // One reader that shares leaves reads terms equal to those of a plain
  // reader; every occurrence of a name then is one node.
  auto plain = parseWST(xy);
  auto sharing = plain.sharingLeaves();
  auto readWith = [](const TermReader& p, std::string_view in) {
    auto r = run(p, Unit{}, "", in);
    // Takes the value unchecked, so the inputs given here must parse.
    return std::move(r.value());
  };
  // The name a occurs both as a constant and with an argument; only the constant comes from the
  // cache.
  TextTerm a = readWith(sharing, "f(x, a, g(x, a), a(b))");
  TextTerm b = readWith(sharing, "h(a, y, x)");
  EXPECT_EQ(a, readWith(plain, "f(x, a, g(x, a), a(b))"));
  EXPECT_EQ(show(b), "Fun \"h\" [Fun \"a\" [],Var \"y\",Var \"x\"]");
  EXPECT_TRUE(a.args()[0].sameNode(a.args()[2].args()[0]));
  // The cache outlives a single run of the reader, so the constant is one node across both terms.
  EXPECT_TRUE(a.args()[1].sameNode(b.args()[0]));
  EXPECT_TRUE(a.args()[0].sameNode(b.args()[2]));
  // The counterpart: without a cache, two reads of the same name make two nodes.
  EXPECT_FALSE(readWith(plain, "x").sameNode(readWith(plain, "x")));
}

}  // namespace
}  // namespace rewriting::term
