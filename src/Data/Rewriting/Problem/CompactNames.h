#pragma once
// Interned names: every distinct text held once and known by a small
// number. The problem's compact form, the fast reader and the term
// reader's variable sets all hold their names in this one table.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

namespace rewriting::compact {

/// A name's number in its problem's `NameTable`.
using NameId = std::uint32_t;

/// The most names a table holds: their numbers stay below the largest
/// `NameId`, which users of the table may take for no name.
inline constexpr std::size_t maxNames = std::numeric_limits<NameId>::max();

/// Thrown when a problem has more names or nodes, or a longer name, than
/// its compact form can number. It is a `std::bad_alloc`: as when memory
/// runs out, the problem cannot be held at all.
class TooLarge : public std::bad_alloc {
 public:
  const char* what() const noexcept override { return "problem too large to be numbered in 32 bits"; }
};

/// The distinct names of one problem, function symbols and variables alike,
/// each held once; numbers are given in the order names are first added.
class NameTable {
 public:
  NameTable();
  NameTable(NameTable&&) noexcept;
  NameTable& operator=(NameTable&&) noexcept;
  NameTable(const NameTable&);
  NameTable& operator=(const NameTable&);
  ~NameTable();

  /// The number of `text`, which is added when it is new; `TooLarge` when
  /// the table is full or the text longer than 4 GB.
  // Always inline, with `keyOf`: the readers call it once per name they
  // read, and when the compiler leaves either out of a reader's loop,
  // reading takes 2 to 3% more instructions.
  [[gnu::always_inline]] NameId intern(std::string_view text) {
    const Key key = keyOf(text);
    for (std::size_t i = key.hash >> shift_;; i = (i + 1) & mask_) {
      const std::uint64_t s = slots_[i];
      if (s == 0) return add(text, key, i);
      if (holds(s, text, key)) return static_cast<NameId>(s) - 1;
    }
  }
  /// The number of `text` when it is held.
  std::optional<NameId> find(std::string_view text) const {
    const Key key = keyOf(text);
    for (std::size_t i = key.hash >> shift_;; i = (i + 1) & mask_) {
      const std::uint64_t s = slots_[i];
      if (s == 0) return std::nullopt;
      if (holds(s, text, key)) return static_cast<NameId>(s) - 1;
    }
  }
  /// The text of a held name; it stays valid as long as the table does.
  std::string_view text(NameId id) const { return {entries_[id].data, entries_[id].size}; }
  /// The width of a held name in a document (`text::codePoints`).
  std::uint32_t width(NameId id) const { return entries_[id].width; }
  /// How many names are held.
  std::size_t size() const { return entries_.size(); }
  /// Makes room for `count` names in all and for `bytes` more bytes of
  /// text, so that adding them grows nothing.
  void reserve(std::size_t count, std::size_t bytes = 0);
  /// Every held number, ordered as the texts are (by code point, a proper
  /// prefix first).
  std::vector<NameId> inTextOrder() const;

 private:
  // A text's bytes as words: `last` holds the last eight (or, for a
  // shorter text, all of them, packed so that texts of one length give
  // different words), `first` the first eight of a longer text. Texts up
  // to 16 bytes are equal exactly when their lengths and words are, so
  // most lookups compare no bytes. The hash's high bits pick a slot, its
  // low half is kept in the slot.
  struct Key {
    std::uint64_t last;
    std::uint64_t first;
    std::uint64_t hash;
  };
  struct Entry {
    std::uint64_t last;
    std::uint64_t first;
    const char* data;
    std::uint32_t size;
    std::uint32_t width;
  };

  static std::uint64_t load8(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
  }
  static std::uint64_t load4(const char* p) {
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
  }

  [[gnu::always_inline]] static Key keyOf(std::string_view text) {
    constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
    const char* p = text.data();
    const std::size_t n = text.size();
    Key k{0, 0, n};
    if (n > 8) {
      k.first = load8(p);
      k.last = load8(p + n - 8);
      for (std::size_t i = 0; i + 8 < n; i += 8) k.hash = (k.hash ^ load8(p + i)) * kMul;
    } else if (n >= 4) {
      k.last = load4(p) << 32 | load4(p + n - 4);
    } else if (n > 0) {
      auto byte = [p](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])); };
      k.last = byte(0) << 16 | byte(n / 2) << 8 | byte(n - 1);
    }
    k.hash = (k.hash ^ k.last ^ (k.last >> 29)) * kMul;
    return k;
  }

  // Whether the slot `s`, which is not empty, holds `text`.
  bool holds(std::uint64_t s, std::string_view text, const Key& key) const {
    if ((s >> 32) != static_cast<std::uint32_t>(key.hash)) return false;
    const Entry& e = entries_[static_cast<NameId>(s) - 1];
    const std::size_t n = text.size();
    return e.size == n && e.last == key.last && e.first == key.first &&
           (n <= 16 || std::memcmp(e.data + 8, text.data() + 8, n - 16) == 0);
  }

  NameId add(std::string_view text, const Key& key, std::size_t slot);
  void rehash(std::size_t slots);
  const char* store(std::string_view text);
  void newBlock(std::size_t size);

  // Open addressing, never more than half full: a slot is the low half of
  // its name's hash and the name's number + 1 (0: empty).
  std::vector<std::uint64_t> slots_;
  std::size_t mask_;
  int shift_;
  std::vector<Entry> entries_;
  // The texts, in blocks that never move, so a view handed out stays valid
  // while more names are added.
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* free_ = nullptr;
  std::size_t left_ = 0;
  std::size_t lastBlock_;
};

}  // namespace rewriting::compact
