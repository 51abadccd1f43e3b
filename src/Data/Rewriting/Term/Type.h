#pragma once
// First-order terms over a function-symbol type F and a variable type V.
//
// A term is a handle to an immutable, reference-counted node, so copies
// are cheap and operations share unchanged subterms. Nothing here recurses
// on the depth of a term: destruction, equality, ordering, the text form
// and `fold` all keep their own stack, so terms nested millions deep are
// safe.

#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "Data/Rewriting/Show.h"

namespace rewriting {

/// A function symbol's number of arguments.
using Arity = std::int64_t;

/// A term: `Var` of a variable, or `Fun` of a symbol and its arguments.
template <class F, class V>
class Term {
  struct FunNode {
    F symbol;
    std::vector<Term> args;
  };
  struct Node {
    std::uintptr_t refs = 1;
    std::variant<V, FunNode> data;
  };

 public:
  using Symbol = F;
  using Variable = V;

  /// The variable `x` as a term.
  static Term Var(V x) { return Term(new Node{1, std::variant<V, FunNode>(std::in_place_index<0>, std::move(x))}); }

  /// The symbol `f` applied to `args`; a constant has no arguments.
  static Term Fun(F f, std::vector<Term> args = {}) {
    return Term(new Node{1, std::variant<V, FunNode>(std::in_place_index<1>, FunNode{std::move(f), std::move(args)})});
  }

  Term(const Term& other) noexcept : node_(other.node_) {
    if (node_) ++node_->refs;
  }
  Term(Term&& other) noexcept : node_(std::exchange(other.node_, nullptr)) {}
  Term& operator=(const Term& other) noexcept {
    Term copy(other);
    std::swap(node_, copy.node_);
    return *this;
  }
  Term& operator=(Term&& other) noexcept {
    Term taken(std::move(other));
    std::swap(node_, taken.node_);
    return *this;
  }
  ~Term() { release(node_); }

  /// Holds for `Var`.
  bool isVar() const { return node_->data.index() == 0; }
  /// Holds for `Fun`, constants included.
  bool isFun() const { return node_->data.index() == 1; }
  /// The variable of a `Var`.
  const V& variable() const { return std::get<0>(node_->data); }
  /// The symbol of a `Fun`.
  const F& symbol() const { return std::get<1>(node_->data).symbol; }
  /// The arguments of a `Fun`, in order; empty for a `Var`.
  const std::vector<Term>& args() const {
    static const std::vector<Term> none;
    return isFun() ? std::get<1>(node_->data).args : none;
  }
  /// Asks the processor to bring the term's node into the cache, ahead of
  /// a walk whose order the terms' memory does not follow (the writer's
  /// walks, where it saves 15 to 40% on a 10 MB problem).
  void prefetch() const noexcept { __builtin_prefetch(node_); }
  /// Whether both handles share one node (then the terms are equal).
  bool sameNode(const Term& other) const { return node_ == other.node_; }

  friend bool operator==(const Term& a, const Term& b) {
    std::vector<std::pair<const Term*, const Term*>> todo{{&a, &b}};
    while (!todo.empty()) {
      auto [x, y] = todo.back();
      todo.pop_back();
      if (x->node_ == y->node_) continue;
      if (x->isVar() != y->isVar()) return false;
      if (x->isVar()) {
        if (!(x->variable() == y->variable())) return false;
        continue;
      }
      if (!(x->symbol() == y->symbol())) return false;
      const auto& xs = x->args();
      const auto& ys = y->args();
      if (xs.size() != ys.size()) return false;
      for (std::size_t i = xs.size(); i-- > 0;) todo.emplace_back(&xs[i], &ys[i]);
    }
    return true;
  }

