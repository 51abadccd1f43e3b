/*
 * Builds the document pieces that the header's writer templates assemble, and compiles those
 * templates once for string names and variables.
 */
#include "Data/Rewriting/Problem/Pretty.h"

#include <cstdint>

namespace rewriting::problem {

document::Doc block(std::string_view name, document::Doc body) {
  // The keyword, aligned after the "(", stands one column in already.
  constexpr auto kNest = static_cast<std::int64_t>(layout::bodyIndent) - 1;
  // The line break before ")" lies outside the align, so ")" returns to the surrounding
  // indentation; the trailing one lets `prettyWST` join blocks with a plain `hcat`.
  return document::hcat({document::char_(U'('),
                         document::align(document::nest(
                             kNest, document::hcat({document::text(name), document::linebreak(), std::move(body)}))),
                         document::linebreak(), document::char_(U')'), document::linebreak()});
}

namespace detail {

document::Doc commaList(std::vector<document::Doc> ds) {
  // Each comma is attached to the item before it, so a wrapped line never starts with one.
  return document::fillSep(document::punctuate(document::char_(U','), std::move(ds)));
}

document::Doc heading(std::string_view name, document::Doc body) {
  std::string title(name);
  title += ':';
  // The 3 counts from the heading's own column; a body that aligns itself, such as the rules,
  // keeps its own column instead.
  return document::align(document::nest(
      3, document::hcat({document::underline(document::text(title)), document::space(), std::move(body)})));
}

}  // namespace detail

// Pairs with the header's `extern template`, which stops including files from instantiating this
// themselves.
template document::Doc prettyWST<std::string, std::string>(const Printer<std::string>&, const Printer<std::string>&,
                                                           const Problem<std::string, std::string>&);
template document::Doc prettyProblem<std::string, std::string>(const Printer<std::string>&, const Printer<std::string>&,
                                                               const Problem<std::string, std::string>&);

}  // namespace rewriting::problem
