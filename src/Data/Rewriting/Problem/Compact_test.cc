#include "Data/Rewriting/Problem/Compact.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Data/Rewriting/Term/Ops.h"
#include "Data/Rewriting/Term/Testing.h"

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
  std::string_view fText = names.text(f);
  std::vector<NameId> ids;
  for (int i = 0; i < 100000; ++i) ids.push_back(names.intern(numbered(i)));
  std::string big(100000, 'b');
  NameId b = names.intern(big);
  EXPECT_EQ(names.intern("f"), f);
  EXPECT_EQ(names.intern(big), b);
  EXPECT_EQ(fText.data(), names.text(f).data());
  EXPECT_EQ(names.text(b), big);
  for (int i = 0; i < 100000; i += 997) EXPECT_EQ(names.text(ids[i]), numbered(i));
  EXPECT_EQ(names.find("n5"), ids[5]);
  EXPECT_EQ(names.find("nope"), std::nullopt);
  EXPECT_EQ(names.size(), 100002u);
}

TEST(NameTable, WidthCountsCodePoints) {
  NameTable names;
  EXPECT_EQ(names.width(names.intern("")), 0u);
  EXPECT_EQ(names.width(names.intern("f'")), 2u);
  EXPECT_EQ(names.width(names.intern("\xce\xb1\xe2\x86\x92\xf0\x9f\x98\x80")), 3u);  // α→😀
}

TEST(NameTable, TextOrderIsCodePointOrder) {
  NameTable names;
  for (const char* s : {"fa", "f0", "f'", "\xce\xb1", "f", "", "F"}) names.intern(s);
  std::vector<std::string> ordered;
  for (NameId id : names.inTextOrder()) ordered.emplace_back(names.text(id));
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
  for (const auto* rs : {&q.rules.strictRules, &q.rules.weakRules})
    for (const auto& r : *rs) {
      for (auto& s : term::funs(r.lhs)) q.symbols.push_back(s);
      for (auto& s : term::funs(r.rhs)) q.symbols.push_back(s);
    }

  Problem p = fromTextProblem(q);
  EXPECT_EQ(toTextProblem(p).rules, q.rules);
  EXPECT_EQ(show(toTextProblem(p)), show(q));
  EXPECT_EQ(termEnd(p.nodes, p.strictRules[1].lhs), p.strictRules[1].rhs);
  EXPECT_EQ(p.names.text(p.nodes[p.strictRules[0].rhs].name), "y");
  EXPECT_TRUE(p.nodes[p.strictRules[0].rhs].isVar());
}

TEST(CompactProblem, DeepTermsConvertWithoutRecursing) {
  const int depth = 1000000;
  auto t = Term<std::string, std::string>::Var("x");
  for (int i = 0; i < depth; ++i) t = Term<std::string, std::string>::Fun("s", {t});
  TextProblem q;
  q.rules.strictRules.push_back({t, t});
  Problem p = fromTextProblem(q);
  EXPECT_EQ(p.nodes.size(), 2u * (depth + 1));
  EXPECT_EQ(termEnd(p.nodes, 0), depth + 1u);
  EXPECT_TRUE(toTextTerm(p, 0) == t);
}

}  // namespace
}  // namespace rewriting::compact