  /// Every `Var` before every `Fun`; then variables, or symbols and the
  /// argument lists lexicographically (a proper prefix first).
  friend std::weak_ordering operator<=>(const Term& a, const Term& b) {
    struct Frame {
      const std::vector<Term>* xs;
      const std::vector<Term>* ys;
      std::size_t next;
    };
    auto head = [](const Term& x, const Term& y) -> std::weak_ordering {
      if (x.isVar() != y.isVar()) return x.isVar() ? std::weak_ordering::less : std::weak_ordering::greater;
      if (x.isVar()) return compareValues(x.variable(), y.variable());
      return compareValues(x.symbol(), y.symbol());
    };
    if (auto c = head(a, b); c != 0 || a.isVar()) return c;
    std::vector<Frame> todo{{&a.args(), &b.args(), 0}};
    while (!todo.empty()) {
      Frame& f = todo.back();
      if (f.next == f.xs->size() || f.next == f.ys->size()) {
        if (f.xs->size() != f.ys->size())
          return f.xs->size() < f.ys->size() ? std::weak_ordering::less : std::weak_ordering::greater;
        todo.pop_back();
        continue;
      }
      const Term& x = (*f.xs)[f.next];
      const Term& y = (*f.ys)[f.next];
      ++f.next;
      if (x.node_ == y.node_) continue;
      if (auto c = head(x, y); c != 0) return c;
      if (x.isFun()) todo.push_back({&x.args(), &y.args(), 0});
    }
    return std::weak_ordering::equivalent;
  }

 private:
  explicit Term(Node* n) : node_(n) {}

  // Frees a node whose last handle goes away, and with it every descendant
  // that no other term shares, without recursing on the depth and without
  // allocating (this runs in destructors, also while memory is exhausted).
  // A node whose count reached zero is no longer shared, so its count field
  // links it into the list of nodes still to free.
  static void release(Node* n) {
    if (!n || --n->refs != 0) return;
    n->refs = 0;
    Node* dying = n;
    while (dying) {
      Node* cur = dying;
      dying = reinterpret_cast<Node*>(cur->refs);
      if (cur->data.index() == 1) {
        for (Term& arg : std::get<1>(cur->data).args) {
          Node* c = std::exchange(arg.node_, nullptr);
          if (c && --c->refs == 0) {
            c->refs = reinterpret_cast<std::uintptr_t>(dying);
            dying = c;
          }
        }
      }
      delete cur;
    }
  }

