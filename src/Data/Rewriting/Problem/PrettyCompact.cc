#include "Data/Rewriting/Problem/PrettyCompact.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "Data/Rewriting/Problem/Format.h"
#include "Data/Rewriting/Problem/Pretty.h"
#include "Data/Rewriting/Problem/PrettyLayout.h"
#include "Data/Rewriting/Term/Pretty.h"
#include "document/Applications.h"
#include "document/Doc.h"
#include "document/Render.h"

namespace rewriting::compact {

namespace {

namespace format = problem::format;
namespace layout = problem::layout;

// The room on a line is the page's: the writer's fit tests take no ribbon
// narrower than the page.
constexpr std::int64_t kPage = pageWidth;
static_assert(ribbonFraction == 1.0f);

// A name as the writer copies it.
struct Name {
  const char* text;  // readable `kPad` bytes past its end
  std::uint32_t size;
  std::uint32_t width;

  std::string_view view() const { return {text, size}; }
};

// Copies of a problem's names, one after the other, with their widths in
// a document.
class Names {
 public:
  static constexpr std::size_t kPad = 16;

  explicit Names(const NameTable& table) : names_(table.size()) {
    std::size_t bytes = 0;
    for (NameId id = 0; id < names_.size(); ++id) bytes += table.text(id).size();
    chars_ = std::make_unique<char[]>(bytes + kPad);
    char* at = chars_.get();
    for (NameId id = 0; id < names_.size(); ++id) {
      std::string_view s = table.text(id);
      if (!s.empty()) std::memcpy(at, s.data(), s.size());
      if (s.find('\n') != std::string_view::npos) texts_ = false;
      // The table holds no text longer than 32 bits can count.
      names_[id] = Name{at, static_cast<std::uint32_t>(s.size()), table.width(id)};
      at += s.size();
    }
  }

  const Name& operator[](NameId id) const { return names_[id]; }

  // Whether `document::string` makes a plain text of every name (it makes a
  // line break of a line feed).
  bool texts() const { return texts_; }

 private:
  std::vector<Name> names_;
  std::unique_ptr<char[]> chars_;
  bool texts_ = true;
};

// Gathers the text into chunks for the sink. A line of a rule is written
// straight into the chunk, into room that `line` guarantees.
class SinkBuffer {
 public:
  static constexpr std::size_t kChunk = 64 * 1024;
  static constexpr std::size_t kLine = 4096;

  explicit SinkBuffer(const Sink& sink)
      : sink_(sink), buf_(std::make_unique<char[]>(kChunk + kLine)), at_(buf_.get()) {}

  void put(char c) {
    if (at_ == end()) flush();
    *at_++ = c;
  }

  void put(std::string_view s) {
    if (s.size() > static_cast<std::size_t>(end() - at_)) {
      flush();
      if (s.size() > kChunk) {
        sink_(s);
        return;
      }
    }
    if (!s.empty()) std::memcpy(at_, s.data(), s.size());
    at_ += s.size();
  }

  // Where the next text goes, with `kLine` bytes of room after it.
  char* line() {
    if (at_ > buf_.get() + kChunk) flush();
    return at_;
  }

  // The text up to `to`, written from `line`, is taken.
  void commit(char* to) { at_ = to; }

  void flush() {
    if (at_ != buf_.get()) sink_(std::string_view(buf_.get(), static_cast<std::size_t>(at_ - buf_.get())));
    at_ = buf_.get();
  }

 private:
  char* end() const { return buf_.get() + kChunk + kLine; }

  const Sink& sink_;
  std::unique_ptr<char[]> buf_;
  char* at_;
};

// Room kept free at the end of a rule's line for what is written without a
// check: a name's padded copy, "()", and the ")" closing each open
// application.
constexpr std::int64_t kTail = 512;
// Applications open at once in a line of the page: each takes "(" and ")".
constexpr int kDepth = 256;
static_assert(2 * kDepth > kPage && kDepth + 2 + static_cast<int>(Names::kPad) < kTail);

class Writer {
 public:
  Writer(const Problem& p, const Names& names, SinkBuffer& out) : p_(p), names_(names), out_(out) {}

  void problem() {
    for (layout::Block b : layout::blockOrder) block(b);
  }

 private:
  // The columns of the body of a block at the left margin, of the "(" of
  // an entry of THEORY, and of the entry's body.
  static constexpr std::size_t kBody = layout::bodyIndent;
  static constexpr std::size_t kEntry = kBody;
  static constexpr std::size_t kEntryBody = kEntry + layout::bodyIndent;

  void put(std::string_view s) { out_.put(s); }
  template <std::size_t N>
  void put(const layout::Literal<N>& s) {
    out_.put(s.view());
  }

