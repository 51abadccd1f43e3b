#pragma once
// The arity of a SIG entry as both readers read it: decimal digits, with
// one bound on their value.

#include <cstdint>

namespace rewriting::problem {

/// The largest arity the format allows: 2^63 - 1, the largest `Arity`.
inline constexpr std::uint64_t maxArity = INT64_MAX;

/// Takes the digit `digit` ('0' to '9') after the digits of `arity`; false,
/// with `arity` unchanged, when the arity would exceed `maxArity`.
constexpr bool addArityDigit(std::uint64_t& arity, char32_t digit) {
  const auto d = static_cast<std::uint64_t>(digit - U'0');
  if (arity > (maxArity - d) / 10) return false;
  arity = arity * 10 + d;
  return true;
}

}  // namespace rewriting::problem
