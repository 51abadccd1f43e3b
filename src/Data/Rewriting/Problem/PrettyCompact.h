#pragma once
// Writing a compact problem in the problem format: the text that the
// general writer (`prettyWST` with `document::string` for names) gives for
// the same problem laid out at page width 400, ribbon 1.0.
//
// A rule whose one-line form fits on its line is written straight from its
// nodes; only a rule that has to be broken gets a document and the
// renderer. Lists (VAR, SIG, the symbols of a property) are filled line by
// line as the renderer fills them.

#include <functional>
#include <string>
#include <string_view>

#include "Data/Rewriting/Problem/Compact.h"

namespace rewriting::compact {

/// Takes written text in order, in pieces of up to some 64 KB.
using Sink = std::function<void(std::string_view)>;

/// Hands the problem format of `p` to `sink`: the blocks STARTTERM,
/// STRATEGY, VAR, THEORY, SIG, RULES and COMMENT as the general writer lays
/// them out, ending with the line break after the last ")".
void writeProblem(const Problem& p, const Sink& sink);

/// The text that `writeProblem` hands out, in one string.
std::string writeProblem(const Problem& p);

}  // namespace rewriting::compact
