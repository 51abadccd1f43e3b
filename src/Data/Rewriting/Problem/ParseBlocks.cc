#include "Data/Rewriting/Problem/ParseBlocks.h"

#include <deque>
#include <mutex>

namespace rewriting::problem {

std::optional<Arity> arityReader(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char ch : digits)
    if (ch < '0' || ch > '9' || !addArityDigit(value, static_cast<char32_t>(ch))) return std::nullopt;
  return static_cast<Arity>(value);
}

namespace detail {

namespace {
std::mutex internLock;
}

std::string_view internText(std::string_view s) {
  // Never freed: the texts are few (the format's words and labels), and
  // made when the grammar is.
  std::lock_guard<std::mutex> hold(internLock);
  // A deque leaves existing elements in place when it grows at the end; a vector would move short
  // strings and break views already returned.
  static auto* texts = new std::deque<std::string>;
  for (const auto& t : *texts)
    if (t == s) return t;
  return texts->emplace_back(s);
}

std::u32string_view internChars(std::string_view utf8) {
  std::lock_guard<std::mutex> hold(internLock);
  static auto* texts = new std::deque<std::u32string>;
  std::u32string chars = text::fromUtf8(utf8);
  for (const auto& t : *texts)
    if (t == chars) return t;
  // The view refers to the stored element, not to the local string.
  return texts->emplace_back(std::move(chars));
}

}  // namespace detail

}  // namespace rewriting::problem
