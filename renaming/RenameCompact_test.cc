#include "renaming/RenameCompact.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Data/Rewriting/Problem/Parse.h"
#include "renaming/RenameProblem.h"

namespace renaming {
namespace {

using rewriting::show;

TextProblem read(const std::string& text) {
  auto r = rewriting::problem::fromString(text);
  EXPECT_TRUE(r.ok()) << text;
  return r.ok() ? r.problem() : TextProblem{};
}

// The compact renaming of the pair, in the general form.
std::string renamedCompact(const TextProblem& first, const TextProblem& second) {
  auto a = rewriting::compact::fromTextProblem(first);
  auto b = rewriting::compact::fromTextProblem(second);
  renameProblem(a, b);
  return show(rewriting::compact::toTextProblem(b));
}

TEST(RenameCompact, RenamesAsTheGeneralForm) {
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

// Pairs of real problems, renamed both ways.
TEST(RenameCompact, RenamesCorpusPairsAsTheGeneralForm) {
  std::filesystem::path corpus = std::filesystem::path(CORVEL_SOURCE_DIR) / "../shared/corpus";
  if (!std::filesystem::exists(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(corpus))
    if (e.is_regular_file() && e.path().extension() == ".trs") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::vector<TextProblem> problems;
  for (std::size_t i = 0; i < files.size(); i += 61) {
    std::ifstream in(files[i], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto r = rewriting::problem::fromString(text.str());
    if (r.ok()) problems.push_back(std::move(r).problem());
  }
  ASSERT_GT(problems.size(), 100u);
  for (std::size_t i = 0; i < problems.size(); ++i)
    for (std::size_t j : {i, (i * 7 + 3) % problems.size(), (i + 1) % problems.size()}) {
      ASSERT_EQ(renamedCompact(problems[i], problems[j]), show(renameProblem(problems[i], problems[j])))
          << "pair " << i << ", " << j;
    }
}

}  // namespace
}  // namespace renaming
