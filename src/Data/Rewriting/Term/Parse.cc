#include "Data/Rewriting/Term/Parse.h"

#include <cstring>
#include <iterator>
#include <stdexcept>

#include "text/Scratch.h"
#include "text/Utf8.h"
#include "textio/Output.h"

namespace rewriting::term {

Ident identWST() { return ident("(),", {}); }

// ---------------------------------------------------------------------------
// Variable sets

namespace {

std::uint64_t hashName(std::string_view s) {
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  std::size_t n = s.size();
  std::uint64_t h = 0x243F6A8885A308D3ull ^ n;
  auto load8 = [](const unsigned char* q) {
    std::uint64_t w;
    std::memcpy(&w, q, 8);
    return w;
  };
  auto load4 = [](const unsigned char* q) {
    std::uint32_t w;
    std::memcpy(&w, q, 4);
    return static_cast<std::uint64_t>(w);
  };
  std::uint64_t w;
  if (n >= 8) {
    while (n > 8) {
      h = (h ^ load8(p)) * kMul;
      h ^= h >> 29;
      p += 8;
      n -= 8;
    }
    w = load8(p + n - 8);  // the last eight bytes, overlapping
  } else if (n >= 4) {
    w = load4(p) << 32 | load4(p + n - 4);
  } else if (n > 0) {
    w = static_cast<std::uint64_t>(p[0]) << 16 | static_cast<std::uint64_t>(p[n / 2]) << 8 | p[n - 1];
  } else {
    w = 0;
  }
  h = (h ^ w) * kMul;
  h ^= h >> 32;
  h *= kMul;
  return h ^ (h >> 29);
}

}  // namespace

namespace detail {

// A hash table of distinct names: open addressing over a power-of-two
// array of slots, each the high half of the name's hash and the name's
// index plus one; never more than half full.
class NameTable {
 public:
  explicit NameTable(std::size_t expected = 0) {
    std::size_t cap = 8;
    while (cap < 2 * expected) cap *= 2;
    slots_.assign(cap, 0);
    mask_ = cap - 1;
    names_.reserve(expected);
  }

  std::size_t size() const { return names_.size(); }
  const std::vector<std::string>& names() const { return names_; }

  // The index of `name` (whose hash is `h`), or -1.
  std::ptrdiff_t find(std::string_view name, std::uint64_t h) const {
    const auto tag = h >> 32;
    for (std::uint64_t i = h & mask_;; i = (i + 1) & mask_) {
      std::uint64_t s = slots_[i];
      if (s == 0) return -1;
      std::size_t k = static_cast<std::uint32_t>(s) - 1;
      if ((s >> 32) == tag && names_[k] == name) return static_cast<std::ptrdiff_t>(k);
    }
  }

  // Adds `name`, which is not there yet; yields its index.
  std::size_t add(std::string_view name, std::uint64_t h) {
    if (2 * (names_.size() + 1) > slots_.size()) grow();
    names_.emplace_back(name);
    place(h, names_.size());
    return names_.size() - 1;
  }

  // Adds `name` unless it is there.
  void insert(std::string_view name) {
    std::uint64_t h = hashName(name);
    if (find(name, h) < 0) add(name, h);
  }

 private:
  void place(std::uint64_t h, std::size_t index) {
    std::uint64_t i = h & mask_;
    while (slots_[i] != 0) i = (i + 1) & mask_;
    slots_[i] = (h >> 32) << 32 | static_cast<std::uint32_t>(index);
  }
  void grow() {
    slots_.assign(slots_.size() * 2, 0);
    mask_ = slots_.size() - 1;
    for (std::size_t k = 0; k < names_.size(); ++k) place(hashName(names_[k]), k + 1);
  }

