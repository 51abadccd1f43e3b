#pragma once
// The problem under construction while a problem text is read, and the
// updates that each kind of block makes to it.
//
// The reader's parser saves its user state at every choice and
// backtracking point, so the problem under construction is a handle to
// immutable, shared data: copying it costs one counter increment. The
// fields that blocks add to (theory, signature, comment, variables) are
// persistent chains of the blocks' values, so an update costs what the
// block itself holds, never what earlier blocks gave; the whole `Problem`
// is assembled once, when it is asked for.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Data/Rewriting/Problem/Type.h"

namespace rewriting::term {
class VariableSet;
}

namespace rewriting::problem {

/// A problem as the reader yields it: symbols and variables are texts.
using TextProblem = Problem<std::string, std::string>;
/// A theory entry over texts.
using TextTheory = Theory<std::string, std::string>;
/// A rule over texts.
using TextRule = Rule<std::string, std::string>;
/// The rules of a RULES block over texts.
using TextRulesPair = RulesPair<std::string, std::string>;

namespace detail {

// A reference count that is not shared between threads: the reader runs
// in one thread, and the count is touched on every saved parser state.
struct Counted {
  std::size_t refs = 1;
};

// A persistent stack of chunks, the newest on top. Pushing shares the
// stack below; nodes are freed without recursing on the stack's length.
template <class T>
class Chain {
  struct Node : Counted {
    Node* below;
    T chunk;
  };

 public:
  Chain() = default;
  Chain(const Chain& o) noexcept : top_(o.top_) {
    if (top_) ++top_->refs;
  }
  Chain(Chain&& o) noexcept : top_(std::exchange(o.top_, nullptr)) {}
  Chain& operator=(Chain o) noexcept {
    std::swap(top_, o.top_);
    return *this;
  }
  ~Chain() { release(top_); }

  /// This stack with `chunk` on top.
  Chain push(T chunk) const {
    if (top_) ++top_->refs;
    Chain c;
    c.top_ = new Node{{}, top_, std::move(chunk)};
    return c;
  }
  bool empty() const { return top_ == nullptr; }
  /// The newest chunk; only when not empty.
  const T& top() const { return top_->chunk; }
  /// The chunk below the newest, if there is one.
  const T* belowTop() const { return top_ && top_->below ? &top_->below->chunk : nullptr; }
  /// Calls `fn` on each chunk, newest first.
  template <class Fn>
  void forEachNewestFirst(Fn&& fn) const {
    for (const Node* n = top_; n; n = n->below) fn(n->chunk);
  }
  /// Calls `fn` on each chunk, newest first, until it returns false.
  template <class Fn>
  void forEachNewestFirstWhile(Fn&& fn) const {
    for (const Node* n = top_; n; n = n->below)
      if (!fn(n->chunk)) return;
  }
  /// Calls `fn` on each chunk, oldest first.
  template <class Fn>
  void forEachOldestFirst(Fn&& fn) const {
    std::vector<const T*> chunks;
    forEachNewestFirst([&](const T& c) { chunks.push_back(&c); });
    for (std::size_t i = chunks.size(); i-- > 0;) fn(*chunks[i]);
  }

 private:
  static void release(Node* n) {
    while (n && --n->refs == 0) {
      Node* below = n->below;
      delete n;
      n = below;
    }
  }
  Node* top_ = nullptr;
};

// The names of one VAR block, and the variable list and the set of
// variables as they stand after the block, each made when first asked for.
struct VarBlock {
  std::vector<std::string> names;
  mutable std::shared_ptr<const std::vector<std::string>> variables;
  mutable std::shared_ptr<const term::VariableSet> set;
};

}  // namespace detail

/// The problem under construction: the reader's user state. It changes
/// only through the updates below, each of which yields a new value and
/// leaves its argument as it was.
class ProblemState {
 public:
  /// The initial problem: all terms, full strategy, nothing else.
  ProblemState();
  ProblemState(const ProblemState& o) noexcept : f_(o.f_) { ++f_->refs; }
  ProblemState(ProblemState&& o) noexcept : f_(o.f_) { ++f_->refs; }
  ProblemState& operator=(const ProblemState& o) noexcept {
    ++o.f_->refs;
    release(f_);
    f_ = o.f_;
    return *this;
  }
  ProblemState& operator=(ProblemState&& o) noexcept { return *this = static_cast<const ProblemState&>(o); }
  ~ProblemState() { release(f_); }

  /// The `variables` field as it stands; the lists of the terms' readers.
  const std::vector<std::string>& variables() const;
  /// The names of `variables()` as a set for the terms' readers, shared by
  /// every state with the same VAR blocks.
  const std::shared_ptr<const term::VariableSet>& variableSet() const;
  /// The `startTerms` field as it stands.
  StartTerms startTerms() const { return f_->startTerms; }
  /// The `strategy` field as it stands.
  Strategy strategy() const { return f_->strategy; }

