#pragma once
// The term printers' way to build a term's document: a whole nest of
// applications in one node over one text. Not part of the document
// interface; only the printers of terms use it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "document/Doc.h"
#include "text/Scratch.h"

namespace document {

/// Builds, in one node over one text, the document of nested applications:
/// an application is its head followed by `encloseSep` of "(", ")" and ","
/// over its arguments, a leaf is its text. Feed it in preorder: `apply`
/// announces the arguments that follow it, `leaf` stands alone.
class Applications {
 public:
  Applications();
  ~Applications();
  Applications(const Applications&) = delete;
  Applications& operator=(const Applications&) = delete;

  /// A leaf: `text` of this width.
  void leaf(std::string_view text, std::int64_t width);
  /// A leaf: the text of `name`, or nothing for `empty`. False, with
  /// nothing fed, when `name` is any other kind of document.
  bool leaf(const Doc& name);
  /// An application: `head` of this width, then its `args` arguments.
  void apply(std::string_view head, std::int64_t width, std::size_t args);
  /// An application: the text of `head` (nothing for `empty`), then its
  /// `args` arguments. False, with nothing fed, when `head` is any other
  /// kind of document.
  bool apply(const Doc& head, std::size_t args);
  /// The document, once the first item and all its arguments are fed.
  /// Nothing when the feeding is not complete or the text or a width grew
  /// too large for one node; the caller then builds the document by other
  /// means.
  std::optional<Doc> finish();


 private:
  struct Scratch;
  void done(std::uint32_t record, std::uint64_t width, bool breaks);
  text::Scratch<Scratch> s_;
};

}  // namespace document
