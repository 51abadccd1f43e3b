#include "Data/Rewriting/Problem/PrettyCompact.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "Data/Rewriting/Problem/Pretty.h"
#include "Data/Rewriting/Term/Pretty.h"
#include "document/Applications.h"
#include "document/Doc.h"
#include "document/Render.h"
#include "text/Utf8.h"

namespace rewriting::compact {

namespace {

// The page width the tool lays problems out at; the ribbon is the page.
constexpr std::int64_t kPage = 400;

// The width of a text document of `s`: its code points, stepped as
// `text::nextUtf8` steps them, ill-formed bytes included.
std::uint64_t textWidth(std::string_view s) {
  std::uint64_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++n) text::nextUtf8(s, i);
  return n;
}

// A name as the writer copies it.
struct Name {
  const char* text;  // readable `kPad` bytes past its end
  std::uint32_t size;
  std::uint32_t width;

  std::string_view view() const { return {text, size}; }
};

// Copies of a problem's names, one after the other, with their widths.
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
      if (s.size() > std::numeric_limits<std::uint32_t>::max() || s.find('\n') != std::string_view::npos) {
        texts_ = false;
      }
      names_[id] = Name{at, static_cast<std::uint32_t>(s.size()), static_cast<std::uint32_t>(textWidth(s))};
      at += s.size();
    }
  }

  const Name& operator[](NameId id) const { return names_[id]; }

  // Whether `document::string` makes a plain text of every name (it makes a
  // line break of a line feed), and every name is held here whole.
  bool texts() const { return texts_; }

 private:
  std::vector<Name> names_;
  std::unique_ptr<char[]> chars_;
  bool texts_ = true;
};

// Gathers the text into chunks for the sink. A line of a rule is written
// straight into the chunk, into room that `line` guarantees.
class Output {
 public:
  static constexpr std::size_t kChunk = 64 * 1024;
  static constexpr std::size_t kLine = 4096;

  explicit Output(const Sink& sink) : sink_(sink), buf_(std::make_unique<char[]>(kChunk + kLine)), at_(buf_.get()) {}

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

  void spaces(std::int64_t n) {
    static constexpr char kSpaces[] = "                                                                ";
    constexpr auto kRun = static_cast<std::int64_t>(sizeof kSpaces - 1);
    for (; n > 0; n -= kRun) put(std::string_view(kSpaces, static_cast<std::size_t>(std::min(n, kRun))));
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
  Writer(const Problem& p, const Names& names, Output& out) : p_(p), names_(names), out_(out) {}

  void problem() {
    if (p_.startTerms == StartTerms::BasicTerms) out_.put("(STARTTERM\n    CONSTRUCTOR-BASED\n)\n");
    if (p_.strategy == Strategy::Innermost) out_.put("(STRATEGY\n    INNERMOST\n)\n");
    if (p_.strategy == Strategy::Outermost) out_.put("(STRATEGY\n    OUTERMOST\n)\n");
    out_.put("(VAR\n    ");
    symbolList(p_.variables, 4);
    out_.put("\n)\n");
    if (p_.theory) theory(*p_.theory);
    if (p_.signature) signature(*p_.signature);
    out_.put("(RULES\n");
    std::size_t written = 0;
    ruleList(p_.strictRules, "->", 4, written);
    ruleList(p_.weakRules, "->=", 4, written);
    if (written == 0) out_.spaces(4);
    out_.put("\n)\n");
    if (p_.comment) {
      out_.put("(COMMENT\n    ");
      out_.put(*p_.comment);
      out_.put("\n)\n");
    }
  }

 private:
  // Each entry a block in column 4, a line of indentation after each.
  void theory(const std::vector<Theory>& entries) {
    out_.put("(THEORY\n    ");
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (i > 0) out_.put("\n    ");
      out_.put('(');
      if (const auto* sp = std::get_if<SymbolProperty>(&entries[i])) {
        out_.put(sp->name);
        out_.put("\n        ");
        symbolList(sp->symbols, 8);
      } else {
        out_.put("EQUATIONS\n");
        std::size_t written = 0;
        ruleList(std::get<Equations>(entries[i]).rules, "==", 8, written);
        if (written == 0) out_.spaces(8);
      }
      out_.put("\n    )\n    ");
    }
    out_.put("\n)\n");
  }

