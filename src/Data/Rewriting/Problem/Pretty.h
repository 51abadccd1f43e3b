#pragma once
// Writers of whole problems: the problem format (`prettyWST`), read back by
// the problem reader, and a summary for people to read (`prettyProblem`).

#include <concepts>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <variant>
#include <vector>

#include "Data/Rewriting/Problem/Format.h"
#include "Data/Rewriting/Problem/PrettyLayout.h"
#include "Data/Rewriting/Problem/Type.h"
#include "Data/Rewriting/Rule/Pretty.h"
#include "Data/Rewriting/Term/Pretty.h"
#include "document/Doc.h"
#include "document/Pretty.h"

namespace rewriting::problem {

/// One block of the problem format: "(" and `name`, the body on the next
/// line indented `layout::bodyIndent` from the "(", and ")" on a line of
/// its own, followed by a line break.
document::Doc block(std::string_view name, document::Doc body);

namespace detail {

template <class F, class V>
std::vector<document::Doc> rules(const std::vector<Rule<F, V>>& rs, const document::Doc& arrow, const Printer<F>& fun,
                                 const Printer<V>& var, std::vector<document::Doc> out = {}) {
  out.reserve(out.size() + rs.size());
  // The terms of the rules ahead are brought into the cache in stages: a
  // rule's two nodes, then their argument lists, then the nodes of their
  // arguments, each stage a few rules before the next one needs it. A
  // 10 MB problem is written in 181 ms, 297 ms without
  // (bench/compact_writer_bench BM_GeneralProblem10MB, best median of 5).
  constexpr std::size_t kStage = 4;
  auto lists = [](const Term<F, V>& t) {
    if (t.isFun()) __builtin_prefetch(t.args().data());
  };
  auto arguments = [](const Term<F, V>& t) {
    for (const auto& a : t.args()) a.prefetch();
  };
  const std::size_t n = rs.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i + 3 * kStage < n) {
      rs[i + 3 * kStage].lhs.prefetch();
      rs[i + 3 * kStage].rhs.prefetch();
    }
    if (i + 2 * kStage < n) {
      lists(rs[i + 2 * kStage].lhs);
      lists(rs[i + 2 * kStage].rhs);
    }
    if (i + kStage < n) {
      arguments(rs[i + kStage].lhs);
      arguments(rs[i + kStage].rhs);
    }
    out.push_back(rule::prettyRule<F, V>(arrow, fun, var, rs[i]));
  }
  return out;
}

template <class T>
std::vector<document::Doc> each(const std::vector<T>& xs, const Printer<T>& p) {
  std::vector<document::Doc> out;
  out.reserve(xs.size());
  for (const auto& x : xs) out.push_back(p(x));
  return out;
}

template <class T>
concept Hashable = requires(const T& x) {
  { std::hash<T>{}(x) } -> std::convertible_to<std::size_t>;
};

// The first occurrence of each value, in the order of first occurrences.
template <class T>
std::vector<const T*> firstOccurrences(const std::vector<T>& xs) {
  std::vector<const T*> out;
  if constexpr (Hashable<T>) {
    auto hash = [](const T* x) { return std::hash<T>{}(*x); };
    auto eq = [](const T* a, const T* b) { return *a == *b; };
    std::unordered_set<const T*, decltype(hash), decltype(eq)> seen(xs.size(), hash, eq);
    for (const T& x : xs)
      if (seen.insert(&x).second) out.push_back(&x);
  } else {
    for (const T& x : xs) {
      bool taken = false;
      for (const T* y : out)
        if (*y == x) {
          taken = true;
          break;
        }
      if (!taken) out.push_back(&x);
    }
  }
  return out;
}

// Items separated by ", ", filling the lines.
document::Doc commaList(std::vector<document::Doc> ds);

// An underlined "name:", a space and the body, later lines indented 3.
document::Doc heading(std::string_view name, document::Doc body);

}  // namespace detail

