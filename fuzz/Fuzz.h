#pragma once
// What the fuzz targets share: the locale they run under, and how a broken
// promise ends the run (libFuzzer records the abort as a finding and keeps
// the input).

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "textio/Decode.h"

namespace fuzz {

/// Reports `what` on standard error and aborts.
[[noreturn]] inline void fail(const std::string& what) {
  std::fprintf(stderr, "\n%s\n", what.c_str());
  std::abort();
}

/// Makes the process read and write text in UTF-8, as corvel does under a
/// UTF-8 locale.
inline void useUtf8Locale() {
  ::setenv("LC_ALL", "C.UTF-8", 1);
  textio::useEnvironmentLocale();
  if (!textio::isUtf8Codeset(textio::localeCodeset())) fail("the locale C.UTF-8 is not available");
}

/// Whether `bytes` are well-formed UTF-8: no overlong forms, no
/// surrogates, nothing above U+10FFFF, no sequence cut off at the end.
inline bool isWellFormedUtf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n;) {
    unsigned b = s[i];
    std::size_t len = b < 0x80 ? 1 : b < 0xC2 ? 0 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : b < 0xF5 ? 4 : 0;
    if (len == 0 || i + len > n) return false;
    char32_t c = len == 1 ? b : b & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      c = (c << 6) | (s[i + k] & 0x3F);
    }
    bool overlong = (len == 3 && c < 0x800) || (len == 4 && c < 0x10000);
    if (overlong || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return false;
    i += len;
  }
  return true;
}

}  // namespace fuzz
