// The fast reader of the compact form, from memory: a big RULES block of
// 1 and 10 MB (the time should grow with the size and no faster), and
// texts of many VAR blocks, many comment blocks, long clashing names and
// malformed blocks, each at two sizes ten times apart.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "Data/Rewriting/Problem/ParseCompact.h"

namespace {

// A problem of many rules over a few hundred symbols and a few variables,
// about `bytes` long.
std::string bigRules(std::size_t bytes, const std::string& suffix = "") {
  std::string t = "(VAR x y z)\n(RULES\n";
  // Appended piece by piece: GCC 12 warns falsely on "literal" + string.
  for (int i = 0; t.size() < bytes; ++i) {
    std::string f = std::string("f").append(std::to_string(i % 283)).append(suffix);
    std::string g = std::string("g").append(std::to_string(i % 89)).append(suffix);
    t.append("  ").append(f).append("(").append(g).append("(x, y), h(z, s(s(0)))) -> ");
    t.append(g).append("(").append(f).append("(x, y), cons(z, nil))\n");
    if (i % 3 == 0) t.append("  ").append(g).append("(x, s(y)) ->= ").append(g).append("(s(x), y)\n");
  }
  t += ")\n(STRATEGY INNERMOST)\n(COMMENT generated for the benchmark)\n";
  return t;
}

void readText(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    std::optional<rewriting::compact::Problem> p = rewriting::compact::tryReadProblem(text);
    if (!p) {
      state.SkipWithError("problem did not read");
      return;
    }
    benchmark::DoNotOptimize(*p);
    state.PauseTiming();
    p.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

constexpr std::size_t kMB = 1000000;

void BM_BigRules(benchmark::State& state) {
  const std::string text = bigRules(static_cast<std::size_t>(state.range(0)) * kMB);
  readText(state, text);
}
BENCHMARK(BM_BigRules)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// Every name with eight apostrophes.
void BM_ClashingNames(benchmark::State& state) {
  const std::string text = bigRules(static_cast<std::size_t>(state.range(0)) * kMB, "''''''''");
  readText(state, text);
}
BENCHMARK(BM_ClashingNames)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// VAR blocks of a new and an old variable each, then a rule over them.
void BM_ManyVarBlocks(benchmark::State& state) {
  std::string text;
  for (int64_t i = 0; i < state.range(0); ++i) text.append("(VAR v").append(std::to_string(i)).append(" x)\n");
  text += "(RULES f(x) -> x)\n";
  readText(state, text);
}
BENCHMARK(BM_ManyVarBlocks)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Comment blocks after a RULES block.
void BM_ManyComments(benchmark::State& state) {
  std::string text = bigRules(kMB);
  for (int64_t i = 0; i < state.range(0); ++i) text.append("(COMMENT note ").append(std::to_string(i)).append(")\n");
  readText(state, text);
}
BENCHMARK(BM_ManyComments)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Keyword blocks that do not fit their keyword, read again as comments.
void BM_ManyMalformedBlocks(benchmark::State& state) {
  std::string text;
  for (int64_t i = 0; i < state.range(0); ++i) text += "(STRATEGY FULL)(SIG (f -1))(RULES a -> b c)\n";
  readText(state, text);
}
BENCHMARK(BM_ManyMalformedBlocks)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A term nested a million levels deep.
void BM_DeepTerm(benchmark::State& state) {
  std::string text = "(VAR x)(RULES ";
  for (int64_t i = 0; i < state.range(0); ++i) text += "s(";
  text.append("x").append(static_cast<std::size_t>(state.range(0)), ')').append(" -> x)");
  readText(state, text);
}
BENCHMARK(BM_DeepTerm)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The 10 MB problem from a file, in the UTF-8 locale.
void BM_BigRulesFromFile(benchmark::State& state) {
  const std::string text = bigRules(10 * kMB);
  std::string path = (std::filesystem::temp_directory_path() / "compact_reader_bench.trs").string();
  std::ofstream(path, std::ios::binary) << text;
  std::setlocale(LC_ALL, "C.UTF-8");
  for (auto _ : state) {
    std::optional<rewriting::compact::Problem> p = rewriting::compact::tryReadProblemFile(path);
    if (!p) {
      state.SkipWithError("problem file did not read");
      break;
    }
    benchmark::DoNotOptimize(*p);
    state.PauseTiming();
    p.reset();
    state.ResumeTiming();
  }
  std::remove(path.c_str());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_BigRulesFromFile)->Unit(benchmark::kMillisecond);

}  // namespace