  /// The whole problem that the updates so far describe.
  TextProblem problem() const&;
  /// The same; the rules are moved out when nothing else shares them.
  TextProblem problem() &&;

  friend ProblemState addVariables(std::vector<std::string> names, const ProblemState& p);
  friend ProblemState addTheory(std::vector<TextTheory> entries, const ProblemState& p);
  friend ProblemState addSignature(std::vector<std::pair<std::string, Arity>> pairs, const ProblemState& p);
  friend ProblemState setRules(TextRulesPair rules, const ProblemState& p);
  friend ProblemState setRulesWithSymbols(TextRulesPair rules, std::vector<std::string> symbols,
                                          const ProblemState& p);
  friend ProblemState setStrategy(Strategy s, const ProblemState& p);
  friend ProblemState setStartTerms(StartTerms s, const ProblemState& p);
  friend ProblemState addComment(std::string text, const ProblemState& p);

 private:
  struct Fields : detail::Counted {
    StartTerms startTerms = StartTerms::AllTerms;
    Strategy strategy = Strategy::Full;
    detail::Chain<std::vector<TextTheory>> theory;  // present when not empty
    struct Rules {
      TextRulesPair rules;
      std::optional<std::vector<std::string>> symbols;  // made from the rules when absent
    };
    std::shared_ptr<Rules> rules;  // never changed once set; null: no RULES block yet
    detail::Chain<detail::VarBlock> variables;
    detail::Chain<std::vector<std::pair<std::string, Arity>>> signature;
    detail::Chain<std::string> comment;
  };
  explicit ProblemState(Fields* f) : f_(f) {}
  // Every field but the rules and the symbols.
  TextProblem problemWithoutRules() const;
  // A fresh copy of the fields, to be changed and then sealed in a state.
  Fields* copyFields() const;
  static void release(Fields* f) {
    if (--f->refs == 0) delete f;
  }

  Fields* f_;
};

/// The problem under construction at the start of every read.
extern const ProblemState initialProblem;

/// VAR: the new names as given, then the earlier variables once each
/// (first occurrence kept) less the new names.
ProblemState addVariables(std::vector<std::string> names, const ProblemState& p);
/// The variables that `count` VAR blocks declare, appended to `out`: the
/// newest block's names whole, then the names of the earlier blocks,
/// newest block first, each once and none of the newest block's; which is
/// what merging the blocks one by one with `addVariables` gives.
/// `namesOf(i)` is the names of the block `i` places before the newest;
/// `firstSight(name)` tells whether a name is met for the first time, and
/// marks it met.
template <class Name, class NamesOf, class FirstSight>
void mergeVarBlocks(std::size_t count, NamesOf&& namesOf, FirstSight&& firstSight, std::vector<Name>& out) {
  if (count == 0) return;
  const auto& newest = namesOf(0);
  for (const Name& x : newest) firstSight(x);
  out.insert(out.end(), newest.begin(), newest.end());
  for (std::size_t i = 1; i < count; ++i)
    for (const Name& x : namesOf(i))
      if (firstSight(x)) out.push_back(x);
}

/// THEORY: the theory becomes present, earlier entries first.
ProblemState addTheory(std::vector<TextTheory> entries, const ProblemState& p);
/// SIG: the signature becomes present, earlier pairs first.
ProblemState addSignature(std::vector<std::pair<std::string, Arity>> pairs, const ProblemState& p);
/// RULES: replaces the rules, and the symbols become those of the rules
/// (strict rules first, each side in pre-order, repetitions kept).
ProblemState setRules(TextRulesPair rules, const ProblemState& p);
/// `setRules` with the symbols given: they must be what `setRules` makes of
/// the rules (see `appendRuleSymbols`), gathered while the rules were read.
ProblemState setRulesWithSymbols(TextRulesPair rules, std::vector<std::string> symbols, const ProblemState& p);

/// Appends the symbols of `r` to `out`: the left-hand side's, then the
/// right-hand side's, each in pre-order.
void appendRuleSymbols(std::vector<std::string>& out, const TextRule& r);

/// STRATEGY: replaces the strategy.
ProblemState setStrategy(Strategy s, const ProblemState& p);
/// STARTTERM: replaces the start terms.
ProblemState setStartTerms(StartTerms s, const ProblemState& p);
/// COMMENT and bare blocks: the comment becomes present, the earlier text
/// directly followed by `text`.
ProblemState addComment(std::string text, const ProblemState& p);

/// The rules flagged strict ("->") and those flagged weak ("->="), each
/// in the order given.
std::pair<std::vector<std::pair<bool, TextRule>>, std::vector<std::pair<bool, TextRule>>> partitionRules(
    std::vector<std::pair<bool, TextRule>> rules);

/// The strict and the weak rules of a RULES body, each in file order.
TextRulesPair buildRulesPair(std::vector<std::pair<bool, TextRule>> rules);

}  // namespace rewriting::problem
