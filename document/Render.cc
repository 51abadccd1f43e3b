#include "document/Render.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "document/Node.h"

namespace document {

namespace {

using detail::Kind;
using detail::Node;
using detail::node;

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
// Indentations, widths and the page width are kept within this bound so
// that sums of a few of them cannot overflow.
constexpr std::int64_t kBound = std::int64_t{1} << 60;

std::int64_t bounded(std::int64_t x) { return std::clamp(x, -kBound, kBound); }

std::int32_t addWidths(std::int32_t a, std::int32_t b) {
  if (a == detail::kFlatNotFixed || b == detail::kFlatNotFixed) return detail::kFlatNotFixed;
  std::int64_t sum = std::int64_t{a} + b;
  return sum >= detail::kWideFlat ? detail::kWideFlat : static_cast<std::int32_t>(sum);
}

// Calls `f` on each child that the one-line form of `n` lays out.
template <class Fn>
void forKids(const Node* n, Fn&& f) {
  switch (n->kind) {
    case Kind::FlatAlt:
      f(node(static_cast<const detail::AltNode*>(n)->flat));
      return;
    case Kind::Beside: {
      const auto* b = static_cast<const detail::BesideNode*>(n);
      f(node(b->first));
      f(node(b->second));
      return;
    }
    case Kind::Cat: {
      const auto* c = static_cast<const detail::CatNode*>(n);
      for (std::size_t i = 0; i < c->count; ++i) f(node(c->parts()[i]));
      return;
    }
    case Kind::Nest:
    case Kind::Group:
    case Kind::Align:
    case Kind::Flatten:
    case Kind::Underline:
      f(node(static_cast<const detail::WrapNode*>(n)->child));
      return;
    case Kind::Enclose: {
      const auto* e = static_cast<const detail::EncloseNode*>(n);
      f(node(e->l));
      for (std::size_t i = 0; i < e->ds.size(); ++i) {
        if (i > 0) f(node(e->s));
        f(node(e->ds[i]));
      }
      f(node(e->r));
      return;
    }
    default:
      return;
  }
}

// The width of the one-line form of `root`, remembered in every node on
// the way, without recursion.
std::int32_t flatWidth(const Node* root) {
  if (root->flatWidth != detail::kFlatUnknown) return root->flatWidth;
  auto known = [](const Node* n) { return !n || n->flatWidth != detail::kFlatUnknown; };
  auto width = [](const Node* n) { return n ? n->flatWidth : 0; };
  std::vector<std::pair<const Node*, bool>> todo{{root, false}};
  while (!todo.empty()) {
    auto [n, expanded] = todo.back();
    if (n->flatWidth != detail::kFlatUnknown) {
      todo.pop_back();
      continue;
    }
    switch (n->kind) {
      case Kind::Text: {
        std::int64_t w = static_cast<const detail::TextNode*>(n)->width;
        n->flatWidth =
            w >= detail::kWideFlat ? detail::kWideFlat : static_cast<std::int32_t>(std::max<std::int64_t>(w, 0));
        todo.pop_back();
        continue;
      }
      case Kind::Line:
        n->flatWidth = detail::kWideFlat;
        todo.pop_back();
        continue;
      case Kind::Column:
      case Kind::Nesting:
        n->flatWidth = detail::kFlatNotFixed;
        todo.pop_back();
        continue;
      default:
        break;
    }
    if (!expanded) {
      todo.back().second = true;
      forKids(n, [&](const Node* k) {
        if (!known(k)) todo.push_back({k, false});
      });
      continue;
    }
    std::int32_t w = 0;
    forKids(n, [&](const Node* k) { w = addWidths(w, width(k)); });
    n->flatWidth = w;
    todo.pop_back();
  }
  return root->flatWidth;
}

// One pending pair of the layout: a document (or the end of an underlined
// stretch) with the indentation in force for it.
struct Entry {
  const Node* doc;
  std::int64_t indent;
  std::uint32_t next;   // the entry below; always allocated earlier
  std::uint32_t part;   // for a concatenation or enclosed list: the next part;
                        // for a tree: the record
  std::uint32_t arg;    // for a tree: the argument whose turn it is
  bool flat;            // laid out as its one-line form
  bool endUnderline;    // not a document: underlining ends here
  bool outerUnderline;  // for endUnderline: the state to go back to
  std::uint8_t step;    // for a tree: what is left of the record (TreeStep)
};

// The steps of laying out one record of a tree. An application of two or
// more arguments is laid out as the choice that its head and `encloseSep`
// make: its head, being a text, changes nothing in the choice's fit test
// (the room left after it is the room before it less its width), so the
// choice may as well be made before the head.
enum TreeStep : std::uint8_t {
  kWhole,   // the record from its start
  kBroken,  // the second document of the record's choice: head, "(", first argument
  kBreak,   // the line break before the argument `arg`
  kComma,   // "," and the argument `arg`
  kClose,   // ")"
};

// What is needed to take a choice's second document instead of its first.
struct ChoicePoint {
  Entry second;
  std::uint32_t top;
  std::int64_t n, k, pos;
  bool underline;
  std::size_t arena, chars, marks, keep, trail;
};

// The fit test of one choice whose first document is being laid out. The
// room left is `limit - pos`; `fit` is set once the test has passed while
// a newer choice is still open (the verdict holds only once every newer
// choice is settled, and is undone if one of them takes its second document).
struct Test {
  ChoicePoint cp;
  std::int64_t limit;
  std::int64_t m;
  bool fit;
};

struct TrailEntry {
  std::size_t test;
  std::int64_t limit;
  bool fit;
};

// The renderer keeps the pending pairs as a persistent list in an arena, so
// that a choice can go back to the list it saw. Each choice's candidate is
// laid out for real; when a fit test fails the renderer goes back to its
// choice and lays out the second document. All open fit tests run on the
// same items at once. Since every open choice either began on the current
// line or was carried over a line break (with the room of the new line),
// the newest open test always has the least room: it is the one that
// fails first, and a failure always goes back to the newest choice. A test
// that passes while newer ones are open waits for them (`Test::fit`);
// changes to older tests are kept on a trail so that going back to a
// choice restores them. A choice whose one-line form alone is wider than
// the room is settled at once, without laying the candidate out.
class Renderer {
 public:
  Renderer(float ribbon, std::int64_t width) : width_(bounded(width)) {
    float prod = static_cast<float>(width_) * ribbon;
    float r = std::nearbyint(prod);
    if (std::isnan(r) || r <= 0.0f || width_ <= 0) {
      ribbon_ = 0;
    } else if (static_cast<double>(r) >= static_cast<double>(width_)) {
      ribbon_ = width_;
    } else {
      ribbon_ = static_cast<std::int64_t>(r);
    }
  }

