/*
 * Builds states from the shared initial problem through the update functions and reads them back
 * as a whole problem, as a variable list or as a variable set. The list and the set are stored in
 * the newest VAR block when first asked for, so the moment a test asks decides how later ones are
 * computed. The two long loops therefore vary how often they ask and compare the answers with a
 * plain search or merge done here.
 */
#include "Data/Rewriting/Problem/ParseState.h"

#include "Data/Rewriting/Term/Parse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace rewriting::problem {
namespace {

using Names = std::vector<std::string>;
using T = Term<std::string, std::string>;

T c(const std::string& f) { return T::Fun(f); }

TEST(ProblemState, InitialProblem) {
  TextProblem p = initialProblem.problem();
  EXPECT_EQ(show(p),
            "Problem {startTerms = AllTerms, strategy = Full, theory = Nothing, rules = RulesPair {strictRules = [], "
            "weakRules = []}, variables = [], symbols = [], signature = Nothing, comment = Nothing}");
}

TEST(ProblemState, VariablesMerge) {
  struct Case {
    std::vector<Names> blocks;
    Names variables;
  };
  // The list is asked for only after the last block, so these cases merge straight from the chain.
  // For a b, then c a, then b d b: the newest block stays whole, repeat included, then c and a
  // follow from the middle block, and the oldest adds nothing because both its names are already
  // seen.
  const Case cases[] = {
      {{{"x", "y"}, {"z", "x"}}, {"z", "x", "y"}},
      {{{"x", "x", "y"}}, {"x", "x", "y"}},
      {{{"x", "x", "y"}, {}}, {"x", "y"}},
      {{{"x", "x", "y"}, {"y"}}, {"y", "x"}},
      {{{"a"}, {"a"}}, {"a"}},
      {{{"x", "y"}, {"y", "z"}}, {"y", "z", "x"}},
      {{{"a", "b"}, {"c", "a"}, {"b", "d", "b"}}, {"b", "d", "b", "c", "a"}},
      {{}, {}},
  };
  for (const auto& cs : cases) {
    ProblemState s = initialProblem;
    for (const auto& b : cs.blocks) s = addVariables(b, s);
    EXPECT_EQ(s.variables(), cs.variables);
    EXPECT_EQ(s.problem().variables, cs.variables);
  }
}

TEST(ProblemState, VariablesMergeMatchesPairwiseDefinition) {
  // Many blocks with overlapping and repeated names against the merge done
  // block by block; the list is asked for after every block, after some,
  // and only at the end (each list is made from the one before, or anew).
  for (int every : {1, 2, 17, 1000}) {
    ProblemState s = initialProblem;
    Names expect;
    for (int i = 0; i < 300; ++i) {
      Names block;
      for (int k = 0; k < i % 13; ++k) {
        // The step of 3 gives no repeats modulo 29 within a block, so the line below is the only
        // source of them. Blocks hold up to 15 names, which covers both the linear search for up
        // to 8 new names and the hash set used above that.
        block.push_back(std::to_string((i * 7 + k * 3) % 29) + "v");
        if (k % 4 == 3) block.push_back(block.front());
      }
      // The expected merge: the previous list reduced to first occurrences, then appended to the
      // block without the block's own names.
      Names old;
      for (const auto& n : expect)
        if (std::find(old.begin(), old.end(), n) == old.end()) old.push_back(n);
      Names next = block;
      for (const auto& n : old)
        if (std::find(block.begin(), block.end(), n) == block.end()) next.push_back(n);
      expect = next;
      s = addVariables(block, s);
      if (i % every == 0) {
        ASSERT_EQ(s.variables(), expect) << i << " every " << every;
      }
    }
    EXPECT_EQ(s.problem().variables, expect);
  }
}

TEST(ProblemState, VariableSetHoldsTheVariables) {
  // The set agrees with the list whenever it is asked for: after every
  // block, after some, only at the end, and in a branch off an earlier
  // state; an empty VAR block shares the set before it.
  for (int every : {1, 3, 1000}) {
    ProblemState s = initialProblem;
    EXPECT_TRUE(s.variableSet()->empty());
    ProblemState branch = initialProblem;
    for (int i = 0; i < 200; ++i) {
      Names block;
      for (int k = 0; k < i % 4; ++k) block.push_back(std::to_string((i * 5 + k) % 97));
      ProblemState next = addVariables(block, s);
      // Asking for a set stores it in the block, so this is limited to the round that asks after
      // every block anyway; in the other rounds it would shorten the run of blocks without a set.
      if (block.empty() && every == 1) {
        EXPECT_EQ(next.variableSet(), s.variableSet());
      }
      // Taken before s moves on, so both states share the chain below and the extra name must stay
      // out of s.
      if (i == 100) branch = addVariables({"branch"}, s);
      s = next;
      if (i % every == 0 || i == 199) {
        for (int n = 0; n < 97; ++n) {
          std::string name = std::to_string(n);
          const Names& vs = s.variables();
          ASSERT_EQ(s.variableSet()->contains(name), std::find(vs.begin(), vs.end(), name) != vs.end()) << i << " " << n;
        }
      }
    }
    EXPECT_FALSE(s.variableSet()->contains("branch"));
    EXPECT_TRUE(branch.variableSet()->contains("branch"));
    for (const auto& n : branch.variables()) EXPECT_TRUE(branch.variableSet()->contains(n)) << n;
  }
}

TEST(ProblemState, AddingUpdatesAppendAndBecomePresent) {
  ProblemState s = addSignature({{"f", 2}}, initialProblem);
  s = addSignature({{"g", 1}, {"f", 2}}, s);
  EXPECT_EQ(show(s.problem().signature), "Just [(\"f\",2),(\"g\",1),(\"f\",2)]");
  // An empty block is still pushed as a chunk, and a chain that is not empty makes the field
  // present, hence an empty list and not Nothing.
  EXPECT_EQ(show(addSignature({}, initialProblem).problem().signature), "Just []");
  EXPECT_EQ(show(addTheory({}, initialProblem).problem().theory), "Just []");

  ProblemState t = addTheory({SymbolProperty<std::string>{"AC", {"plus"}}}, initialProblem);
  t = addTheory({Equations<std::string, std::string>{{}}, SymbolProperty<std::string>{"C", {}}}, t);
  EXPECT_EQ(show(t.problem().theory), "Just [SymbolProperty \"AC\" [\"plus\"],Equations [],SymbolProperty \"C\" []]");

  ProblemState k = addComment("ab", initialProblem);
  k = addComment("cd", k);
  k = addComment("x y", k);
  EXPECT_EQ(k.problem().comment, "abcdx y");
  EXPECT_EQ(addComment("", initialProblem).problem().comment, "");
}

TEST(ProblemState, RulesReplaceAndSetSymbols) {
  // a ->= b then f(a) -> a: the strict rule first, in file order each.
  auto rp = buildRulesPair({{false, {c("a"), c("b")}}, {true, {T::Fun("f", {c("a")}), c("a")}}});
  ASSERT_EQ(rp.strictRules.size(), 1u);
  ASSERT_EQ(rp.weakRules.size(), 1u);
  ProblemState s = setRules(rp, initialProblem);
  // f(a) -> a gives f, a, a and the weak rule a ->= b adds a, b, although it was given first.
  EXPECT_EQ(s.problem().symbols, (Names{"f", "a", "a", "a", "b"}));
  s = setRules({}, s);
  EXPECT_TRUE(s.problem().rules.strictRules.empty());
  EXPECT_TRUE(s.problem().symbols.empty());
}

TEST(ProblemState, PartitionKeepsOrder) {
  auto [strict, weak] = partitionRules({{true, {c("a"), c("b")}}, {false, {c("c"), c("d")}}, {true, {c("e"), c("f")}}});
  ASSERT_EQ(strict.size(), 2u);
  EXPECT_EQ(strict[1].second.lhs, c("e"));
  ASSERT_EQ(weak.size(), 1u);
  EXPECT_EQ(weak[0].second.lhs, c("c"));
}

TEST(ProblemState, StrategyAndStartTermsReplace) {
  ProblemState s = setStrategy(Strategy::Innermost, initialProblem);
  s = setStrategy(Strategy::Outermost, s);
  s = setStartTerms(StartTerms::BasicTerms, s);
  s = setStartTerms(StartTerms::AllTerms, s);
  EXPECT_EQ(s.problem().strategy, Strategy::Outermost);
  EXPECT_EQ(s.problem().startTerms, StartTerms::AllTerms);
}

TEST(ProblemState, UpdatesLeaveTheirArgumentAlone) {
  ProblemState a = addComment("a", addVariables({"x"}, initialProblem));
  // b and c2 both push onto the comment chunk held by a, so each must see "a" below its own text
  // and nothing of the other.
  ProblemState b = addComment("b", addVariables({"y"}, a));
  ProblemState c2 = addComment("c", a);
  EXPECT_EQ(a.problem().comment, "a");
  EXPECT_EQ(b.problem().comment, "ab");
  EXPECT_EQ(c2.problem().comment, "ac");
  EXPECT_EQ(a.variables(), Names{"x"});
  EXPECT_EQ(b.variables(), (Names{"y", "x"}));
  EXPECT_EQ(initialProblem.problem().comment, std::nullopt);
}

TEST(ProblemState, LongChainsAreFreedWithoutDeepRecursion) {
  ProblemState s = initialProblem;
  // Dropping the last state frees a million linked nodes, which the chain does in a loop; a
  // destructor recursing from node to node would need a stack frame for each.
  for (int i = 0; i < 1000000; ++i) s = addComment("x", s);
  EXPECT_EQ(s.problem().comment->size(), 1000000u);
}

}  // namespace
}  // namespace rewriting::problem
