#pragma once
// The fast reader of whole problems: the text in memory, read byte by byte
// straight into the compact form, with no backtracking copies and no
// recursion on the nesting of terms.
//
// It yields exactly the problem that the exact reader (Parse.h) yields,
// or nothing where it cannot vouch for the text: a text the exact reader
// rejects (no block, text outside the blocks, a "(" never closed), bytes
// that are not well-formed UTF-8, or a problem too big for the compact
// form's 32-bit numbers. On nothing, a caller runs the exact reader,
// which then gives the exact report.
//
//   if (auto p = rewriting::compact::readProblemFile(path)) use(*p);
//   else use(rewriting::problem::parseFileIO(path));
//
// The name table may hold names that no field of the problem refers to
// (those of a block read again as comment text, and of rules that a later
// RULES block replaced), and the node store the nodes of such rules.

#include <optional>
#include <string>
#include <string_view>

#include "Data/Rewriting/Problem/Compact.h"

namespace rewriting::compact {

/// The problem of the UTF-8 text `text`, or nothing when the fast reader
/// cannot vouch for it.
std::optional<Problem> readProblem(std::string_view text);

/// The problem of `bytes` in the character set `codeset` (a name such as
/// `textio::localeCodeset` gives), or nothing when they do not decode or
/// the fast reader cannot vouch for the text.
std::optional<Problem> readProblemIn(std::string_view codeset, std::string_view bytes);

/// The problem of the regular file `path`, read whole and decoded in the
/// locale's character set, or nothing on any failure at all (a file that
/// cannot be opened or read, no regular file, bytes that do not decode, a
/// text the fast reader cannot vouch for). A pipe or a device is not read
/// at all, so that the exact reader still finds all of its bytes.
std::optional<Problem> readProblemFile(const std::string& path);

}  // namespace rewriting::compact
