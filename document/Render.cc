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

// Where the layout stands.
struct Place {
  std::int64_t lineIndent = 0;  // the indentation of the current line
  std::int64_t column = 0;      // the current column
  std::int64_t written = 0;  // columns written on all lines so far
};

// What is left of a node that is laid out in steps: an enclosed list, or
// one record of a tree.
enum Step : std::uint8_t {
  kWhole,  // the node, or the tree's record, from its start
  // An enclosed list inside its choice: its parts l, d0, linebreak, s, d1,
  // ..., linebreak, s, dn from `part` on.
  kParts,
  // A tree's record of two or more arguments, broken: the head, "(" and
  // the first argument.
  kBroken,
  kBreak,  // a tree's argument after the first: the line break before it
  kComma,  // a tree's argument after the first: "," and the argument
  kClose,  // a tree's record: ")"
};

// One pending pair of the layout: a document (or the end of an underlined
// stretch) with the indentation in force for it.
struct Entry {
  const Node* doc;
  std::int64_t indent;
  std::uint32_t next;      // the entry below; always allocated earlier
  std::uint32_t part;      // of a concatenation or an enclosed list: the next part
  std::uint32_t record;    // of a tree: the record being laid out
  bool flat;               // laid out as its one-line form
  bool endUnderline;       // not a document: underlining ends here
  bool outerUnderline;     // for endUnderline: the state to go back to
  Step step;
};
// Entries are copied at every step of the layout.
static_assert(sizeof(Entry) <= 32);

// What going back to a choice restores, and what it lays out then.
struct ChoicePoint {
  Entry second;           // the choice's second document
  std::uint32_t pending;  // the top of the pending list
  Place place;
  bool underline;
  // The lengths to cut back to.
  std::size_t arena, chars, marks, kept;
};

// The fit rule: a choice is taken flat when the rest of its line, up to
// the first line break at or below the limit's indentation, fits within
// the page width and ribbon.
//
// In full, for a choice standing at column k on a line indented n, on a
// page W wide with ribbon R: the choice's first document is laid out, and
// the later choices as they fall. The test fails as soon as the current
// line runs past the room, min(W - k, R - k + n), or a following line
// indented deeper than the limit, min(n, k), runs past the page width; or
// when the one-line form meets a hard line. It passes at the first line
// break indented at the limit or less, and at the end of the document.
//
// The renderer lays each candidate out for real, and goes back to its
// choice when the test fails. All open tests run on the same items at
// once. Since every open test began on the current line or was carried
// over a line break (with the room of the new line), the newest has the
// least room: it is the one that fails first, and a failure always goes
// back to the newest choice. A test that passes while newer ones are open
// waits for them; its verdict holds only once they are settled. Changes
// to older tests are kept on a trail, so that going back to a choice
// undoes them.
class FitTest {
 public:
  FitTest(float ribbon, std::int64_t width) : width_(bounded(width)) {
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

  // Opens the test of a choice standing at `at`, whose one-line form is
  // `oneLineWidth` wide and whose failure goes back to `back`. False,
  // opening nothing, when that form alone is wider than the room: it would
  // fail before any line break.
  bool open(const Place& at, std::int32_t oneLineWidth, const ChoicePoint& back) {
    std::int64_t room = std::min(width_ - at.column, ribbon_ - at.column + at.lineIndent);
    if (room < 0 || (oneLineWidth >= 0 && oneLineWidth > room)) return false;
    open_.push_back(Open{back, at.written + room, std::min(at.lineIndent, at.column), trail_.size(), false});
    return true;
  }

  // Whether the newest open test fails with `written` columns written.
  bool overflows(std::int64_t written) const { return !open_.empty() && written > open_.back().end; }

  // A line break indented `indent`, with `written` columns written: the
  // tests whose limit is `indent` or more pass, the others go on with the
  // room of the new line.
  void lineBreak(std::int64_t indent, std::int64_t written) {
    for (std::size_t t = 0; t < open_.size(); ++t) {
      Open& x = open_[t];
      if (x.passed) continue;
      if (t + 1 != open_.size()) trail_.push_back(Undo{t, x.end});
      if (indent <= x.limit) {
        x.passed = true;
      } else {
        x.end = written + width_ - indent;
      }
    }
    while (!open_.empty() && open_.back().passed) open_.pop_back();
    if (open_.empty()) trail_.clear();
  }

  // Closes the newest open test as failed; gives its choice point.
  ChoicePoint failNewest() {
    const Open failed = open_.back();
    open_.pop_back();
    while (trail_.size() > failed.trail) {
      const Undo& u = trail_.back();
      if (u.test < open_.size()) {
        open_[u.test].end = u.end;
        open_[u.test].passed = false;
      }
      trail_.pop_back();
    }
    if (open_.empty()) trail_.clear();
    return failed.back;
  }

  bool anyOpen() const { return !open_.empty(); }

  // The choice point of the newest open test, of which there is one.
  const ChoicePoint& newest() const { return open_.back().back; }

  // Calls `f` on the choice point of each open test, oldest first.
  template <class Fn>
  void forEachChoice(Fn&& f) {
    for (Open& x : open_) f(x.back);
  }

 private:
  struct Open {
    ChoicePoint back;
    std::int64_t end;    // the columns written past which the test fails
    std::int64_t limit;  // min(n, k) where the choice stands
    std::size_t trail;   // the trail's length when the test was opened
    bool passed;         // waiting for newer tests to be settled
  };

  // A test's `end` before a line break changed it while it was not the
  // newest; it was not passed then.
  struct Undo {
    std::size_t test;
    std::int64_t end;
  };

  std::int64_t width_;
  std::int64_t ribbon_;
  std::vector<Open> open_;
  std::vector<Undo> trail_;
};

// The renderer keeps the pending pairs as a persistent list in an arena, so
// that a choice can go back to the list it saw. Its choices are settled by
// `FitTest`.
class Renderer {
 public:
  Renderer(float ribbon, std::int64_t width) : fit_(ribbon, width) {}