/// The problem in the problem format, names written by `fun` and `var`,
/// its blocks in `layout::blockOrder`.
template <class F, class V>
document::Doc prettyWST(const Printer<std::type_identity_t<F>>& fun, const Printer<std::type_identity_t<V>>& var,
                        const Problem<F, V>& p) {
  using layout::Block;
  std::vector<document::Doc> parts;
  for (Block b : layout::blockOrder) {
    switch (b) {
      case Block::StartTerm:
        if (p.startTerms == StartTerms::BasicTerms)
          parts.push_back(block(format::startTermBlockName, document::text(format::constructorBasedKeyword)));
        break;
      case Block::Strategy:
        if (p.strategy == Strategy::Innermost)
          parts.push_back(block(format::strategyBlockName, document::text(format::innermostKeyword)));
        if (p.strategy == Strategy::Outermost)
          parts.push_back(block(format::strategyBlockName, document::text(format::outermostKeyword)));
        break;
      case Block::Var:
        parts.push_back(
            block(format::varBlockName, document::align(document::fillSep(detail::each<V>(p.variables, var)))));
        break;
      case Block::Theory:
        if (p.theory) {
          std::vector<document::Doc> entries;
          entries.reserve(p.theory->size());
          for (const auto& entry : *p.theory) {
            if (const auto* sp = std::get_if<SymbolProperty<F>>(&entry)) {
              entries.push_back(
                  block(sp->name, document::align(document::fillSep(detail::each<F>(sp->symbols, fun)))));
            } else {
              const auto& eqs = std::get<Equations<F, V>>(entry).rules;
              entries.push_back(block(format::equationsKeyword,
                                      document::vcat(detail::rules<F, V>(
                                          eqs, document::text(format::equationSeparator), fun, var))));
            }
          }
          parts.push_back(block(format::theoryBlockName, document::align(document::vcat(std::move(entries)))));
        }
        break;
      case Block::Sig:
        if (p.signature) {
          std::vector<document::Doc> sig;
          sig.reserve(p.signature->size());
          for (const auto& [f, a] : *p.signature)
            sig.push_back(document::hcat(
                {document::char_(U'('), fun(f), document::space(), document::int_(a), document::char_(U')')}));
          parts.push_back(block(format::sigBlockName, document::align(document::fillSep(std::move(sig)))));
        }
        break;
      case Block::Rules: {
        auto rs = detail::rules<F, V>(p.rules.strictRules, document::text(format::strictArrow), fun, var);
        rs = detail::rules<F, V>(p.rules.weakRules, document::text(format::weakArrow), fun, var, std::move(rs));
        parts.push_back(block(format::rulesBlockName, document::align(document::vcat(std::move(rs)))));
        break;
      }
      case Block::Comment:
        if (p.comment) parts.push_back(block(format::commentBlockName, document::text(*p.comment)));
        break;
    }
  }
  return document::hcat(std::move(parts));
}

/// `prettyWST` with the generic pretty forms of the symbol and variable
/// types as printers.
template <class F, class V>
document::Doc prettyWST_(const Problem<F, V>& p) {
  return prettyWST<F, V>([](const F& f) { return document::pretty(f); }, [](const V& x) { return document::pretty(x); },
                         p);
}

/// A summary of the problem for people to read: start terms, strategy,
/// variables and function symbols (each once), theory, rules and comment,
/// each under an underlined heading.
template <class F, class V>
document::Doc prettyProblem(const Printer<std::type_identity_t<F>>& fun, const Printer<std::type_identity_t<V>>& var,
                            const Problem<F, V>& p) {
  auto listed = [](const auto& xs, const auto& printer) {
    std::vector<document::Doc> ds;
    for (const auto* x : detail::firstOccurrences(xs)) ds.push_back(printer(*x));
    return detail::commaList(std::move(ds));
  };
  document::Doc startTerms =
      detail::heading("Start-Terms", document::text(p.startTerms == StartTerms::AllTerms ? "all" : "basic terms"));
  document::Doc strategy = detail::heading("Strategy", document::text(p.strategy == Strategy::Innermost ? "innermost"
                                                                      : p.strategy == Strategy::Full ? "full rewriting"
                                                                                                     : "outermost"));
  document::Doc variables = detail::heading("Variables", listed(p.variables, var));
  document::Doc symbols = detail::heading("Function Symbols", listed(p.symbols, fun));
  document::Doc theory;
  if (p.theory) {
    std::vector<document::Doc> entries;
    entries.reserve(p.theory->size());
    for (const auto& entry : *p.theory) {
      if (const auto* sp = std::get_if<SymbolProperty<F>>(&entry)) {
        entries.push_back(document::hcat({document::text(sp->name), document::char_(U':'), document::space(),
                                          document::align(detail::commaList(detail::each<F>(sp->symbols, fun)))}));
      } else {
        const auto& eqs = std::get<Equations<F, V>>(entry).rules;
        entries.push_back(document::align(
            document::vcat(detail::rules<F, V>(eqs, document::text(format::equationSeparator), fun, var))));
      }
    }
    theory = detail::heading("Theory", document::align(document::vcat(std::move(entries))));
  }
  auto rs = detail::rules<F, V>(p.rules.strictRules, document::text(format::strictArrow), fun, var);
  rs = detail::rules<F, V>(p.rules.weakRules, document::text(format::weakArrow), fun, var, std::move(rs));
  document::Doc rules = detail::heading("Rules", document::align(document::vcat(std::move(rs))));
  document::Doc comment;
  if (p.comment) comment = detail::heading("Comment", document::text(*p.comment));
  document::Doc lb = document::linebreak();
  return document::hcat({std::move(startTerms), lb, std::move(strategy), lb, std::move(variables), lb,
                         std::move(symbols), lb, std::move(theory), lb, std::move(rules), lb, std::move(comment)});
}

extern template document::Doc prettyWST<std::string, std::string>(const Printer<std::string>&,
                                                                  const Printer<std::string>&,
                                                                  const Problem<std::string, std::string>&);
extern template document::Doc prettyProblem<std::string, std::string>(const Printer<std::string>&,
                                                                      const Printer<std::string>&,
                                                                      const Problem<std::string, std::string>&);

}  // namespace rewriting::problem

namespace document {

/// A problem's summary with the generic pretty forms of its names.
template <class F, class V>
struct Pretty<rewriting::Problem<F, V>> {
  static document::Doc pretty(const rewriting::Problem<F, V>& p) {
    return rewriting::problem::prettyProblem<F, V>([](const F& f) { return document::pretty(f); },
                                                   [](const V& x) { return document::pretty(x); }, p);
  }
};

}  // namespace document
