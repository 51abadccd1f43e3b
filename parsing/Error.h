#pragma once
// Source positions, messages and parse errors, and the text of an error.
//
// `ParseError` is the value a run hands back. While a parser runs, errors
// live in the compact form `detail::Error`: messages there refer to static
// labels, to code points or to texts owned by the parsers, and are turned
// into text only when the run ends in a failure.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace parsing {

/// A place in the input: source name, line and column, both from 1.
struct SourcePos {
  std::string name;
  std::int64_t line = 1;
  std::int64_t column = 1;

  friend bool operator==(const SourcePos&, const SourcePos&) = default;
  friend std::strong_ordering operator<=>(const SourcePos&, const SourcePos&) = default;
};

/// Moves a (line, column) pair over one character: a line feed starts the
/// next line, a tab goes to the next of the columns 9, 17, 25, ...
inline void advancePos(std::int64_t& line, std::int64_t& column, char32_t c) {
  if (c == U'\n') {
    ++line;
    column = 1;
  } else if (c == U'\t') {
    column += 8 - ((column - 1) % 8);
  } else {
    ++column;
  }
}

/// The kinds of messages, in their display order.
enum class MessageKind : std::uint8_t { SysUnExpect, UnExpect, Expect, Message };

/// One message of an error; equal and ordered by kind alone.
struct Message {
  MessageKind kind;
  std::string text;

  friend bool operator==(const Message& a, const Message& b) { return a.kind == b.kind; }
  friend std::strong_ordering operator<=>(const Message& a, const Message& b) { return a.kind <=> b.kind; }
};

/// A parse error: a position and the messages in the order collected.
struct ParseError {
  SourcePos pos;
  std::vector<Message> messages;
};

/// The text of a parse error: the position line ending in ":", then one
/// line per kind of message ("unexpected ...", "expecting ... or ...").
std::string errorText(const ParseError& e);

/// The position part alone: "(line 3, column 7)", preceded by the quoted
/// source name when it is not empty.
std::string positionText(const SourcePos& pos);

namespace detail {

/// How the text of a compact message is made.
enum class Item : std::uint8_t {
  Label,     // the bytes [p, p + n): a label or a plain message
  CharText,  // the text display of the one-character text n ("\"a\"")
  CharLit,   // the character display of n ("'a'")
  End,       // the empty text: end of the input
  Literal,   // the text display of the code points [p, p + n)
};

/// A message as collected while running.
struct Msg {
  MessageKind kind;
  Item item;
  std::uint32_t n;
  const void* p;

  static Msg label(MessageKind k, std::string_view s) { return {k, Item::Label, static_cast<std::uint32_t>(s.size()), s.data()}; }
  static Msg charText(MessageKind k, char32_t c) { return {k, Item::CharText, static_cast<std::uint32_t>(c), nullptr}; }
  static Msg charLit(MessageKind k, char32_t c) { return {k, Item::CharLit, static_cast<std::uint32_t>(c), nullptr}; }
  static Msg end(MessageKind k) { return {k, Item::End, 0, nullptr}; }
  static Msg literal(MessageKind k, std::u32string_view s) { return {k, Item::Literal, static_cast<std::uint32_t>(s.size()), s.data()}; }
  /// What a character test met: the character, or the end (c < 0).
  static Msg met(std::int32_t c) { return c < 0 ? end(MessageKind::SysUnExpect) : charText(MessageKind::SysUnExpect, static_cast<char32_t>(c)); }

  /// The message with its text made.
  Message toMessage() const;
};

/// Messages with room for a few in place; more go to the heap.
class MsgList {
 public:
  static constexpr std::uint32_t kInline = 6;

  MsgList() = default;
  MsgList(const MsgList& o) { copyFrom(o); }
  MsgList(MsgList&& o) noexcept { moveFrom(o); }
  MsgList& operator=(const MsgList& o) {
    if (this != &o) {
      n_ = 0;
      copyFrom(o);
    }
    return *this;
  }
  MsgList& operator=(MsgList&& o) noexcept {
    if (this != &o) {
      heap_.reset();
      cap_ = kInline;
      moveFrom(o);
    }
    return *this;
  }

  std::uint32_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  const Msg* begin() const { return data(); }
  const Msg* end() const { return data() + n_; }
  const Msg& operator[](std::uint32_t i) const { return data()[i]; }
  void clear() { n_ = 0; }

  void push(const Msg& m) {
    if (n_ == cap_) grow(n_ + 1);
    data()[n_++] = m;
  }
  void append(const MsgList& o) {
    if (n_ + o.n_ > cap_) grow(n_ + o.n_);
    std::memcpy(data() + n_, o.data(), o.n_ * sizeof(Msg));
    n_ += o.n_;
  }
  /// Puts `first` in front and drops every expected message.
  void relabel(const Msg& first) {
    MsgList out;
    out.push(first);
    for (const Msg& m : *this)
      if (m.kind != MessageKind::Expect) out.push(m);
    *this = std::move(out);
  }

 private:
  Msg* data() { return heap_ ? heap_.get() : inline_; }
  const Msg* data() const { return heap_ ? heap_.get() : inline_; }
  void grow(std::uint32_t need) {
    std::uint32_t cap = cap_ * 2 > need ? cap_ * 2 : need;
    std::unique_ptr<Msg[]> h(new Msg[cap]);
    std::memcpy(h.get(), data(), n_ * sizeof(Msg));
    heap_ = std::move(h);
    cap_ = cap;
  }
  void copyFrom(const MsgList& o) {
    if (o.n_ > cap_) grow(o.n_);
    std::memcpy(data(), o.data(), o.n_ * sizeof(Msg));
    n_ = o.n_;
  }
  void moveFrom(MsgList& o) {
    if (o.heap_) {
      heap_ = std::move(o.heap_);
      cap_ = o.cap_;
      o.cap_ = kInline;
    } else {
      std::memcpy(inline_, o.inline_, o.n_ * sizeof(Msg));
    }
    n_ = o.n_;
    o.n_ = 0;
  }

  std::uint32_t n_ = 0;
  std::uint32_t cap_ = kInline;
  std::unique_ptr<Msg[]> heap_;
  Msg inline_[kInline];
};

/// A position in the decoded input: the index of a character and its line
/// and column. Within one run the index alone orders positions.
struct Pos {
  std::size_t index = 0;
  std::int64_t line = 1;
  std::int64_t column = 1;
};

/// An error while running: a position and compact messages.
struct Error {
  Pos pos;
  MsgList msgs;

  Error() = default;
  explicit Error(const Pos& p) : pos(p) {}
  Error(const Pos& p, const Msg& a) : pos(p) { msgs.push(a); }
  Error(const Pos& p, const Msg& a, const Msg& b) : pos(p) {
    msgs.push(a);
    msgs.push(b);
  }

  bool hasMessages() const { return !msgs.empty(); }
};

/// Merges `later` into `first` (collected first): an error without
/// messages never displaces one with messages; otherwise the farther error
/// wins whole, and at one position the messages are concatenated.
inline void mergeInto(Error& first, Error&& later) {
  if (later.msgs.empty() && !first.msgs.empty()) return;
  if (first.msgs.empty() && !later.msgs.empty()) {
    first = std::move(later);
    return;
  }
  if (later.pos.index > first.pos.index) {
    first = std::move(later);
  } else if (later.pos.index == first.pos.index) {
    first.msgs.append(later.msgs);
  }
}

/// The public value of a compact error under the given source name.
ParseError toParseError(const Error& e, const std::string& sourceName);

}  // namespace detail
}  // namespace parsing
