/*
 * Makes documents out of pooled, reference-counted nodes and takes them apart again. The builders
 * simplify as they go: empty parts vanish from concatenations, a lone part is returned as it is,
 * and constant pieces such as a space or a line break are shared. A new node starts with one
 * reference, which Access::adopt hands to the returned handle without counting again. When the
 * last handle goes, release gives the block back with the byte size it was taken with, because
 * that size selects the free list.
 */
#include "document/Doc.h"

#include <cstring>
#include <new>
#include <string>

#include "document/Node.h"
#include "text/Utf8.h"

namespace document {
namespace detail {

namespace {

// Free lists of blocks of 16, 32, ..., 512 bytes, refilled from chunks
// that are kept for the life of the thread. A chunk is handed out in
// order, as the blocks are asked for.
class Pool {
 public:
  static constexpr std::size_t kClasses = 32;
  static constexpr std::size_t kChunk = 256 * 1024;

  // Sizes are rounded up to a multiple of 16: 40 bytes fall in class 2 and get a block of 48. The
  // last class serves 497 to 512 bytes; from 513 on the request goes to the global allocator.
  void* take(std::size_t size) {
    std::size_t c = (size - 1) / 16;
    if (c >= kClasses) return ::operator new(size);
    if (Block* b = free_[c]) {
      free_[c] = b->next;
      return b;
    }
    std::size_t bytes = 16 * (c + 1);
    // Both pointers start out null, so the first request finds no room and fetches a chunk.
    if (static_cast<std::size_t>(end_ - next_) < bytes) {
      next_ = static_cast<char*>(::operator new(kChunk));
      end_ = next_ + kChunk;
    }
    void* p = next_;
    next_ += bytes;
    return p;
  }

  // The size must fall in the same class as the one given to take. A smaller block on a larger
  // class's list would later be handed out for more bytes than it has.
  void give(void* p, std::size_t size) {
    std::size_t c = (size - 1) / 16;
    if (c >= kClasses) {
      ::operator delete(p);
      return;
    }
    auto* b = static_cast<Block*>(p);
    b->next = free_[c];
    free_[c] = b;
  }

 private:
  struct Block {
    Block* next;
  };

