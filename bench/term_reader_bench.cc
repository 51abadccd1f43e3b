// Reading speed of the term reader: one big term, and many small ones.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Data/Rewriting/Term/Parse.h"

namespace {

using namespace rewriting;

const std::vector<std::string> vars = {"x", "y", "z"};

// A balanced binary term of 2^(levels+1) - 1 nodes; leaves alternate
// between variables and constants.
void balanced(std::string& out, int levels, int& leaf) {
  if (levels == 0) {
    // The counter is shared by the whole recursion, so leaves alternate from left to right across
    // the tree: two levels give g (f(x, a), f(x, a)).
    out += (leaf++ % 2 == 0) ? "x" : "a";
    return;
  }
  // Even levels put a space before the parenthesis, so the reader also has to accept a symbol set
  // apart from its arguments.
  out += levels % 2 ? "f(" : "g (";
  balanced(out, levels - 1, leaf);
  out += ", ";
  balanced(out, levels - 1, leaf);
  out += ')';
}

void BM_OneTermOfAMillionNodes(benchmark::State& state) {
  std::string text;
  int leaf = 0;
  balanced(text, 19, leaf);  // 1,048,575 nodes
  for (auto _ : state) {
    auto r = term::fromString(vars, text);
    if (!r.ok()) state.SkipWithError("parse error");
    // The result dies at the end of each iteration with the clock running, so freeing the term is
    // part of the time.
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_OneTermOfAMillionNodes)->Unit(benchmark::kMillisecond);

void BM_ManySmallTerms(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += (i % 3 == 0) ? "f(x, g(a, y))\n" : (i % 3 == 1) ? "plus(s(x), 0) " : "y\n";
  // Built once, outside the timed loop; the end-of-input parser turns an early stop into an error
  // instead of a shorter list.
  auto terms = parsing::many(term::parseWST(vars)) << parsing::eof();
  for (auto _ : state) {
    auto r = parsing::run(terms, parsing::Unit{}, "", std::string_view(text));
    // The count must match the loop bound above.
    if (!r.isValue() || r.value().size() != 100000) state.SkipWithError("parse error");
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ManySmallTerms)->Unit(benchmark::kMillisecond);

void BM_NestedTerm(benchmark::State& state) {
  std::string text;
  // Depth n gives 3n + 1 bytes, so 100000 makes 300,001.
  for (int i = 0; i < state.range(0); ++i) text += "f(";
  text += "x";
  text += std::string(state.range(0), ')');
  for (auto _ : state) {
    auto r = term::fromString(vars, text);
    if (!r.ok()) state.SkipWithError("parse error");
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_NestedTerm)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
