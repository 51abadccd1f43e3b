#pragma once
// Test support: problems compared field by field, and a written problem
// with the problem that its text reads back to.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Data/Rewriting/Problem/Parse.h"
#include "Data/Rewriting/Problem/Pretty.h"
#include "Data/Rewriting/Problem/PrettyCompact.h"
#include "Data/Rewriting/Rules/Ops.h"
#include "Data/Rewriting/Show.h"
#include "Data/Rewriting/Utils/Parse.h"
#include "document/Render.h"
#include "text/Utf8.h"

namespace rewriting::testing {

/// The problem in the problem format as corvel lays it out, at the tool's
/// page width unless another is given (corvel writes one more line feed
/// after it).
inline std::string written(const problem::TextProblem& p, std::int64_t width = compact::pageWidth) {
  return document::displayS(document::renderSmart(
      compact::ribbonFraction, width,
      problem::prettyWST<std::string, std::string>(document::string, document::string, p)));
}

namespace detail {

template <class T>
void compareField(std::string& out, std::string_view field, const T& a, const T& b) {
  if (!out.empty() || a == b) return;
  out = std::string(field) + " differ:\n  " + show(a) + "\n  " + show(b);
}

}  // namespace detail

/// The first field in which the two problems differ, with both values;
/// empty when they are equal.
inline std::string problemDifference(const problem::TextProblem& a, const problem::TextProblem& b) {
  std::string out;
  detail::compareField(out, "start terms", a.startTerms, b.startTerms);
  detail::compareField(out, "strategies", a.strategy, b.strategy);
  detail::compareField(out, "theories", a.theory, b.theory);
  detail::compareField(out, "rules", a.rules, b.rules);
  detail::compareField(out, "variables", a.variables, b.variables);
  detail::compareField(out, "symbols", a.symbols, b.symbols);
  detail::compareField(out, "signatures", a.signature, b.signature);
  detail::compareField(out, "comments", a.comment, b.comment);
  return out;
}

/// The comment that the written text of `p` reads back with: the COMMENT
/// block loses the white space that starts it and keeps the line feed
/// before its ")".
inline std::optional<std::string> commentReadBack(const problem::TextProblem& p) {
  if (!p.comment) return std::nullopt;
  std::string text = *p.comment + "\n";
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size() && isWhiteSpace(text::nextUtf8(text, i));) start = i;
  return text.substr(start);
}

/// How `back`, read from the written text of `written`, differs from it
/// beyond what the format loses by design: the comment comes back as
/// `commentReadBack` says, and `symbols`, which is not written, is made
/// from the rules. Empty when it differs in nothing else.
inline std::string readBackDifference(const problem::TextProblem& written, const problem::TextProblem& back) {
  problem::TextProblem expected = written;
  expected.comment = commentReadBack(written);
  expected.symbols = rules::funs(allRules(written.rules));
  return problemDifference(expected, back);
}

/// What goes wrong when `p` is written and read back: the text does not
/// read, or it reads back to a problem with a `readBackDifference`; the
/// text follows. Empty when nothing does.
inline std::string readBackMismatch(const problem::TextProblem& p) {
  std::string text = written(p);
  auto back = problem::fromString(text);
  if (!back.ok()) return "the written text does not read: " + problem::errorText(back.error()) + "\n" + text;
  std::string d = readBackDifference(p, back.value());
  return d.empty() ? d : "it reads back otherwise: " + d + "\n" + text;
}

}  // namespace rewriting::testing
