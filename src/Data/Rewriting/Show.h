#pragma once
// Debug text forms: every model value can be written for a surrounding
// precedence level, 11 for a constructor's field and 0 for a whole value.
// A type gets its form by specialising `Show`.

#include <compare>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/Escape.h"

namespace rewriting {

/// Specialise with `static void put(std::string& out, int d, const T& x)`.
template <class T, class = void>
struct Show;

/// Appends the debug text form of `x` at precedence level `d` to `out`.
template <class T>
void showsPrec(std::string& out, int d, const T& x) {
  Show<T>::put(out, d, x);
}

/// The debug text form of `x` as a whole value (level 0).
template <class T>
std::string show(const T& x) {
  std::string out;
  showsPrec(out, 0, x);
  return out;
}

/// Appends the elements as "[a,b,c]", each at level 0.
template <class Range>
void showList(std::string& out, const Range& xs) {
  out += '[';
  bool first = true;
  for (const auto& x : xs) {
    if (!first) out += ',';
    first = false;
    showsPrec(out, 0, x);
  }
  out += ']';
}

/// Text is shown as a quoted literal.
template <>
struct Show<std::string> {
  static void put(std::string& out, int, const std::string& s) { text::appendTextLiteral(out, s); }
};

/// Integers in decimal; a negative one is enclosed where it is an argument.
template <std::integral T>
struct Show<T> {
  static void put(std::string& out, int d, T n) {
    if (n < 0 && d > 6) {
      out += '(';
      out += std::to_string(n);
      out += ')';
    } else {
      out += std::to_string(n);
    }
  }
};

template <class T>
struct Show<std::vector<T>> {
  static void put(std::string& out, int, const std::vector<T>& xs) { showList(out, xs); }
};

/// "Nothing", or "Just " with the value as a field.
template <class T>
struct Show<std::optional<T>> {
  static void put(std::string& out, int d, const std::optional<T>& x) {
    if (!x) {
      out += "Nothing";
      return;
    }
    if (d >= 11) out += '(';
    out += "Just ";
    showsPrec(out, 11, *x);
    if (d >= 11) out += ')';
  }
};

/// A pair reads "(a,b)".
template <class A, class B>
struct Show<std::pair<A, B>> {
  static void put(std::string& out, int, const std::pair<A, B>& p) {
    out += '(';
    showsPrec(out, 0, p.first);
    out += ',';
    showsPrec(out, 0, p.second);
    out += ')';
  }
};

/// Three-way comparison of values that may only have `<` and `==`.
template <class T>
std::weak_ordering compareValues(const T& a, const T& b) {
  if constexpr (std::three_way_comparable<T>) {
    return a <=> b;
  } else {
    if (a < b) return std::weak_ordering::less;
    if (b < a) return std::weak_ordering::greater;
    return std::weak_ordering::equivalent;
  }
}

}  // namespace rewriting
