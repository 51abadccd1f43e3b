#include "Data/Rewriting/Term/Parse.h"

#include <iterator>
#include <stdexcept>

#include "Data/Rewriting/Problem/CompactNames.h"
#include "text/Scratch.h"
#include "text/Utf8.h"
#include "textio/Output.h"

namespace rewriting::term {

Ident identWST() { return ident(identTabooChars, {}); }

// ---------------------------------------------------------------------------
// Variable sets

struct VariableSet::Layer {
  compact::NameTable table;
  std::size_t bytes = 0;  // at least those of the texts in `table`
};

class LeafCache {
 public:
  struct Entry {
    bool isVariable;
    std::optional<TextTerm> leaf;  // made when first needed
  };
  compact::NameTable table;
  std::vector<Entry> entries;  // by number in `table`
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
  std::size_t count = 0, bytes = 0;
  for (const auto* names : lists) {
    count += names->size();
    for (const std::string& n : *names) bytes += n.size();
  }
  if (count == 0 && base) return base;
  auto out = std::make_shared<VariableSet>();
  if (base) out->layers_ = base->layers_;
  if (count == 0) return out;
  // Like the digits of a binary counter: the new names take in every layer
  // below them that is no bigger than they and the layers above it, so the
  // layers halve in size upwards and each name is copied a logarithmic
  // number of times. The new names are counted with their repetitions.
  std::size_t from = out->layers_.size();
  while (from > 0 && count >= out->layers_[from - 1]->table.size()) {
    --from;
    count += out->layers_[from]->table.size();
    bytes += out->layers_[from]->bytes;
  }
  auto layer = std::make_shared<Layer>();
  layer->table.reserve(count, bytes);
  layer->bytes = bytes;
  for (std::size_t k = from; k < out->layers_.size(); ++k) {
    const compact::NameTable& below = out->layers_[k]->table;
    for (compact::NameId id = 0; id < below.size(); ++id) layer->table.intern(below.text(id));
  }
  for (const auto* names : lists)
    for (const std::string& n : *names) layer->table.intern(n);
  out->layers_.resize(from);
  out->layers_.push_back(std::move(layer));
  return out;
}

bool VariableSet::contains(std::string_view name) const {
  for (const auto& layer : layers_)
    if (layer->table.find(name)) return true;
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

// Whether `c` (a character, or -1 at the end) may occur in an identifier.
inline bool isIdentChar(std::int32_t c) { return c >= 0 && rewriting::isIdentChar(static_cast<char32_t>(c)); }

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
      const compact::NameId k = leaves->table.intern(name);
      if (k == leaves->entries.size())
        leaves->entries.push_back(LeafCache::Entry{!vars.empty() && vars.contains(name), std::nullopt});
      LeafCache::Entry& e = leaves->entries[k];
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
