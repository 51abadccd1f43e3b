// Renaming a problem with 1,000,000 function-symbol occurrences against a
// problem that reserves many of its names at other arities.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Data/Rewriting/Rules/Ops.h"
#include "renaming/RenameProblem.h"

namespace {

using renaming::TextProblem;
using T = rewriting::Term<std::string, std::string>;

std::string name(const char* prefix, std::uint64_t n) {
  std::string s(prefix);
  s += std::to_string(n);
  return s;
}

struct Generator {
  std::uint64_t state;
  std::uint64_t next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state >> 33;
  }

  // A term with exactly `n` function-symbol occurrences; names come from a
  // pool of 1,000, so one name occurs at several arities.
  T build(int n) {
    if (n == 0) return T::Var(name("x", next() % 20));
    int arity = n == 1 ? 0 : 1 + static_cast<int>(next() % 3);
    std::vector<int> sizes(arity, 0);
    for (int k = 0; k < n - 1; ++k) ++sizes[next() % arity];
    std::vector<T> args;
    for (int s : sizes) args.push_back(build(s));
    return T::Fun(name("s", next() % 1000), std::move(args));
  }

  TextProblem problem(int rules, int perSide) {
    TextProblem p;
    for (int i = 0; i < 20; ++i) p.variables.push_back(name("x", i));
    for (int i = 0; i < 50; ++i) p.variables.push_back(name("s", i * 7));
    for (int r = 0; r < rules; ++r) p.rules.strictRules.push_back({build(perSide), build(perSide)});
    p.symbols = rewriting::rules::funs(p.rules.strictRules);
    return p;
  }
};

// 10,000 rules of 100 symbol occurrences each.
const TextProblem& second() {
  static const TextProblem p = Generator{2}.problem(10'000, 50);
  return p;
}

// Most names of the second problem are reserved at other arities by the
// first, so most occurrences are renamed and most nodes rebuilt.
void BM_RenameProblem(benchmark::State& state) {
  static const TextProblem first = Generator{1}.problem(1'000, 50);
  for (auto _ : state) {
    TextProblem renamed = renaming::renameProblem(first, second());
    benchmark::DoNotOptimize(renamed);
  }
  state.SetItemsProcessed(state.iterations() * 1'000'000);
}
BENCHMARK(BM_RenameProblem)->Unit(benchmark::kMillisecond);

// A problem renamed against itself: no name changes, every term is shared.
void BM_RenameProblemAgainstItself(benchmark::State& state) {
  for (auto _ : state) {
    TextProblem renamed = renaming::renameProblem(second(), second());
    benchmark::DoNotOptimize(renamed);
  }
  state.SetItemsProcessed(state.iterations() * 1'000'000);
}
BENCHMARK(BM_RenameProblemAgainstItself)->Unit(benchmark::kMillisecond);

}  // namespace
