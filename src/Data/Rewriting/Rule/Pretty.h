#pragma once
// The rule printer: left-hand side, arrow and right-hand side; the right
// side moves to the next line, two columns in, when it does not fit.

#include <string>
#include <type_traits>

#include "Data/Rewriting/Rule/Type.h"
#include "Data/Rewriting/Term/Pretty.h"
#include "document/Doc.h"
#include "document/Pretty.h"

namespace rewriting::rule {

/// The rule as its left side, a space, `arrow`, a soft line break and its
/// right side, nested 2 from the column where the rule begins.
template <class F, class V>
document::Doc prettyRule(const document::Doc& arrow, const Printer<std::type_identity_t<F>>& fun,
                         const Printer<std::type_identity_t<V>>& var, const Rule<F, V>& r) {
  document::Doc lhs = term::prettyTerm<F, V>(fun, var, r.lhs);
  document::Doc rhs = term::prettyTerm<F, V>(fun, var, r.rhs);
  return document::align(document::nest(
      2, document::beside(std::move(lhs), document::space(), arrow, document::softline(), std::move(rhs))));
}

extern template document::Doc prettyRule<std::string, std::string>(const document::Doc&, const Printer<std::string>&,
                                                                   const Printer<std::string>&,
                                                                   const Rule<std::string, std::string>&);

}  // namespace rewriting::rule

namespace document {

/// A rule written with "->" and the generic pretty forms of its names.
template <class F, class V>
struct Pretty<rewriting::Rule<F, V>> {
  static document::Doc pretty(const rewriting::Rule<F, V>& r) {
    return rewriting::rule::prettyRule<F, V>(
        document::text("->"), [](const F& f) { return document::pretty(f); },
        [](const V& x) { return document::pretty(x); }, r);
  }
};

}  // namespace document
