#include "document/Applications.h"

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "document/Node.h"

namespace document {

// What a builder gathers before it makes its node. Each thread keeps one
// for reuse; a builder started while it is taken (a printer that builds
// applications itself) gets a fresh one.
struct Applications::Scratch {
  struct Open {
    std::uint32_t record;
    std::uint64_t left;   // arguments still to come
    std::uint64_t width;  // so far
    bool list;            // two or more arguments
    bool breaks;          // an argument may break
  };
  bool complete = false;
  bool tooLarge = false;
  std::string text;
  std::vector<detail::TreeRecord> records;
  std::vector<Open> open;

  void recycle();
};

namespace {

constexpr std::uint64_t kTreeMax = std::numeric_limits<std::uint32_t>::max() - 1;
// A scratch that grew past this is given back rather than kept.
constexpr std::size_t kKeepScratch = std::size_t{1} << 20;

}  // namespace

void Applications::Scratch::recycle() {
  complete = tooLarge = false;
  text.clear();
  records.clear();
  open.clear();
  text::releaseAbove(text, kKeepScratch);
  text::releaseAbove(records, kKeepScratch / sizeof(detail::TreeRecord));
  text::releaseAbove(open, kKeepScratch / sizeof(Open));
}

Applications::Applications() = default;
Applications::~Applications() = default;

void Applications::leaf(std::string_view text, std::int64_t width) {
  Scratch& s = *s_;
  if (width < 0) s.tooLarge = true;
  auto w = static_cast<std::uint64_t>(width < 0 ? 0 : width);
  auto idx = static_cast<std::uint32_t>(s.records.size());
  auto begin = static_cast<std::uint32_t>(s.text.size());
  if (!s.tooLarge) s.text += text;
  auto end = static_cast<std::uint32_t>(s.text.size());
  s.records.push_back(detail::TreeRecord{begin, end, end, idx + 1, static_cast<std::uint32_t>(w),
                                         static_cast<std::uint32_t>(w), detail::TreeRecord::Flat});
  done(idx, w, false);
}

void Applications::apply(std::string_view head, std::int64_t width, std::size_t args) {
  Scratch& s = *s_;
  if (width < 0) s.tooLarge = true;
  auto w = static_cast<std::uint64_t>(width < 0 ? 0 : width);
  auto idx = static_cast<std::uint32_t>(s.records.size());
  auto begin = static_cast<std::uint32_t>(s.text.size());
  if (!s.tooLarge) s.text += head;
  auto headEnd = static_cast<std::uint32_t>(s.text.size());
  if (!s.tooLarge) s.text += '(';
  s.records.push_back(detail::TreeRecord{begin, headEnd, headEnd, idx + 1, 0, static_cast<std::uint32_t>(w),
                                         detail::TreeRecord::Flat});
  if (args == 0) {
    if (!s.tooLarge) s.text += ')';
    detail::TreeRecord& r = s.records.back();
    r.end = static_cast<std::uint32_t>(s.text.size());
    r.width = static_cast<std::uint32_t>(w + 2);
    done(idx, w + 2, false);
    return;
  }
  s.open.push_back(Scratch::Open{idx, args, w + 1, args >= 2, false});
}

namespace {

// The text and width of a text document, or the empty text for `empty`;
// false for any other document.
bool textOf(const Doc& d, std::string_view& s, std::int64_t& width) {
  const detail::Node* n = detail::node(d);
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

}  // namespace

bool Applications::leaf(const Doc& name) {
  std::string_view s;
  std::int64_t width = 0;
  if (!textOf(name, s, width)) return false;
  leaf(s, width);
  return true;
}

bool Applications::apply(const Doc& head, std::size_t args) {
  std::string_view s;
  std::int64_t width = 0;
  if (!textOf(head, s, width)) return false;
  apply(s, width, args);
  return true;
}

// Record `record`, `width` wide, is complete: it closes the applications
// whose last argument it was.
void Applications::done(std::uint32_t record, std::uint64_t width, bool breaks) {
  Scratch& s = *s_;
  for (;;) {
    if (width > kTreeMax || s.text.size() > kTreeMax || s.records.size() > kTreeMax) s.tooLarge = true;
    if (s.open.empty()) {
      s.complete = true;
      return;
    }
    Scratch::Open& o = s.open.back();
    o.width += width + 1;  // and the "," or ")" after it
    o.breaks = o.breaks || breaks;
    if (--o.left > 0) {
      if (!s.tooLarge) s.text += ',';
      return;
    }
    if (!s.tooLarge) s.text += ')';
    auto shape = o.list     ? detail::TreeRecord::List
                 : o.breaks ? detail::TreeRecord::Unary
                            : detail::TreeRecord::Flat;
    record = o.record;
    width = o.width;
    breaks = shape != detail::TreeRecord::Flat;
    s.open.pop_back();
    // What lies inside an application that never breaks is never visited.
    if (!breaks) s.records.resize(record + 1);
    detail::TreeRecord& r = s.records[record];
    r.end = static_cast<std::uint32_t>(s.text.size());
    r.width = static_cast<std::uint32_t>(width);
    r.next = static_cast<std::uint32_t>(s.records.size());
    r.shape = shape;
  }
}

std::optional<Doc> Applications::finish() {
  Scratch& s = *s_;
  if (!s.complete || s.tooLarge) return std::nullopt;
  if (s.text.empty()) return Doc();
  auto count = static_cast<std::uint32_t>(s.records.size());
  auto size = static_cast<std::uint32_t>(s.text.size());
  std::size_t bytes = sizeof(detail::TreeNode) + count * sizeof(detail::TreeRecord) + size;
  void* mem = detail::Node::operator new(bytes);
  auto* n = ::new (mem) detail::TreeNode(bytes, count, size);
  std::memcpy(const_cast<detail::TreeRecord*>(n->records()), s.records.data(), count * sizeof(detail::TreeRecord));
  std::memcpy(const_cast<char*>(n->chars()), s.text.data(), size);
  std::uint32_t w = s.records[0].width;
  n->flatWidth = w >= static_cast<std::uint32_t>(detail::kWideFlat) ? detail::kWideFlat : static_cast<std::int32_t>(w);
  return detail::Access::adopt(n);
}

}  // namespace document