  std::vector<std::string> names_;
  std::vector<std::uint64_t> slots_;
  std::uint64_t mask_ = 0;
};

}  // namespace detail

struct VariableSet::Layer {
  explicit Layer(std::size_t expected) : table(expected) {}
  detail::NameTable table;
};

class LeafCache {
 public:
  struct Entry {
    bool isVariable;
    std::optional<TextTerm> leaf;  // made when first needed
  };
  detail::NameTable table;
  std::vector<Entry> entries;
};

std::shared_ptr<LeafCache> detail::newLeafCache() { return std::make_shared<LeafCache>(); }

std::shared_ptr<const VariableSet> VariableSet::of(const std::vector<std::string>& names) {
  return extend(nullptr, names);
}

std::shared_ptr<const VariableSet> VariableSet::extend(const std::shared_ptr<const VariableSet>& base,
                                                       const std::vector<std::string>& names) {
  return extend(base, std::vector<const std::vector<std::string>*>{&names});
}

std::shared_ptr<const VariableSet> VariableSet::extend(const std::shared_ptr<const VariableSet>& base,
                                                       const std::vector<const std::vector<std::string>*>& lists) {
  std::size_t count = 0;
  for (const auto* names : lists) count += names->size();
  if (count == 0 && base) return base;
  auto out = std::make_shared<VariableSet>();
  if (base) out->layers_ = base->layers_;
  if (count == 0) return out;
  auto layer = std::make_shared<Layer>(count);
  for (const auto* names : lists)
    for (const std::string& n : *names) layer->table.insert(n);
  // Like the digits of a binary counter: a layer at least as big as the
  // one below it is merged into it, so the layers halve in size upwards
  // and each name is copied a logarithmic number of times.
  std::shared_ptr<const Layer> top = std::move(layer);
  while (!out->layers_.empty() && top->table.size() >= out->layers_.back()->table.size()) {
    const Layer& below = *out->layers_.back();
    auto merged = std::make_shared<Layer>(below.table.size() + top->table.size());
    for (const std::string& n : below.table.names()) merged->table.insert(n);
    for (const std::string& n : top->table.names()) merged->table.insert(n);
    out->layers_.pop_back();
    top = std::move(merged);
  }
  out->layers_.push_back(std::move(top));
  return out;
}

bool VariableSet::contains(std::string_view name) const {
  if (layers_.empty()) return false;
  std::uint64_t h = hashName(name);
  for (const auto& layer : layers_)
    if (layer->table.find(name, h) >= 0) return true;
  return false;
}

// ---------------------------------------------------------------------------
// The term reader
//
// What the composition does, and so what this reader reproduces. "ws" is
// the expected item of the white-space skip after a token: "space" when it
// skipped some, "white space" when it skipped none; c is the character
// where the reader stands (or the end).
// - A term that cannot start (no identifier character): the variable and
//   the function-symbol attempts both fail without consuming, giving
//   [variable, c, function symbol, c]; as the outermost term, under the
//   label "term", [term, c, c].
// - The pending error after an identifier and its white space is
//   [space, c] or, with none skipped, [c, white space, c] (the identifier's
//   own item and the skip's). A variable keeps it; a constant adds what the
//   failed "(" gave: ["(", c]. After ")" and its white space it is [ws, c].
// - After "(" and its white space, a first argument that cannot start gives
//   [ws, c, variable, c, function symbol, c], then [")", c] unless ")"
//   follows; after ",", the same without [")", c], and the list fails.
// - After an argument, "," or ")" is expected: [",", c, ")", c], preceded
//   by the argument's pending error only when it is the list's sole
//   argument (a repetition drops the pending errors of its later rounds).
// Every error of one step lies at the reader's position, so merging them is
// concatenation; a failure inside an argument list consumed input and
// reaches the top unchanged.

namespace detail {
namespace {

using parsing::InputPos;
using parsing::MessageKind;
using parsing::Msg;
using parsing::ReplyError;

constexpr struct IdentTable {
  bool ascii[128] = {};
  constexpr IdentTable() {
    for (char32_t c = 0; c < 128; ++c) ascii[c] = !isWhiteSpace(c) && c != U'(' && c != U')' && c != U',';
  }
} kIdent;

inline bool isIdentChar(std::int32_t c) {
  if (c < 0x80) return c >= 0 && kIdent.ascii[c];
  return !isWhiteSpace(static_cast<char32_t>(c));
}

inline Msg expect(std::string_view label) { return Msg::label(MessageKind::Expect, label); }
inline Msg expectChar(char32_t c) { return Msg::charText(MessageKind::Expect, c); }
inline Msg wsItem(bool skipped) { return expect(skipped ? std::string_view("space") : std::string_view("white space")); }

// How the last term read ended, which decides its pending error.
enum class Tail : std::uint8_t { Variable, Constant, ArgumentList };

void pushTail(ReplyError& e, Tail tail, bool skipped, std::int32_t c) {
  Msg met = Msg::met(c);
  if (tail == Tail::ArgumentList || skipped) {
    e.msgs.push(wsItem(skipped));
    e.msgs.push(met);
  } else {
    e.msgs.push(met);
    e.msgs.push(wsItem(false));
    e.msgs.push(met);
  }
  if (tail == Tail::Constant) {
    e.msgs.push(expectChar(U'('));
    e.msgs.push(met);
  }
}

void pushNoTerm(ReplyError& e, std::int32_t c) {
  Msg met = Msg::met(c);
  e.msgs.push(expect("variable"));
  e.msgs.push(met);
  e.msgs.push(expect("function symbol"));
  e.msgs.push(met);
}

// An open argument list: where its symbol's name starts in `names` (it runs
// to the next frame's start, or the end) and where its arguments start in
// `args`.
struct Frame {
  std::size_t nameStart;
  std::size_t argStart;
};

// The reader's working stacks, kept from one term to the next so that
// reading a term allocates only the term itself.
struct Stacks {
  std::vector<Frame> frames;
  std::string names;
  std::vector<TextTerm> args;
  std::string name;  // the identifier just read

