#pragma once
// Writing a compact problem in the problem format: the text that the
// general writer (`prettyWST` with `document::string` for names) gives for
// the same problem laid out at `pageWidth`, ribbon `ribbonFraction`.
//
// A rule whose one-line form fits on its line is written straight from its
// nodes; only a rule that has to be broken gets a document and the
// renderer. Lists (VAR, SIG, the symbols of a property) are filled line by
// line as the renderer fills them.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "Data/Rewriting/Problem/Compact.h"

namespace rewriting::compact {

/// The page width the tool lays problems out at.
inline constexpr std::int64_t pageWidth = 400;
/// The ribbon fraction the tool lays problems out with: a line's text may
/// fill the page.
inline constexpr float ribbonFraction = 1.0f;

/// Takes written text in order, in pieces of any size: the text gathered
/// into chunks of some 64 KB, and a longer text (such as a long comment)
/// as one piece of its own.
using Sink = std::function<void(std::string_view)>;

/// Hands the problem format of `p` to `sink`: the blocks STARTTERM,
/// STRATEGY, VAR, THEORY, SIG, RULES and COMMENT as the general writer lays
/// them out, ending with the line break after the last ")".
void writeProblem(const Problem& p, const Sink& sink);

/// The text that `writeProblem` hands out, in one string.
std::string writeProblem(const Problem& p);

}  // namespace rewriting::compact