  Rendered run(const Doc& doc) {
    if (!doc.isEmpty()) {
      cur_ = Entry{node(doc), 0, kNone, 0, 0, false, false, false, kWhole};
      haveCur_ = true;
    }
    for (;;) {
      if (!haveCur_) {
        if (top_ == kNone) break;
        pop();
      }
      step();
      if (out_.failed) break;
    }
    return std::move(out_);
  }

 private:
  void push(const Entry& e) {
    if (arena_.size() >= compactAt_) compact();
    Entry x = e;
    x.next = top_;
    arena_.push_back(x);
    top_ = static_cast<std::uint32_t>(arena_.size() - 1);
  }

  void pop() {
    std::uint32_t t = top_;
    cur_ = arena_[t];
    haveCur_ = true;
    top_ = cur_.next;
    if (t + 1 == arena_.size() && t >= protected_) arena_.pop_back();
  }

  // Lays out `cur_`; leaves `haveCur_` set when it was replaced by another
  // entry to lay out at once.
  void step() {
    // Not a copy: `cur_` was just written field by field, and reading it
    // back whole would stall. Every case reads what it needs of `e` before
    // it makes `cur_` anew, or reads fields that stay the same.
    const Entry& e = cur_;
    haveCur_ = false;
    if (e.endUnderline) {
      underline_ = e.outerUnderline;
      mark(Rendered::Event::Reset, e.outerUnderline, 0);
      return;
    }
    const Node* d = e.doc;
    switch (d->kind) {
      case Kind::Text: {
        const auto* t = static_cast<const detail::TextNode*>(d);
        emit(t->text(), t->width);
        return;
      }
      case Kind::Tree:
        tree(e);
        return;
      case Kind::Line:
        if (e.flat) {
          fail();
        } else {
          lineBreak(e.indent);
        }
        return;
      case Kind::FlatAlt: {
        const auto* a = static_cast<const detail::AltNode*>(d);
        const Doc& next = e.flat ? a->flat : a->dflt;
        if (!next.isEmpty()) replace(e, node(next), e.indent);
        return;
      }
      case Kind::Beside: {
        const auto* b = static_cast<const detail::BesideNode*>(d);
        Entry rest = e;
        rest.doc = node(b->second);
        push(rest);
        replace(e, node(b->first), e.indent);
        return;
      }
      case Kind::Cat: {
        const auto* c = static_cast<const detail::CatNode*>(d);
        // Long concatenations (a block's lines) are walked in order.
        if (e.part + 4 < c->count) __builtin_prefetch(node(c->parts()[e.part + 4]));
        if (e.part + 1 < c->count) {
          Entry rest = e;
          ++rest.part;
          push(rest);
        }
        Entry part = e;
        part.doc = node(c->parts()[e.part]);
        part.part = 0;
        part.step = kWhole;
        cur_ = part;
        haveCur_ = true;
        return;
      }
      case Kind::Nest: {
        const auto* w = static_cast<const detail::WrapNode*>(d);
        replace(e, node(w->child), bounded(e.indent + w->amount));
        return;
      }
      case Kind::Align: {
        const auto* w = static_cast<const detail::WrapNode*>(d);
        replace(e, node(w->child), bounded(bounded(k_) + w->amount));
        return;
      }
      case Kind::Flatten: {
        replace(e, node(static_cast<const detail::WrapNode*>(d)->child), e.indent);
        cur_.flat = true;
        return;
      }
      case Kind::Column:
      case Kind::Nesting: {
        const auto* f = static_cast<const detail::FnNode*>(d);
        Doc r = f->fn(d->kind == Kind::Column ? k_ : e.indent);
        if (r.isEmpty()) return;
        keep_.push_back(std::move(r));
        replace(e, node(keep_.back()), e.indent);
        return;
      }
      case Kind::Underline: {
        Entry end = e;
        end.endUnderline = true;
        end.outerUnderline = underline_;
        push(end);
        underline_ = true;
        mark(Rendered::Event::UnderlineOn, true, 0);
        const Doc& child = static_cast<const detail::WrapNode*>(d)->child;
        if (!child.isEmpty()) replace(e, node(child), e.indent);
        return;
      }
      case Kind::Group: {
        Entry child = e;
        child.doc = node(static_cast<const detail::WrapNode*>(d)->child);
        child.part = 0;
        child.step = kWhole;
        if (e.flat) {
          cur_ = child;
          haveCur_ = true;
          return;
        }
        choose(child, flatWidth(child.doc));
        return;
      }
      case Kind::Enclose: {
        const auto* en = static_cast<const detail::EncloseNode*>(d);
        if (e.part == 0) {
          // The whole: aligned, the choice, then the right end.
          Entry inner = e;
          inner.indent = bounded(k_);
          if (!en->r.isEmpty()) {
            Entry right = inner;
            right.doc = node(en->r);
            push(right);
          }
          inner.part = 1;
          if (e.flat) {
            cur_ = inner;
            haveCur_ = true;
            return;
          }
          std::int32_t whole = flatWidth(d);
          std::int32_t right = en->r.isEmpty() ? 0 : flatWidth(node(en->r));
          bool fixed = whole >= 0 && whole < detail::kWideFlat && right >= 0;
          choose(inner, fixed ? whole - right : detail::kFlatNotFixed);
          return;
        }
        // Part p >= 1 of the concatenation inside the choice.
        std::size_t j = e.part - 1;
        std::size_t count = 3 * en->ds.size() - 1;
        if (j + 1 < count) {
          Entry rest = e;
          ++rest.part;
          push(rest);
        }
        const Node* item = j % 3 == 1   ? node(en->ds[j / 3])
                           : j % 3 == 2 ? linebreakNode()
                           : j == 0     ? node(en->l)
                                        : node(en->s);
        if (item) {
          replace(e, item, e.indent);
        }
        return;
      }
    }
  }