  void signature(const std::vector<std::pair<NameId, Arity>>& sig) {
    out_.put("(SIG\n    ");
    std::int64_t col = 4;
    for (std::size_t i = 0; i < sig.size(); ++i) {
      const Name& f = names_[sig[i].first];
      char digits[24];
      auto [end, ec] = std::to_chars(digits, digits + sizeof digits, sig[i].second);
      std::string_view arity(digits, static_cast<std::size_t>(end - digits));
      char* o = separator(col, std::int64_t{f.width} + static_cast<std::int64_t>(arity.size()) + 3, 4, i == 0);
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
    out_.put("\n)\n");
  }

  // Names filled into lines from column `indent`.
  void symbolList(const std::vector<NameId>& ids, int indent) {
    std::int64_t col = indent;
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
  // that `Output::line` keeps, with their separator.
  static constexpr std::size_t kShortItem = Output::kLine - 64;

  // Writes what stands before an item `width` wide in a filled list, unless
  // it is the first: a space when the item still ends on the page, else a
  // line break. `col` then takes the item in; the item goes at the place
  // returned. The renderer's fit test for the space ends at the next line
  // break of the list, which is no deeper than the line, so the item alone
  // decides.
  char* separator(std::int64_t& col, std::int64_t width, int indent, bool first) {
    char* o = out_.line();
    if (first) {
      col += width;
    } else if (col + 1 + width <= kPage) {
      *o++ = ' ';
      col += 1 + width;
    } else {
      *o++ = '\n';
      std::memset(o, ' ', static_cast<std::size_t>(indent));
      o += indent;
      col = indent + width;
    }
    return o;
  }

  // The rules one per line from column `indent`; `written` counts the
  // rules of the block so far.
  void ruleList(const std::vector<Rule>& rs, std::string_view arrow, int indent, std::size_t& written) {
    for (const Rule& r : rs) {
      if (written++ > 0) out_.put('\n');
      if (!flatRule(r, arrow, indent)) brokenRule(r, arrow, indent);
    }
  }

  // The rule on one line, when its one-line form ends on the page; false,
  // with nothing written, otherwise. Such a line passes every fit test in
  // the rule: each test ends at the line break after the rule, which is
  // never deeper than the rule's column.
  bool flatRule(const Rule& r, std::string_view arrow, int indent) {
    char* const start = out_.line();
    const char* const stop = start + Output::kLine - kTail;
    char* o = start;
    std::memset(o, ' ', static_cast<std::size_t>(indent));
    o += indent;
    std::int64_t budget = kPage - indent - static_cast<std::int64_t>(arrow.size()) - 2;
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
  // renderer. The rule starts a line of the block at `indent`, and every
  // fit test in it ends at the line break after it; laid out alone after
  // a line break to the same indentation, it takes the same lines.
  void brokenRule(const Rule& r, std::string_view arrow, int indent) {
    document::Doc rule = document::align(document::nest(
        2, document::beside(termDoc(r.lhs), document::space(), document::text(arrow), document::softline(),
                            termDoc(r.rhs))));
    document::Rendered laid = document::renderSmart(
        1.0f, kPage, document::nest(indent, document::beside(document::linebreak(), std::move(rule))));
    // That first line break is the block's, written here.
    laid.marks.erase(laid.marks.begin());
    out_.spaces(indent);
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
  Output& out_;
};

}  // namespace

void writeProblem(const Problem& p, const Sink& sink) {
  Output out(sink);
  Names names(p.names);
  if (names.texts()) {
    Writer(p, names, out).problem();
  } else {
    // A name with a line feed is a document of several parts: the general
    // writer lays it out.
    document::Doc doc =
        problem::prettyWST<std::string, std::string>(document::string, document::string, toTextProblem(p));
    document::displayS(document::renderSmart(1.0f, kPage, doc), [&out](std::string_view s) { out.put(s); });
  }
  out.flush();
}

std::string writeProblem(const Problem& p) {
  std::string text;
  writeProblem(p, [&text](std::string_view s) { text += s; });
  return text;
}

}  // namespace rewriting::compact