  Node* node_;
};

namespace term {

/// Folds a term bottom-up: `var(x)` for a variable, `fun(f, results)` for
/// a symbol and the folded arguments in order.
template <class F, class V, class VarCase, class FunCase>
auto fold(VarCase&& var, FunCase&& fun, const Term<F, V>& t) {
  using R = std::decay_t<decltype(var(t.variable()))>;
  if (t.isVar()) return R(var(t.variable()));
  // The results of finished arguments wait on one stack; a frame knows
  // where the results of its own arguments begin.
  struct Frame {
    const Term<F, V>* term;
    std::size_t next;
    std::size_t start;
  };
  std::vector<Frame> todo{{&t, 0, 0}};
  std::vector<R> results;
  for (;;) {
    Frame& f = todo.back();
    const auto& args = f.term->args();
    if (f.next < args.size()) {
      const Term<F, V>& a = args[f.next++];
      if (a.isVar())
        results.push_back(R(var(a.variable())));
      else
        todo.push_back({&a, 0, results.size()});
      continue;
    }
    auto first = results.begin() + static_cast<std::ptrdiff_t>(f.start);
    std::vector<R> done(std::make_move_iterator(first), std::make_move_iterator(results.end()));
    results.erase(first, results.end());
    R r = R(fun(f.term->symbol(), std::move(done)));
    todo.pop_back();
    if (todo.empty()) return r;
    results.push_back(std::move(r));
  }
}

namespace detail {

// `map` for mappers that keep the symbol and variable types: a subterm in
// which no name changes is shared with the input instead of rebuilt.
template <class F, class V, class FS, class FV>
Term<F, V> mapSharing(FS& fs, FV& fv, const Term<F, V>& t) {
  using T = Term<F, V>;
  auto mapVar = [&](const T& u) {
    V x = fv(u.variable());
    return x == u.variable() ? u : T::Var(std::move(x));
  };
  if (t.isVar()) return mapVar(t);
  struct Frame {
    const T* term;
    std::size_t next;
    std::size_t start;
    bool changed;
  };
  std::vector<Frame> todo{{&t, 0, 0, false}};
  std::vector<T> results;
  for (;;) {
    Frame& f = todo.back();
    const auto& args = f.term->args();
    if (f.next < args.size()) {
      const T& a = args[f.next++];
      if (a.isVar()) {
        results.push_back(mapVar(a));
        if (!results.back().sameNode(a)) f.changed = true;
      } else {
        todo.push_back({&a, 0, results.size(), false});
      }
      continue;
    }
    F g = fs(f.term->symbol());
    auto first = results.begin() + static_cast<std::ptrdiff_t>(f.start);
    T r = *f.term;
    if (f.changed || !(g == f.term->symbol())) {
      std::vector<T> done(std::make_move_iterator(first), std::make_move_iterator(results.end()));
      r = T::Fun(std::move(g), std::move(done));
    }
    results.erase(first, results.end());
    bool changed = !r.sameNode(*f.term);
    todo.pop_back();
    if (todo.empty()) return r;
    results.push_back(std::move(r));
    if (changed) todo.back().changed = true;
  }
}

}  // namespace detail

/// Maps the symbol mapper `fs` and the variable mapper `fv` over every
/// occurrence; shape and argument order stay. Where the types stay too,
/// unchanged subterms are shared with `t`.
template <class F, class V, class FS, class FV>
auto map(FS&& fs, FV&& fv, const Term<F, V>& t) {
  using G = std::decay_t<decltype(fs(t.symbol()))>;
  using W = std::decay_t<decltype(fv(std::declval<const V&>()))>;
  using Out = Term<G, W>;
  if constexpr (std::is_same_v<G, F> && std::is_same_v<W, V> && std::equality_comparable<F> &&
                std::equality_comparable<V>) {
    return detail::mapSharing(fs, fv, t);
  } else {
    return fold([&](const V& x) { return Out::Var(fv(x)); },
                [&](const F& f, std::vector<Out> args) { return Out::Fun(fs(f), std::move(args)); }, t);
  }
}

}  // namespace term

/// "Var x" or "Fun f [args]", enclosed as a field.
template <class F, class V>
struct Show<Term<F, V>> {
  static void put(std::string& out, int d, const Term<F, V>& t) {
    // Either a term still to write at some level or a fixed piece of text.
    struct Item {
      const Term<F, V>* term;
      int level;
      const char* text;
    };
    std::vector<Item> todo{{&t, d, nullptr}};
    while (!todo.empty()) {
      Item it = todo.back();
      todo.pop_back();
      if (it.text) {
        out += it.text;
        continue;
      }
      const Term<F, V>& u = *it.term;
      bool enclose = it.level >= 11;
      if (enclose) out += '(';
      if (u.isVar()) {
        out += "Var ";
        showsPrec(out, 11, u.variable());
        if (enclose) out += ')';
        continue;
      }
      out += "Fun ";
      showsPrec(out, 11, u.symbol());
      out += ' ';
      const auto& args = u.args();
      if (args.empty()) {
        out += "[]";
        if (enclose) out += ')';
        continue;
      }
      out += '[';
      if (enclose) todo.push_back({nullptr, 0, ")"});
      todo.push_back({nullptr, 0, "]"});
      for (std::size_t i = args.size(); i-- > 0;) {
        todo.push_back({&args[i], 0, nullptr});
        if (i > 0) todo.push_back({nullptr, 0, ","});
      }
    }
  }
};

}  // namespace rewriting
