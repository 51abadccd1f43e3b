#pragma once
// Laying a document out at a page width, and writing the result as text.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "document/Doc.h"

namespace document {

/// A laid-out document: its characters and texts in order, with the line
/// breaks (and their indentation) and attribute changes between them.
struct Rendered {
  /// What stands between two stretches of `chars`.
  enum class Event : std::uint8_t {
    Line,         // a line break, then `indent` spaces
    UnderlineOn,  // underlining starts
    Reset,        // all attributes off, then underlining again if `underline`
  };
  /// An event and where it stands.
  struct Mark {
    std::size_t at;  // offset in `chars` before which the event stands
    Event event;
    bool underline;
    std::int64_t indent;
  };
  /// The characters and texts, in order.
  std::string chars;
  /// The line breaks and attribute changes, in order of `at`.
  std::vector<Mark> marks;
  /// Set when the layout met a hard line inside a flattened document that
  /// no choice caught; the stream ends there.
  bool failed = false;
};

/// Lays `doc` out on a page of `width` columns, with at most
/// `ribbon` * `width` characters on a line besides its indentation.
Rendered renderSmart(float ribbon, std::int64_t width, const Doc& doc);

/// The text of a laid-out document; underlining as ECMA-48 sequences.
std::string displayS(const Rendered& r);

/// Hands the text of a laid-out document to `write`, piece by piece.
void displayS(const Rendered& r, const std::function<void(std::string_view)>& write);

}  // namespace document