  Block* free_[kClasses] = {};
  // The rest of the newest chunk; what is left of an older one when a
  // block did not fit is not used.
  char* next_ = nullptr;
  char* end_ = nullptr;
};

Pool& pool() {
  // Never destroyed: nodes of shared documents may outlive everything else.
  thread_local Pool* p = new Pool();
  return *p;
}

}  // namespace

void* Node::operator new(std::size_t size) { return pool().take(size); }

void Node::operator delete(void* p, std::size_t size) { pool().give(p, size); }

// A null pointer, the empty document, is ignored. Each turn of the loop destroys one node whose
// count has already reached zero and queues the children that reach zero with it, so a deep
// document lengthens the list and not the call stack.
void release(const Counted* counted) {
  if (!counted || --counted->refs != 0) return;
  const Node* n = static_cast<const Node*>(counted);
  // Children whose last handle goes away are collected here instead of
  // being released from inside their parent's destructor. This runs in
  // destructors, also while memory is exhausted: a child that finds no room
  // on the list is left to the end of the process, which is then near.
  std::vector<const Node*> dying;
  auto drop = [&](Doc& d) {
    // Stealing leaves the handle null, so the handle's own destructor finds nothing to count down
    // a second time.
    const Node* c = Access::steal(d);
    if (c && --c->refs == 0) {
      try {
        dying.push_back(c);
      } catch (const std::bad_alloc&) {
      }
    }
  };
  for (;;) {
    auto* m = const_cast<Node*>(n);
    // Node has no virtual destructor, so each case casts to the concrete type to run the right
    // destructor and pass the right size.
    switch (m->kind) {
      case Kind::Text: {
        auto* t = static_cast<TextNode*>(m);
        // The characters lie behind the node in the same block, so a plain delete would report too
        // small a size. The size is read before the destructor runs.
        std::size_t bytes = sizeof(TextNode) + t->size;
        t->~TextNode();
        Node::operator delete(t, bytes);
        break;
      }
      case Kind::FlatAlt: {
        auto* a = static_cast<AltNode*>(m);
        drop(a->dflt);
        drop(a->flat);
        delete a;
        break;
      }
      case Kind::Beside: {
        auto* b = static_cast<BesideNode*>(m);
        drop(b->first);
        drop(b->second);
        delete b;
        break;
      }
      case Kind::Cat: {
        auto* c = static_cast<CatNode*>(m);
        std::size_t count = c->count;
        for (std::size_t i = 0; i < count; ++i) {
          drop(c->parts()[i]);
          // The parts were constructed in place behind the node, so the node's destructor does not
          // reach them.
          c->parts()[i].~Doc();
        }
        c->~CatNode();
        Node::operator delete(c, sizeof(CatNode) + count * sizeof(Doc));
        break;
      }
      case Kind::Nest:
      case Kind::Group:
      case Kind::Align:
      case Kind::Flatten:
      case Kind::Underline: {
        auto* w = static_cast<WrapNode*>(m);
        drop(w->child);
        delete w;
        break;
      }
      case Kind::Enclose: {
        auto* e = static_cast<EncloseNode*>(m);
        drop(e->l);
        drop(e->r);
        drop(e->s);
        for (Doc& d : e->ds) drop(d);
        delete e;
        break;
      }
      case Kind::Column:
      case Kind::Nesting:
        delete static_cast<FnNode*>(m);
        break;
      // The records and text are plain data with no handles in them, so there are no children to
      // drop.
      case Kind::Tree: {
        auto* t = static_cast<TreeNode*>(m);
        std::size_t bytes = t->bytes;
        t->~TreeNode();
        Node::operator delete(t, bytes);
        break;
      }
      case Kind::Line:
        delete m;
        break;
    }
    if (dying.empty()) return;
    n = dying.back();
    dying.pop_back();
  }
}

}  // namespace detail

namespace {

using detail::Access;
using detail::Kind;

template <class N, class... Args>
Doc make(Args&&... args) {
  return Access::adopt(new N(std::forward<Args>(args)...));
}

// One allocation holds the node and its characters, with no terminator. The caller supplies the
// width, as the byte count can differ from it.
Doc makeText(std::string_view s, std::int64_t width) {
  void* mem = detail::Node::operator new(sizeof(detail::TextNode) + s.size());
  auto* t = ::new (mem) detail::TextNode(s.size(), width);
  if (!s.empty()) std::memcpy(t + 1, s.data(), s.size());
  return Access::adopt(t);
}

// Shared documents, made once and kept for the life of the program.
const Doc& hardLine() {
  static const Doc* d = new Doc(Access::adopt(new detail::Node(Kind::Line)));
  return *d;
}

const Doc& spaceDoc() {
  static const Doc* d = new Doc(makeText(" ", 1));
  return *d;
}

const Doc& lineDoc() {
  static const Doc* d = new Doc(make<detail::AltNode>(hardLine(), spaceDoc()));
  return *d;
}

const Doc& linebreakDoc() {
  static const Doc* d = new Doc(make<detail::AltNode>(hardLine(), Doc()));
  return *d;
}

const Doc& softlineDoc() {
  static const Doc* d = new Doc(make<detail::WrapNode>(Kind::Group, lineDoc()));
  return *d;
}

// Printable ASCII characters, made once.
const Doc& asciiChar(char c) {
  // The index must be below 128, which both callers check. Entry 10 is a literal newline of width
  // 1: char_ turns a newline into a line before getting here, but text("\n") does reach it.
  static Doc* table = [] {
    auto* t = new Doc[128];
    for (int i = 0; i < 128; ++i) {
      char c = static_cast<char>(i);
      t[i] = makeText(std::string_view(&c, 1), 1);
    }
    return t;
  }();
  return table[static_cast<unsigned char>(c)];
}

}  // namespace

Doc char_(char32_t c) {
  if (c == U'\n') return lineDoc();
  if (c < 0x80) return asciiChar(static_cast<char>(c));
  std::string s;
  text::appendUtf8(s, c);
  // The width is 1 however many bytes the encoding takes; U+00E9 is two bytes wide in memory and
  // one column in the layout.
  return makeText(s, 1);
}

Doc text(std::string_view s) {
  if (s.empty()) return Doc();
  if (s.size() == 1 && static_cast<unsigned char>(s[0]) < 0x80) return asciiChar(s[0]);
  return makeText(s, static_cast<std::int64_t>(text::codePoints(s)));
}

// Empty runs are skipped but each newline counts: "a\n\nb" becomes a, line, line, b, and "a\n"
// becomes a, line.
Doc string(std::string_view s) {
  std::size_t nl = s.find('\n');
  if (nl == std::string_view::npos) return text(s);
  std::vector<Doc> parts;
  std::size_t start = 0;
  for (;;) {
    std::string_view run = s.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (!run.empty()) parts.push_back(text(run));
    if (nl == std::string_view::npos) break;
    parts.push_back(lineDoc());
    start = nl + 1;
    nl = s.find('\n', start);
  }
  return hcat(std::move(parts));
}

Doc int_(std::int64_t n) { return text(std::to_string(n)); }

Doc space() { return spaceDoc(); }
Doc line() { return lineDoc(); }
Doc linebreak() { return linebreakDoc(); }
Doc softline() { return softlineDoc(); }

Doc beside(Doc a, Doc b) {
  if (a.isEmpty()) return b;
  if (b.isEmpty()) return a;
  return make<detail::BesideNode>(std::move(a), std::move(b));
}

// Moves the non-empty documents to the front of the caller's array, then picks the smallest form:
// nothing, the document itself, a Beside for two, or a Cat for three or more. The array's contents
// are used up.
Doc detail::cat(Doc* ds, std::size_t n) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (ds[i].isEmpty()) continue;
    if (kept != i) ds[kept] = std::move(ds[i]);
    ++kept;
  }
  if (kept == 0) return Doc();
  if (kept == 1) return std::move(ds[0]);
  if (kept == 2) return beside(std::move(ds[0]), std::move(ds[1]));
  void* mem = detail::Node::operator new(sizeof(detail::CatNode) + kept * sizeof(Doc));
  auto* c = ::new (mem) detail::CatNode(kept);
  // The memory behind the node is raw, so the handles are constructed there; assigning would read
  // an old value that does not exist.
  for (std::size_t i = 0; i < kept; ++i) ::new (static_cast<void*>(c->parts() + i)) Doc(std::move(ds[i]));
  return Access::adopt(c);
}