  // Writes a text `width` wide.
  void emit(std::string_view text, std::int64_t width) {
    out_.chars += text;
    k_ += width;
    pos_ += width;
    if (!tests_.empty() && pos_ > tests_.back().limit) failNewest();
  }

  // One step of a record of a tree; see `TreeStep`. Whatever is to follow
  // is pushed or made current before the text is written, since a text
  // that does not fit goes back to a choice and replaces all of that.
  void tree(const Entry& e) {
    const auto* t = static_cast<const detail::TreeNode*>(e.doc);
    const detail::TreeRecord* rs = t->records();
    const detail::TreeRecord& r = rs[e.part];
    const char* chars = t->chars();
    auto at = [&](std::uint32_t from, std::uint32_t to) { return std::string_view(chars + from, to - from); };
    auto record = [&](std::uint32_t index, std::uint8_t step, std::int64_t indent) {
      Entry x = e;
      x.part = index;
      x.step = step;
      x.indent = indent;
      return x;
    };
    if (e.flat) {
      emit(at(r.begin, r.end), r.width);
      return;
    }
    switch (e.step) {
      case kWhole:
        switch (r.shape) {
          case detail::TreeRecord::Flat:
            emit(at(r.begin, r.end), r.width);
            return;
          case detail::TreeRecord::Unary:
            push(record(e.part, kClose, e.indent));
            cur_ = record(e.part + 1, kWhole, e.indent);
            haveCur_ = true;
            emit(at(r.begin, r.head + 1), std::int64_t{r.headWidth} + 1);
            return;
          case detail::TreeRecord::List:
            choose(record(e.part, kBroken, e.indent),
                   r.width >= static_cast<std::uint32_t>(detail::kWideFlat) ? detail::kWideFlat
                                                                            : static_cast<std::int32_t>(r.width));
            return;
        }
        return;
      case kBroken: {
        // `encloseSep` aligns its list on the column after the head.
        std::int64_t col = bounded(k_ + r.headWidth);
        const std::uint32_t first = e.part + 1;
        Entry rest = record(e.part, kBreak, col);
        rest.arg = rs[first].next;
        push(rest);
        cur_ = record(first, kWhole, col);
        haveCur_ = true;
        emit(at(r.begin, r.head + 1), std::int64_t{r.headWidth} + 1);
        return;
      }
      case kBreak: {
        Entry comma = e;
        comma.step = kComma;
        cur_ = comma;
        haveCur_ = true;
        lineBreak(e.indent);
        return;
      }
      case kComma: {
        const std::uint32_t a = e.arg;
        if (rs[a].next == r.next) {
          push(record(e.part, kClose, e.indent));
        } else {
          Entry rest = e;
          rest.step = kBreak;
          rest.arg = rs[a].next;
          push(rest);
        }
        cur_ = record(a, kWhole, e.indent);
        haveCur_ = true;
        emit(",", 1);
        return;
      }
      case kClose:
        emit(")", 1);
        return;
    }
  }

