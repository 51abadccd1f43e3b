#pragma once
// UTF-8 helpers: names and texts of the model are UTF-8 encoded
// std::strings, the readers work on decoded code points.

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

/// Appends the UTF-8 encoding of the code point `c` to `out`.
inline void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

/// The UTF-8 encoding of a sequence of code points.
inline std::string toUtf8(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) appendUtf8(out, c);
  return out;
}

/// Decodes the code point that starts at `s[i]` of well-formed UTF-8 and
/// moves `i` past it. Ill-formed bytes decode as themselves, one at a time.
inline char32_t nextUtf8(std::string_view s, std::size_t& i) {
  auto b = static_cast<unsigned char>(s[i]);
  std::size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
  if (len == 1 || i + len > s.size()) {
    ++i;
    return b;
  }
  char32_t c = b & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k)
    c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += len;
  return c;
}

/// The code points of `s` as `nextUtf8` steps through it, each ill-formed
/// byte counting one: the width of a text in a laid-out document.
inline std::size_t codePoints(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++n) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
    } else {
      nextUtf8(s, i);
    }
  }
  return n;
}

/// The bytes of `s` that start a character, that is all but the
/// continuation bytes (10xxxxxx): the characters of well-formed UTF-8
/// counted without decoding, a stray continuation byte counting none. The
/// width of a text on the help screen.
inline std::size_t characterStarts(std::string_view s) {
  std::size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

/// The code points of well-formed UTF-8 text.
inline std::u32string fromUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) out.push_back(nextUtf8(s, i));
  return out;
}

}  // namespace text