  Rendered run(const Doc& doc) {
    if (!doc.isEmpty()) {
      makeCurrent(Entry{node(doc), 0, kNone, 0, 0, false, false, false, kWhole});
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
    makeCurrent(arena_[t]);
    top_ = cur_.next;
    if (t + 1 == arena_.size() && t >= saved_) arena_.pop_back();
  }

  // Lays out `cur_`; leaves `haveCur_` set when it was replaced by another
  // entry to lay out at once.
  void step() {
    // `cur_` itself, not a copy: the entry was just written, and reading it
    // back whole would stall. Every case reads what it needs of `e` before
    // it makes another entry current.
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
        if (e.part + 1 < c->count) {
          Entry rest = e;
          ++rest.part;
          push(rest);
        }
        replace(e, node(c->parts()[e.part]), e.indent);
        return;
      }
      case Kind::Nest: {
        const auto* w = static_cast<const detail::WrapNode*>(d);
        replace(e, node(w->child), bounded(e.indent + w->amount));
        return;
      }
      case Kind::Align: {
        const auto* w = static_cast<const detail::WrapNode*>(d);
        replace(e, node(w->child), bounded(bounded(place_.column) + w->amount));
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
        Doc r = f->fn(d->kind == Kind::Column ? place_.column : e.indent);
        if (r.isEmpty()) return;
        kept_.push_back(std::move(r));
        replace(e, node(kept_.back()), e.indent);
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
        Entry child = fresh(e, node(static_cast<const detail::WrapNode*>(d)->child), e.indent);
        if (e.flat) {
          makeCurrent(child);
        } else {
          choose(child, flatWidth(child.doc));
        }
        return;
      }
      case Kind::Enclose:
        enclose(e);
        return;
    }
  }