  void block(layout::Block b) {
    using layout::Block;
    switch (b) {
      case Block::StartTerm:
        if (p_.startTerms == StartTerms::BasicTerms)
          put(layout::wordBlock<format::startTermBlockName, format::constructorBasedKeyword>);
        break;
      case Block::Strategy:
        if (p_.strategy == Strategy::Innermost)
          put(layout::wordBlock<format::strategyBlockName, format::innermostKeyword>);
        if (p_.strategy == Strategy::Outermost)
          put(layout::wordBlock<format::strategyBlockName, format::outermostKeyword>);
        break;
      case Block::Var:
        put(layout::opening<format::varBlockName>);
        symbolList(p_.variables, kBody);
        put(layout::closing<>);
        break;
      case Block::Theory:
        if (p_.theory) theory(*p_.theory);
        break;
      case Block::Sig:
        if (p_.signature) signature(*p_.signature);
        break;
      case Block::Rules: {
        put(layout::opening<format::rulesBlockName>);
        std::size_t written = 0;
        ruleList<kBody>(p_.strictRules, format::strictArrow, written);
        ruleList<kBody>(p_.weakRules, format::weakArrow, written);
        put(layout::closing<>);
        break;
      }
      case Block::Comment:
        if (p_.comment) {
          put(layout::opening<format::commentBlockName>);
          put(*p_.comment);
          put(layout::closing<>);
        }
        break;
    }
  }

  // Each entry a block of its own, a line of blanks after each.
  void theory(const std::vector<Theory>& entries) {
    put(layout::opening<format::theoryBlockName>);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (i > 0) put(layout::newLine<kEntry>);
      if (const auto* sp = std::get_if<SymbolProperty>(&entries[i])) {
        out_.put('(');
        put(sp->name);
        put(layout::newLine<kEntryBody>);
        symbolList(sp->symbols, kEntryBody);
      } else {
        put(layout::opening<format::equationsKeyword, kEntry>);
        std::size_t written = 0;
        ruleList<kEntryBody>(std::get<Equations>(entries[i]).rules, format::equationSeparator, written);
      }
      put(layout::closing<kEntry>);
    }
    put(layout::closing<>);
  }

  void signature(const std::vector<std::pair<NameId, Arity>>& sig) {
    put(layout::opening<format::sigBlockName>);
    std::int64_t col = kBody;
    for (std::size_t i = 0; i < sig.size(); ++i) {
      const Name& f = names_[sig[i].first];
      char digits[24];
      auto [end, ec] = std::to_chars(digits, digits + sizeof digits, sig[i].second);
      std::string_view arity(digits, static_cast<std::size_t>(end - digits));
      char* o = separator(col, std::int64_t{f.width} + static_cast<std::int64_t>(arity.size()) + 3, kBody, i == 0);
      if (f.size > kShortItem) {
        out_.commit(o);
        out_.put('(');
        out_.put(f.view());
        o = out_.line();
      } else {
        *o++ = '(';
        std::memcpy(o, f.text, f.size);
        o += f.size;
      }
      *o++ = ' ';
      std::memcpy(o, arity.data(), arity.size());
      o += arity.size();
      *o++ = ')';
      out_.commit(o);
    }
    put(layout::closing<>);
  }

  // Names filled into lines from column `indent`.
  void symbolList(const std::vector<NameId>& ids, std::size_t indent) {
    std::int64_t col = static_cast<std::int64_t>(indent);
    for (std::size_t i = 0; i < ids.size(); ++i) {
      const Name& n = names_[ids[i]];
      char* o = separator(col, n.width, indent, i == 0);
      if (n.size > kShortItem) {
        out_.commit(o);
        out_.put(n.view());
      } else {
        std::memcpy(o, n.text, n.size);
        out_.commit(o + n.size);
      }
    }
  }

  // Items of filled lists up to this many bytes are written in the room
  // that `SinkBuffer::line` keeps, with their separator.
  static constexpr std::size_t kShortItem = SinkBuffer::kLine - 64;

  // Writes what stands before an item `width` wide in a filled list, unless
  // it is the first: a space when the item still ends on the page, else a
  // line break. `col` then takes the item in; the item goes at the place
  // returned. The renderer's fit test for the space ends at the next line
  // break of the list, which is no deeper than the line, so the item alone
  // decides.
  char* separator(std::int64_t& col, std::int64_t width, std::size_t indent, bool first) {
    char* o = out_.line();
    if (first) {
      col += width;
    } else if (col + 1 + width <= kPage) {
      *o++ = ' ';
      col += 1 + width;
    } else {
      *o++ = '\n';
      std::memset(o, ' ', indent);
      o += indent;
      col = static_cast<std::int64_t>(indent) + width;
    }
    return o;
  }

  // The rules one per line at column `Indent`, where the line of the first
  // one of the block is already indented; `written` counts the rules of the
  // block so far.
  template <std::size_t Indent>
  void ruleList(const std::vector<Rule>& rs, std::string_view arrow, std::size_t& written) {
    for (const Rule& r : rs) {
      if (written++ > 0) put(layout::newLine<Indent>);
      if (!flatRule(r, arrow, Indent)) brokenRule(r, arrow, Indent);
    }
  }

