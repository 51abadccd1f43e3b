/*
 * Holds renameInPlace to the results of renameProblem, which serves as the reference. Each pair is
 * renamed once in compact form and once in general form, and the printed problems must match, so
 * differences in name numbering do not count. The pairs come from hand-written texts, a seeded
 * generator and sampled corpus files.
 */
#include "renaming/RenameCompact.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Data/Rewriting/Problem/Parse.h"
#include "renaming/RenameProblem.h"
#include "testing/Corpus.h"

namespace renaming {
namespace {

using rewriting::show;

// A parse failure is recorded without ending the test, since ASSERT cannot be used in a function
// that returns a value; the caller goes on with an empty problem.
TextProblem read(const std::string& text) {
  auto r = rewriting::problem::fromString(text);
  EXPECT_TRUE(r.ok()) << text;
  return r.ok() ? r.value() : TextProblem{};
}

// The compact renaming of the pair, in the general form.
std::string renamedCompact(const TextProblem& first, const TextProblem& second) {
  auto a = rewriting::compact::fromTextProblem(first);
  auto b = rewriting::compact::fromTextProblem(second);
  renameInPlace(a, b);
  return show(rewriting::compact::toTextProblem(b));
}

TEST(RenameCompact, RenamesAsTheGeneralForm) {
  // Every ordered pair is tried, a text against itself included. With the third text first and the
  // fourth second, f/1 finds f reserved with arity 2 and f' kept because the signature omits it,
  // so f becomes f''.
  const char* texts[] = {
      "(VAR x y) (RULES f(x, y) -> g(x) g(a) -> a)",
      "(VAR x a) (RULES f(x) -> y(x, a) g(x, x) -> c)",
      "(RULES f(a,b) -> a)",
      "(SIG (f 1)) (RULES f(f'(a,b)) -> f(a))",
      "(VAR y) (RULES f(x) -> y)",
      "(VAR x) (SIG (g 1)) (RULES g(x') -> x)",
      "(VAR x) (THEORY (AC f g) (EQUATIONS f(x, g) == g)) (RULES f(x, x) -> g ->= x)",
      "(SIG (f 2) (f 1) (c 0)) (RULES c -> c)",
      "(VAR f g) (RULES h(f, g) -> f' f(a) -> g)",
      "(RULES f(f(f)) -> f' f' -> f'')",
      "(VAR x x' x'') (RULES x -> x' c(x'') -> x''')",
  };
  for (const char* a : texts)
    for (const char* b : texts) {
      SCOPED_TRACE(std::string(a) + " against " + b);
      TextProblem first = read(a);
      TextProblem second = read(b);
      EXPECT_EQ(renamedCompact(first, second), show(renameProblem(first, second)));
    }
}

// Generated problem texts over a pool of names large enough that most
// names meet no other, with apostrophes, several arities, variables named
// like symbols and signatures that leave symbols out.
TEST(RenameCompact, RenamesGeneratedPairsAsTheGeneralForm) {
  std::uint64_t state = 99;
  auto next = [&](std::uint64_t n) {
    // Unsigned overflow wraps, and the shift drops the low bits, which repeat with short periods
    // in such a generator.
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::size_t>((state >> 33) % n);
  };
  auto name = [&] {
    std::string s(1, static_cast<char>('a' + next(12)));
    for (std::size_t k = next(6) == 0 ? 1 + next(2) : 0; k-- > 0;) s += '\'';
    return s;
  };
  // The lambda is handed itself because it cannot use its own name here. Past depth 2 the arity is
  // 0, which ends the recursion.
  auto term = [&](auto& self, int depth) -> std::string {
    std::string t = name();
    std::size_t arity = depth > 2 ? 0 : next(3);
    if (arity == 0) return next(2) ? t : t += "()";
    t += '(';
    for (std::size_t i = 0; i < arity; ++i) {
      if (i > 0) t += ',';
      t += self(self, depth + 1);
    }
    return t += ')';
  };
  auto problem = [&] {
    std::string text = "(VAR";
    for (std::size_t k = next(4); k-- > 0;) (text += ' ') += name();
    text += ")";
    if (next(3) == 0) {
      text += " (SIG";
      for (std::size_t k = next(4); k-- > 0;) ((((text += " (") += name()) += ' ') += std::to_string(next(3))) += ')';
      text += ")";
    }
    text += " (RULES";
    // The right operand of += is evaluated first, so the right side of a rule is drawn before the
    // left; term does not touch text, so the written order holds.
    for (std::size_t k = 1 + next(5); k-- > 0;)
      (((text += ' ') += term(term, 0)) += next(4) ? " -> " : " ->= ") += term(term, 0);
    return text += ")";
  };
  for (int round = 0; round < 2000; ++round) {
    std::string a = problem();
    std::string b = problem();
    TextProblem first = read(a);
    TextProblem second = read(b);
    ASSERT_EQ(renamedCompact(first, second), show(renameProblem(first, second))) << a << "\nagainst\n" << b;
  }
}

// Pairs of real problems, renamed both ways.
TEST(RenameCompact, RenamesCorpusPairsAsTheGeneralForm) {
  if (auto why = corpus::missing()) GTEST_SKIP() << *why;
  std::vector<std::filesystem::path> files = corpus::problemFiles(corpus::folder());
  std::vector<TextProblem> problems;
  for (std::size_t i = 0; i < files.size(); i += 61) {
    std::ifstream in(files[i], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto r = rewriting::problem::fromString(text.str());
    if (r.ok()) problems.push_back(std::move(r).value());
  }
  // Files that do not parse were dropped, so this keeps the test from passing on a handful of
  // pairs.
  ASSERT_GT(problems.size(), 100u);
  // Partners are the problem itself, a scattered one and the next, wrapping at the end: with 101
  // problems, number 100 meets 100, 97 and 0.
  for (std::size_t i = 0; i < problems.size(); ++i)
    for (std::size_t j : {i, (i * 7 + 3) % problems.size(), (i + 1) % problems.size()}) {
      ASSERT_EQ(renamedCompact(problems[i], problems[j]), show(renameProblem(problems[i], problems[j])))
          << "pair " << i << ", " << j;
    }
}

}  // namespace
}  // namespace renaming