  // One step of an enclosed list: the whole, or its parts from `e.part` on.
  void enclose(const Entry& e) {
    const auto* en = static_cast<const detail::EncloseNode*>(e.doc);
    if (e.step == kWhole) {
      // Aligned, the choice, then the right end.
      Entry inner = e;
      inner.indent = bounded(place_.column);
      if (!en->r.isEmpty()) {
        Entry right = inner;
        right.doc = node(en->r);
        push(right);
      }
      inner.step = kParts;
      inner.part = 0;
      if (e.flat) {
        makeCurrent(inner);
        return;
      }
      std::int32_t whole = flatWidth(e.doc);
      std::int32_t right = en->r.isEmpty() ? 0 : flatWidth(node(en->r));
      bool fixed = whole >= 0 && whole < detail::kWideFlat && right >= 0;
      choose(inner, fixed ? whole - right : detail::kFlatNotFixed);
      return;
    }
    // The parts are l, d0, then linebreak, s and d for each further d.
    const std::size_t j = e.part;
    const std::size_t count = 3 * en->ds.size() - 1;
    if (j + 1 < count) {
      Entry rest = e;
      ++rest.part;
      push(rest);
    }
    const Node* item = j % 3 == 1   ? node(en->ds[j / 3])
                       : j % 3 == 2 ? linebreakNode()
                       : j == 0     ? node(en->l)
                                    : node(en->s);
    if (item) replace(e, item, e.indent);
  }

  // Writes a text `width` wide.
  void emit(std::string_view text, std::int64_t width) {
    out_.chars += text;
    place_.column += width;
    place_.written += width;
    if (fit_.overflows(place_.written)) failNewest();
  }

