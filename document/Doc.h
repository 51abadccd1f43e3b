#pragma once
// Documents: text together with the places where a line may or must break
// and the indentation of the line after a break. A document is a handle to
// an immutable, reference-counted node; copies are cheap and one document
// may be part of many larger ones. Handles are not thread-safe. Releasing
// a document never recurses on its depth.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/Scratch.h"

namespace document {

class Doc;

namespace detail {

// The kinds of node. A character is a `Text` of width 1; `Group` stands for
// the choice of the flattened child (first) and the child itself (second);
// `Align` lays its child out with the current column as indentation, as the
// composition of `column`, `nesting` and `nest` would; `Enclose` is what
// `encloseSep` makes of two or more documents, held in one node; `Tree` is
// a whole nest of applications `head(arg,...,arg)` over one text (see
// `Applications`).
enum class Kind : std::uint8_t {
  Text,
  Line,
  FlatAlt,
  Beside,
  Cat,
  Nest,
  Group,
  Column,
  Nesting,
  Align,
  Flatten,
  Fail,
  Underline,
  Enclose,
  Tree,
};

// The width of a node's one-line form, worked out when first needed:
// unknown yet, or not fixed (it depends on where the node is laid out).
// Widths from kWideFlat up, and one-line forms that cannot be laid out at
// all, are kept as kWideFlat.
constexpr std::int32_t kFlatUnknown = -1;
constexpr std::int32_t kFlatNotFixed = -2;
constexpr std::int32_t kWideFlat = INT32_MAX;

struct Node {
  mutable std::uint32_t refs = 1;
  Kind kind;
  mutable std::int32_t flatWidth = kFlatUnknown;
  explicit Node(Kind k) : kind(k) {}
  // Nodes come from per-thread pools of fixed-size blocks: documents are
  // built from millions of small nodes.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size);
};

void release(const Node* n);
struct Access;

}  // namespace detail

/// A document; the default one is `empty`.
class Doc {
 public:
  Doc() noexcept = default;
  Doc(const Doc& other) noexcept : node_(other.node_) {
    if (node_) ++node_->refs;
  }
  Doc(Doc&& other) noexcept : node_(std::exchange(other.node_, nullptr)) {}
  Doc& operator=(const Doc& other) noexcept {
    Doc copy(other);
    std::swap(node_, copy.node_);
    return *this;
  }
  Doc& operator=(Doc&& other) noexcept {
    Doc taken(std::move(other));
    std::swap(node_, taken.node_);
    return *this;
  }
  ~Doc() { detail::release(node_); }

  /// Whether this is the empty document.
  bool isEmpty() const { return node_ == nullptr; }

  /// The node; null for the empty document.
  const detail::Node* node() const { return node_; }

