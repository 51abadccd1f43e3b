#include "Data/Rewriting/Problem/ParseCompact.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "Data/Rewriting/Problem/Format.h"
#include "Data/Rewriting/Problem/ParseArity.h"
#include "Data/Rewriting/Problem/ParseState.h"
#include "Data/Rewriting/Utils/Parse.h"
#include "textio/Decode.h"
#include "textio/TextReader.h"

namespace rewriting::compact {

// How the exact reader's grammar comes out when nothing is backtracked
// but whole blocks:
// - Every production inside a block reads balanced parentheses, so a
//   keyword block that reads succeeds exactly at the ")" that closes its
//   "(", and a text reads exactly when it is white space and one or more
//   balanced blocks, each followed by white space.
// - The keywords differ within their length, so at most one keyword block
//   can match a block; when its body or its ")" does not follow, the block
//   is comment text from the first character after "(" and its white space
//   up to its closing ")".
// - Within a body every alternative is decided by the next character
//   (an identifier starts a term, a rule, an equation; "(" an entry),
//   except the equations entry of a THEORY block, which is read again as a
//   property entry when it fails anywhere.
// A block's effects (nodes, names of variables, rules, entries) are made
// while it is read and kept only once its ")" has been read.

namespace {

// What a byte starts, in the reader's eyes; the white-space set and the
// identifier characters are those of the exact reader.
enum Kind : std::uint8_t {
  kIdent,       // a character of an identifier (or a byte within one)
  kSpace,       // ASCII white space
  kTaboo,       // one of `identTabooChars`
  kMaybeSpace,  // the first byte of a non-ASCII white-space character, or not
};

constexpr struct KindTable {
  Kind of[256] = {};
  constexpr KindTable() {
    for (char32_t c = 0; c < 0x80; ++c) of[c] = isWhiteSpace(c) ? kSpace : isIdentChar(c) ? kIdent : kTaboo;
    for (int b = 0x80; b < 0x100; ++b) of[b] = kIdent;
    // No white-space character lies beyond U+FFFF, so every one is two or
    // three bytes long.
    for (char32_t c = 0x80; c < 0x10000; ++c)
      if (isWhiteSpace(c)) of[c < 0x800 ? 0xC0 | c >> 6 : 0xE0 | c >> 12] = kMaybeSpace;
  }
} kKinds;

using Byte = unsigned char;

// The length of the non-ASCII white-space character at `p`, whose first
// byte is of kind `kMaybeSpace`, or 0. The text is well-formed UTF-8, so
// `p` starts a character. Kept out of the loops that read names and white
// space, which seldom call it: they take 2 to 5% fewer instructions so.
[[gnu::noinline]] std::size_t wideSpace(const Byte* p, const Byte* end) {
  const std::size_t n = p[0] < 0xE0 ? 2 : 3;
  if (static_cast<std::size_t>(end - p) < n) return 0;
  const char32_t c = n == 2 ? (p[0] & 0x1Fu) << 6 | (p[1] & 0x3Fu)
                            : (p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
  return isWhiteSpace(c) ? n : 0;
}

inline const Byte* skipSpaces(const Byte* p, const Byte* end) {
  while (p < end) {
    Kind k = kKinds.of[*p];
    if (k == kSpace) {
      ++p;
    } else if (k == kMaybeSpace) {
      std::size_t n = wideSpace(p, end);
      if (n == 0) break;
      p += n;
    } else {
      break;
    }
  }
  return p;
}

// Whether an identifier starts at `p`.
inline bool identAt(const Byte* p, const Byte* end) {
  if (p >= end) return false;
  Kind k = kKinds.of[*p];
  return k == kIdent || (k == kMaybeSpace && wideSpace(p, end) == 0);
}

// The end of the identifier that starts at `p`.
inline const Byte* identEnd(const Byte* p, const Byte* end) {
  ++p;  // the first byte is one
  while (p < end) {
    Kind k = kKinds.of[*p];
    if (k == kIdent || (k == kMaybeSpace && wideSpace(p, end) == 0))
      ++p;
    else
      break;
  }
  return p;
}

// Whether the text at `p` begins with `word`.
inline bool startsWith(const Byte* p, const Byte* end, std::string_view word) {
  return static_cast<std::size_t>(end - p) >= word.size() && std::memcmp(p, word.data(), word.size()) == 0;
}

// The length of a word of the format (`format::varBlockName`, ...).
template <std::size_t N>
constexpr std::size_t lengthOf(const char (&)[N]) {
  return N - 1;  // less the terminating NUL
}

// Appends to `out` the variables of the VAR blocks whose names are
// `names`, block `b` from `starts[b]` on, among `nameCount` names.
void variablesOf(const std::vector<NameId>& names, const std::vector<std::size_t>& starts, std::size_t nameCount,
                 std::vector<NameId>& out) {
  if (starts.empty()) return;
  std::vector<std::uint8_t> seen(nameCount, 0);
  out.reserve(names.size());
  const std::size_t count = starts.size();
  auto namesOf = [&](std::size_t i) {
    const std::size_t b = count - 1 - i;
    const std::size_t end = i == 0 ? names.size() : starts[b + 1];
    return std::span<const NameId>(names.data() + starts[b], end - starts[b]);
  };
  auto firstSight = [&](NameId x) {
    if (seen[x]) return false;
    seen[x] = 1;
    return true;
  };
  problem::mergeVarBlocks<NameId>(count, namesOf, firstSight, out);
}

class Reader {
 public:
  explicit Reader(std::string_view text)
      : begin_(reinterpret_cast<const Byte*>(text.data())), end_(begin_ + text.size()) {}

  std::optional<Problem> read() {
    const Byte* p = skipSpaces(begin_, end_);
    if (p == end_ || *p != '(') return std::nullopt;
    while (p < end_) {
      if (*p != '(') return std::nullopt;
      p = block(p);
      if (!p || tooBig_) return std::nullopt;
    }
    finish();
    return std::move(p_);
  }

 private:
  // ---- names

  // The number of the name at [p, p + n), interned when it is new.
  NameId name(const Byte* p, std::size_t n) {
    return p_.names.intern(std::string_view(reinterpret_cast<const char*>(p), n));
  }

  // Whether a VAR block read so far names `id`.
  bool isVariable(NameId id) const { return id < isVariable_.size() && isVariable_[id]; }

  // ---- blocks

  // Reads the block whose "(" is at `p`; yields where the next block may
  // start (after its ")" and white space), or null when the text does not
  // read.
  const Byte* block(const Byte* p) {
    const Byte* body = skipSpaces(p + 1, end_);
    const Byte* close = keywordBlock(body);
    if (!close) {
      // Read as comment text.
      close = closing(body);
      if (!close) return nullptr;
      addComment(body, close);
    }
    return skipSpaces(close + 1, end_);
  }

  // Reads the block whose keyword may start at `p`, and yields its ")";
  // null when it is no keyword block, leaving the problem as it was. Each
  // body reader starts at the first token after the keyword and its white
  // space.
  const Byte* keywordBlock(const Byte* p) {
    using namespace problem::format;
    // The keywords differ within their length: at most one can match. The
    // first byte tells all but those that begin alike.
    static_assert(strategyBlockName[0] == sigBlockName[0] && startTermBlockName[0] == sigBlockName[0]);
    if (p == end_) return nullptr;
    switch (*p) {
      case varBlockName[0]:
        return startsWith(p, end_, varBlockName) ? varBlock(skipSpaces(p + lengthOf(varBlockName), end_)) : nullptr;
      case theoryBlockName[0]:
        return startsWith(p, end_, theoryBlockName) ? theoryBlock(skipSpaces(p + lengthOf(theoryBlockName), end_))
                                                    : nullptr;
      case rulesBlockName[0]:
        return startsWith(p, end_, rulesBlockName) ? rulesBlock(skipSpaces(p + lengthOf(rulesBlockName), end_))
                                                   : nullptr;
      case sigBlockName[0]:
        if (startsWith(p, end_, sigBlockName)) return sigBlock(skipSpaces(p + lengthOf(sigBlockName), end_));
        if (startsWith(p, end_, strategyBlockName))
          return strategyBlock(skipSpaces(p + lengthOf(strategyBlockName), end_));
        if (startsWith(p, end_, startTermBlockName))
          return startTermBlock(skipSpaces(p + lengthOf(startTermBlockName), end_));
        return nullptr;
      case commentBlockName[0]:
        if (startsWith(p, end_, commentBlockName)) {
          const Byte* text = skipSpaces(p + lengthOf(commentBlockName), end_);
          const Byte* close = closing(text);
          if (close) addComment(text, close);
          return close;
        }
        return nullptr;
      default: return nullptr;
    }
  }

  // The ")" that closes the comment text starting at `p`: the first ")"
  // that closes no "(" after `p`; null at the end of the text.
  const Byte* closing(const Byte* p) const {
    std::size_t depth = 0;
    for (; p < end_; ++p) {
      if (*p == ')') {
        if (depth == 0) return p;
        --depth;
      } else if (*p == '(') {
        ++depth;
      }
    }
    return nullptr;
  }

  void addComment(const Byte* from, const Byte* to) {
    if (!p_.comment) p_.comment.emplace();
    p_.comment->append(reinterpret_cast<const char*>(from), static_cast<std::size_t>(to - from));
  }

  static bool closesAt(const Byte* p, const Byte* end) { return p < end && *p == ')'; }

  const Byte* varBlock(const Byte* p) {
    const std::size_t mark = varNames_.size();
    while (identAt(p, end_)) {
      const Byte* e = identEnd(p, end_);
      varNames_.push_back(name(p, static_cast<std::size_t>(e - p)));
      p = skipSpaces(e, end_);
    }
    if (!closesAt(p, end_)) {
      varNames_.resize(mark);
      return nullptr;
    }
    varBlocks_.push_back(mark);
    for (std::size_t i = mark; i < varNames_.size(); ++i) {
      NameId x = varNames_[i];
      if (x >= isVariable_.size()) isVariable_.resize(p_.names.size(), 0);
      isVariable_[x] = 1;
    }
    return p;
  }

  const Byte* sigBlock(const Byte* p) {
    std::vector<std::pair<NameId, Arity>> entries;
    while (p < end_ && *p == '(') {
      p = skipSpaces(p + 1, end_);
      if (!identAt(p, end_)) return nullptr;
      const Byte* e = identEnd(p, end_);
      NameId f = name(p, static_cast<std::size_t>(e - p));
      p = skipSpaces(e, end_);
      if (p == end_ || *p < '0' || *p > '9') return nullptr;
      std::uint64_t value = 0;
      do {
        if (!problem::addArityDigit(value, *p)) return nullptr;
        ++p;
      } while (p < end_ && *p >= '0' && *p <= '9');
      p = skipSpaces(p, end_);
      if (!closesAt(p, end_)) return nullptr;
      p = skipSpaces(p + 1, end_);
      entries.emplace_back(f, static_cast<Arity>(value));
    }
    if (!closesAt(p, end_)) return nullptr;
    if (!p_.signature) p_.signature.emplace();
    p_.signature->insert(p_.signature->end(), entries.begin(), entries.end());
    return p;
  }

  const Byte* strategyBlock(const Byte* p) {
    Strategy s;
    using namespace problem::format;
    if (startsWith(p, end_, innermostKeyword)) {
      s = Strategy::Innermost;
      p += lengthOf(innermostKeyword);
    } else if (startsWith(p, end_, outermostKeyword)) {
      s = Strategy::Outermost;
      p += lengthOf(outermostKeyword);
    } else {
      return nullptr;
    }
    p = skipSpaces(p, end_);
    if (!closesAt(p, end_)) return nullptr;
    p_.strategy = s;
    return p;
  }

  const Byte* startTermBlock(const Byte* p) {
    StartTerms s;
    using namespace problem::format;
    if (startsWith(p, end_, constructorBasedKeyword)) {
      s = StartTerms::BasicTerms;
      p += lengthOf(constructorBasedKeyword);
    } else if (startsWith(p, end_, fullKeyword)) {
      s = StartTerms::AllTerms;
      p += lengthOf(fullKeyword);
    } else {
      return nullptr;
    }
    p = skipSpaces(p, end_);
    if (!closesAt(p, end_)) return nullptr;
    p_.startTerms = s;
    return p;
  }

  const Byte* rulesBlock(const Byte* p) {
    const std::size_t mark = p_.nodes.size();
    strict_.clear();
    weak_.clear();
    while (identAt(p, end_)) {
      auto lhs = static_cast<TermRef>(p_.nodes.size());
      p = term(p);
      if (!p) break;
      bool weak;
      if (startsWith(p, end_, problem::format::weakArrow)) {
        weak = true;
        p += lengthOf(problem::format::weakArrow);
      } else if (startsWith(p, end_, problem::format::strictArrow)) {
        weak = false;
        p += lengthOf(problem::format::strictArrow);
      } else {
        p = nullptr;
        break;
      }
      p = skipSpaces(p, end_);
      auto rhs = static_cast<TermRef>(p_.nodes.size());
      if (!identAt(p, end_) || !(p = term(p))) {
        p = nullptr;
        break;
      }
      (weak ? weak_ : strict_).push_back({lhs, rhs});
    }
    if (!p || !closesAt(p, end_)) {
      p_.nodes.resize(mark);
      return nullptr;
    }
    std::swap(p_.strictRules, strict_);
    std::swap(p_.weakRules, weak_);
    return p;
  }

  const Byte* theoryBlock(const Byte* p) {
    const std::size_t mark = p_.nodes.size();
    std::vector<Theory> entries;
    auto fail = [&]() -> const Byte* {
      p_.nodes.resize(mark);
      return nullptr;
    };
    while (p < end_ && *p == '(') {
      p = skipSpaces(p + 1, end_);
      if (const Byte* after = equations(p, entries)) {
        p = after;
      } else {
        // A property: its name and its symbols.
        if (!identAt(p, end_)) return fail();
        const Byte* e = identEnd(p, end_);
        SymbolProperty property{std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(e - p)), {}};
        p = skipSpaces(e, end_);
        while (identAt(p, end_)) {
          e = identEnd(p, end_);
          property.symbols.push_back(name(p, static_cast<std::size_t>(e - p)));
          p = skipSpaces(e, end_);
        }
        entries.emplace_back(std::move(property));
      }
      if (!closesAt(p, end_)) return fail();
      p = skipSpaces(p + 1, end_);
    }
    if (!closesAt(p, end_)) return fail();
    if (!p_.theory) p_.theory.emplace();
    for (Theory& t : entries) p_.theory->push_back(std::move(t));
    return p;
  }

  // Reads an equations entry at `p` into `entries` and yields where it
  // ends; null (with nothing added) when the entry is no equations entry.
  const Byte* equations(const Byte* p, std::vector<Theory>& entries) {
    if (!startsWith(p, end_, problem::format::equationsKeyword)) return nullptr;
    const std::size_t mark = p_.nodes.size();
    p = skipSpaces(p + lengthOf(problem::format::equationsKeyword), end_);
    Equations eqs;
    while (identAt(p, end_)) {
      auto lhs = static_cast<TermRef>(p_.nodes.size());
      p = term(p);
      if (!p || !startsWith(p, end_, problem::format::equationSeparator)) {
        p = nullptr;
        break;
      }
      p = skipSpaces(p + lengthOf(problem::format::equationSeparator), end_);
      auto rhs = static_cast<TermRef>(p_.nodes.size());
      if (!identAt(p, end_) || !(p = term(p))) {
        p = nullptr;
        break;
      }
      eqs.rules.push_back({lhs, rhs});
    }
    if (!p) {
      p_.nodes.resize(mark);
      return nullptr;
    }
    entries.emplace_back(std::move(eqs));
    return p;
  }

  // ---- terms

  // Reads the term whose first identifier starts at `p`, appending its
  // nodes; yields where it ends (after the white space of its last
  // token), or null when it does not read.
  const Byte* term(const Byte* p) {
    if (!reserved_) {
      // Problems take about four bytes a node ("f(x, y)"), so the store
      // seldom grows after this; reserved memory costs nothing until used.
      reserved_ = true;
      p_.nodes.reserve(p_.nodes.size() + static_cast<std::size_t>(end_ - p) / 3 + 16);
    }
    std::vector<Open>& open = open_;
    open.clear();
    for (;;) {
      // At the first character of a term, an identifier.
      const Byte* e = identEnd(p, end_);
      NameId id = name(p, static_cast<std::size_t>(e - p));
      p = skipSpaces(e, end_);
      if (p_.nodes.size() >= maxNodes) {
        tooBig_ = true;
        return nullptr;
      }
      if (isVariable(id)) {
        p_.nodes.push_back({id, variableArity});
      } else if (p < end_ && *p == '(') {
        open.push_back({p_.nodes.size(), 0});
        p_.nodes.push_back({id, 0});
        p = skipSpaces(p + 1, end_);
        if (identAt(p, end_)) {
          open.back().arity = 1;
          continue;
        }
        if (!closesAt(p, end_)) return nullptr;
        // "()": the list closes below, with no argument.
      } else {
        p_.nodes.push_back({id, 0});
      }
      // A term is finished (or an empty argument list is at its ")").
      for (;;) {
        if (open.empty()) return p;
        if (p < end_ && *p == ',') {
          p = skipSpaces(p + 1, end_);
          if (!identAt(p, end_)) return nullptr;
          if (++open.back().arity == variableArity) {
            tooBig_ = true;
            return nullptr;
          }
          break;
        }
        if (!closesAt(p, end_)) return nullptr;
        p = skipSpaces(p + 1, end_);
        p_.nodes[open.back().node].arity = open.back().arity;
        open.pop_back();
      }
    }
  }

  // ---- the end

  // The variables of the VAR blocks read.
  void finish() { variablesOf(varNames_, varBlocks_, p_.names.size(), p_.variables); }

  // An open argument list: its symbol's node and its arguments so far.
  struct Open {
    std::size_t node;
    std::uint32_t arity;
  };

  const Byte* begin_;
  const Byte* end_;
  Problem p_;

  std::vector<std::uint8_t> isVariable_;  // by number; names past its end are none

  std::vector<NameId> varNames_;      // the names of the VAR blocks read, in order
  std::vector<std::size_t> varBlocks_;  // where each block's names start

  std::vector<Rule> strict_, weak_;
  std::vector<Open> open_;
  bool reserved_ = false;
  bool tooBig_ = false;  // more nodes or arguments than the compact form numbers
};

}  // namespace

std::optional<Problem> tryReadProblem(std::string_view text) {
  if (!textio::isWellFormedUtf8(text)) return std::nullopt;
  return Reader(text).read();
}

std::optional<Problem> tryReadProblemIn(std::string_view codeset, std::string_view bytes) {
  if (textio::isUtf8Codeset(codeset)) return tryReadProblem(bytes);
  if (textio::isAsciiCodeset(codeset)) {
    if (!textio::isAsciiText(bytes)) return std::nullopt;
    return Reader(bytes).read();
  }
  auto utf8 = textio::toUtf8(codeset, bytes);
  if (!utf8) return std::nullopt;
  return Reader(*utf8).read();
}

std::optional<Problem> tryReadProblemFrom(const textio::TextReader& file) {
  if (!file.readWhole()) return std::nullopt;
  return tryReadProblemIn(file.decoder().codeset(), file.bytes());
}

std::optional<Problem> tryReadProblemFile(const std::string& path) {
  auto file = textio::TextReader::readFile(path);
  if (!file) return std::nullopt;
  return tryReadProblemFrom(file.value());
}

}  // namespace rewriting::compact
