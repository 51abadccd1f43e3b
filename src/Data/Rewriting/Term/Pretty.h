#pragma once
// The term printer: a term as a document, with the look of each function
// symbol and variable left to the caller's printers.

#include <cstddef>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "Data/Rewriting/Term/Type.h"
#include "document/Applications.h"
#include "document/Doc.h"
#include "document/Pretty.h"

namespace rewriting {

/// A printer of function symbols or of variables.
template <class T>
using Printer = std::function<document::Doc(const T&)>;

namespace term {

namespace detail {

// The document of `t` built node by node from the printers' documents.
template <class F, class V>
document::Doc prettyTermNodes(const Printer<F>& fun, const Printer<V>& var, const Term<F, V>& t) {
  const document::Doc open = document::char_(U'(');
  const document::Doc close = document::char_(U')');
  const document::Doc comma = document::char_(U',');
  const document::Doc noArgs = document::encloseSep(open, close, comma, {});
  // Bottom-up with explicit stacks: `done` holds the documents of the
  // arguments finished so far, innermost last.
  struct Frame {
    const Term<F, V>* term;
    std::size_t next;
  };
  std::vector<Frame> todo{{&t, 0}};
  std::vector<document::Doc> done;
  while (!todo.empty()) {
    Frame& fr = todo.back();
    const Term<F, V>& u = *fr.term;
    if (u.isVar()) {
      done.push_back(var(u.variable()));
      todo.pop_back();
      continue;
    }
    const auto& args = u.args();
    if (fr.next < args.size()) {
      todo.push_back({&args[fr.next++], 0});
      continue;
    }
    if (args.size() == 1) {
      // One argument brings no choice: the symbol, "(", the argument, ")".
      document::Doc arg = std::move(done.back());
      done.back() = document::hcat({fun(u.symbol()), open, std::move(arg), close});
    } else if (args.empty()) {
      done.push_back(document::beside(fun(u.symbol()), noArgs));
    } else {
      auto first = done.end() - static_cast<std::ptrdiff_t>(args.size());
      std::vector<document::Doc> ds(std::make_move_iterator(first), std::make_move_iterator(done.end()));
      done.erase(first, done.end());
      done.push_back(document::beside(fun(u.symbol()), document::encloseSep(open, close, comma, std::move(ds))));
    }
    todo.pop_back();
  }
  return std::move(done.back());
}

// The document of `t` in one node, when every name's document is a text;
// nothing otherwise. Lays out exactly as `prettyTermNodes` would.
template <class F, class V>
std::optional<document::Doc> prettyTermTree(const Printer<F>& fun, const Printer<V>& var, const Term<F, V>& t) {
  document::Applications tree;
  // The terms still to visit, innermost last; most terms need no more
  // than the fixed part.
  constexpr std::size_t kFixed = 32;
  const Term<F, V>* fixed[kFixed];
  std::vector<const Term<F, V>*> more;
  std::size_t height = 0;
  auto push = [&](const Term<F, V>* u) {
    if (height < kFixed) {
      fixed[height] = u;
    } else {
      more.push_back(u);
    }
    ++height;
  };
  auto pop = [&] {
    --height;
    if (height < kFixed) return fixed[height];
    const Term<F, V>* u = more.back();
    more.pop_back();
    return u;
  };
  push(&t);
  while (height > 0) {
    const Term<F, V>& u = *pop();
    if (u.isVar()) {
      if (!tree.leaf(var(u.variable()))) return std::nullopt;
      continue;
    }
    const auto& args = u.args();
    if (!tree.apply(fun(u.symbol()), args.size())) return std::nullopt;
    for (std::size_t i = args.size(); i-- > 0;) {
      // A 10 MB problem is written in 181 ms, 212 ms without the prefetch
      // (bench/compact_writer_bench BM_GeneralProblem10MB, best median of 5).
      args[i].prefetch();
      push(&args[i]);
    }
  }
  return tree.finish();
}

}  // namespace detail

/// `fun` of the symbol and its arguments in parentheses, separated by ","
/// (one per line, aligned on the "(", when two or more do not fit); `var`
/// of a variable. A constant is written with "()".
template <class F, class V>
document::Doc prettyTerm(const Printer<std::type_identity_t<F>>& fun, const Printer<std::type_identity_t<V>>& var,
                         const Term<F, V>& t) {
  if (t.isVar()) return var(t.variable());
  // Names that are plain texts, as the tool's printers give them, make the
  // whole term one node over one text. A name of any other document builds
  // the term node by node, calling the printers afresh: they keep no state.
  if (auto tree = detail::prettyTermTree<F, V>(fun, var, t)) return std::move(*tree);
  return detail::prettyTermNodes<F, V>(fun, var, t);
}

extern template document::Doc prettyTerm<std::string, std::string>(const Printer<std::string>&,
                                                                   const Printer<std::string>&,
                                                                   const Term<std::string, std::string>&);

}  // namespace term
}  // namespace rewriting

namespace document {

/// A term with the generic pretty forms of its symbols and variables.
template <class F, class V>
struct Pretty<rewriting::Term<F, V>> {
  static Doc pretty(const rewriting::Term<F, V>& t) {
    return rewriting::term::prettyTerm<F, V>([](const F& f) { return document::pretty(f); },
                                             [](const V& x) { return document::pretty(x); }, t);
  }
};

}  // namespace document
