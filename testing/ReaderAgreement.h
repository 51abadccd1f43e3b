#pragma once
// Test support: the fast reader held against the exact reader on one
// text. Where the fast reader vouches for a text, its problem must be the
// exact reader's, field by field; where the exact reader fails, the fast
// reader must not vouch.

#include <string>
#include <string_view>

#include "Data/Rewriting/Problem/Parse.h"
#include "Data/Rewriting/Problem/ParseCompact.h"

namespace rewriting::compact {

/// What the two readers made of one text.
struct ReaderComparison {
  bool exactReads = false;  // the exact reader read a problem
  bool fastReads = false;   // the fast reader vouched for the text
  std::string fault;        // empty unless the two disagree: what differs

  /// The fast reader fell back on a text that reads.
  bool fellBack() const { return exactReads && !fastReads; }
};

/// Reads `text` (UTF-8) with both readers and compares the outcomes.
inline ReaderComparison compareReaders(std::string_view text) {
  ReaderComparison c;
  problem::ProblemResult exact = problem::fromString(text);
  std::optional<Problem> fast = tryReadProblem(text);
  c.exactReads = exact.ok();
  c.fastReads = fast.has_value();
  if (!c.fastReads) return c;
  if (!c.exactReads) {
    c.fault = "the fast reader vouches for a text that does not read: " + problem::errorText(exact.error());
    return c;
  }
  std::string want = show(exact.value());
  std::string got = show(toTextProblem(*fast));
  if (got != want) c.fault = "the readers differ:\nexact: " + want + "\nfast:  " + got;
  return c;
}

}  // namespace rewriting::compact
