#pragma once
// The generic pretty form of a type: `pretty` of a value and `prettyList`
// of a list of values. A type takes part by specialising `Pretty` with
//   static Doc pretty(const T&);
// and, optionally,
//   static Doc prettyList(const std::vector<T>&);
// Without the latter a list is written "[a,b,c]" by `encloseSep`.

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "document/Doc.h"
#include "text/Utf8.h"

namespace document {

/// Specialise to give a type its generic pretty form.
template <class T, class = void>
struct Pretty;

/// The generic pretty form of `x`.
template <class T>
Doc pretty(const T& x) {
  return Pretty<T>::pretty(x);
}

/// The generic pretty form of a list of `T`.
template <class T>
Doc prettyList(const std::vector<T>& xs) {
  if constexpr (requires { Pretty<T>::prettyList(xs); }) {
    return Pretty<T>::prettyList(xs);
  } else {
    std::vector<Doc> ds;
    ds.reserve(xs.size());
    for (const T& x : xs) ds.push_back(pretty(x));
    return encloseSep(char_(U'['), char_(U']'), char_(U','), std::move(ds));
  }
}

/// A list is its element type's `prettyList`.
template <class T>
struct Pretty<std::vector<T>> {
  static Doc pretty(const std::vector<T>& xs) { return prettyList(xs); }
};

/// A text is `string` of it.
template <>
struct Pretty<std::string> {
  static Doc pretty(const std::string& s) { return string(s); }
};

/// A character is `char_` of it; a list of characters is `string`.
template <>
struct Pretty<char32_t> {
  static Doc pretty(char32_t c) { return char_(c); }
  static Doc prettyList(const std::vector<char32_t>& cs) {
    return string(text::toUtf8(std::u32string_view(cs.data(), cs.size())));
  }
};

/// Integers in decimal.
template <class T>
struct Pretty<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
                                  !std::is_same_v<T, char32_t>>> {
  static Doc pretty(T n) { return text(std::to_string(n)); }
};

}  // namespace document
