/*
 * Checks that the second of two rewriting problems gets names that do not clash with the first. A
 * name grows apostrophes until it is free: symbols are settled first, in order of name and arity,
 * then variables against the enlarged set of reserved symbols. The first tests use pairs worked by
 * hand and call single stages such as `renameFunSymbols` and `freshVariable`. Later ones hold both
 * `renameProblem` and the compact `renameInPlace` to `Reference`, a separate implementation, over
 * seeded random pairs, and then check properties of the result itself. Problems are mostly
 * compared through `show`.
 */
#include "renaming/RenameProblem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "Data/Rewriting/Problem/Parse.h"
#include "Data/Rewriting/Rules/Ops.h"
#include "renaming/RenameCompact.h"
#include "testing/ProblemReadBack.h"
#include "testing/TermNotation.h"

namespace renaming {
namespace {

using rewriting::show;
using Signature = std::vector<SymbolEntry>;

// A problem as the reader builds it from "(VAR vars) (RULES strict)": the
// listed names are its variables, every other name a function symbol, and
// `symbols` lists the symbols of the rules.
TextProblem problem(std::vector<std::string> vars, std::initializer_list<std::string_view> strict,
                    std::initializer_list<std::string_view> weak = {}) {
  TextProblem p;
  p.variables = vars;
  // `vars` is copied into `p` above and not moved, because both parses still look names up in it
  // to tell a variable from a constant: with x listed, f(x, b) holds the variable x and the
  // constant b.
  p.rules.strictRules = rewriting::testing::rules(strict, &vars);
  p.rules.weakRules = rewriting::testing::rules(weak, &vars);
  // Comes after both rule lists are set, since it reads them. Strict rules go before weak ones and
  // a symbol is listed once per occurrence, so f(b) -> b with no variables gives f, b, b.
  p.symbols = rewriting::rules::funs(rewriting::allRules(p.rules));
  return p;
}

// Sets the signature even when `sig` is empty. That differs from having no signature: `fsymbs`
// then returns the empty list and does not fall back to the rules.
TextProblem withSignature(TextProblem p, Signature sig) {
  p.signature = std::move(sig);
  return p;
}

TEST(RenameProblem, WorkedExample) {
  TextProblem p1 = problem({"x", "y"}, {"f(x, y) -> g(x)", "g(a) -> a"});
  TextProblem p2 = problem({"x", "a"}, {"f(x) -> y(x, a)", "g(x, x) -> c"});
  EXPECT_EQ(fsymbs(p1), (Signature{{"f", 2}, {"g", 1}, {"g", 1}, {"a", 0}, {"a", 0}}));
  EXPECT_EQ(fsymbs(p2), (Signature{{"f", 1}, {"y", 2}, {"g", 2}, {"c", 0}}));

  // The symbol stage alone. Entries are handled as c, f, g, y: c is free, f is reserved at arity 2
  // and g at arity 1 so both move, and y moves because it is a variable of the first problem.
  auto [symbols, reserved] = renameFunSymbols({}, RSymb({{"a", 0}, {"f", 2}, {"g", 1}}, {"x", "y"}),
                                              {{"f", 1}, {"y", 2}, {"g", 2}, {"c", 0}});
  EXPECT_EQ(symbols, (SymbolMap{{"c", "c"}, {"f", "f'"}, {"g", "g'"}, {"y", "y'"}}));
  // The first problem's f, g and a stay reserved beside the new names, so the variable stage has
  // to avoid both groups.
  EXPECT_EQ(funSymbs(reserved),
            (std::map<std::string, rewriting::Arity>{
                {"a", 0}, {"c", 0}, {"f", 2}, {"f'", 1}, {"g", 1}, {"g'", 2}, {"y'", 2}}));
  // The variable stage starts with the symbols reserved so far and an empty variable set. That is
  // why x keeps its name although the first problem has it too, while a, a symbol there, becomes
  // a'.
  auto [variables, after] = renameVariables({}, RSymb(funSymbs(reserved), {}), {"x", "a"});
  EXPECT_EQ(variables, (VariableMap{{"a", "a'"}, {"x", "x"}}));
  EXPECT_EQ(varSymbs(after), (std::set<std::string>{"a'", "x"}));

  // a' has to be listed as a variable here, or the parser would read it as a constant and the
  // wanted terms would differ.
  TextProblem want = problem({"x", "a'"}, {"f'(x) -> y'(x, a')", "g'(x, x) -> c"});
  EXPECT_EQ(want.symbols, (std::vector<std::string>{"f'", "y'", "g'", "c"}));
  EXPECT_EQ(show(renameProblem(p1, p2)), show(want));
}

TEST(RenameProblem, FsymbsListsEveryOccurrenceOrTheSignature) {
  TextProblem p = problem({"x"}, {"f(x, g(a)) -> g(f(x, x))"}, {"a -> h(a, a, b)"});
  std::vector<rewriting::Rule<SymbolEntry, std::string>> annotated;
  for (const auto& r : rewriting::allRules(p.rules))
    annotated.push_back({rewriting::term::withArity(r.lhs), rewriting::term::withArity(r.rhs)});
  // Without a signature the entries are the symbols of the rules, each paired with the number of
  // arguments at that occurrence.
  EXPECT_EQ(fsymbs(p), rewriting::rules::funs(annotated));
  EXPECT_EQ(fsymbs(p), (Signature{{"f", 2}, {"g", 1}, {"a", 0}, {"g", 1}, {"f", 2}, {"a", 0}, {"h", 3}, {"a", 0},
                                  {"a", 0}, {"b", 0}}));
  // A signature is returned as written: the repeated k stays, and f keeps arity 9 although the
  // rules use it with 2 arguments.
  EXPECT_EQ(fsymbs(withSignature(p, {{"k", 1}, {"f", 9}, {"k", 1}})), (Signature{{"k", 1}, {"f", 9}, {"k", 1}}));
  // A declared but empty signature hides the symbols of the rules, whereas the next line gets its
  // empty result from rules that hold nothing but variables.
  EXPECT_TRUE(fsymbs(withSignature(p, {})).empty());
  EXPECT_TRUE(fsymbs(problem({"x"}, {"x -> x"})).empty());
}

TEST(RenameProblem, RenamesAgainstTheFirstProblem) {
  struct Case {
    const char* what;
    TextProblem p1, p2, want;
  };
  // In the case of the shared symbol, the first problem reserves f at 2. The entry (f, 1) is
  // visited first and takes f'; then (f, 2) finds f reserved at its own arity and keeps it, and
  // this later choice is the one used for both arities. The name f' stays reserved all the same,
  // so the variable f' moves on to f''. In the case of repeated suffixes, f at arity 4 meets f at
  // 1, f' at 2 and f'' at 3 and ends at f'''.
  const Case cases[] = {
      {"the same problem stays as it is", problem({"x", "y"}, {"f(x, g(y)) -> g(a)"}, {"a -> b"}),
       problem({"x", "y"}, {"f(x, g(y)) -> g(a)"}, {"a -> b"}), problem({"x", "y"}, {"f(x, g(y)) -> g(a)"}, {"a -> b"})},
      {"an empty problem stays empty", problem({"x"}, {"f(x) -> x"}), TextProblem{}, TextProblem{}},
      {"a symbol named like a variable of the first problem", problem({"y"}, {}), problem({"x"}, {"y(x) -> x"}),
       problem({"x"}, {"y'(x) -> x"})},
      {"a variable named like a symbol of the first problem, at any arity", problem({}, {"f(a) -> a"}),
       problem({"f", "a"}, {"g(f) -> a"}), problem({"f'", "a'"}, {"g(f') -> a'"})},
      {"a variable named like a new symbol name", problem({"x", "y"}, {"f(x, y) -> x"}),
       problem({"x", "f'"}, {"f(x) -> f'"}), problem({"x", "f''"}, {"f'(x) -> f''"})},
      {"repeated suffixes", withSignature(problem({}, {}), {{"f", 1}, {"f'", 2}, {"f''", 3}}),
       problem({"x"}, {"f(x, x, x, x) -> x"}), problem({"x"}, {"f'''(x, x, x, x) -> x"})},
      {"a shared symbol stays, the other arity moves aside", problem({"x", "y"}, {"f(x, y) -> x"}),
       problem({"x", "f'"}, {"f(x) -> f(x, f')"}), problem({"x", "f''"}, {"f(x) -> f(x, f'')"})},
      {"the name chosen for the highest arity wins", problem({"x"}, {"f(x) -> x"}),
       problem({"x"}, {"f(x) -> f(x, x)"}), problem({"x"}, {"f'(x) -> f'(x, x)"})},
      {"the last listed arity of the first problem is reserved", problem({"x"}, {"f(x) -> f(x, x)"}),
       problem({"x"}, {"f(x) -> g(x)"}), problem({"x"}, {"f'(x) -> g(x)"})},
      {"the last listed arity of the first problem is kept", problem({"x"}, {"f(x) -> f(x, x)"}),
       problem({"x"}, {"f(x, x) -> x"}), problem({"x"}, {"f(x, x) -> x"})},
      {"the first problem's empty signature reserves no symbol",
       withSignature(problem({"z"}, {"f(a, a) -> a"}), {}), problem({"x"}, {"f(x) -> a", "z -> x"}),
       problem({"x"}, {"f(x) -> a", "z' -> x"})},
      {"a variable of both problems keeps its name unless it is a symbol of the first",
       withSignature(problem({"x", "y"}, {}), {{"x", 0}}), problem({"x", "y"}, {"g(x) -> y"}),
       problem({"x'", "y"}, {"g(x') -> y"})},
      {"strict and weak rules alike", problem({"x"}, {"f(x) -> x"}), problem({"x"}, {"a -> b"}, {"f(a, b) -> f(b, a)"}),
       problem({"x"}, {"a -> b"}, {"f'(a, b) -> f'(b, a)"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Comparing the shown text makes a failure print both problems in full, with the case named by
    // the trace above.
    EXPECT_EQ(show(renameProblem(c.p1, c.p2)), show(c.want));
  }
}

// Two distinct symbols of the second problem never receive one name: a name
// chosen for an earlier entry is not free again, even at the same arity.
TEST(RenameProblem, DistinctSymbolsReceiveDistinctNames) {
  struct Case {
    const char* what;
    TextProblem p1, p2, want;
  };
  // In the third case the entries come as (f, 1), (f, 2), (f', 1). The first takes f', the second
  // replaces that choice with f, yet f' remains taken, so the symbol f' becomes f''. In the last
  // case f is free, and f' is reserved by the first problem at the same arity, which is allowed,
  // so neither name changes.
  const Case cases[] = {
      {"f moves to f', so f' moves on", problem({"x", "y"}, {"f(x, y) -> x"}), problem({"x"}, {"f(x) -> f'(x)"}),
       problem({"x"}, {"f'(x) -> f''(x)"})},
      {"also when the first problem has f' at that arity", withSignature(problem({}, {}), {{"f", 2}, {"f'", 1}}),
       problem({"x"}, {"f(x) -> f'(x)"}), problem({"x"}, {"f'(x) -> f''(x)"})},
      {"also when the choice was later replaced for a higher arity", problem({"x", "y"}, {"f(x, y) -> x"}),
       problem({"x"}, {"f(x) -> f(f'(x), x)"}), problem({"x"}, {"f(x) -> f(f''(x), x)"})},
      {"a name shared with the first problem stays shared", withSignature(problem({}, {}), {{"f'", 1}}),
       problem({"x"}, {"f(x) -> f'(x)"}), problem({"x"}, {"f(x) -> f'(x)"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(show(renameProblem(c.p1, c.p2)), show(c.want));
  }
}

// Names that the second problem keeps, for symbols that its signature
// does not declare and for variables that it does not list, are never
// chosen; such symbols and variables still keep their names.
TEST(RenameProblem, NamesKeptByTheSecondProblemAreNeverChosen) {
  using Theory = rewriting::Theory<std::string, std::string>;
  // Gives the problem a theory of a single property named C over `symbols`, which makes it
  // possible to mention a symbol that no rule contains.
  auto withTheory = [](TextProblem p, std::vector<std::string> symbols) {
    p.theory = std::vector<Theory>{rewriting::SymbolProperty<std::string>{"C", std::move(symbols)}};
    return p;
  };
  // x' occurs as a variable without being listed.
  std::vector<std::string> both{"x", "x'"};
  // Built in steps because `problem` would list each name that it parses as a variable. Here the
  // rules are parsed with x and x' as variables while the problem lists x alone.
  TextProblem unlisted = problem({"x"}, {});
  unlisted.rules.strictRules = rewriting::testing::rules({"g(x, x') -> x"}, &both);
  unlisted.symbols = {"g"};
  TextProblem unlistedWant = unlisted;
  // Serves the parser only: both names must be read as variables, though the wanted problem lists
  // just x''.
  std::vector<std::string> renamed{"x''", "x'"};
  unlistedWant.rules.strictRules = rewriting::testing::rules({"g(x'', x') -> x''"}, &renamed);
  unlistedWant.variables = {"x''"};

  struct Case {
    const char* what;
    TextProblem p1, p2, want;
  };
  // The third case separates two reasons for refusing a name. The entry (f, 1) cannot stay f,
  // which is reserved at 2. The name f' is reserved at 1 and would be allowed by arity, but the
  // rules use f' without the signature declaring it, so it is kept and f becomes f''. In the last
  // case the first problem has x as a constant, so the listed x must move, and it passes the
  // unlisted x' to reach x''.
  const Case cases[] = {
      {"a symbol moves past an undeclared one", problem({}, {"f(a, b) -> a"}),
       withSignature(problem({}, {"f(f'(a, b)) -> f(a)"}), {{"f", 1}}),
       withSignature(problem({}, {"f''(f'(a, b)) -> f''(a)"}), {{"f''", 1}})},
      {"a variable moves past an undeclared constant", problem({"y"}, {"f(x) -> y"}),
       withSignature(problem({"x"}, {"g(x') -> x"}), {{"g", 1}}),
       withSignature(problem({"x''"}, {"g(x') -> x''"}), {{"g", 1}})},
      {"also past one that the first problem shares at that arity",
       withSignature(problem({}, {}), {{"f", 2}, {"f'", 1}}),
       withSignature(problem({}, {"f(f'(a)) -> a"}), {{"f", 1}, {"a", 0}}),
       withSignature(problem({}, {"f''(f'(a)) -> a"}), {{"f''", 1}, {"a", 0}})},
      {"a symbol moves past one that only the theory names", problem({"x", "y"}, {"f(x, y) -> x"}),
       withTheory(problem({"y"}, {"f(y) -> y"}), {"f'"}), withTheory(problem({"y"}, {"f''(y) -> y"}), {"f'"})},
      {"a variable named like a symbol of the theory moves", problem({}, {}),
       withTheory(problem({"x"}, {"g(x) -> x"}), {"x"}), withTheory(problem({"x'"}, {"g(x') -> x'"}), {"x"})},
      {"undeclared symbols keep their names, even against the first problem", problem({"y"}, {"h(y, y) -> y"}),
       withSignature(problem({"x"}, {"h(x) -> y(x)"}), {}), withSignature(problem({"x"}, {"h(x) -> y(x)"}), {})},
      {"a variable moves past an unlisted one, which stays", problem({}, {"f(x) -> x"}), unlisted, unlistedWant},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(show(renameProblem(c.p1, c.p2)), show(c.want));
  }
}

TEST(RenameProblem, FreshNamesSkipKeptNames) {
  const KeptNames kept{"f'", "x", "f'''"};
  // The entry (f, 1) passes f, reserved at 2, and f', which is kept, and stops at f''. The kept
  // f''' matters only in the variable stage below.
  auto [symbols, reserved] = renameFunSymbols({}, RSymb({{"f", 2}}, {}), {{"f", 1}, {"h", 0}}, kept);
  EXPECT_EQ(symbols, (SymbolMap{{"f", "f''"}, {"h", "h"}}));
  EXPECT_EQ(funSymbs(reserved), (std::map<std::string, rewriting::Arity>{{"f", 2}, {"f''", 1}, {"h", 0}}));
  // The variable f'' now collides with the symbol name just chosen, f''' is kept, and so it ends
  // at f''''. The variable x' is unaffected, as x is kept and x' is not.
  auto [variables, after] = renameVariables({}, RSymb(funSymbs(reserved), {}), {"f''", "x'", "z"}, kept);
  EXPECT_EQ(variables, (VariableMap{{"f''", "f''''"}, {"x'", "x'"}, {"z", "z"}}));

  // Even the entry's own name, when it is kept for something else.
  SymbolMap one;
  // Starts empty and is passed to both calls below. After the first it holds g'', which does not
  // affect the choice for y.
  ReservedSymbs none;
  std::set<std::string> taken;
  freshFunSymbol(one, none, taken, {"g", 0}, KeptNames{"g", "g'"});
  EXPECT_EQ(one.at("g"), "g''");
  VariableMap var;
  freshVariable(var, none, "y", KeptNames{"y"});
  EXPECT_EQ(var.at("y"), "y'");
}

TEST(RenameProblem, SignatureOfTheSecondProblemIsAllThatIsVisited) {
  TextProblem p1 = problem({"x", "y"}, {"f(x, y) -> g(x, y)"});
  // The signature declares f alone, so g counts as a kept name and stays g even though the first
  // problem has it at arity 2 and the rules here use it at 1.
  TextProblem p2 = withSignature(problem({"x"}, {"f(g(x)) -> g(x)"}), {{"f", 1}});
  TextProblem want = withSignature(problem({"x"}, {"f'(g(x)) -> g(x)"}), {{"f'", 1}});
  EXPECT_EQ(show(renameProblem(p1, p2)), show(want));

  // A declared signature is renamed entry by entry, arities kept, even
  // where the rules use another arity.
  TextProblem p3 = withSignature(problem({"x"}, {"f(x, x) -> x"}), {{"f", 1}, {"f", 1}, {"h", 3}});
  // The arity that decides is the declared one. The first problem has f at 2, just as the rule
  // here does, but the signature says 1, so f still moves to f'.
  TextProblem want3 = withSignature(problem({"x"}, {"f'(x, x) -> x"}), {{"f'", 1}, {"f'", 1}, {"h", 3}});
  EXPECT_EQ(show(renameProblem(p1, p3)), show(want3));

  // With no entries there is nothing to rename among the symbols, and x is no symbol of the first
  // problem, so the whole problem comes back unchanged.
  TextProblem empty = withSignature(problem({"x"}, {"f(x) -> g(x)"}), {});
  EXPECT_EQ(show(renameProblem(p1, empty)), show(empty));
}

TEST(RenameProblem, TheoryIsRenamedButPropertyNamesAndTheRestStay) {
  using rewriting::Equations;
  using rewriting::SymbolProperty;
  using Theory = rewriting::Theory<std::string, std::string>;
  // Has g at arity 5, so a renaming that took g from the second problem's theory as an entry of
  // another arity would wrongly have a reason to consider it.
  TextProblem p1 = problem({"y"}, {"f(a) -> a", "g(a, a, a, a, a) -> a"});
  TextProblem p2 = problem({"x", "y", "x"}, {"f(x, y) -> y"});
  p2.startTerms = rewriting::StartTerms::BasicTerms;
  p2.strategy = rewriting::Strategy::Innermost;
  p2.comment = "f and y";
  // The property's own name is chosen equal to the symbol f, to show that only the list beside it
  // is renamed. The equation is parsed with the problem's variables, so x and y are variables in
  // it as well.
  p2.theory = std::vector<Theory>{SymbolProperty<std::string>{"f", {"f", "g", "f"}},
                                  Equations<std::string, std::string>{rewriting::testing::rules(
                                      {"f(x, y) -> f(y, x)"}, &p2.variables)}};
  TextProblem want = problem({"x", "y", "x"}, {"f'(x, y) -> y"});
  want.startTerms = rewriting::StartTerms::BasicTerms;
  want.strategy = rewriting::Strategy::Innermost;
  want.comment = "f and y";
  // g occurs only in the theory, so it is not listed and keeps its name.
  want.theory = std::vector<Theory>{SymbolProperty<std::string>{"f", {"f'", "g", "f'"}},
                                    Equations<std::string, std::string>{rewriting::testing::rules(
                                        {"f'(x, y) -> f'(y, x)"}, &want.variables)}};
  EXPECT_EQ(show(renameProblem(p1, p2)), show(want));
}

TEST(RenameProblem, ListsKeepTheirLengthAndOrder) {
  TextProblem p1 = problem({}, {"a -> b"});
  // No signature and no function symbol in common: a and b clash only because they are constants
  // of the first problem and variables here.
  TextProblem p2 = problem({"b", "x", "b", "a"}, {"f(a, b, x) -> f(b, b, a)"});
  TextProblem got = renameProblem(p1, p2);
  // Both places of b get the same new name, and the list is neither sorted nor freed of repeats.
  EXPECT_EQ(got.variables, (std::vector<std::string>{"b'", "x", "b'", "a'"}));
  EXPECT_EQ(got.symbols, (std::vector<std::string>{"f", "f"}));
  // Spelled out as text, so that this check does not depend on parsing a wanted term.
  EXPECT_EQ(show(got.rules.strictRules[0]), "Rule {lhs = Fun \"f\" [Var \"a'\",Var \"b'\",Var \"x\"], rhs = Fun \"f\" "
                                            "[Var \"b'\",Var \"b'\",Var \"a'\"]}");
}

TEST(RenameProblem, FreshNamesSkipEveryTakenCandidate) {
  struct FunCase {
    SymbolEntry entry;
    std::string want;
  };
  // Against f at 1, f' at 2 and the variables f'' and g, the entry (f, 3) is refused three times:
  // twice for another arity and once for a variable. The entry (f, 2) stops at f', whose reserved
  // arity equals its own.
  const FunCase funCases[] = {
      {{"f", 3}, "f'''"}, {{"f", 1}, "f"}, {{"f", 2}, "f'"}, {{"g", 0}, "g'"}, {{"h", 7}, "h"},
  };
  for (const auto& c : funCases) {
    SCOPED_TRACE(c.entry.first);
    // All state is rebuilt for each case, since a call adds its chosen name to the reserved and
    // taken names and would change the outcome of the next case.
    SymbolMap symbols;
    ReservedSymbs reserved = RSymb({{"f", 1}, {"f'", 2}}, {"f''", "g"});
    std::set<std::string> taken;
    freshFunSymbol(symbols, reserved, taken, c.entry);
    EXPECT_EQ(symbols.at(c.entry.first), c.want);
    EXPECT_EQ(funSymbs(reserved).at(c.want), c.entry.second);
    EXPECT_TRUE(taken.contains(c.want));
    // The symbol stage adds to the reserved symbols only; the two variables given at the start are
    // still the only ones.
    EXPECT_EQ(varSymbs(reserved).size(), 2u);
  }
  struct VarCase {
    std::string name, want;
  };
  // For a variable the arity of a reserved symbol plays no part: y is refused because of y at
  // arity 4 just as x is because of x at 0. Then x' is refused as a reserved variable, which
  // leaves x''.
  const VarCase varCases[] = {{"x", "x''"}, {"y", "y'"}, {"z", "z"}};
  for (const auto& c : varCases) {
    VariableMap variables;
    ReservedSymbs reserved = RSymb({{"x", 0}, {"y", 4}}, {"x'"});
    freshVariable(variables, reserved, c.name);
    EXPECT_EQ(variables.at(c.name), c.want);
    EXPECT_TRUE(varSymbs(reserved).contains(c.want));
    EXPECT_EQ(funSymbs(reserved).size(), 2u);
  }
  EXPECT_EQ(renameSuffix, "'");
}

TEST(RenameProblem, NamesAreOrderedByCodePoint) {
  // f' sorts before f0 and fa, so it is visited first and keeps its name;
  // the UTF-8 name sorts after every ASCII one.
  TextProblem p1 = withSignature(problem({}, {}), {{"f", 9}});
  // The entries are listed out of order on purpose. Names are chosen in sorted order, where f
  // comes before f': f is reserved at 9, so it takes f', and the symbol f' finds that name taken
  // and becomes f''.
  TextProblem p2 = withSignature(problem({}, {}), {{"fa", 0}, {"f0", 0}, {"f\xC3\xA9", 0}, {"f'", 0}, {"f", 0}});
  auto [symbols, reserved] = renameFunSymbols({}, RSymb({{"f", 9}}, {}),
                                              {{"fa", 0}, {"f0", 0}, {"f\xC3\xA9", 0}, {"f'", 0}, {"f", 0}});
  EXPECT_EQ(symbols.at("f"), "f'");
  EXPECT_EQ(symbols.at("f'"), "f''");
  EXPECT_EQ(symbols.at("f0"), "f0");
  // The signature keeps its listed order although the names were chosen in sorted order. The two
  // UTF-8 bytes are one character, shown by its decimal code point 233.
  EXPECT_EQ(show(renameProblem(p1, p2).signature),
            "Just [(\"fa\",0),(\"f0\",0),(\"f\\233\",0),(\"f''\",0),(\"f'\",0)]");
}

}  // namespace
}  // namespace renaming

namespace renaming {
namespace {

// One call per nesting level would mean a million nested calls here, enough to exhaust a usual
// stack. Building, renaming, listing the symbols and destroying the terms all have to do without
// that.
TEST(RenameProblem, DeeplyNestedTermsAreRenamedWithoutRecursion) {
  using T = rewriting::Term<std::string, std::string>;
  T deep = T::Var("x");
  // Odd steps add f and even steps g. The last step, 999999, is odd, so f is outermost with g
  // directly below it.
  for (int i = 0; i < 1'000'000; ++i) deep = T::Fun(i % 2 ? "f" : "g", {deep});
  TextProblem p1 = problem({}, {"f(a, a) -> a"});
  TextProblem p2;
  p2.variables = {"x"};
  p2.rules.strictRules.push_back({deep, T::Fun("a")});
  TextProblem got = renameProblem(p1, p2);
  // One million symbols on the left side and the single a on the right.
  EXPECT_EQ(fsymbs(got).size(), 1'000'001u);
  const T* t = &got.rules.strictRules[0].lhs;
  // f is used here with one argument and reserved at 2, so it moves; g is unknown to the first
  // problem and a has the same arity there, so both stay. Checking the top levels is enough to see
  // the renaming applied.
  EXPECT_EQ(t->symbol(), "f'");
  EXPECT_EQ(t->args()[0].symbol(), "g");
  EXPECT_EQ(got.rules.strictRules[0].rhs.symbol(), "a");
}

}  // namespace
}  // namespace renaming

namespace renaming {
namespace {

// Turns a map into a function that leaves names without an entry unchanged. The function holds a
// reference to the map, so the map must outlive it and must not be a temporary.
auto lookup(const std::map<std::string, std::string>& m) {
  return [&m](const std::string& s) {
    auto it = m.find(s);
    return it == m.end() ? s : it->second;
  };
}

// The renaming written out from its rule alone, for the property tests to
// hold both roads to: it shares no code with the renaming (no `fsymbs`, no
// stage, no `problem::map`) and takes each step in the plainest way.
class Reference {
 public:
  using T = rewriting::Term<std::string, std::string>;
  using Rule = rewriting::Rule<std::string, std::string>;

  // `second` renamed against `first`; without `keep`, the names that the
  // second problem keeps may be chosen.
  static TextProblem rename(const TextProblem& first, const TextProblem& second, bool keep = true) {
    // The first problem reserves each of its symbols at its last arity.
    std::map<std::string, rewriting::Arity> reserved;
    // Plain assignment lets a later entry replace an earlier one: f(x) -> f(x, x) reserves f at 2,
    // not at 1.
    for (const auto& [f, n] : entries(first)) reserved[f] = n;
    std::set<std::string> variables(first.variables.begin(), first.variables.end());

    // What the second problem keeps: the symbol names that are not entries
    // and the variable names that are not listed, wherever they occur.
    const std::vector<SymbolEntry> listed = entries(second);
    // Both sets outlive the functions built from them below, which hold them by reference.
    std::set<std::string> entryNames, listedVariables(second.variables.begin(), second.variables.end());
    for (const auto& e : listed) entryNames.insert(e.first);
    std::set<std::string> kept;
    // Makes a visitor that records a name as kept unless it is in `renamed`. One is built for
    // symbols and one for variables, and both fill the same set, because a kept name blocks new
    // symbols and new variables alike.
    auto keepUnless = [&](const std::set<std::string>& renamed) {
      return [&](const std::string& name) {
        if (!renamed.contains(name)) kept.insert(name);
      };
    };
    if (keep) forEachName(second, keepUnless(entryNames), keepUnless(listedVariables));

    std::map<std::string, std::string> symbols;
    std::set<std::string> taken;
    // The set sorts by name and then arity and drops repeats. Dropping them is necessary: a second
    // (f, 1) would find its own choice in `taken` and be moved on to another name.
    for (const SymbolEntry& e : std::set<SymbolEntry>(listed.begin(), listed.end())) {
      const std::string& f = e.first;
      const rewriting::Arity n = e.second;
      std::string c = f;
      // A name reserved at the same arity is not busy, which is how both problems can share a
      // symbol. The other three tests ignore the arity. `reserved` also grows with the names
      // chosen in this loop.
      auto busy = [&] {
        auto it = reserved.find(c);
        return (it != reserved.end() && it->second != n) || variables.contains(c) || taken.contains(c) ||
               kept.contains(c);
      };
      while (busy()) c += "'";
      reserved[c] = n;
      taken.insert(c);
      // Arities of one name come in ascending order, so the choice for the highest arity is the
      // one left standing. With f reserved at 1, the entry (f, 1) chooses f and (f, 2) then
      // overwrites it with f'.
      symbols[f] = c;
    }
    // The first problem's variables no longer count.
    variables.clear();
    // From here on `variables` holds the new variable names chosen so far, which keeps two
    // variables apart. With x and x' listed and x a symbol of the first, x becomes x', and x' then
    // becomes x''.
    std::map<std::string, std::string> renamedVariables;
    for (const auto& x : listedVariables) {
      std::string c = x;
      while (reserved.contains(c) || variables.contains(c) || kept.contains(c)) c += "'";
      variables.insert(c);
      renamedVariables[x] = c;
    }
    return applied(second, symbols, renamedVariables);
  }

 private:
  // The signature, or each symbol occurrence of the strict and then the
  // weak rules, left side first, in pre-order, with its arity.
  static std::vector<SymbolEntry> entries(const TextProblem& p) {
    // Returns the signature even when it is empty, so a declared empty signature yields no entries
    // whatever the rules contain.
    if (p.signature) return *p.signature;
    std::vector<SymbolEntry> out;
    // A lambda cannot name itself, so it receives itself as `self`. It recurses once per nesting
    // level, which suits the small generated terms but not the deeply nested ones tested above.
    auto walk = [&](auto& self, const T& t) -> void {
      if (t.isVar()) return;
      out.emplace_back(t.symbol(), static_cast<rewriting::Arity>(t.args().size()));
      for (const T& a : t.args()) self(self, a);
    };
    for (const auto* rs : {&p.rules.strictRules, &p.rules.weakRules})
      for (const Rule& r : *rs) {
        walk(walk, r.lhs);
        walk(walk, r.rhs);
      }
    return out;
  }

  // Calls `symbol` or `variable` for the names in the rules, the symbol list, the signature, the
  // theory and the variable list. A place left out here would let `rename` choose a name that the
  // problem still uses there.
  template <class Symbol, class Variable>
  static void forEachName(const TextProblem& p, Symbol symbol, Variable variable) {
    auto walk = [&](auto& self, const T& t) -> void {
      if (t.isVar()) return variable(t.variable());
      symbol(t.symbol());
      for (const T& a : t.args()) self(self, a);
    };
    auto rules = [&](const std::vector<Rule>& rs) {
      for (const Rule& r : rs) {
        walk(walk, r.lhs);
        walk(walk, r.rhs);
      }
    };
    rules(p.rules.strictRules);
    rules(p.rules.weakRules);
    for (const auto& f : p.symbols) symbol(f);
    if (p.signature)
      for (const auto& e : *p.signature) symbol(e.first);
    if (p.theory)
      for (const auto& entry : *p.theory) {
        // Only the symbols of a property are visited, not its own name, so a property called AC
        // does not block the name AC.
        if (const auto* sp = std::get_if<rewriting::SymbolProperty<std::string>>(&entry))
          for (const auto& f : sp->symbols) symbol(f);
        else
          rules(std::get<rewriting::Equations<std::string, std::string>>(entry).rules);
      }
    for (const auto& x : p.variables) variable(x);
  }

  // Takes the problem by value and edits the copy, so fields not touched here, such as the
  // strategy and the comment, carry over.
  static TextProblem applied(TextProblem p, const std::map<std::string, std::string>& symbols,
                             const std::map<std::string, std::string>& variables) {
    // Looks a name up once and does not follow the result further. With f to f' and f' to f'' in
    // the map, f has to end as f', not f''.
    auto name = [](const std::map<std::string, std::string>& m, std::string& n) {
      if (auto it = m.find(n); it != m.end()) n = it->second;
    };
    auto term = [&](auto& self, const T& t) -> T {
      if (t.isVar()) {
        std::string x = t.variable();
        name(variables, x);
        return T::Var(x);
      }
      std::string f = t.symbol();
      name(symbols, f);
      std::vector<T> args;
      for (const T& a : t.args()) args.push_back(self(self, a));
      return T::Fun(f, std::move(args));
    };
    auto rules = [&](std::vector<Rule>& rs) {
      // Both sides are built from the old rule before the new one is assigned over it.
      for (Rule& r : rs) r = Rule{term(term, r.lhs), term(term, r.rhs)};
    };
    rules(p.rules.strictRules);
    rules(p.rules.weakRules);
    for (auto& f : p.symbols) name(symbols, f);
    if (p.signature)
      for (auto& e : *p.signature) name(symbols, e.first);
    if (p.theory)
      for (auto& entry : *p.theory) {
        if (auto* sp = std::get_if<rewriting::SymbolProperty<std::string>>(&entry))
          for (auto& f : sp->symbols) name(symbols, f);
        else
          rules(std::get<rewriting::Equations<std::string, std::string>>(entry).rules);
      }
    for (auto& x : p.variables) name(variables, x);
    return p;
  }
};

// `second` renamed against `first` on the compact road, in the general form.
TextProblem renamedCompact(const TextProblem& first, const TextProblem& second) {
  rewriting::compact::Problem b = rewriting::compact::fromTextProblem(second);
  // The second problem is changed in place, while the first is converted only to be read and is
  // dropped after the call.
  renameInPlace(rewriting::compact::fromTextProblem(first), b);
  return rewriting::compact::toTextProblem(b);
}

TextProblem read(std::string_view text) {
  auto r = rewriting::problem::fromString(text);
  // A text that does not parse marks the test as failed, but the caller still gets an empty
  // problem and goes on, so the remaining cases run too.
  EXPECT_TRUE(r.ok()) << text;
  return r.ok() ? r.value() : TextProblem{};
}

// Pairs of problem texts with the second's renamed text, each worked out by
// hand from the renaming rule; both roads must give the problem that the
// renamed text reads to.
TEST(RenameProblem, BothRoadsRenameTheHandWorkedPairs) {
  struct Case {
    const char* what;
    const char* first;
    const char* second;
    const char* renamed;
  };
  // In the theory case, f is reserved at 1 and used at 2, so it must move. The theory names f',
  // which is no entry and therefore kept, so f becomes f'' in the rules, the property and the
  // equation alike. In the case of the variable in both problems, the first text does not list x
  // under VAR, so x is a constant there and the second's x becomes x'.
  const Case cases[] = {
      {"the worked example", "(VAR x y) (RULES f(x, y) -> g(x) g(a) -> a)",
       "(VAR x a) (RULES f(x) -> y(x, a) g(x, x) -> c)", "(VAR x a') (RULES f'(x) -> y'(x, a') g'(x, x) -> c)"},
      {"a problem against itself stays", "(VAR x y) (RULES f(x, g(y)) -> g(a) a ->= b)",
       "(VAR x y) (RULES f(x, g(y)) -> g(a) a ->= b)", "(VAR x y) (RULES f(x, g(y)) -> g(a) a ->= b)"},
      {"a symbol named like a variable of the first", "(VAR y) (RULES y -> y)", "(VAR x) (RULES y(x) -> x)",
       "(VAR x) (RULES y'(x) -> x)"},
      {"variables named like symbols of the first, at any arity", "(RULES f(a) -> a)",
       "(VAR f a) (RULES g(f) -> a)", "(VAR f' a') (RULES g(f') -> a')"},
      {"a variable of both keeps its name unless the first has it as a symbol", "(VAR y) (RULES x -> y)",
       "(VAR x y) (RULES g(x) -> y)", "(VAR x' y) (RULES g(x') -> y)"},
      {"a variable named like a new symbol name", "(VAR x y) (RULES f(x, y) -> x)",
       "(VAR x f') (RULES f(x) -> f')", "(VAR x f'') (RULES f'(x) -> f'')"},
      {"suffixes repeated past every other arity", "(SIG (f 1) (f' 2) (f'' 3))",
       "(VAR x) (RULES f(x, x, x, x) -> x)", "(VAR x) (RULES f'''(x, x, x, x) -> x)"},
      {"the shared arity keeps the name, the other one moves aside", "(VAR x y) (RULES f(x, y) -> x)",
       "(VAR x f') (RULES f(x) -> f(x, f'))", "(VAR x f'') (RULES f(x) -> f(x, f''))"},
      {"the name chosen for the highest arity renames every arity", "(VAR x) (RULES f(x) -> x)",
       "(VAR x) (RULES f(x) -> f(x, x))", "(VAR x) (RULES f'(x) -> f'(x, x))"},
      {"the first's last arity is reserved", "(VAR x) (RULES f(x) -> f(x, x))", "(VAR x) (RULES f(x) -> g(x))",
       "(VAR x) (RULES f'(x) -> g(x))"},
      {"the first's last arity is shared", "(VAR x) (RULES f(x) -> f(x, x))", "(VAR x) (RULES f(x, x) -> x)",
       "(VAR x) (RULES f(x, x) -> x)"},
      {"the first's empty signature reserves no symbol", "(VAR z) (SIG) (RULES f(a, a) -> a)",
       "(VAR x) (RULES f(x) -> a z -> x)", "(VAR x) (RULES f(x) -> a z' -> x)"},
      {"weak rules like strict ones", "(VAR x) (RULES f(x) -> x)", "(VAR x) (RULES a -> b f(a, b) ->= f(b, a))",
       "(VAR x) (RULES a -> b f'(a, b) ->= f'(b, a))"},
      {"two symbols never share a new name", "(VAR x y) (RULES f(x, y) -> x)", "(VAR x) (RULES f(x) -> f'(x))",
       "(VAR x) (RULES f'(x) -> f''(x))"},
      {"names ordered by code point: f' before f0 and fa", "(SIG (f 9))", "(SIG (fa 0) (f0 0) (f' 0) (f 0))",
       "(SIG (fa 0) (f0 0) (f'' 0) (f' 0))"},
      {"the second's signature is all that is visited; undeclared names stay and are never chosen",
       "(RULES f(a, b) -> a)", "(SIG (f 1)) (RULES f(f'(a, b)) -> f(a))",
       "(SIG (f'' 1)) (RULES f''(f'(a, b)) -> f''(a))"},
      {"a variable moves past an undeclared constant", "(VAR y) (RULES f(x) -> y)",
       "(VAR x) (SIG (g 1)) (RULES g(x') -> x)", "(VAR x'') (SIG (g 1)) (RULES g(x') -> x'')"},
      {"the second's empty signature renames no symbol", "(VAR y) (RULES h(y, y) -> y)",
       "(VAR x) (SIG) (RULES h(x) -> y(x))", "(VAR x) (SIG) (RULES h(x) -> y(x))"},
      {"the theory's symbols and equations renamed, its property names not", "(VAR x) (RULES f(x) -> x)",
       "(VAR y) (THEORY (AC f f') (EQUATIONS f(y, y) == y)) (RULES f(y, y) -> y)",
       "(VAR y) (THEORY (AC f'' f') (EQUATIONS f''(y, y) == y)) (RULES f''(y, y) -> y)"},
      {"a variable named like a symbol of the theory moves", "(RULES b -> b)",
       "(VAR x) (THEORY (C x)) (RULES g(x) -> x)", "(VAR x') (THEORY (C x)) (RULES g(x') -> x')"},
      {"start terms, strategy and comment stay", "(VAR x y) (RULES f(x, y) -> x)",
       "(VAR x) (RULES f(x) -> x) (STARTTERM CONSTRUCTOR-BASED) (STRATEGY INNERMOST) (COMMENT f and x stay)",
       "(VAR x) (RULES f'(x) -> x) (STARTTERM CONSTRUCTOR-BASED) (STRATEGY INNERMOST) (COMMENT f and x stay)"},
      {"repeated variables keep their places", "(RULES a -> b)", "(VAR b x b a) (RULES f(a, b, x) -> f(b, b, a))",
       "(VAR b' x b' a') (RULES f(a', b', x) -> f(b', b', a'))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextProblem first = read(c.first);
    TextProblem second = read(c.second);
    // The wanted text goes through the same reader as the inputs, so problems are compared and
    // spacing in the texts does not matter.
    std::string want = show(read(c.renamed));
    EXPECT_EQ(show(renameProblem(first, second)), want) << "general road";
    EXPECT_EQ(show(renamedCompact(first, second)), want) << "compact road";
  }
}

// Random problems over a few clashing names, with up to 60 rules,
// optional signatures and theories: both roads rename as the rule written
// out on its own does.
TEST(RenameProblem, BothRoadsEqualTheRuleWrittenOutOnItsOwn) {
  using T = rewriting::Term<std::string, std::string>;
  // One list serves symbols and variables, so the same name often plays both parts within a pair.
  const std::vector<std::string> names{"f", "f'", "g", "h", "x", "y", "a", "c", "x'"};
  std::uint64_t state = 11;
  // A linear congruential step whose unsigned overflow wraps by definition. The result uses the
  // upper bits, since the low bits of such a generator repeat after short cycles. `n` must not be
  // zero, as it is the divisor.
  auto next = [&](std::uint64_t n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::size_t>((state >> 33) % n);
  };
  auto randomTerm = [&](const std::vector<std::string>& vars) {
    // Built bottom-up: leaves first, then combined at random.
    std::vector<T> done;
    for (std::size_t k = 1 + next(8); k-- > 0;) {
      if (!vars.empty() && next(2) == 0)
        done.push_back(T::Var(vars[next(vars.size())]));
      else
        done.push_back(T::Fun(names[next(names.size())]));
    }
    // Replaces the last one to three terms by one symbol applied to them until a single term is
    // left. The arity is at most the number of terms present, and `done` starts with at least one
    // leaf, so neither the range nor `back` runs past the start. With arity 1 the count stays the
    // same and the last term is only wrapped, which the 1 in 3 chance also allows for a lone term.
    while (done.size() > 1 || next(3) == 0) {
      std::size_t arity = 1 + next(done.size() < 3 ? done.size() : 3);
      // The arguments are copied out before the erase, which would otherwise destroy them.
      std::vector<T> args(done.end() - static_cast<std::ptrdiff_t>(arity), done.end());
      done.erase(done.end() - static_cast<std::ptrdiff_t>(arity), done.end());
      done.push_back(T::Fun(names[next(names.size())], std::move(args)));
    }
    return done.back();
  };
  auto randomProblem = [&] {
    TextProblem p;
    for (std::size_t k = next(4); k-- > 0;) p.variables.push_back(names[next(names.size())]);
    // One problem in four gets 20 to 59 strict rules, the others 0 to 5, so that small and larger
    // problems both occur.
    std::size_t rules = next(4) == 0 ? 20 + next(40) : next(6);
    for (std::size_t k = rules; k-- > 0;) p.rules.strictRules.push_back({randomTerm(p.variables), randomTerm(p.variables)});
    for (std::size_t k = next(3); k-- > 0;) p.rules.weakRules.push_back({randomTerm(p.variables), randomTerm(p.variables)});
    p.symbols = rewriting::rules::funs(rewriting::allRules(p.rules));
    // The entries are drawn without looking at the rules. They can therefore be missing, repeated,
    // of another arity than the rules use, or not occur in the rules at all.
    if (next(4) == 0) {
      p.signature.emplace();
      for (std::size_t k = next(4); k-- > 0;) p.signature->emplace_back(names[next(names.size())], next(3));
    }
    if (next(4) == 0) {
      using Theory = rewriting::Theory<std::string, std::string>;
      p.theory = std::vector<Theory>{
          rewriting::SymbolProperty<std::string>{"AC", {names[next(names.size())], names[next(names.size())]}},
          rewriting::Equations<std::string, std::string>{{{randomTerm(p.variables), randomTerm(p.variables)}}}};
    }
    return p;
  };
  for (int round = 0; round < 1000; ++round) {
    TextProblem p1 = randomProblem();
    TextProblem p2 = randomProblem();
    // Besides the random pair, the second problem is also renamed against itself, where clashes
    // are certain to be plentiful. That makes two comparisons per road in each round.
    for (const TextProblem* first : {&p1, &p2}) {
      std::string want = show(Reference::rename(*first, p2));
      std::string pair = "first " + show(*first) + "\nsecond " + show(p2);
      // Stops at the first mismatch, because a single printed pair is enough to reproduce it and
      // later rounds could add a great deal of output.
      ASSERT_EQ(show(renameProblem(*first, p2)), want) << "general road, " << pair;
      ASSERT_EQ(show(renamedCompact(*first, p2)), want) << "compact road, " << pair;
    }
  }
}

// The renaming read off a problem and its renamed form: each name of the
// first, symbol or variable, with the name that it comes out as. The
// occurrences are paired in the order in which `problem::map` visits them.
struct Observed {
  SymbolMap symbols;
  VariableMap variables;
};

Observed observe(const TextProblem& from, const TextProblem& to) {
  // Makes a function that notes each name and hands it back unchanged, so that `problem::map`
  // serves purely as a traversal. It holds `out` by reference, so the vectors must live through
  // the calls.
  auto record = [](std::vector<std::string>& out) {
    return [&out](const std::string& name) {
      out.push_back(name);
      return name;
    };
  };
  std::vector<std::string> fromSymbols, fromVariables, toSymbols, toVariables;
  rewriting::problem::map(record(fromSymbols), record(fromVariables), from);
  rewriting::problem::map(record(toSymbols), record(toVariables), to);
  // Matches the i-th name of one list with the i-th of the other. That is sound only if both
  // problems have the same shape, so the lengths are checked, and the loop stops at the shorter
  // one to avoid reading past its end.
  auto pair = [](const std::vector<std::string>& a, const std::vector<std::string>& b, const char* kind) {
    std::map<std::string, std::string> m;
    EXPECT_EQ(a.size(), b.size()) << kind << " occurrences";
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
      // The first occurrence fixes the pairing; `emplace` leaves it alone on later ones, so a name
      // that came out in two ways is caught by the check that follows.
      auto [it, fresh] = m.emplace(a[i], b[i]);
      EXPECT_EQ(it->second, b[i]) << kind << " " << a[i] << " comes out under two names";
    }
    return m;
  };
  Observed o{pair(fromSymbols, toSymbols, "symbol"), pair(fromVariables, toVariables, "variable")};
  // Applies the observed maps to the original once more. The result must equal the renamed
  // problem, so a difference outside the recorded names, where `show` prints it, is noticed as
  // well.
  EXPECT_EQ(show(rewriting::problem::map(lookup(o.symbols), lookup(o.variables), from)), show(to));
  return o;
}

// The names of the renamed problem that stand for two names of the
// original one, each with the two that it merges; empty when none does.
std::string merged(const Observed& o) {
  // One map covers both kinds of name, so a symbol and a variable that end up alike are reported,
  // not just two symbols or two variables. With f to f' and the variable x to f', the second claim
  // finds the first owner.
  std::map<std::string, std::string> owner;
  std::string out;
  auto claim = [&](const std::string& to, std::string who) {
    auto [it, fresh] = owner.emplace(to, who);
    if (!fresh) out += it->second + " and " + who + " both become " + to + "\n";
  };
  for (const auto& [from, to] : o.symbols) claim(to, "symbol " + from);
  for (const auto& [from, to] : o.variables) claim(to, "variable " + from);
  return out;
}

// Problems as the reader builds them, over a few names that clash: names
// with apostrophes, used at several arities, variables named like symbols,
// signatures that leave symbols out, and theories.
class Generator {
 public:
  explicit Generator(std::uint64_t seed) : state_(seed) {}

  TextProblem problem() {
    TextProblem p;
    for (std::size_t k = next(4); k-- > 0;) p.variables.push_back(pick(variableNames_));
    for (std::size_t k = next(4); k-- > 0;) p.rules.strictRules.push_back(rule(p.variables));
    if (next(3) == 0) p.rules.weakRules.push_back(rule(p.variables));
    p.symbols = rewriting::rules::funs(rewriting::allRules(p.rules));
    if (next(2) == 0) {
      p.signature.emplace();
      for (const auto& e : fsymbs(p))
        if (next(2) == 0) p.signature->push_back(e);
      if (next(3) == 0) p.signature->emplace_back(pick(symbolNames_), next(3));
    }
    // The equation uses the problem's variable list, and the property may name symbols that the
    // rules do not contain.
    if (next(3) == 0) {
      using Theory = rewriting::Theory<std::string, std::string>;
      p.theory = std::vector<Theory>{
          rewriting::SymbolProperty<std::string>{"AC", {pick(symbolNames_), pick(symbolNames_)}},
          rewriting::Equations<std::string, std::string>{{rule(p.variables)}}};
    }
    if (next(4) == 0) p.startTerms = rewriting::StartTerms::BasicTerms;
    if (next(4) == 0) p.strategy = next(2) ? rewriting::Strategy::Innermost : rewriting::Strategy::Outermost;
    // Contains names that may be renamed elsewhere, so a renaming that reached into the comment
    // would show up.
    if (next(4) == 0) p.comment = "f and x' stay";
    return p;
  }

 private:
  using T = rewriting::Term<std::string, std::string>;

  std::size_t next(std::uint64_t n) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::size_t>((state_ >> 33) % n);
  }
  const std::string& pick(const std::vector<std::string>& names) { return names[next(names.size())]; }

  // A depth of 0 forces a leaf, which bounds the recursion: started at 3, a term has at most three
  // levels of application above its leaves. When `vars` is empty a leaf is a constant, which also
  // avoids picking from an empty list.
  T term(const std::vector<std::string>& vars, int depth) {
    if (depth == 0 || next(3) == 0) {
      if (!vars.empty() && next(2) == 0) return T::Var(pick(vars));
      return T::Fun(pick(symbolNames_));
    }
    std::vector<T> args;
    for (std::size_t k = 1 + next(2); k-- > 0;) args.push_back(term(vars, depth - 1));
    return T::Fun(pick(symbolNames_), std::move(args));
  }
  rewriting::Rule<std::string, std::string> rule(const std::vector<std::string>& vars) {
    return {term(vars, 3), term(vars, 3)};
  }

  // Changed by each draw, so a problem depends on the draws made before it. Adding or removing a
  // draw gives different problems from that point on.
  std::uint64_t state_;
  // Shares f', a, x and x' with the variable names below, so a name can be a symbol and a variable
  // even within one problem.
  const std::vector<std::string> symbolNames_{"f", "f'", "f''", "g", "g'", "a", "x", "x'"};
  const std::vector<std::string> variableNames_{"x", "x'", "y", "f'", "a"};
};

// Over generated pairs, and each second problem renamed against itself:
// distinct names of the second problem stay distinct, the name chosen for
// a symbol (at its highest arity) is no variable of the first problem and
// no symbol of it at another arity, the name chosen for a variable is no
// symbol of the first problem, and the written result reads back to the
// renamed problem; the compact form is renamed alike.
TEST(RenameProblem, DistinctNamesStayDistinctAndTheResultReadsBack) {
  Generator gen(2024);
  // Counts the renamings in which names would merge if kept names were ignored. It guards the test
  // itself: were the count near zero, the generated pairs would hardly exercise that rule.
  int mergedWithoutKeptNames = 0;
  for (int round = 0; round < 3000; ++round) {
    TextProblem p1 = gen.problem();
    TextProblem p2 = gen.problem();
    for (const TextProblem* first : {&p1, &p2}) {
      TextProblem renamed = renameProblem(*first, p2);
      rewriting::compact::Problem compactSecond = rewriting::compact::fromTextProblem(p2);
      renameInPlace(rewriting::compact::fromTextProblem(*first), compactSecond);
      EXPECT_EQ(show(rewriting::compact::toTextProblem(compactSecond)), show(renamed)) << "the compact form";
      Observed o = observe(p2, renamed);
      EXPECT_EQ(merged(o), "");

      // Later entries replace earlier ones, since the first problem reserves a symbol at its last
      // listed arity.
      std::map<std::string, rewriting::Arity> reservedByFirst;
      for (const auto& [f, n] : fsymbs(*first)) reservedByFirst.insert_or_assign(f, n);
      std::set<std::string> firstVariables(first->variables.begin(), first->variables.end());
      // The arity condition is checked at the highest arity only, because the choice made there
      // renames all occurrences. For f at 1 and 2 against f at 2, f stays f, and its use at 1 is
      // no failure.
      std::map<std::string, rewriting::Arity> highest;
      for (const auto& [f, n] : fsymbs(p2)) {
        auto [it, fresh] = highest.emplace(f, n);
        if (n > it->second) it->second = n;
      }
      for (const auto& [f, n] : highest) {
        const std::string& to = o.symbols.at(f);
        EXPECT_FALSE(firstVariables.contains(to)) << "symbol " << f << " becomes the variable " << to;
        auto it = reservedByFirst.find(to);
        // The message may read `it->second`: it is evaluated only when the expectation fails, and
        // that requires `it` to point at an entry.
        EXPECT_TRUE(it == reservedByFirst.end() || it->second == n)
            << "symbol " << f << " of arity " << n << " becomes " << to << " of arity " << it->second;
      }
      // No arity is compared here: a variable must avoid a symbol of the first problem whatever
      // its arity.
      for (const auto& x : p2.variables)
        EXPECT_FALSE(reservedByFirst.contains(o.variables.at(x))) << "variable " << x << " becomes a symbol";

      EXPECT_EQ(rewriting::testing::readBackMismatch(renamed), "");
      // The expectations above report single names, so the whole pair is printed once and the test
      // ends, before thousands of further rounds repeat the same failure.
      if (::testing::Test::HasFailure()) {
        ADD_FAILURE() << "first " << show(*first) << "\nsecond " << show(p2);
        return;
      }
      // The reference run with `keep` false may choose kept names. A non-empty text from `merged`
      // means that two names fell together, and it adds one to the count, at most 6000 over the
      // 3000 rounds.
      mergedWithoutKeptNames += !merged(observe(p2, Reference::rename(*first, p2, false))).empty();
    }
  }
  // The pairs reach the kept names: ignoring them would merge names.
  EXPECT_GT(mergedWithoutKeptNames, 100);
}

}  // namespace
}  // namespace renaming
