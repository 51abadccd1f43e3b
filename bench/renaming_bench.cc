// Renaming a problem with 1,000,000 function-symbol occurrences against a
// problem that reserves many of its names at other arities, on both roads:
// the general renaming of problems over texts, and the compact renaming in
// place that corvel runs. Each compact case renames the same pair as the
// general case of the same name.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Data/Rewriting/Problem/Compact.h"
#include "Data/Rewriting/Problem/Parse.h"
#include "Data/Rewriting/Rules/Ops.h"
#include "renaming/RenameCompact.h"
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

// Reserves most names of the second problem at other arities.
const TextProblem& first() {
  static const TextProblem p = Generator{1}.problem(1'000, 50);
  return p;
}

// Renames a copy of `second` against `first` in each iteration; the copy is
// not timed.
void renameCompact(benchmark::State& state, const TextProblem& first, const TextProblem& second) {
  const rewriting::compact::Problem a = rewriting::compact::fromTextProblem(first);
  const rewriting::compact::Problem b = rewriting::compact::fromTextProblem(second);
  for (auto _ : state) {
    state.PauseTiming();
    rewriting::compact::Problem renamed = b;
    state.ResumeTiming();
    renaming::renameInPlace(a, renamed);
    benchmark::DoNotOptimize(renamed);
    state.PauseTiming();
    { rewriting::compact::Problem gone = std::move(renamed); }
    state.ResumeTiming();
  }
}

// Most names of the second problem are reserved at other arities by the
// first, so most occurrences are renamed and most nodes rebuilt.
void BM_RenameProblem(benchmark::State& state) {
  for (auto _ : state) {
    TextProblem renamed = renaming::renameProblem(first(), second());
    benchmark::DoNotOptimize(renamed);
  }
  state.SetItemsProcessed(state.iterations() * 1'000'000);
}
BENCHMARK(BM_RenameProblem)->Unit(benchmark::kMillisecond);

void BM_RenameCompact(benchmark::State& state) {
  renameCompact(state, first(), second());
  state.SetItemsProcessed(state.iterations() * 1'000'000);
}
BENCHMARK(BM_RenameCompact)->Unit(benchmark::kMillisecond);

// A problem renamed against itself: only the symbols that are also its
// variables change.
void BM_RenameProblemAgainstItself(benchmark::State& state) {
  for (auto _ : state) {
    TextProblem renamed = renaming::renameProblem(second(), second());
    benchmark::DoNotOptimize(renamed);
  }
  state.SetItemsProcessed(state.iterations() * 1'000'000);
}
BENCHMARK(BM_RenameProblemAgainstItself)->Unit(benchmark::kMillisecond);

void BM_RenameCompactAgainstItself(benchmark::State& state) {
  renameCompact(state, second(), second());
  state.SetItemsProcessed(state.iterations() * 1'000'000);
}
BENCHMARK(BM_RenameCompactAgainstItself)->Unit(benchmark::kMillisecond);

// A problem text of about 10 MB as the reader gives it: 85,000 rules of 27
// nodes each and 28,000 weak rules of 8, some 2.5 million nodes.
std::string bigText(int rules) {
  std::string t = "(VAR x y z)\n(RULES\n";
  for (int i = 0; i < rules; ++i) {
    // Appended to: GCC 12 warns falsely (-Wrestrict) on "f" + a temporary.
    std::string f = "f", g = "g";
    f += std::to_string(i % 997);
    g += std::to_string(i % 89);
    t += "  " + f + "(" + g + "(x, y), h, s(s(0)), f(x, s(y), cons(z, nil))) -> " + g + "(" + f +
         "(x, y), cons(z, nil), f(x, g(y, z)))\n";
    if (i % 3 == 0) t += "  " + g + "(x, s(y)) ->= " + g + "(s(x), y)\n";
  }
  t += ")\n(STRATEGY INNERMOST)\n";
  return t;
}

// Reserves every g<i> and h at other arities: about one symbol occurrence
// in seven is renamed, and nearly every rule is touched.
std::string smallText() {
  std::string t = "(VAR x y)\n(RULES\n";
  for (int i = 0; i < 89; ++i) t += "  g" + std::to_string(i) + "(x) -> x\n";
  t += "  h(x, y) -> x\n)\n";
  return t;
}

TextProblem readText(const std::string& text) {
  auto r = rewriting::problem::fromString(text);
  if (!r.ok()) std::abort();
  return r.value();
}

const TextProblem& smallRead() {
  static const TextProblem p = readText(smallText());
  return p;
}
const TextProblem& bigRead() {
  static const TextProblem p = readText(bigText(85'000));
  return p;
}
double nodes(const TextProblem& p) {
  std::size_t n = 0;
  for (const auto& r : rewriting::allRules(p.rules))
    for (const auto* t : {&r.lhs, &r.rhs}) n += rewriting::term::subterms(*t).size();
  return static_cast<double>(n);
}

void BM_RenameReadProblem(benchmark::State& state) {
  for (auto _ : state) {
    TextProblem renamed = renaming::renameProblem(smallRead(), bigRead());
    benchmark::DoNotOptimize(renamed);
  }
  state.counters["nodes"] = nodes(bigRead());
}
BENCHMARK(BM_RenameReadProblem)->Unit(benchmark::kMillisecond);

void BM_RenameCompactReadProblem(benchmark::State& state) {
  renameCompact(state, smallRead(), bigRead());
  state.counters["nodes"] = nodes(bigRead());
}
BENCHMARK(BM_RenameCompactReadProblem)->Unit(benchmark::kMillisecond);

}  // namespace
