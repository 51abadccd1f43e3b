#pragma once
// Source positions, messages and parse errors, and the text of an error.
//
// `ParseError` is the value a run hands back. While a parser runs, errors
// live in the compact form `ReplyError`: its messages (`Msg`) refer to
// static labels, to code points or to texts owned by the parsers, and are
// turned into text only when the run ends in a failure. A parser written
// outside the facility builds its errors from `ReplyError`, `Msg`,
// `mergeInto` and `settle`.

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

}  // namespace detail

/// A message as parsers collect it while running, its text made only when
/// a run fails: the kind, how the text is made and a number (a length or a
/// code point) packed in one word, and a pointer.
struct Msg {
  std::uint64_t head;
  const void* p;

  MessageKind kind() const { return static_cast<MessageKind>(head & 0xFF); }
  detail::Item item() const { return static_cast<detail::Item>((head >> 8) & 0xFF); }
  std::uint32_t n() const { return static_cast<std::uint32_t>(head >> 32); }

  static Msg make(MessageKind k, detail::Item i, std::uint32_t n, const void* p) {
    return {static_cast<std::uint64_t>(k) | static_cast<std::uint64_t>(i) << 8 | static_cast<std::uint64_t>(n) << 32, p};
  }
  static Msg label(MessageKind k, std::string_view s) { return make(k, detail::Item::Label, static_cast<std::uint32_t>(s.size()), s.data()); }
  static Msg charText(MessageKind k, char32_t c) { return make(k, detail::Item::CharText, static_cast<std::uint32_t>(c), nullptr); }
  static Msg charLit(MessageKind k, char32_t c) { return make(k, detail::Item::CharLit, static_cast<std::uint32_t>(c), nullptr); }
  static Msg end(MessageKind k) { return make(k, detail::Item::End, 0, nullptr); }
  static Msg literal(MessageKind k, std::u32string_view s) { return make(k, detail::Item::Literal, static_cast<std::uint32_t>(s.size()), s.data()); }
  /// What a character test met: the character, or the end (c < 0).
  static Msg met(std::int32_t c) {
    return c < 0 ? end(MessageKind::SysUnExpect) : charText(MessageKind::SysUnExpect, static_cast<char32_t>(c));
  }

  /// The message with its text made.
  Message toMessage() const;
};

namespace detail {

/// Where the messages of the errors of a run live: one growing array. An
/// error refers to a slice of it; slices are never changed in place, so
/// errors copy as two numbers. A repetition drops what an attempt that
/// succeeded left behind, so the array stays small.
struct MsgArena {
  std::vector<Msg> msgs;
};

/// The arena of the run going on in this thread (a spare one outside runs).
extern __thread MsgArena* tlsArena;
MsgArena& spareArena();
inline MsgArena& arena() {
  MsgArena* a = tlsArena;
  return a != nullptr ? *a : spareArena();
}

/// The messages of one error: a slice of the run's arena.
class MsgList {
 public:
  std::uint32_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  const Msg* begin() const { return arena().msgs.data() + start_; }
  const Msg* end() const { return begin() + n_; }
  const Msg& operator[](std::uint32_t i) const { return arena().msgs[start_ + i]; }
  void clear() { n_ = 0; }

  // Forced inline: 100,000 malformed blocks read with 3.8% fewer
  // instructions (callgrind, bench/problem_reader_bench
  // BM_ManyMalformedBlocks; 257 against 278 ms).
  __attribute__((always_inline)) void push(const Msg& m) {
    std::vector<Msg>& a = arena().msgs;
    if (n_ == 0)
      start_ = static_cast<std::uint32_t>(a.size());
    else if (start_ + n_ != a.size())
      moveToEnd(a);
    a.push_back(m);
    ++n_;
  }
  void append(const MsgList& o) {
    if (o.n_ == 0) return;
    if (n_ == 0) {
      *this = o;
      return;
    }
    if (start_ + n_ == o.start_) {  // adjacent: the slices join
      n_ += o.n_;
      return;
    }
    std::vector<Msg>& a = arena().msgs;
    if (start_ + n_ != a.size()) moveToEnd(a);
    a.reserve(a.size() + o.n_);
    for (std::uint32_t i = 0; i < o.n_; ++i) a.push_back(a[o.start_ + i]);
    n_ += o.n_;
  }
  /// Puts `first` in front and drops every expected message.
  void relabel(const Msg& first) {
    std::vector<Msg>& a = arena().msgs;
    std::uint32_t from = start_;
    std::uint32_t n = n_;
    a.reserve(a.size() + n + 1);
    start_ = static_cast<std::uint32_t>(a.size());
    a.push_back(first);
    for (std::uint32_t i = 0; i < n; ++i)
      if (a[from + i].kind() != MessageKind::Expect) a.push_back(a[from + i]);
    n_ = static_cast<std::uint32_t>(a.size()) - start_;
  }

 private:
  void moveToEnd(std::vector<Msg>& a) {
    std::uint32_t from = start_;
    a.reserve(a.size() + n_ + 1);
    start_ = static_cast<std::uint32_t>(a.size());
    for (std::uint32_t i = 0; i < n_; ++i) a.push_back(a[from + i]);
  }

  std::uint32_t start_ = 0;
  std::uint32_t n_ = 0;
};

/// Marks the arena's length; `release` drops everything added since.
/// Only for a point where no error made since the mark is still held.
struct ArenaMark {
  std::size_t size = arena().msgs.size();
  void release() const { arena().msgs.resize(size); }
};

}  // namespace detail

/// A position in the decoded input: the index of a character and its line
/// and column. Within one run the index alone orders positions.
struct InputPos {
  std::size_t index = 0;
  std::int64_t line = 1;
  std::int64_t column = 1;
};

/// The error of a reply, in compact form: a position and the messages
/// collected there (`msgs.push(m)` adds one).
struct ReplyError {
  InputPos pos;
  detail::MsgList msgs;

  ReplyError() = default;
  explicit ReplyError(const InputPos& p) : pos(p) {}
  ReplyError(const InputPos& p, const Msg& a) : pos(p) { msgs.push(a); }
  ReplyError(const InputPos& p, const Msg& a, const Msg& b) : pos(p) {
    msgs.push(a);
    msgs.push(b);
  }

  bool hasMessages() const { return !msgs.empty(); }
};

/// Merges `later` into `first` (collected first): an error without
/// messages never displaces one with messages; otherwise the farther error
/// wins whole, and at one position the messages are concatenated.
inline void mergeInto(ReplyError& first, ReplyError&& later) {
  if (later.msgs.empty()) {
    if (first.msgs.empty() && later.pos.index > first.pos.index) first.pos = later.pos;
    return;
  }
  if (first.msgs.empty() || later.pos.index > first.pos.index) {
    first = std::move(later);
  } else if (later.pos.index == first.pos.index) {
    first.msgs.append(later.msgs);
  }
}

/// The pending error after a final "succeed" at `here`: an error without
/// messages moves up to `here`.
inline void settle(ReplyError& e, const InputPos& here) {
  if (e.msgs.empty() && here.index > e.pos.index) e.pos = here;
}

namespace detail {

/// The public value of a compact error under the given source name.
ParseError toParseError(const ReplyError& e, const std::string& sourceName);

}  // namespace detail
}  // namespace parsing
