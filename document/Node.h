#pragma once
// The nodes that documents are made of. Internal to the document layer:
// the builders make them, the renderer reads them, and nothing outside
// `document/` includes this header.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "document/Doc.h"

namespace document::detail {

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

struct Node : Counted {
  Kind kind;
  mutable std::int32_t flatWidth = kFlatUnknown;
  explicit Node(Kind k) : kind(k) {}
  // Nodes come from per-thread pools of fixed-size blocks: documents are
  // built from millions of small nodes.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size);
};

// Making handles of fresh nodes, and reaching the node of a handle.
struct Access {
  static Doc adopt(const Node* n) { return Doc(n); }
  static const Node* steal(Doc& d) { return static_cast<const Node*>(std::exchange(d.node_, nullptr)); }
  static const Node* node(const Doc& d) { return static_cast<const Node*>(d.node_); }
};

// The node of `d`; null for the empty document.
inline const Node* node(const Doc& d) { return Access::node(d); }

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

// Column and Nesting.
struct FnNode : Node {
  std::function<Doc(std::int64_t)> fn;
  FnNode(Kind k, std::function<Doc(std::int64_t)> f) : Node(k), fn(std::move(f)) {}
};

}  // namespace document::detail
