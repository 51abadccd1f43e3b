/*
 * Exercises the compact form of a rewriting problem, in which names are numbers from a `NameTable`
 * and terms are runs of nodes in one array. The first tests work the table alone: interning,
 * lookup, copying, width and text order. The later ones build a `TextProblem`, convert it with
 * `fromTextProblem`, and check the node layout or convert back to compare. Rules refer to their
 * sides by index into `nodes`, so several checks rest on where a term starts and where `termEnd`
 * says it stops.
 */
#include "Data/Rewriting/Problem/Compact.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "Data/Rewriting/Term/Ops.h"
#include "testing/TermNotation.h"

namespace rewriting::compact {
namespace {

using TextProblem = rewriting::Problem<std::string, std::string>;
using testing::rules;

std::string numbered(int i) {
  std::string s = "n";
  s += std::to_string(i);
  return s;
}

TEST(NameTable, EachTextOnceWithStableViews) {
  NameTable names;
  NameId f = names.intern("f");
  // This view is taken before 100001 more names go in. The pointer comparison below then shows
  // that growth leaves the stored bytes where they are, which a comparison of contents would not.
  std::string_view fText = names.text(f);
  std::vector<NameId> ids;
  for (int i = 0; i < 100000; ++i) ids.push_back(names.intern(numbered(i)));
  std::string big(100000, 'b');
  NameId b = names.intern(big);
  EXPECT_EQ(names.intern("f"), f);
  EXPECT_EQ(names.intern(big), b);
  EXPECT_EQ(fText.data(), names.text(f).data());
  EXPECT_EQ(names.text(b), big);
  // The step of 997 samples 101 of the names, from n0 to n99700, across the whole range of growth.
  for (int i = 0; i < 100000; i += 997) EXPECT_EQ(names.text(ids[i]), numbered(i));
  EXPECT_EQ(names.find("n5"), ids[5]);
  EXPECT_EQ(names.find("nope"), std::nullopt);
  // The 100000 numbered names, "f" and the long one make 100002. Interning a known name again and
  // looking up "nope" must therefore add nothing.
  EXPECT_EQ(names.size(), 100002u);
}

// Names are compared a word at a time: names of one length that share
// their first and last eight bytes, or their packed bytes, stay apart.
TEST(NameTable, NamesAlikeInTheirWordsStayApart) {
  const std::vector<std::string> groups[] = {
      {"a", "b", "aa", "ab", "ba", "aaa", "aab", "aba", "baa", "abb"},
      {"abcd", "abce", "bbcd", "abcde", "abdde", "abcdefgh", "abcdefgi", "bbcdefgh", "abcdXfgh"},
      {"abcdefghi", "abcdefghj", "bbcdefghi", "abcdefghijklmnop", "abcdefghXjklmnop", "abcdefgh-ijklmnop"},
      {"first8..middle-one..last8..", "first8..middle-two..last8..", "first8..middle-one..last8.", "first8..last8.."},
      {std::string(40, 'x'), std::string(40, 'x') + "y", std::string(41, 'x'), "y" + std::string(40, 'x'),
       std::string(20, 'x') + "y" + std::string(19, 'x')},
      {"", "\x80", std::string(1, '\0'), std::string(2, '\0'), std::string(9, '\0')},
  };
  // Each group gets a fresh table, so its ids must run 0, 1, 2 in the order of interning.
  for (const auto& group : groups) {
    NameTable names;
    std::vector<NameId> ids;
    for (const std::string& s : group) ids.push_back(names.intern(s));
    // A smaller size here means that two different names were taken for one.
    ASSERT_EQ(names.size(), group.size());
    for (std::size_t i = 0; i < group.size(); ++i) {
      SCOPED_TRACE(group[i]);
      EXPECT_EQ(ids[i], i);
      EXPECT_EQ(names.intern(group[i]), ids[i]);
      EXPECT_EQ(names.find(group[i]), ids[i]);
      EXPECT_EQ(names.text(ids[i]), group[i]);
    }
  }
}

TEST(NameTable, CopiesHoldTheirOwnTexts) {
  NameTable names;
  for (int i = 0; i < 1000; ++i) names.intern(numbered(i));
  names.reserve(3000, 20000);
  // The copy has to come before the move, which gives away the contents of `names`.
  NameTable copy = names;
  NameTable moved = std::move(names);
  // The copy goes on numbering at 1000, while `moved` must stay at 1000 names.
  for (int i = 1000; i < 3000; ++i) EXPECT_EQ(copy.intern(numbered(i)), static_cast<NameId>(i));
  for (NameId id = 0; id < 1000; ++id) {
    EXPECT_EQ(moved.text(id), copy.text(id));
    // Equal texts at different addresses show that the copy does not point into the storage of the
    // table it came from.
    EXPECT_NE(moved.text(id).data(), copy.text(id).data());
  }
  EXPECT_EQ(moved.size(), 1000u);
  EXPECT_EQ(copy.find("n2999"), 2999u);
}

TEST(NameTable, WidthCountsCodePoints) {
  NameTable names;
  EXPECT_EQ(names.width(names.intern("")), 0u);
  EXPECT_EQ(names.width(names.intern("f'")), 2u);
  // Nine bytes, in sequences of two, three and four, count as three.
  EXPECT_EQ(names.width(names.intern("\xce\xb1\xe2\x86\x92\xf0\x9f\x98\x80")), 3u);  // α→😀
  // Ill-formed bytes count as a text document counts them: a lead byte
  // with the bytes after it, a stray continuation byte as one.
  EXPECT_EQ(names.width(names.intern("\xc3" "A")), 1u);
  EXPECT_EQ(names.width(names.intern("a\x80")), 2u);
}

TEST(NameTable, TextOrderIsCodePointOrder) {
  NameTable names;
  // Interned out of order, so that listing the ids as they were given would fail.
  for (const char* s : {"fa", "f0", "f'", "\xce\xb1", "f", "", "F"}) names.intern(s);
  std::vector<std::string> ordered;
  for (NameId id : names.inTextOrder()) ordered.emplace_back(names.text(id));
  // A prefix sorts before its extensions, and ' (0x27) before 0 (0x30) before a (0x61). The last
  // name begins with byte 0xce, which would sort first if bytes were compared as signed values.
  EXPECT_EQ(ordered, (std::vector<std::string>{"", "F", "f", "f'", "f0", "fa", "\xce\xb1"}));
}

TEST(CompactProblem, GeneralFormRoundTrips) {
  TextProblem q;
  q.startTerms = StartTerms::BasicTerms;
  q.strategy = Strategy::Innermost;
  q.variables = {"x", "y"};
  std::vector<std::string> vars = q.variables;
  q.rules.strictRules = rules({"plus(0, y) -> y", "plus(s(x), y) -> s(plus(x, y))", "x -> x"}, &vars);
  q.rules.weakRules = rules({"c -> f(x, g(y, a), x)"}, &vars);
  q.theory = std::vector<rewriting::Theory<std::string, std::string>>{
      rewriting::SymbolProperty<std::string>{"AC", {"plus", "times"}},
      rewriting::Equations<std::string, std::string>{rules({"f(x, y) -> f(y, x)"}, &vars)}};
  q.signature = std::vector<std::pair<std::string, Arity>>{{"plus", 2}, {"s", 1}, {"0", 0}};
  q.comment = "a (nested) comment";
  // Collects symbols from the strict rules before the weak ones, the order `setRulesBody` also
  // uses.
  for (const auto* rs : {&q.rules.strictRules, &q.rules.weakRules})
    for (const auto& r : *rs) {
      for (auto& s : term::funs(r.lhs)) q.symbols.push_back(s);
      for (auto& s : term::funs(r.rhs)) q.symbols.push_back(s);
    }

  Problem p = fromTextProblem(q);
  EXPECT_EQ(toTextProblem(p).rules, q.rules);
  EXPECT_EQ(show(toTextProblem(p)), show(q));
  // The two sides of a rule lie next to each other: the node after the end of the left side is the
  // first of the right.
  EXPECT_EQ(termEnd(p.nodes, p.strictRules[1].lhs), p.strictRules[1].rhs);
  EXPECT_EQ(p.names.text(p.nodes[p.strictRules[0].rhs].name), "y");
  EXPECT_TRUE(p.nodes[p.strictRules[0].rhs].isVar());
}

TEST(CompactProblem, DeepTermsConvertWithoutRecursing) {
  // Deep enough that a conversion using one call frame for each level would be likely to exhaust
  // the stack.
  const int depth = 1000000;
  auto t = Term<std::string, std::string>::Var("x");
  for (int i = 0; i < depth; ++i) t = Term<std::string, std::string>::Fun("s", {t});
  TextProblem q;
  q.rules.strictRules.push_back({t, t});
  Problem p = fromTextProblem(q);
  // Each side has a million "s" nodes and one "x". Both sides are the same term `t`, yet each gets
  // nodes of its own, 2000002 in all.
  EXPECT_EQ(p.nodes.size(), 2u * (depth + 1));
  EXPECT_EQ(termEnd(p.nodes, 0), depth + 1u);
  EXPECT_TRUE(toTextTerm(p, 0) == t);
}

// A problem with more nodes than 32-bit indices can number is not
// converted: the conversion stops with `TooLarge`, which the tool reports
// as it reports memory running out. The limit is lowered to show it.
TEST(CompactProblem, TooManyNodesAreRefused) {
  TextProblem q;
  std::vector<std::string> vars = {"x"};
  q.variables = vars;
  q.rules.strictRules = rules({"f(x, a) -> x"}, &vars);  // four nodes
  q.rules.weakRules = rules({"a -> a"}, &vars);           // and two
  // The limit is inclusive: six nodes fit a limit of six.
  EXPECT_EQ(fromTextProblem(q, 6).nodes.size(), 6u);
  // With room for five, the strict rule's four nodes fit and the weak rule's second node is one
  // too many.
  EXPECT_THROW(fromTextProblem(q, 5), TooLarge);
  // Callers that handle only `std::bad_alloc` must catch this failure too.
  EXPECT_THROW(fromTextProblem(q, 0), std::bad_alloc);
}

}  // namespace
}  // namespace rewriting::compact
