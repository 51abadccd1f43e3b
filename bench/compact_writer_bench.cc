// Writing compact problems in the problem format, as the tool does. The
// problems are built as compact nodes; figures are bytes of output per
// second. The general writer on the same problems is timed beside it.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Data/Rewriting/Problem/Compact.h"
#include "Data/Rewriting/Problem/Pretty.h"
#include "Data/Rewriting/Problem/PrettyCompact.h"
#include "document/Render.h"

namespace {

using namespace rewriting::compact;

std::string named(const char* prefix, int i) {
  std::string s(prefix);
  s += std::to_string(i);
  return s;
}

// Adds the term given in pre-order as (name, arity) pairs, arity -1 for a
// variable.
TermRef add(Problem& p, std::initializer_list<std::pair<NameId, int>> nodes) {
  auto at = static_cast<TermRef>(p.nodes.size());
  for (auto [name, arity] : nodes) p.nodes.push_back({name, arity < 0 ? variableArity : std::uint32_t(arity)});
  return at;
}

// `n` rules f_i(x, g(y, z)) -> g(f_i(x, y), s(z), nil()) over 1000
// symbols f_i, as bench/writer_bench.cc writes them.
Problem rulesProblem(int n, int symbols = 1000) {
  Problem p;
  NameId x = p.names.intern("x"), y = p.names.intern("y"), z = p.names.intern("z");
  NameId g = p.names.intern("g"), s = p.names.intern("s"), nil = p.names.intern("nil");
  std::vector<NameId> fs;
  for (int i = 0; i < symbols; ++i) fs.push_back(p.names.intern(named("f", i)));
  p.variables = {x, y, z};
  p.nodes.reserve(std::size_t(n) * 13);
  for (int i = 0; i < n; ++i) {
    NameId f = fs[std::size_t(i % symbols)];
    TermRef lhs = add(p, {{f, 2}, {x, -1}, {g, 2}, {y, -1}, {z, -1}});
    TermRef rhs = add(p, {{g, 3}, {f, 2}, {x, -1}, {y, -1}, {s, 1}, {z, -1}, {nil, 0}});
    p.strictRules.push_back({lhs, rhs});
  }
  return p;
}

// About 10 MB of output: rules over 300 symbols, strict and weak, a VAR
// and a SIG block.
Problem tenMegabytes() {
  Problem p = rulesProblem(240000, 300);
  p.signature.emplace();
  for (int i = 0; i < 300; ++i) p.signature->emplace_back(p.names.intern(named("f", i)), 2);
  for (std::size_t i = 0; i < 20000; ++i) p.weakRules.push_back(p.strictRules[i]);
  return p;
}

// Rules too wide for their line: h(x, ..., x) with 300 arguments to a
// constant.
Problem wideRules(int n) {
  Problem p;
  NameId x = p.names.intern("x"), h = p.names.intern("h"), c = p.names.intern("c");
  p.variables = {x};
  for (int i = 0; i < n; ++i) {
    auto lhs = static_cast<TermRef>(p.nodes.size());
    p.nodes.push_back({h, 300});
    for (int k = 0; k < 300; ++k) p.nodes.push_back({x, variableArity});
    p.strictRules.push_back({lhs, add(p, {{c, 0}})});
  }
  return p;
}

void run(benchmark::State& state, const Problem& p) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    writeProblem(p, [&](std::string_view s) {
      bytes += s.size();
      benchmark::DoNotOptimize(s.data());
    });
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
}

// The general road: the problem over texts, its document, the renderer.
void runGeneral(benchmark::State& state, const Problem& compact) {
  auto p = toTextProblem(compact);
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto doc = rewriting::problem::prettyWST<std::string, std::string>(document::string, document::string, p);
    bytes = 0;
    document::displayS(document::renderSmart(ribbonFraction, pageWidth, doc),
                       [&](std::string_view s) { bytes += s.size(); });
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
}

void BM_CompactRulesBlock100k(benchmark::State& state) { run(state, rulesProblem(100000)); }
BENCHMARK(BM_CompactRulesBlock100k)->Unit(benchmark::kMillisecond);

void BM_CompactProblem10MB(benchmark::State& state) { run(state, tenMegabytes()); }
BENCHMARK(BM_CompactProblem10MB)->Unit(benchmark::kMillisecond);

void BM_GeneralProblem10MB(benchmark::State& state) { runGeneral(state, tenMegabytes()); }
BENCHMARK(BM_GeneralProblem10MB)->Unit(benchmark::kMillisecond);

void BM_CompactWideRules10k(benchmark::State& state) { run(state, wideRules(10000)); }
BENCHMARK(BM_CompactWideRules10k)->Unit(benchmark::kMillisecond);

void BM_GeneralWideRules10k(benchmark::State& state) { runGeneral(state, wideRules(10000)); }
BENCHMARK(BM_GeneralWideRules10k)->Unit(benchmark::kMillisecond);

void BM_CompactVarAndSig100k(benchmark::State& state) {
  Problem p;
  p.signature.emplace();
  for (int i = 0; i < 100000; ++i) {
    p.variables.push_back(p.names.intern(named("x", i)));
    p.signature->emplace_back(p.names.intern(named("f", i)), i % 4);
  }
  run(state, p);
}
BENCHMARK(BM_CompactVarAndSig100k)->Unit(benchmark::kMillisecond);

}  // namespace