  // A choice between the one-line form of `child` (first) and `child`
  // itself, whose one-line form is `fw` wide.
  void choose(const Entry& child, std::int32_t fw) {
    std::int64_t room = std::min(width_ - k_, ribbon_ - k_ + n_);
    // A one-line form wider than the room fails before any line break.
    if (room < 0 || (fw >= 0 && fw > room)) {
      cur_ = child;
      haveCur_ = true;
      return;
    }
    Test t;
    t.cp = ChoicePoint{
        child,        top_,         n_, k_, pos_, underline_, arena_.size(), out_.chars.size(), out_.marks.size(),
        keep_.size(), trail_.size()};
    t.limit = pos_ + room;
    t.m = std::min(n_, k_);
    t.fit = false;
    tests_.push_back(t);
    protected_ = arena_.size();
    cur_ = child;
    cur_.flat = true;
    haveCur_ = true;
  }

  static const Node* linebreakNode() {
    static const Doc* lb = new Doc(linebreak());
    return node(*lb);
  }

  void replace(const Entry& e, const Node* d, std::int64_t indent) {
    cur_ = e;
    cur_.doc = d;
    cur_.indent = indent;
    cur_.part = 0;
    cur_.step = kWhole;
    haveCur_ = true;
  }

  void mark(Rendered::Event ev, bool underline, std::int64_t indent) {
    out_.marks.push_back(Rendered::Mark{out_.chars.size(), ev, underline, indent});
  }

  void lineBreak(std::int64_t i) {
    mark(Rendered::Event::Line, false, i);
    n_ = k_ = i;
    std::size_t newest = tests_.size();
    for (std::size_t t = 0; t < tests_.size(); ++t) {
      Test& x = tests_[t];
      if (x.fit) continue;
      if (t + 1 != newest) trail_.push_back({t, x.limit, x.fit});
      if (i <= x.m) {
        x.fit = true;
      } else {
        x.limit = pos_ + width_ - i;
      }
    }
    while (!tests_.empty() && tests_.back().fit) tests_.pop_back();
    if (tests_.empty()) {
      trail_.clear();
      protected_ = 0;
      return;
    }
    protected_ = tests_.back().cp.arena;
    if (pos_ > tests_.back().limit) failNewest();
  }

  void fail() {
    if (tests_.empty()) {
      out_.failed = true;
      return;
    }
    failNewest();
  }