  // Stacks grown by a very deep term are given back.
  void recycle() {
    args.clear();
    frames.clear();
    names.clear();
    constexpr std::size_t kKeep = 4096;
    text::releaseAbove(args, kKeep);
    text::releaseAbove(frames, kKeep);
    text::releaseAbove(names, 16 * kKeep);
    text::releaseAbove(name, 16 * kKeep);
  }
};

// Takes the white space at `pos`; yields whether there was any and leaves
// the character after it in `c`.
inline bool skipSpaces(InputPos& pos, parsing::Source& src, std::int32_t& c) {
  c = src.at(pos.index);
  if (c < 0 || !isWhiteSpace(static_cast<char32_t>(c))) return false;
  do {
    parsing::advancePos(pos.line, pos.column, static_cast<char32_t>(c));
    ++pos.index;
    c = src.at(pos.index);
  } while (c >= 0 && isWhiteSpace(static_cast<char32_t>(c)));
  return true;
}

// Takes the identifier at `pos` (its first character is one) into `name`,
// leaving the character after it in `c`.
inline void takeIdent(InputPos& pos, parsing::Source& src, std::string& name, std::int32_t& c) {
  std::size_t len = 1;
  while (isIdentChar(c = src.at(pos.index + len))) ++len;
  const char32_t* run = src.read().data() + pos.index;
  name.resize(len);
  std::size_t i = 0;
  while (i < len && run[i] < 0x80) {
    name[i] = static_cast<char>(run[i]);
    ++i;
  }
  if (i < len) {
    name.resize(i);
    for (; i < len; ++i) text::appendUtf8(name, run[i]);
  }
  // No identifier character is a line feed or a tab: each moves one column.
  pos.index += len;
  pos.column += static_cast<std::int64_t>(len);
}

}  // namespace

parsing::Reply<TextTerm> readTerm(const VariableSet& vars, LeafCache* leaves, InputPos& pos, parsing::Source& src) {
  using R = parsing::Reply<TextTerm>;
  std::int32_t c = src.at(pos.index);
  if (!isIdentChar(c)) {
    Msg met = Msg::met(c);
    ReplyError e(pos, expect("term"), met);
    e.msgs.push(met);
    return R::failure(false, std::move(e));
  }

  text::Scratch<Stacks> stacks;
  Stacks& s = *stacks;
  std::string& name = s.name;
  Tail tail = Tail::Variable;
  bool skipped = false;  // whether white space followed the last token
  bool closing = false;  // an argument list "(" ")" with no argument
  for (;;) {
    // At the first character of a term.
    if (!isIdentChar(c)) {
      // Only an argument after "," gets here.
      ReplyError e(pos, wsItem(skipped), Msg::met(c));
      pushNoTerm(e, c);
      return R::failure(true, std::move(e));
    }
    takeIdent(pos, src, name, c);
    skipped = skipSpaces(pos, src, c);
    // A variable or a constant goes on top of `args`; a symbol before "("
    // opens an argument list.
    bool leaf = true;
    if (leaves) {
      const std::uint64_t h = hashName(name);
      std::ptrdiff_t k = leaves->table.find(name, h);
      if (k < 0) {
        k = static_cast<std::ptrdiff_t>(leaves->table.add(name, h));
        leaves->entries.push_back(LeafCache::Entry{!vars.empty() && vars.contains(name), std::nullopt});
      }
      LeafCache::Entry& e = leaves->entries[static_cast<std::size_t>(k)];
      leaf = e.isVariable || c != U'(';
      if (leaf) {
        if (!e.leaf) e.leaf.emplace(e.isVariable ? TextTerm::Var(name) : TextTerm::Fun(name));
        s.args.push_back(*e.leaf);
        tail = e.isVariable ? Tail::Variable : Tail::Constant;
      }
    } else if (!vars.empty() && vars.contains(name)) {
      s.args.push_back(TextTerm::Var(name));
      tail = Tail::Variable;
    } else if (c != U'(') {
      s.args.push_back(TextTerm::Fun(name));
      tail = Tail::Constant;
    } else {
      leaf = false;
    }
    if (!leaf) {
      pos.column += 1;
      ++pos.index;
      skipped = skipSpaces(pos, src, c);
      s.frames.push_back(Frame{s.names.size(), s.args.size()});
      s.names += name;
      if (isIdentChar(c)) continue;
      // No first argument: the list must close at once.
      if (c != U')') {
        ReplyError e(pos, wsItem(skipped), Msg::met(c));
        pushNoTerm(e, c);
        e.msgs.push(expectChar(U')'));
        e.msgs.push(Msg::met(c));
        return R::failure(true, std::move(e));
      }
      closing = true;
    }

    // A term is finished, on top of `args` (or an empty list is to close).
    for (;;) {
      if (!closing) {
        if (s.frames.empty()) {
          ReplyError e(pos);
          pushTail(e, tail, skipped, c);
          return R::success(true, std::move(s.args.back()), std::move(e));
        }
        if (c == U',') {
          pos.column += 1;
          ++pos.index;
          skipped = skipSpaces(pos, src, c);
          break;
        }
        if (c != U')') {
          ReplyError e(pos);
          if (s.args.size() - s.frames.back().argStart == 1) pushTail(e, tail, skipped, c);
          e.msgs.push(expectChar(U','));
          e.msgs.push(Msg::met(c));
          e.msgs.push(expectChar(U')'));
          e.msgs.push(Msg::met(c));
          return R::failure(true, std::move(e));
        }
      }
      closing = false;
      pos.column += 1;
      ++pos.index;
      skipped = skipSpaces(pos, src, c);
      {
        const Frame f = s.frames.back();
        s.frames.pop_back();
        std::string symbol(s.names, f.nameStart);
        s.names.resize(f.nameStart);
        auto first = s.args.begin() + static_cast<std::ptrdiff_t>(f.argStart);
        std::vector<TextTerm> xs(std::make_move_iterator(first), std::make_move_iterator(s.args.end()));
        s.args.erase(first, s.args.end());
        s.args.push_back(TextTerm::Fun(std::move(symbol), std::move(xs)));
      }
      tail = Tail::ArgumentList;
    }
  }
}

}  // namespace detail

// ---------------------------------------------------------------------------
// Entry points

TermResult fromString(const std::vector<std::string>& vars, std::string_view text) {
  auto r = parsing::run(parseWST(vars), parsing::Unit{}, "", text);
  if (r.isValue()) return std::move(r.value());
  if (r.isParseError()) return r.parseError();
  // In-memory text never fails, and the reader repeats only parsers that
  // consume.
  throw std::logic_error("term reader: " + (r.isInternalError() ? r.internalError().what : "source failure"));
}

textio::Result<TextTerm> parseIO(const std::vector<std::string>& vars, std::string_view text) {
  auto r = fromString(vars, text);
  if (r.ok()) return std::move(r).value();
  textio::Output& out = textio::Output::standardOutput();
  if (auto w = out.write("parse error at " + parsing::errorText(r.error()) + "\n"); !w) return w.error();
  if (auto w = out.flush(); !w) return w.error();
  return textio::userError("mzero");
}

textio::Result<TextTerm> parseIO(const std::vector<std::string>& vars, std::string_view text, std::ostream& out) {
  auto r = fromString(vars, text);
  if (r.ok()) return std::move(r).value();
  out << "parse error at " << parsing::errorText(r.error()) << '\n';
  return textio::userError("mzero");
}

}  // namespace rewriting::term
