// Reading whole problems: a large RULES block, and texts made of very many
// small blocks, which must not slow down with the number of blocks.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "Data/Rewriting/Problem/Parse.h"

namespace {

// A problem of `rules` rules over a few variables, about 100 bytes each.
std::string bigRules(int rules) {
  std::string t = "(VAR x y z)\n(RULES\n";
  for (int i = 0; i < rules; ++i) {
    // Appended to: GCC 12 warns falsely (-Wrestrict) on "f" + a temporary.
    std::string f = "f", g = "g";
    f += std::to_string(i % 997);
    g += std::to_string(i % 89);
    t += "  " + f + "(" + g + "(x, y), h(z, s(s(0)))) -> " + g + "(" + f + "(x, y), cons(z, nil))\n";
    if (i % 3 == 0) t += "  " + g + "(x, s(y)) ->= " + g + "(s(x), y)\n";
  }
  t += ")\n(STRATEGY INNERMOST)\n(COMMENT generated for the benchmark)\n";
  return t;
}

// Reads `text` once per iteration; freeing the problem is timed only when
// `timeFree` says so.
void readText(benchmark::State& state, const std::string& text, bool timeFree = false) {
  for (auto _ : state) {
    std::optional<rewriting::problem::ProblemResult> r = rewriting::problem::fromString(text);
    if (!r->ok()) {
      state.SkipWithError("problem did not read");
      return;
    }
    benchmark::DoNotOptimize(*r);
    if (!timeFree) state.PauseTiming();
    r.reset();
    if (!timeFree) state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_BigRules(benchmark::State& state) {
  static const std::string text = bigRules(100000);
  readText(state, text);
}
BENCHMARK(BM_BigRules)->Unit(benchmark::kMillisecond);

// The same, with the problem's memory given back within the timing.
void BM_BigRulesReadAndFree(benchmark::State& state) {
  static const std::string text = bigRules(100000);
  readText(state, text, true);
}
BENCHMARK(BM_BigRulesReadAndFree)->Unit(benchmark::kMillisecond);

void BM_BigRulesFromFile(benchmark::State& state) {
  static const std::string text = bigRules(100000);
  std::string path = (std::filesystem::temp_directory_path() / "problem_reader_bench.trs").string();
  std::ofstream(path, std::ios::binary) << text;
  std::setlocale(LC_ALL, "C.UTF-8");
  for (auto _ : state) {
    std::optional<textio::Result<rewriting::problem::ProblemResult>> r = rewriting::problem::fromFile(path);
    if (!r->ok() || !r->value().ok()) {
      state.SkipWithError("problem file did not read");
      break;
    }
    benchmark::DoNotOptimize(*r);
    state.PauseTiming();
    r.reset();
    state.ResumeTiming();
  }
  std::remove(path.c_str());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_BigRulesFromFile)->Unit(benchmark::kMillisecond);

// 100,000 small comment blocks after a big RULES block.
void BM_ManyCommentsAfterRules(benchmark::State& state) {
  static const std::string text = [] {
    std::string t = bigRules(20000);
    for (int i = 0; i < 100000; ++i) t += "(COMMENT note " + std::to_string(i) + ")\n";
    return t;
  }();
  readText(state, text);
}
BENCHMARK(BM_ManyCommentsAfterRules)->Unit(benchmark::kMillisecond);

// 100,000 VAR blocks, then rules over their variables.
void BM_ManyVarBlocks(benchmark::State& state) {
  static const std::string text = [] {
    std::string t;
    for (int i = 0; i < 100000; ++i) t += "(VAR v" + std::to_string(i) + " x)\n";
    t += "(RULES f(x) -> x)\n";
    return t;
  }();
  readText(state, text);
}
BENCHMARK(BM_ManyVarBlocks)->Unit(benchmark::kMillisecond);

// 10,000 variables in one block, then 10,000 rules over them.
void BM_ManyVariables(benchmark::State& state) {
  static const std::string text = [] {
    std::string t = "(VAR";
    for (int i = 0; i < 10000; ++i) t += " v" + std::to_string(i);
    t += ")\n(RULES\n";
    for (int i = 0; i < 10000; ++i) t += "f(v" + std::to_string(i) + ") -> g(v" + std::to_string(i * 7 % 10000) + ")\n";
    return t + ")\n";
  }();
  readText(state, text);
}
BENCHMARK(BM_ManyVariables)->Unit(benchmark::kMillisecond);

// 20,000 VAR blocks of one new variable, each followed by a RULES block.
void BM_AlternatingVarAndRules(benchmark::State& state) {
  static const std::string text = [] {
    std::string t;
    for (int i = 0; i < 20000; ++i) {
      std::string x = "x";
      x += std::to_string(i);
      t += "(VAR " + x + ")\n(RULES f(" + x + ") -> " + x + ")\n";
    }
    return t;
  }();
  readText(state, text);
}
BENCHMARK(BM_AlternatingVarAndRules)->Unit(benchmark::kMillisecond);

// 100,000 malformed blocks, each tried by every keyword block first.
void BM_ManyMalformedBlocks(benchmark::State& state) {
  static const std::string text = [] {
    std::string t;
    for (int i = 0; i < 100000; ++i) t += "(STRATEGY FULL)(SIG (f -1))(RULES a->b)\n";
    return t;
  }();
  readText(state, text);
}
BENCHMARK(BM_ManyMalformedBlocks)->Unit(benchmark::kMillisecond);

}  // namespace