  // The newest open choice does not fit: go back to it and lay out its
  // second document.
  void failNewest() {
    ChoicePoint cp = tests_.back().cp;
    tests_.pop_back();
    while (trail_.size() > cp.trail) {
      const TrailEntry& u = trail_.back();
      if (u.test < tests_.size()) {
        tests_[u.test].limit = u.limit;
        tests_[u.test].fit = u.fit;
      }
      trail_.pop_back();
    }
    top_ = cp.top;
    n_ = cp.n;
    k_ = cp.k;
    pos_ = cp.pos;
    underline_ = cp.underline;
    arena_.resize(cp.arena);
    out_.chars.resize(cp.chars);
    out_.marks.resize(cp.marks);
    keep_.resize(cp.keep);
    protected_ = tests_.empty() ? 0 : tests_.back().cp.arena;
    if (tests_.empty()) trail_.clear();
    cur_ = cp.second;
    haveCur_ = true;
  }

  // Drops the entries that neither the pending list nor an open choice can
  // reach, keeping the order (every entry points to an older one).
  void compact() {
    std::vector<std::uint8_t> live(arena_.size(), 0);
    auto markFrom = [&](std::uint32_t t) {
      while (t != kNone && !live[t]) {
        live[t] = 1;
        t = arena_[t].next;
      }
    };
    markFrom(top_);
    for (const Test& t : tests_) markFrom(t.cp.top);
    std::vector<std::uint32_t> moved(arena_.size(), kNone);
    std::size_t kept = 0;
    for (std::size_t t = 0; t < arena_.size(); ++t) {
      if (!live[t]) continue;
      Entry e = arena_[t];
      if (e.next != kNone) e.next = moved[e.next];
      moved[t] = static_cast<std::uint32_t>(kept);
      arena_[kept++] = e;
    }
    // A choice's height becomes the number of live entries below it.
    std::vector<std::size_t> below(arena_.size() + 1, 0);
    for (std::size_t t = 0, c = 0; t <= live.size(); ++t) {
      below[t] = c;
      if (t < live.size() && live[t]) ++c;
    }
    auto remap = [&](std::uint32_t t) { return t == kNone ? kNone : moved[t]; };
    top_ = remap(top_);
    for (Test& t : tests_) {
      t.cp.top = remap(t.cp.top);
      t.cp.arena = below[t.cp.arena];
    }
    arena_.resize(kept);
    protected_ = tests_.empty() ? 0 : tests_.back().cp.arena;
    compactAt_ = std::max<std::size_t>(kMinCompact, 2 * kept);
  }

  static constexpr std::size_t kMinCompact = std::size_t{1} << 16;

  std::int64_t width_;
  std::int64_t ribbon_;
  std::int64_t n_ = 0, k_ = 0, pos_ = 0;
  bool underline_ = false;
  Entry cur_{};
  bool haveCur_ = false;
  std::uint32_t top_ = kNone;
  std::vector<Entry> arena_;
  std::size_t protected_ = 0;
  std::size_t compactAt_ = kMinCompact;
  std::vector<Test> tests_;
  std::vector<TrailEntry> trail_;
  std::vector<Doc> keep_;
  Rendered out_;
};

}  // namespace

Rendered renderSmart(float ribbon, std::int64_t width, const Doc& doc) { return Renderer(ribbon, width).run(doc); }

void displayS(const Rendered& r, const std::function<void(std::string_view)>& write) {
  static const std::string spaces(256, ' ');
  std::string_view chars = r.chars;
  std::size_t done = 0;
  for (const Rendered::Mark& m : r.marks) {
    if (m.at > done) write(chars.substr(done, m.at - done));
    done = m.at;
    switch (m.event) {
      case Rendered::Event::Line: {
        write("\n");
        for (std::int64_t left = m.indent; left > 0;) {
          auto piece = static_cast<std::size_t>(std::min<std::int64_t>(left, spaces.size()));
          write(std::string_view(spaces).substr(0, piece));
          left -= static_cast<std::int64_t>(piece);
        }
        break;
      }
      case Rendered::Event::UnderlineOn:
        write("\x1b[4m");
        break;
      case Rendered::Event::Reset:
        write(m.underline ? "\x1b[0m\x1b[4m" : "\x1b[0m");
        break;
    }
  }
  if (chars.size() > done) write(chars.substr(done));
}

std::string displayS(const Rendered& r) {
  std::string out;
  out.reserve(r.chars.size() + r.marks.size() * 8);
  displayS(r, [&](std::string_view s) { out += s; });
  return out;
}

}  // namespace document
