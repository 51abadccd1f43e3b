#pragma once
// Contexts: terms with exactly one hole.

#include <algorithm>
#include <compare>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "Data/Rewriting/Show.h"
#include "Data/Rewriting/Term/Type.h"

namespace rewriting {

/// `Hole`, or `Ctxt f before inner after`: the term f(before..., inner,
/// after...) whose argument after `before` is the context `inner`.
template <class F, class V>
class Ctxt {
 public:
  using Symbol = F;
  using Variable = V;

  /// One symbol of the chain from the root down to the hole.
  struct Layer {
    F symbol;
    std::vector<Term<F, V>> before;
    std::vector<Term<F, V>> after;
    friend bool operator==(const Layer&, const Layer&) = default;
  };

  /// The hole.
  Ctxt() = default;
  /// The context `f(before..., inner, after...)`.
  Ctxt(F f, std::vector<Term<F, V>> before, Ctxt inner, std::vector<Term<F, V>> after)
      : layers_(std::move(inner.layers_)) {
    layers_.push_back(Layer{std::move(f), std::move(before), std::move(after)});
  }

  /// The hole.
  static Ctxt Hole() { return Ctxt(); }

  /// Holds for the hole.
  bool isHole() const { return layers_.empty(); }
  /// The symbol above the hole's argument (not for the hole).
  const F& symbol() const { return layers_.back().symbol; }
  /// The arguments before the one that holds the hole (not for the hole).
  const std::vector<Term<F, V>>& before() const { return layers_.back().before; }
  /// The arguments after the one that holds the hole (not for the hole).
  const std::vector<Term<F, V>>& after() const { return layers_.back().after; }
  /// The context inside the argument that holds the hole (not for the hole).
  Ctxt inner() const {
    Ctxt c;
    c.layers_.assign(layers_.begin(), layers_.end() - 1);
    return c;
  }
  /// The layers from the one just above the hole up to the root.
  const std::vector<Layer>& layers() const { return layers_; }

  friend bool operator==(const Ctxt& a, const Ctxt& b) { return a.layers_ == b.layers_; }

  /// `Hole` before every `Ctxt`; then symbol, terms before, inner context
  /// and terms after, in that order.
  friend std::weak_ordering operator<=>(const Ctxt& a, const Ctxt& b) {
    const std::size_t n = a.layers_.size();
    const std::size_t m = b.layers_.size();
    for (std::size_t k = 0;; ++k) {
      if (k == n || k == m) {
        if (n != m) return n < m ? std::weak_ordering::less : std::weak_ordering::greater;
        break;
      }
      const Layer& x = a.layers_[n - 1 - k];
      const Layer& y = b.layers_[m - 1 - k];
      if (auto c = compareValues(x.symbol, y.symbol); c != 0) return c;
      if (auto c = std::lexicographical_compare_three_way(x.before.begin(), x.before.end(), y.before.begin(),
                                                          y.before.end());
          c != 0)
        return c;
    }
    // Equal down to the hole: the terms after, from the innermost layer out.
    for (std::size_t j = 0; j < n; ++j) {
      const auto& xs = a.layers_[j].after;
      const auto& ys = b.layers_[j].after;
      if (auto c = std::lexicographical_compare_three_way(xs.begin(), xs.end(), ys.begin(), ys.end()); c != 0)
        return c;
    }
    return std::weak_ordering::equivalent;
  }

 private:
  // Innermost layer first, so that wrapping a context is cheap.
  std::vector<Layer> layers_;
};

namespace context {

/// The term that `c` becomes with `t` in its hole.
template <class F, class V>
Term<F, V> apply(const Ctxt<F, V>& c, Term<F, V> t) {
  for (const auto& layer : c.layers()) {
    std::vector<Term<F, V>> args;
    args.reserve(layer.before.size() + 1 + layer.after.size());
    args.insert(args.end(), layer.before.begin(), layer.before.end());
    args.push_back(std::move(t));
    args.insert(args.end(), layer.after.begin(), layer.after.end());
    t = Term<F, V>::Fun(layer.symbol, std::move(args));
  }
  return t;
}

}  // namespace context

/// "Hole", or "Ctxt f [before] inner [after]" enclosed as a field.
template <class F, class V>
struct Show<Ctxt<F, V>> {
  static void put(std::string& out, int d, const Ctxt<F, V>& c) {
    const auto& layers = c.layers();
    const std::size_t n = layers.size();
    for (std::size_t k = 0; k < n; ++k) {
      const auto& layer = layers[n - 1 - k];
      if (k > 0 || d >= 11) out += '(';
      out += "Ctxt ";
      showsPrec(out, 11, layer.symbol);
      out += ' ';
      showList(out, layer.before);
      out += ' ';
    }
    out += "Hole";
    for (std::size_t j = 0; j < n; ++j) {
      out += ' ';
      showList(out, layers[j].after);
      if (j + 1 < n || d >= 11) out += ')';
    }
  }
};

}  // namespace rewriting
