#include "document/Doc.h"

#include <string>

#include "text/Utf8.h"

namespace document {
namespace detail {

namespace {

// Free lists of blocks of 16, 32, ..., 128 bytes, refilled from chunks
// that are kept for the life of the thread.
class Pool {
 public:
  static constexpr std::size_t kClasses = 8;
  static constexpr std::size_t kChunk = 64 * 1024;

  void* take(std::size_t size) {
    std::size_t c = (size - 1) / 16;
    if (c >= kClasses) return ::operator new(size);
    if (!free_[c]) refill(c);
    Block* b = free_[c];
    free_[c] = b->next;
    return b;
  }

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

  void refill(std::size_t c) {
    std::size_t size = 16 * (c + 1);
    char* chunk = static_cast<char*>(::operator new(kChunk));
    chunks_.push_back(chunk);
    for (std::size_t off = 0; off + size <= kChunk; off += size) {
      auto* b = reinterpret_cast<Block*>(chunk + off);
      b->next = free_[c];
      free_[c] = b;
    }
  }

  Block* free_[kClasses] = {};
  std::vector<char*> chunks_;
};

Pool& pool() {
  // Never destroyed: nodes of shared documents may outlive everything else.
  thread_local Pool* p = new Pool();
  return *p;
}

}  // namespace

void* Node::operator new(std::size_t size) { return pool().take(size); }

void Node::operator delete(void* p, std::size_t size) { pool().give(p, size); }

void release(const Node* n) {
  if (!n || --n->refs != 0) return;
  // Children whose last handle goes away are collected here instead of
  // being released from inside their parent's destructor.
  std::vector<const Node*> dying;
  auto drop = [&](Doc& d) {
    const Node* c = Access::steal(d);
    if (c && --c->refs == 0) dying.push_back(c);
  };
  for (;;) {
    auto* m = const_cast<Node*>(n);
    switch (m->kind) {
      case Kind::Text:
        delete static_cast<TextNode*>(m);
        break;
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
        for (Doc& d : c->parts) drop(d);
        delete c;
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
      case Kind::Line:
      case Kind::Fail:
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

// Shared documents, made once and kept for the life of the program.
const Doc& hardLine() {
  static const Doc* d = new Doc(Access::adopt(new detail::Node(Kind::Line)));
  return *d;
}

const Doc& spaceDoc() {
  static const Doc* d = new Doc(make<detail::TextNode>(std::string(" "), 1));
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
  static Doc* table = [] {
    auto* t = new Doc[128];
    for (int i = 0; i < 128; ++i) t[i] = make<detail::TextNode>(std::string(1, static_cast<char>(i)), 1);
    return t;
  }();
  return table[static_cast<unsigned char>(c)];
}

// The number of code points, counted the way `text::nextUtf8` steps.
std::int64_t codePoints(std::string_view s) {
  std::int64_t n = 0;
  for (std::size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      ++i;
    } else {
      text::nextUtf8(s, i);
    }
    ++n;
  }
  return n;
}

}  // namespace

Doc char_(char32_t c) {
  if (c == U'\n') return lineDoc();
  if (c < 0x80) return asciiChar(static_cast<char>(c));
  std::string s;
  text::appendUtf8(s, c);
  return make<detail::TextNode>(std::move(s), 1);
}

Doc text(std::string_view s) {
  if (s.empty()) return Doc();
  if (s.size() == 1 && static_cast<unsigned char>(s[0]) < 0x80) return asciiChar(s[0]);
  return make<detail::TextNode>(std::string(s), codePoints(s));
}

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

Doc hcat(std::vector<Doc> ds) {
  std::size_t kept = 0;
  for (Doc& d : ds) {
    if (d.isEmpty()) continue;
    if (&ds[kept] != &d) ds[kept] = std::move(d);
    ++kept;
  }
  ds.resize(kept);
  if (kept == 0) return Doc();
  if (kept == 1) return std::move(ds[0]);
  if (kept == 2) return beside(std::move(ds[0]), std::move(ds[1]));
  return make<detail::CatNode>(std::move(ds));
}

Doc nest(std::int64_t amount, Doc d) {
  if (d.isEmpty()) return d;
  return make<detail::WrapNode>(Kind::Nest, std::move(d), amount);
}

Doc column(std::function<Doc(std::int64_t)> f) { return make<detail::FnNode>(Kind::Column, std::move(f)); }

Doc nesting(std::function<Doc(std::int64_t)> f) { return make<detail::FnNode>(Kind::Nesting, std::move(f)); }

Doc align(Doc d) {
  if (d.isEmpty()) return d;
  return make<detail::WrapNode>(Kind::Align, std::move(d));
}

Doc flatten(Doc d) {
  if (d.isEmpty() || d.node()->kind == Kind::Text) return d;
  return make<detail::WrapNode>(Kind::Flatten, std::move(d));
}

Doc group(Doc d) {
  if (d.isEmpty() || d.node()->kind == Kind::Text) return d;
  return make<detail::WrapNode>(Kind::Group, std::move(d));
}

namespace {

Doc joinWith(const Doc& sep, std::vector<Doc> ds) {
  if (ds.empty()) return Doc();
  std::vector<Doc> parts;
  parts.reserve(2 * ds.size() - 1);
  for (std::size_t i = 0; i < ds.size(); ++i) {
    if (i > 0) parts.push_back(sep);
    parts.push_back(std::move(ds[i]));
  }
  return hcat(std::move(parts));
}

}  // namespace

Doc fillSep(std::vector<Doc> ds) { return joinWith(softlineDoc(), std::move(ds)); }

Doc vcat(std::vector<Doc> ds) { return joinWith(linebreakDoc(), std::move(ds)); }

Doc encloseSep(Doc l, Doc r, Doc s, std::vector<Doc> ds) {
  if (ds.empty()) return beside(std::move(l), std::move(r));
  if (ds.size() == 1) return hcat({std::move(l), std::move(ds[0]), std::move(r)});
  return make<detail::EncloseNode>(std::move(l), std::move(r), std::move(s), std::move(ds));
}

std::vector<Doc> punctuate(Doc p, std::vector<Doc> ds) {
  for (std::size_t i = 0; i + 1 < ds.size(); ++i) ds[i] = beside(std::move(ds[i]), p);
  return ds;
}

Doc underline(Doc d) { return make<detail::WrapNode>(Kind::Underline, std::move(d)); }

}  // namespace document