 private:
  friend struct detail::Access;
  explicit Doc(const detail::Node* n) : node_(n) {}
  const detail::Node* node_ = nullptr;
};

namespace detail {

// Making handles of fresh nodes and taking nodes out of handles.
struct Access {
  static Doc adopt(const Node* n) { return Doc(n); }
  static const Node* steal(Doc& d) { return std::exchange(d.node_, nullptr); }
};

// The characters follow the node in the same allocation.
struct TextNode : Node {
  std::size_t size;
  std::int64_t width;
  TextNode(std::size_t n, std::int64_t w) : Node(Kind::Text), size(n), width(w) {}
  std::string_view text() const { return {reinterpret_cast<const char*>(this + 1), size}; }
};

struct AltNode : Node {
  Doc dflt;
  Doc flat;
  AltNode(Doc d, Doc f) : Node(Kind::FlatAlt), dflt(std::move(d)), flat(std::move(f)) {}
};

struct BesideNode : Node {
  Doc first;
  Doc second;
  BesideNode(Doc a, Doc b) : Node(Kind::Beside), first(std::move(a)), second(std::move(b)) {}
};

// The parts (two or more, none empty) follow the node in the same
// allocation.
struct CatNode : Node {
  std::size_t count;
  explicit CatNode(std::size_t n) : Node(Kind::Cat), count(n) {}
  Doc* parts() { return reinterpret_cast<Doc*>(this + 1); }
  const Doc* parts() const { return reinterpret_cast<const Doc*>(this + 1); }
};

// The concatenation of `n` documents, taken from `ds`.
Doc cat(Doc* ds, std::size_t n);

// Nest (with its amount), Group, Align (with the amount of a nest inside
// it: `align` of `nest`), Flatten and Underline.
struct WrapNode : Node {
  Doc child;
  std::int64_t amount = 0;
  WrapNode(Kind k, Doc c, std::int64_t a = 0) : Node(k), child(std::move(c)), amount(a) {}
};

// `align` of (`group` of (l, d0, linebreak, s, d1, ..., linebreak, s, dn), r).
struct EncloseNode : Node {
  Doc l, r, s;
  std::vector<Doc> ds;  // two or more
  EncloseNode(Doc l0, Doc r0, Doc s0, std::vector<Doc> ds0)
      : Node(Kind::Enclose), l(std::move(l0)), r(std::move(r0)), s(std::move(s0)), ds(std::move(ds0)) {}
};

// One application or leaf of a `TreeNode`, in preorder. Offsets are into
// the node's text; [begin, end) is its one-line form, [begin, head) its head.
struct TreeRecord {
  enum Shape : std::uint8_t {
    Flat,   // no argument list of two or more inside: never breaks
    Unary,  // one argument, which may break
    List,   // two or more arguments: a choice
  };
  std::uint32_t begin, head, end;
  std::uint32_t next;       // the record after this one's own records
  std::uint32_t width;      // of [begin, end)
  std::uint32_t headWidth;  // of [begin, head)
  Shape shape;
};

// A record table followed by the text, in one allocation.
struct TreeNode : Node {
  std::size_t bytes;  // of the whole allocation
  std::uint32_t count;
  std::uint32_t size;  // of the text
  TreeNode(std::size_t b, std::uint32_t c, std::uint32_t s) : Node(Kind::Tree), bytes(b), count(c), size(s) {}
  const TreeRecord* records() const { return reinterpret_cast<const TreeRecord*>(this + 1); }
  const char* chars() const { return reinterpret_cast<const char*>(records() + count); }
};

struct FnNode : Node {
  std::function<Doc(std::int64_t)> fn;
  FnNode(Kind k, std::function<Doc(std::int64_t)> f) : Node(k), fn(std::move(f)) {}
};

}  // namespace detail

/// The document that writes nothing.
inline Doc empty() { return Doc(); }

/// `line` for the newline character, else the character (width 1).
Doc char_(char32_t c);

/// The text unchanged, as wide as its number of code points; `empty` for
/// the empty text. A newline inside stays a character of the line.
Doc text(std::string_view s);

/// The text with each newline turned into `line` and each run of other
/// characters into `text`.
Doc string(std::string_view s);

/// The integer in decimal.
Doc int_(std::int64_t n);

/// One space.
Doc space();

/// A line break, or one space when flattened.
Doc line();

/// A line break, or nothing when flattened.
Doc linebreak();

/// One space when the rest fits, else a line break: `group` of `line`.
Doc softline();

/// `a` followed by `b`.
Doc beside(Doc a, Doc b);

/// The documents one after the other.
template <class... Ds>
Doc beside(Doc a, Doc b, Doc c, Ds... rest) {
  Doc parts[] = {std::move(a), std::move(b), std::move(c), std::move(rest)...};
  return detail::cat(parts, sizeof...(Ds) + 3);
}

/// The documents in order, with nothing between them.
Doc hcat(std::vector<Doc> ds);
/// The documents in order, with nothing between them.
Doc hcat(std::initializer_list<Doc> ds);

/// Line breaks inside `d` indented `amount` more than where it stands.
Doc nest(std::int64_t amount, Doc d);

/// The document that `f` gives for the column it is laid out in.
Doc column(std::function<Doc(std::int64_t)> f);

/// The document that `f` gives for the indentation in force.
Doc nesting(std::function<Doc(std::int64_t)> f);

/// Line breaks inside `d` indented to the column where `d` begins.
Doc align(Doc d);

/// The one-line form of `d`.
Doc flatten(Doc d);

/// `flatten` of `d` when that fits, else `d`.
Doc group(Doc d);

/// The documents with `softline` between neighbours.
Doc fillSep(std::vector<Doc> ds);

/// The documents with `linebreak` between neighbours.
Doc vcat(std::vector<Doc> ds);

/// `l`, the documents separated by `s`, `r`; broken one per line, aligned,
/// when two or more do not fit on the line.
Doc encloseSep(Doc l, Doc r, Doc s, std::vector<Doc> ds);

/// `p` appended to every document but the last.
std::vector<Doc> punctuate(Doc p, std::vector<Doc> ds);

/// `d`, shown underlined.
Doc underline(Doc d);

/// The text and width of a text or character document, or the empty text
/// for `empty`; false for any other document.
inline bool textOf(const Doc& d, std::string_view& s, std::int64_t& width) {
  const detail::Node* n = d.node();
  if (!n) {
    s = {};
    width = 0;
    return true;
  }
  if (n->kind != detail::Kind::Text) return false;
  const auto* t = static_cast<const detail::TextNode*>(n);
  s = t->text();
  width = t->width;
  return true;
}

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
  /// An application: `head` of this width, then its `args` arguments.
  void apply(std::string_view head, std::int64_t width, std::size_t args);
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