  // The rule on one line from column `indent`, when its one-line form ends
  // on the page; false, with nothing written, otherwise. Such a line passes
  // every fit test in the rule: each test ends at the line break after the
  // rule, which is never deeper than the rule's column.
  bool flatRule(const Rule& r, std::string_view arrow, std::size_t indent) {
    char* o = out_.line();
    const char* const stop = o + SinkBuffer::kLine - kTail;
    std::int64_t budget = kPage - static_cast<std::int64_t>(indent) - static_cast<std::int64_t>(arrow.size()) - 2;
    o = flatTerm(r.lhs, o, stop, budget);
    if (!o) return false;
    *o++ = ' ';
    std::memcpy(o, arrow.data(), arrow.size());
    o += arrow.size();
    *o++ = ' ';
    o = flatTerm(r.rhs, o, stop, budget);
    if (!o) return false;
    out_.commit(o);
    return true;
  }

  // Writes the one-line form of the term at `t` from `o` and takes its
  // width from `budget`; null as soon as the width passes the budget or
  // the text would pass `stop`.
  char* flatTerm(TermRef t, char* o, const char* stop, std::int64_t& budget) const {
    std::uint32_t left[kDepth];  // arguments still to come, per open application
    int depth = 0;
    const Node* nodes = p_.nodes.data();
    std::int64_t b = budget;
    do {
      const Node n = nodes[t++];
      const Name& name = names_[n.name];
      b -= name.width;
      if (b < 0 || name.size > stop - o) return nullptr;
      if (name.size <= Names::kPad) {
        std::memcpy(o, name.text, Names::kPad);
      } else {
        std::memcpy(o, name.text, name.size);
      }
      o += name.size;
      if (n.arity != 0 && n.arity != variableArity) {
        if (depth == kDepth) return nullptr;
        *o++ = '(';
        --b;
        left[depth++] = n.arity;
        continue;
      }
      if (n.arity == 0) {
        o[0] = '(';
        o[1] = ')';
        o += 2;
        b -= 2;
      }
      while (depth > 0) {
        --b;
        if (--left[depth - 1] > 0) {
          *o++ = ',';
          break;
        }
        *o++ = ')';
        --depth;
      }
    } while (depth > 0);
    budget = b;
    return b < 0 ? nullptr : o;
  }

  // The rule's document, as the rule printer builds it, laid out by the
  // renderer from column `indent`. The rule starts a line of the block
  // there, and every fit test in it ends at the line break after it; laid
  // out alone after a line break to the same indentation, it takes the
  // same lines.
  void brokenRule(const Rule& r, std::string_view arrow, std::size_t indent) {
    document::Doc rule = document::align(document::nest(
        2, document::beside(termDoc(r.lhs), document::space(), document::text(arrow), document::softline(),
                            termDoc(r.rhs))));
    document::Rendered laid = document::renderSmart(
        ribbonFraction, kPage,
        document::nest(static_cast<std::int64_t>(indent), document::beside(document::linebreak(), std::move(rule))));
    // That first line break and its indentation are the block's, written
    // before.
    laid.marks.erase(laid.marks.begin());
    document::displayS(laid, [this](std::string_view s) { out_.put(s); });
  }

  // The term's document, as the term printer builds it from names that
  // are texts.
  document::Doc termDoc(TermRef t) const {
    const Node& top = p_.nodes[t];
    if (top.isVar()) return document::string(names_[top.name].view());
    document::Applications tree;
    const TermRef end = termEnd(p_.nodes, t);
    for (TermRef i = t; i < end; ++i) {
      const Node& n = p_.nodes[i];
      const Name& name = names_[n.name];
      if (n.isVar()) {
        tree.leaf(name.view(), name.width);
      } else {
        tree.apply(name.view(), name.width, n.arity);
      }
    }
    if (auto d = tree.finish()) return std::move(*d);
    return term::prettyTerm<std::string, std::string>(document::string, document::string, toTextTerm(p_, t));
  }

  const Problem& p_;
  const Names& names_;
  SinkBuffer& out_;
};

}  // namespace

void writeProblem(const Problem& p, const Sink& sink) {
  SinkBuffer out(sink);
  Names names(p.names);
  if (names.texts()) {
    Writer(p, names, out).problem();
  } else {
    // A name with a line feed is a document of several parts: the general
    // writer lays it out.
    document::Doc doc =
        problem::prettyWST<std::string, std::string>(document::string, document::string, toTextProblem(p));
    document::displayS(document::renderSmart(ribbonFraction, kPage, doc), [&out](std::string_view s) { out.put(s); });
  }
  out.flush();
}

std::string writeProblem(const Problem& p) {
  std::string text;
  writeProblem(p, [&text](std::string_view s) { text += s; });
  return text;
}

}  // namespace rewriting::compact
