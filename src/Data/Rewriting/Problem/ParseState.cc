/*
 * Builds up the contents of a problem text as a series of cheap, shared states and assembles the
 * finished problem on request. An update takes a private copy of the field record, whose chains
 * and rules are shared pointers, changes one field of the copy and wraps it in a new state, so the
 * state passed in keeps its value. The variable list and the variable set are made when asked for
 * and kept in the newest VAR block, where states sharing that block find them again. Assembly
 * walks the chains oldest block first and adds the rules last, moving them out if the state is
 * expiring and nothing else holds them.
 */
#include "Data/Rewriting/Problem/ParseState.h"

#include <string_view>
#include <unordered_set>

#include "Data/Rewriting/Term/Parse.h"

namespace rewriting::problem {

ProblemState::ProblemState() : f_(new Fields) {}

const ProblemState initialProblem;

ProblemState::Fields* ProblemState::copyFields() const {
  auto* f = new Fields(*f_);
  // The copy takes over the source's count too, so it must be set back to the single owner it is
  // about to get.
  f->refs = 1;
  return f;
}

const std::vector<std::string>& ProblemState::variables() const {
  static const std::vector<std::string> none;
  const auto& chain = f_->variables;
  if (chain.empty()) return none;
  const detail::VarBlock& newest = chain.top();
  if (newest.variables) return *newest.variables;
  auto out = std::make_shared<std::vector<std::string>>();
  // With the list after the previous block at hand, one pass over it is enough; otherwise the list
  // is merged from the names of every block.
  const detail::VarBlock* previous = chain.belowTop();
  if (previous && previous->variables) {
    // The list after the block before: its names (repeats possible), then
    // earlier names once each and none of its names. The new list is the
    // new names, then that list once each, less the new names.
    const std::vector<std::string>& old = *previous->variables;
    const std::vector<std::string>& fresh = newest.names;
    const std::unordered_set<std::string_view> freshSet(fresh.begin(), fresh.end());
    // Only the first `headSize` entries of `old` can repeat, so only they are checked here. With
    // an earlier block x, y, x and a new block z, y, `old` is x, y, x: x is kept, y is dropped as
    // new, the second x is dropped, and the result is z, y, x.
    std::unordered_set<std::string_view> head;
    const std::size_t headSize = previous->names.size();
    out->reserve(fresh.size() + old.size());
    out->assign(fresh.begin(), fresh.end());
    for (std::size_t i = 0; i < old.size(); ++i) {
      if (freshSet.contains(old[i])) continue;
      if (i < headSize && !head.insert(old[i]).second) continue;
      out->push_back(old[i]);
    }
  } else {
    std::vector<const std::vector<std::string>*> blocks;
    chain.forEachNewestFirst([&](const detail::VarBlock& b) { blocks.push_back(&b.names); });
    // The views point into the names held by the chain's blocks, which stay put during the merge.
    std::unordered_set<std::string_view> seen;
    mergeVarBlocks<std::string>(
        blocks.size(), [&](std::size_t i) -> const std::vector<std::string>& { return *blocks[i]; },
        [&](const std::string& x) { return seen.insert(x).second; }, *out);
  }
  // The block is shared and const, but its list depends only on itself and the blocks below, which
  // never change, so the stored result holds for every state that has this block on top.
  newest.variables = std::move(out);
  return *newest.variables;
}

const std::shared_ptr<const term::VariableSet>& ProblemState::variableSet() const {
  static const std::shared_ptr<const term::VariableSet> none = term::VariableSet::of({});
  const auto& chain = f_->variables;
  if (chain.empty()) return none;
  const detail::VarBlock& newest = chain.top();
  if (newest.set) return newest.set;
  // The names are those of every VAR block so far. The names of the blocks
  // newer than the newest one whose set is made extend that set at once;
  // with no set made yet, the set is made of the variable list, which the
  // problem needs in the end anyway and which holds each name once.
  std::vector<const std::vector<std::string>*> pending;
  const detail::VarBlock* base = nullptr;
  chain.forEachNewestFirstWhile([&](const detail::VarBlock& b) {
    if (b.set) {
      base = &b;
      return false;
    }
    pending.push_back(&b.names);
    return true;
  });
  // `pending` runs from the newest block down to the one just above `base`; the names of `base`
  // and of older blocks are already in its set.
  newest.set = base ? term::VariableSet::extend(base->set, pending) : term::VariableSet::extend(none, variables());
  return newest.set;
}

void appendRuleSymbols(std::vector<std::string>& out, const TextRule& r) {
  const Term<std::string, std::string>* todo[64];
  std::vector<const Term<std::string, std::string>*> more;
  for (const auto* side : {&r.lhs, &r.rhs}) {
    // A small stack in place serves nearly every term: 100,000 rules read
    // with 3.5% fewer instructions than with a vector per rule (callgrind,
    // bench/problem_reader_bench BM_BigRules; 193 against 213 ms).
    std::size_t n = 0;
    todo[n++] = side;
    while (n > 0 || !more.empty()) {
      const Term<std::string, std::string>* u;
      if (!more.empty()) {
        u = more.back();
        more.pop_back();
      } else {
        u = todo[--n];
      }
      if (u->isVar()) continue;
      out.push_back(u->symbol());
      const auto& args = u->args();
      // Arguments are pushed last to first so that the first is popped next: f(a, g(b)) with
      // constants a and b gives f, a, g, b.
      for (std::size_t i = args.size(); i-- > 0;) {
        if (more.empty() && n < 64)
          todo[n++] = &args[i];
        else
          more.push_back(&args[i]);
      }
    }
  }
}

namespace {

// The symbols of the rules, strict rules first.
std::vector<std::string> symbolsOf(const TextRulesPair& rules) {
  std::vector<std::string> out;
  for (const auto* rs : {&rules.strictRules, &rules.weakRules})
    for (const auto& r : *rs) appendRuleSymbols(out, r);
  return out;
}

}  // namespace

TextProblem ProblemState::problemWithoutRules() const {
  TextProblem p;
  p.startTerms = f_->startTerms;
  p.strategy = f_->strategy;
  // A chain is non-empty as soon as one block was pushed, even a block without entries, so such a
  // theory comes out present but empty. The signature and the comment follow the same rule.
  if (!f_->theory.empty()) {
    p.theory.emplace();
    f_->theory.forEachOldestFirst(
        [&](const std::vector<TextTheory>& es) { p.theory->insert(p.theory->end(), es.begin(), es.end()); });
  }
  p.variables = variables();
  if (!f_->signature.empty()) {
    p.signature.emplace();
    f_->signature.forEachOldestFirst([&](const std::vector<std::pair<std::string, Arity>>& es) {
      p.signature->insert(p.signature->end(), es.begin(), es.end());
    });
  }
  if (!f_->comment.empty()) {
    std::size_t size = 0;
    f_->comment.forEachNewestFirst([&](const std::string& s) { size += s.size(); });
    p.comment.emplace();
    p.comment->reserve(size);
    f_->comment.forEachOldestFirst([&](const std::string& s) { *p.comment += s; });
  }
  return p;
}

TextProblem ProblemState::problem() const& {
  TextProblem p = problemWithoutRules();
  if (f_->rules) {
    p.rules = f_->rules->rules;
    p.symbols = f_->rules->symbols ? *f_->rules->symbols : symbolsOf(p.rules);
  }
  return p;
}

TextProblem ProblemState::problem() && {
  // Both counts matter: `refs` counts the states on this field record, while `use_count` counts
  // the records on the same rules, since `copyFields` shares them. If either is above one, another
  // state still needs the rules and they are copied.
  if (!f_->rules || f_->refs != 1 || f_->rules.use_count() != 1) return static_cast<const ProblemState&>(*this).problem();
  // Only this state holds the rules: they can be taken.
  TextProblem p = problemWithoutRules();
  p.rules = std::move(f_->rules->rules);
  // Runs after the rules have moved, so missing symbols are gathered from `p.rules`, not from the
  // emptied source.
  p.symbols = f_->rules->symbols ? std::move(*f_->rules->symbols) : symbolsOf(p.rules);
  // Leaves the state as if no RULES block had been read, rather than pointing at emptied rules.
  f_->rules.reset();
  return p;
}

ProblemState addVariables(std::vector<std::string> names, const ProblemState& p) {
  auto* f = p.copyFields();
  // The null list and set mark the block as not yet worked out; `variables` and `variableSet` fill
  // them on first use.
  f->variables = f->variables.push(detail::VarBlock{std::move(names), nullptr, nullptr});
  return ProblemState(f);
}

ProblemState addTheory(std::vector<TextTheory> entries, const ProblemState& p) {
  auto* f = p.copyFields();
  f->theory = f->theory.push(std::move(entries));
  return ProblemState(f);
}

ProblemState addSignature(std::vector<std::pair<std::string, Arity>> pairs, const ProblemState& p) {
  auto* f = p.copyFields();
  f->signature = f->signature.push(std::move(pairs));
  return ProblemState(f);
}

ProblemState setRules(TextRulesPair rules, const ProblemState& p) {
  auto* f = p.copyFields();
  // A new object replaces the pointer, because states made earlier may still share the old rules.
  // The symbols stay absent until `problem` gathers them.
  f->rules = std::make_shared<ProblemState::Fields::Rules>(ProblemState::Fields::Rules{std::move(rules), std::nullopt});
  return ProblemState(f);
}

ProblemState setRulesWithSymbols(TextRulesPair rules, std::vector<std::string> symbols, const ProblemState& p) {
  auto* f = p.copyFields();
  // The symbols are taken as given and reach the finished problem unchecked against the rules.
  f->rules = std::make_shared<ProblemState::Fields::Rules>(ProblemState::Fields::Rules{std::move(rules), std::move(symbols)});
  return ProblemState(f);
}

ProblemState setStrategy(Strategy s, const ProblemState& p) {
  auto* f = p.copyFields();
  f->strategy = s;
  return ProblemState(f);
}

ProblemState setStartTerms(StartTerms s, const ProblemState& p) {
  auto* f = p.copyFields();
  f->startTerms = s;
  return ProblemState(f);
}

ProblemState addComment(std::string text, const ProblemState& p) {
  auto* f = p.copyFields();
  f->comment = f->comment.push(std::move(text));
  return ProblemState(f);
}

std::pair<std::vector<std::pair<bool, TextRule>>, std::vector<std::pair<bool, TextRule>>> partitionRules(
    std::vector<std::pair<bool, TextRule>> rules) {
  std::pair<std::vector<std::pair<bool, TextRule>>, std::vector<std::pair<bool, TextRule>>> out;
  // The flag stays with each rule here, whereas `buildRulesPair` drops it and keeps the bare
  // rules.
  for (auto& r : rules) (r.first ? out.first : out.second).push_back(std::move(r));
  return out;
}

TextRulesPair buildRulesPair(std::vector<std::pair<bool, TextRule>> rules) {
  TextRulesPair out;
  for (auto& [strict, rule] : rules) (strict ? out.strictRules : out.weakRules).push_back(std::move(rule));
  return out;
}

}  // namespace rewriting::problem
