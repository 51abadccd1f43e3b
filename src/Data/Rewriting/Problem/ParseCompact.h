#pragma once
// The fast reader of whole problems: the text in memory, read byte by byte
// straight into the compact form, with no backtracking copies and no
// recursion on the nesting of terms.
//
// It yields exactly the problem that the exact reader (Parse.h) yields,
// or nothing where it cannot vouch for the text: a text the exact reader
// rejects (no block, text outside the blocks, a "(" never closed), bytes
// that do not decode, a file not read to its end, or a problem too big for
// the compact form's 32-bit numbers. On nothing, a caller runs the exact
// reader on the same bytes, which then gives the exact report:
//
//   auto file = textio::TextReader::readFile(path);
//   auto p = file ? rewriting::compact::tryReadProblemFrom(file.value()) : std::nullopt;
//   if (p) use(*p);
//   else use(rewriting::problem::parseTextReaderIO(path, std::move(file)));
//
// The name table may hold names that no field of the problem refers to
// (those of a block read again as comment text, and of rules that a later
// RULES block replaced), and the node store the nodes of such rules.

#include <optional>
#include <string>
#include <string_view>

#include "Data/Rewriting/Problem/Compact.h"
#include "textio/TextReader.h"

namespace rewriting::compact {

/// The problem of the UTF-8 text `text`, or nothing when the fast reader
/// cannot vouch for it.
std::optional<Problem> tryReadProblem(std::string_view text);

/// The problem of `bytes` in the character set `codeset` (a name such as
/// `textio::localeCodeset` gives), or nothing when they do not decode or
/// the fast reader cannot vouch for the text.
std::optional<Problem> tryReadProblemIn(std::string_view codeset, std::string_view bytes);

/// The problem of a file that `textio::TextReader::readFile` read whole, in
/// its decoder's character set; nothing when a read failed before the end
/// (or `file` is no reader in memory), when the bytes do not decode, or
/// when the fast reader cannot vouch for the text. `file` is left as it
/// was, for the exact reader.
std::optional<Problem> tryReadProblemFrom(const textio::TextReader& file);

/// The problem of the file `path` (a regular file, a pipe, a device), read
/// to its end and decoded in the locale's character set; nothing on any
/// failure at all, as `tryReadProblemFrom`, or when it cannot be opened.
std::optional<Problem> tryReadProblemFile(const std::string& path);

}  // namespace rewriting::compact