Doc hcat(std::vector<Doc> ds) { return detail::cat(ds.data(), ds.size()); }

// Elements of an initializer list are const and can only be copied. Up to eight go through a local
// array, which spares a vector.
Doc hcat(std::initializer_list<Doc> ds) {
  constexpr std::size_t kFixed = 8;
  if (ds.size() > kFixed) return hcat(std::vector<Doc>(ds));
  Doc parts[kFixed];
  std::size_t n = 0;
  for (const Doc& d : ds) parts[n++] = d;
  return detail::cat(parts, n);
}

Doc nest(std::int64_t amount, Doc d) {
  if (d.isEmpty()) return d;
  return make<detail::WrapNode>(Kind::Nest, std::move(d), amount);
}

Doc column(std::function<Doc(std::int64_t)> f) { return make<detail::FnNode>(Kind::Column, std::move(f)); }

Doc nesting(std::function<Doc(std::int64_t)> f) { return make<detail::FnNode>(Kind::Nesting, std::move(f)); }

Doc align(Doc d) {
  if (d.isEmpty()) return d;
  const detail::Node* n = detail::node(d);
  if (n->kind == Kind::Nest) {
    // `align` of `nest` is one node: a nest that nothing else holds becomes
    // it, since no one can see the change.
    if (n->refs == 1) {
      const_cast<detail::Node*>(n)->kind = Kind::Align;
      return d;
    }
    // Other handles still see this nest, so it stays unchanged and the new node shares its child.
    const auto* w = static_cast<const detail::WrapNode*>(n);
    return make<detail::WrapNode>(Kind::Align, w->child, w->amount);
  }
  return make<detail::WrapNode>(Kind::Align, std::move(d));
}

Doc flatten(Doc d) {
  // Empty and text documents contain no line break, so a wrapper would change nothing.
  if (d.isEmpty() || detail::node(d)->kind == Kind::Text) return d;
  return make<detail::WrapNode>(Kind::Flatten, std::move(d));
}

Doc group(Doc d) {
  if (d.isEmpty() || detail::node(d)->kind == Kind::Text) return d;
  return make<detail::WrapNode>(Kind::Group, std::move(d));
}

namespace {

Doc joinWith(const Doc& sep, std::vector<Doc> ds) {
  // Returning here also keeps 2 * size - 1 below from wrapping around at size zero.
  if (ds.empty()) return Doc();
  std::vector<Doc> parts;
  parts.reserve(2 * ds.size() - 1);
  for (std::size_t i = 0; i < ds.size(); ++i) {
    // Separators go in by position, before hcat drops empty documents, so a, empty, b still gets
    // two separators between a and b.
    if (i > 0) parts.push_back(sep);
    parts.push_back(std::move(ds[i]));
  }
  return hcat(std::move(parts));
}

}  // namespace

Doc fillSep(std::vector<Doc> ds) { return joinWith(softlineDoc(), std::move(ds)); }

Doc vcat(std::vector<Doc> ds) { return joinWith(linebreakDoc(), std::move(ds)); }

// An Enclose node needs two or more documents. With none the result is just l and r, and with one
// there is nothing to separate, so s is not used.
Doc encloseSep(Doc l, Doc r, Doc s, std::vector<Doc> ds) {
  if (ds.empty()) return beside(std::move(l), std::move(r));
  if (ds.size() == 1) return hcat({std::move(l), std::move(ds[0]), std::move(r)});
  return make<detail::EncloseNode>(std::move(l), std::move(r), std::move(s), std::move(ds));
}

std::vector<Doc> punctuate(Doc p, std::vector<Doc> ds) {
  // Comparing i + 1 avoids the wraparound that size() - 1 would have on an empty list.
  for (std::size_t i = 0; i + 1 < ds.size(); ++i) ds[i] = beside(std::move(ds[i]), p);
  return ds;
}

// An empty document is wrapped too, so the child of this node may be null.
Doc underline(Doc d) { return make<detail::WrapNode>(Kind::Underline, std::move(d)); }

}  // namespace document