  // One step of a record of a tree; see `Step`. A record of two or more
  // arguments is laid out as the choice that its head and `encloseSep`
  // make: its head, being a text, changes nothing in the choice's fit test
  // (the room left after it is the room before it less its width), so the
  // choice is made before the head. Whatever is to follow is pushed or
  // made current before the text is written, since a text that does not
  // fit goes back to a choice and replaces all of that.
  void tree(const Entry& e) {
    const auto* t = static_cast<const detail::TreeNode*>(e.doc);
    const detail::TreeRecord* rs = t->records();
    const detail::TreeRecord& r = rs[e.record];
    const char* chars = t->chars();
    auto at = [&](std::uint32_t from, std::uint32_t to) { return std::string_view(chars + from, to - from); };
    auto record = [&](std::uint32_t index, Step step, std::int64_t indent) {
      Entry x = e;
      x.record = index;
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
            push(record(e.record, kClose, e.indent));
            makeCurrent(record(e.record + 1, kWhole, e.indent));
            emit(at(r.begin, r.head + 1), std::int64_t{r.headWidth} + 1);
            return;
          case detail::TreeRecord::List:
            choose(record(e.record, kBroken, e.indent),
                   r.width >= static_cast<std::uint32_t>(detail::kWideFlat) ? detail::kWideFlat
                                                                            : static_cast<std::int32_t>(r.width));
            return;
        }
        return;
      case kBroken: {
        // `encloseSep` aligns its list on the column after the head. The
        // arguments after the first are pushed last first, each to come
        // after a line break and ",".
        const std::int64_t col = bounded(place_.column + r.headWidth);
        const std::uint32_t first = e.record + 1;
        push(record(e.record, kClose, col));
        later_.clear();
        for (std::uint32_t a = rs[first].next; a != r.next; a = rs[a].next) later_.push_back(a);
        for (std::size_t i = later_.size(); i-- > 0;) push(record(later_[i], kBreak, col));
        makeCurrent(record(first, kWhole, col));
        emit(at(r.begin, r.head + 1), std::int64_t{r.headWidth} + 1);
        return;
      }
      case kBreak: {
        const std::int64_t indent = e.indent;
        makeCurrent(record(e.record, kComma, indent));
        lineBreak(indent);
        return;
      }
      case kComma:
        makeCurrent(record(e.record, kWhole, e.indent));
        emit(",", 1);
        return;
      case kClose:
        emit(")", 1);
        return;
      case kParts:  // of enclosed lists only
        return;
    }
  }

  // A choice between the one-line form of `child` (first) and `child`
  // itself, whose one-line form is `oneLineWidth` wide. Makes `child`
  // current, flat when the fit test opens.
  void choose(const Entry& child, std::int32_t oneLineWidth) {
    ChoicePoint back{child, top_, place_, underline_, arena_.size(), out_.chars.size(), out_.marks.size(),
                     kept_.size()};
    makeCurrent(child);
    if (!fit_.open(place_, oneLineWidth, back)) return;
    saveNewest();
    cur_.flat = true;
  }

  static const Node* linebreakNode() {
    static const Doc* lb = new Doc(linebreak());
    return node(*lb);
  }

  // `e` made the entry of `d` from its start, at `indent`.
  static Entry fresh(const Entry& e, const Node* d, std::int64_t indent) {
    Entry x = e;
    x.doc = d;
    x.indent = indent;
    x.part = 0;
    x.record = 0;
    x.step = kWhole;
    return x;
  }

  // Makes `e` the entry to lay out next.
  void makeCurrent(const Entry& e) {
    cur_ = e;
    haveCur_ = true;
  }

  // Makes `d` the document to lay out next, in place of `e`.
  void replace(const Entry& e, const Node* d, std::int64_t indent) { makeCurrent(fresh(e, d, indent)); }

  void mark(Rendered::Event ev, bool underline, std::int64_t indent) {
    out_.marks.push_back(Rendered::Mark{out_.chars.size(), ev, underline, indent});
  }

  // A line break, then `indent` spaces; the open fit tests see it too.
  void lineBreak(std::int64_t indent) {
    mark(Rendered::Event::Line, false, indent);
    place_.lineIndent = place_.column = indent;
    fit_.lineBreak(indent, place_.written);
    saveNewest();
    if (fit_.overflows(place_.written)) failNewest();
  }

  // A hard line in a one-line form: the newest open test fails. With none
  // open the stream ends there, failed.
  void fail() {
    if (!fit_.anyOpen()) {
      out_.failed = true;
      return;
    }
    failNewest();
  }

  // The newest open choice does not fit: go back to it and lay out its
  // second document.
  void failNewest() {
    const ChoicePoint back = fit_.failNewest();
    top_ = back.pending;
    place_ = back.place;
    underline_ = back.underline;
    arena_.resize(back.arena);
    out_.chars.resize(back.chars);
    out_.marks.resize(back.marks);
    kept_.resize(back.kept);
    saveNewest();
    makeCurrent(back.second);
  }

  // Keeps the entries that the newest open choice may go back to.
  void saveNewest() { saved_ = fit_.anyOpen() ? fit_.newest().arena : 0; }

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
    fit_.forEachChoice([&](const ChoicePoint& back) { markFrom(back.pending); });
    std::vector<std::uint32_t> moved(arena_.size(), kNone);
    std::size_t kept = 0;
    for (std::size_t t = 0; t < arena_.size(); ++t) {
      if (!live[t]) continue;
      Entry e = arena_[t];
      if (e.next != kNone) e.next = moved[e.next];
      moved[t] = static_cast<std::uint32_t>(kept);
      arena_[kept++] = e;
    }
    // A choice's arena length becomes the number of live entries below it.
    std::vector<std::size_t> below(arena_.size() + 1, 0);
    for (std::size_t t = 0, c = 0; t <= live.size(); ++t) {
      below[t] = c;
      if (t < live.size() && live[t]) ++c;
    }
    auto remap = [&](std::uint32_t t) { return t == kNone ? kNone : moved[t]; };
    top_ = remap(top_);
    fit_.forEachChoice([&](ChoicePoint& back) {
      back.pending = remap(back.pending);
      back.arena = below[back.arena];
    });
    arena_.resize(kept);
    saveNewest();
    compactAt_ = std::max<std::size_t>(kMinCompact, 2 * kept);
  }

  static constexpr std::size_t kMinCompact = std::size_t{1} << 16;

  FitTest fit_;
  Place place_;
  bool underline_ = false;
  Entry cur_{};
  bool haveCur_ = false;
  std::uint32_t top_ = kNone;
  std::vector<Entry> arena_;
  // Entries below this length may be seen again by the newest open
  // choice; `pop` leaves them in place.
  std::size_t saved_ = 0;
  std::size_t compactAt_ = kMinCompact;
  std::vector<Doc> kept_;  // the documents of column and nesting functions
  std::vector<std::uint32_t> later_;  // the arguments of a broken list after the first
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
