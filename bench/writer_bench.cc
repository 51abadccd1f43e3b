// Writing problems: documents built by the problem-format writer and the
// summary, rendered at the page width of the tool. Figures are bytes
// of output per second.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Data/Rewriting/Problem/Pretty.h"
#include "Data/Rewriting/Problem/PrettyCompact.h"
#include "document/Render.h"

namespace {

using rewriting::Problem;
using rewriting::compact::pageWidth;
using rewriting::compact::ribbonFraction;
using rewriting::Rule;
using Name = std::string;
using T = rewriting::Term<Name, Name>;
using PS = Problem<Name, Name>;

// A name made of a prefix and a number.
std::string named(const char* prefix, int i) {
  // The prefix comes first, then the decimal number without padding, so named("f", 7) gives "f7".
  std::string s(prefix);
  s += std::to_string(i);
  return s;
}

// Building and rendering both happen in here, so a loop around this call times the two together.
// renderOnly splits them to time the second alone.
std::string write(const PS& p) {
  auto doc = rewriting::problem::prettyWST<Name, Name>(document::string, document::string, p);
  return document::displayS(document::renderSmart(ribbonFraction, pageWidth, doc));
}

// Rule i rewrites f(x,g(y,z)) to g(f(x,y),s(z),nil), where f carries the number i % 1000. With n =
// 100000 the heads run from f0 to f999 and each returns 100 times.
PS rulesProblem(int n) {
  PS p;
  p.variables = {"x", "y", "z"};
  for (int i = 0; i < n; ++i) {
    std::string f = named("f", i % 1000);
    T x = T::Var("x"), y = T::Var("y"), z = T::Var("z");
    T lhs = T::Fun(f, {x, T::Fun("g", {y, z})});
    T rhs = T::Fun("g", {T::Fun(f, {x, y}), T::Fun("s", {z}), T::Fun("nil")});
    p.rules.strictRules.push_back(Rule<Name, Name>{lhs, rhs});
  }
  return p;
}

// A balanced binary term of 2^depth - 1 nodes.
T balanced(int depth) {
  std::vector<T> level;
  // The leaves alternate between a and x, starting with a. The depth must be at least 1, as the
  // shift count would otherwise be negative.
  for (int i = 0; i < (1 << (depth - 1)); ++i) level.push_back(i % 2 ? T::Var("x") : T::Fun("a"));
  while (level.size() > 1) {
    std::vector<T> up;
    // Each pass joins neighbours under an f and halves the level. The number of leaves is a power
    // of two, so no term is left without a partner: depth 3 goes 4, 2, 1, which makes 7 nodes.
    for (std::size_t i = 0; i + 1 < level.size(); i += 2) up.push_back(T::Fun("f", {level[i], level[i + 1]}));
    level = std::move(up);
  }
  return level[0];
}

void run(benchmark::State& state, const PS& p) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string out = write(p);
    // Only the size of the last output is kept. Multiplying it by the iteration count gives the
    // total because the same problem is written each time.
    bytes = out.size();
    // Without this the compiler could treat the output as unused and drop work that should be
    // timed.
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
}

void BM_RulesBlock100k(benchmark::State& state) { run(state, rulesProblem(100000)); }
BENCHMARK(BM_RulesBlock100k)->Unit(benchmark::kMillisecond);

void BM_VarBlock100k(benchmark::State& state) {
  PS p;
  for (int i = 0; i < 100000; ++i) p.variables.push_back(named("x", i));
  run(state, p);
}
BENCHMARK(BM_VarBlock100k)->Unit(benchmark::kMillisecond);

void BM_BalancedTerm1M(benchmark::State& state) {
  PS p;
  // Depth 20 gives 524288 leaves and 524287 applications of f, 1048575 nodes in all.
  p.rules.strictRules.push_back(Rule<Name, Name>{balanced(20), T::Var("x")});
  p.variables = {"x"};
  run(state, p);
}
BENCHMARK(BM_BalancedTerm1M)->Unit(benchmark::kMillisecond);

void BM_UnaryTerm1M(benchmark::State& state) {
  T t = T::Fun("0");
  // Each step wraps the whole term so far, so the result is a single chain a million applications
  // deep, with no argument list of two or more.
  for (int i = 0; i < 1000000; ++i) t = T::Fun("s", {t});
  PS p;
  p.rules.strictRules.push_back(Rule<Name, Name>{t, T::Fun("0")});
  run(state, p);
}
BENCHMARK(BM_UnaryTerm1M)->Unit(benchmark::kMillisecond);

// Rendering alone, of a document built once.
void renderOnly(benchmark::State& state, const PS& p) {
  // The document is made before the loop and its nodes serve all iterations, so building is not
  // timed.
  auto doc = rewriting::problem::prettyWST<Name, Name>(document::string, document::string, p);
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string out = document::displayS(document::renderSmart(ribbonFraction, pageWidth, doc));
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
}

void BM_RenderOnlyRulesBlock100k(benchmark::State& state) { renderOnly(state, rulesProblem(100000)); }
BENCHMARK(BM_RenderOnlyRulesBlock100k)->Unit(benchmark::kMillisecond);

void BM_RenderOnlyBalancedTerm1M(benchmark::State& state) {
  PS p;
  p.rules.strictRules.push_back(Rule<Name, Name>{balanced(20), T::Var("x")});
  p.variables = {"x"};
  renderOnly(state, p);
}
BENCHMARK(BM_RenderOnlyBalancedTerm1M)->Unit(benchmark::kMillisecond);

void BM_SummaryDistinctNames100k(benchmark::State& state) {
  PS p;
  for (int i = 0; i < 100000; ++i) {
    p.variables.push_back(named("v", i));
    p.symbols.push_back(named("f", i));
    // Halving the index adds f0 to f49999 twice more. The list then holds 200000 entries for
    // 100000 distinct names: the lower half three times each, the upper half once.
    p.symbols.push_back(named("f", i / 2));
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto doc = rewriting::problem::prettyProblem<Name, Name>(document::string, document::string, p);
    std::string out = document::displayS(document::renderSmart(ribbonFraction, pageWidth, doc));
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
}
BENCHMARK(BM_SummaryDistinctNames100k)->Unit(benchmark::kMillisecond);

}  // namespace
