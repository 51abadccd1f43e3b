#pragma once
// Documents: text together with the places where a line may or must break
// and the indentation of the line after a break. A document is a handle to
// an immutable, reference-counted node; copies are cheap and one document
// may be part of many larger ones. Handles are not thread-safe. Releasing
// a document never recurses on its depth.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

namespace document {

namespace detail {
struct Counted;
struct Access;
}  // namespace detail

/// A document; the default one is `empty`.
class Doc {
 public:
  Doc() noexcept = default;
  Doc(const Doc& other) noexcept;
  Doc(Doc&& other) noexcept;
  Doc& operator=(const Doc& other) noexcept;
  Doc& operator=(Doc&& other) noexcept;
  ~Doc();

  /// Whether this is the empty document.
  bool isEmpty() const { return node_ == nullptr; }

 private:
  friend struct detail::Access;
  explicit Doc(const detail::Counted* n) : node_(n) {}
  const detail::Counted* node_ = nullptr;
};

/// The document that writes nothing.
inline Doc empty();

/// `line` for the newline character, else the character (width 1).
Doc char_(char32_t c);

/// The text unchanged, as wide as its number of code points; `empty` for
/// the empty text. A newline inside stays a character of the line.
Doc text(std::string_view s);

/// The text with each newline turned into `line` and each run of other
/// characters into `text`.
Doc string(std::string_view s);

/// The integer in decimal.
Doc int_(std::int64_t n);

/// One space.
Doc space();

/// A line break, or one space when flattened.
Doc line();

/// A line break, or nothing when flattened.
Doc linebreak();

/// One space when the rest fits, else a line break: `group` of `line`.
Doc softline();

/// `a` followed by `b`.
Doc beside(Doc a, Doc b);

/// The documents one after the other.
template <class... Ds>
Doc beside(Doc a, Doc b, Doc c, Ds... rest);

/// The documents in order, with nothing between them.
Doc hcat(std::vector<Doc> ds);
/// The documents in order, with nothing between them.
Doc hcat(std::initializer_list<Doc> ds);

/// Line breaks inside `d` indented `amount` more than where it stands.
Doc nest(std::int64_t amount, Doc d);

/// The document that `f` gives for the column it is laid out in.
Doc column(std::function<Doc(std::int64_t)> f);

/// The document that `f` gives for the indentation in force.
Doc nesting(std::function<Doc(std::int64_t)> f);

/// Line breaks inside `d` indented to the column where `d` begins.
Doc align(Doc d);

/// The one-line form of `d`.
Doc flatten(Doc d);

/// `flatten` of `d` when that fits, else `d`.
Doc group(Doc d);

/// The documents with `softline` between neighbours.
Doc fillSep(std::vector<Doc> ds);

/// The documents with `linebreak` between neighbours.
Doc vcat(std::vector<Doc> ds);

/// `l`, the documents separated by `s`, `r`; broken one per line, aligned,
/// when two or more do not fit on the line.
Doc encloseSep(Doc l, Doc r, Doc s, std::vector<Doc> ds);

/// `p` appended to every document but the last.
std::vector<Doc> punctuate(Doc p, std::vector<Doc> ds);

/// `d`, shown underlined.
Doc underline(Doc d);

// What the inline definitions below need of the nodes; the nodes
// themselves are in document/Node.h.
namespace detail {

// The head of every node: the number of handles to it.
struct Counted {
  mutable std::uint32_t refs = 1;
};

void release(const Counted* n);

// The concatenation of `n` documents, taken from `ds`.
Doc cat(Doc* ds, std::size_t n);

}  // namespace detail

inline Doc::Doc(const Doc& other) noexcept : node_(other.node_) {
  if (node_) ++node_->refs;
}

inline Doc::Doc(Doc&& other) noexcept : node_(std::exchange(other.node_, nullptr)) {}

inline Doc& Doc::operator=(const Doc& other) noexcept {
  Doc copy(other);
  std::swap(node_, copy.node_);
  return *this;
}

inline Doc& Doc::operator=(Doc&& other) noexcept {
  Doc taken(std::move(other));
  std::swap(node_, taken.node_);
  return *this;
}

inline Doc::~Doc() { detail::release(node_); }

inline Doc empty() { return Doc(); }

template <class... Ds>
Doc beside(Doc a, Doc b, Doc c, Ds... rest) {
  Doc parts[] = {std::move(a), std::move(b), std::move(c), std::move(rest)...};
  return detail::cat(parts, sizeof...(Ds) + 3);
}

}  // namespace document
