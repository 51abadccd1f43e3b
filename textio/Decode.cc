/*
 * Picks a decoding scheme from a character-set name and turns bytes into code points with it. A
 * factory tries the UTF-8 and ASCII names first and opens an iconv descriptor for other names, so
 * only that scheme has a handle. Decoding appends to the caller's string and reports the bytes
 * used; the caller offers the unused ones again ahead of the next piece. The strict UTF-8 rules
 * sit in one helper, shared by the decoder and the well-formedness check, so the two accept the
 * same bytes.
 */
#include "textio/Decode.h"

#include <langinfo.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <clocale>
#include <cstring>

#include "textio/Iconv.h"

namespace textio {

// Only the character set is taken from the environment: the system's error
// descriptions in reports stay the same whatever language the user reads.
void useEnvironmentLocale() { std::setlocale(LC_CTYPE, ""); }

std::string localeCodeset() {
  // Reads the LC_CTYPE in force: before `useEnvironmentLocale` has run, that is the "C" locale's
  // set.
  const char* cs = nl_langinfo(CODESET);
  return cs ? cs : "";
}

namespace {

// Lower case with '-' and '_' dropped: "UTF-8", "utf8" and "Utf_8" agree.
std::string normalName(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == '-' || c == '_') continue;
    out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return out;
}

}  // namespace

bool isUtf8Codeset(std::string_view codeset) { return normalName(codeset) == "utf8"; }

bool isAsciiCodeset(std::string_view codeset) {
  std::string n = normalName(codeset);
  // Compared after normalizing: "ANSI_X3.4-1968" arrives here as "ansix3.41968".
  return n == "ansix3.41968" || n == "ascii" || n == "usascii" || n == "646" || n == "iso646us";
}

Decoder::Decoder(Scheme scheme, std::string_view codeset) : scheme_(scheme), codeset_(codeset) {}
// Defaulted here, where `IconvHandle` is complete, because destroying the `unique_ptr` needs its
// destructor.
Decoder::Decoder(Decoder&&) noexcept = default;
Decoder& Decoder::operator=(Decoder&&) noexcept = default;
Decoder::~Decoder() = default;

Result<Decoder> Decoder::forCodeset(std::string_view codeset) {
  if (isUtf8Codeset(codeset)) return Decoder(Scheme::Utf8, codeset);
  if (isAsciiCodeset(codeset)) return Decoder(Scheme::Ascii, codeset);
  // Naming the byte order keeps iconv from writing a byte order mark and makes its output readable
  // as native `char32_t`.
  const char* target = std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE";
  std::string name(codeset);
  iconv_t cd = iconv_open(target, name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1))
    return IOError{IOErrorKind::UnsupportedOperation, "mkTextEncoding", "unknown encoding: " + name,
                   std::nullopt, std::nullopt};
  Decoder d(Scheme::Iconv, codeset);
  d.iconv_ = std::make_unique<IconvHandle>(cd);
  return d;
}

Result<Decoder> Decoder::forLocale() { return forCodeset(localeCodeset()); }

namespace {

// The length of the UTF-8 sequence at `s` (of which `left` bytes are
// there): 1 to 4; 0 when it does not decode; -1 when it is cut off after
// `left` bytes but decodes so far. Strict UTF-8: no overlong forms, no
// surrogates, nothing above U+10FFFF.
int sequenceLength(const unsigned char* s, std::size_t left) {
  unsigned char b = s[0];
  if (b < 0x80) return 1;
  int len;
  // Only the second byte's range narrows: E0 80 would be overlong, ED A0 would begin a surrogate,
  // F4 90 would be U+110000.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (int k = 1; k < len; ++k) {
    // Tested before `s[k]` is read, so nothing past `left` is touched. E2 86 alone gives -1, but
    // E2 41 gives 0 at once.
    if (static_cast<std::size_t>(k) == left) return -1;
    unsigned char t = s[k];
    if (t < (k == 1 ? lo : 0x80) || t > (k == 1 ? hi : 0xBF)) return 0;
  }
  return len;
}

std::size_t decodeUtf8(std::string_view bytes, bool atEnd, std::u32string& out, bool& invalid) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    unsigned char b = s[i];
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    int len = sequenceLength(s + i, n - i);
    if (len <= 0) {
      // A cut-off sequence may go on in the next piece.
      if (len == 0 || atEnd) invalid = true;
      // `i` still points at the sequence's first byte, so none of it counts as used.
      return i;
    }
    // The mask keeps the lead byte's payload: for E2 86 92, 0x7F >> 3 leaves 2, then 0x86, then
    // 0x2192.
    char32_t c = b & (0x7F >> len);
    for (int k = 1; k < len; ++k) c = (c << 6) | (s[i + k] & 0x3F);
    out.push_back(c);
    i += static_cast<std::size_t>(len);
  }
  return i;
}

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

inline std::uint64_t word(const unsigned char* s) {
  std::uint64_t w;
  // Copying allows any alignment; byte order does not matter to a test of every high bit.
  std::memcpy(&w, s, 8);
  return w;
}

std::size_t decodeAscii(std::string_view bytes, std::u32string& out, bool& invalid) {
  std::size_t i = 0;
  for (; i < bytes.size(); ++i) {
    auto b = static_cast<unsigned char>(bytes[i]);
    if (b >= 0x80) {
      invalid = true;
      return i;
    }
    out.push_back(b);
  }
  return i;
}

}  // namespace

bool isWellFormedUtf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    while (i + 16 <= n && ((word(s + i) | word(s + i + 8)) & kHighBits) == 0) i += 16;
    // The skip can end exactly at `n`, where `s[i]` would be out of bounds.
    if (i == n) break;
    if (s[i] < 0x80) {
      ++i;
      continue;
    }
    int len = sequenceLength(s + i, n - i);
    // A cut-off sequence fails too, since no further piece can complete it.
    if (len <= 0) return false;
    i += static_cast<std::size_t>(len);
  }
  return true;
}

bool isAsciiText(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32)
    if (((word(s + i) | word(s + i + 8) | word(s + i + 16) | word(s + i + 24)) & kHighBits) != 0) return false;
  for (; i < n; ++i)
    if (s[i] >= 0x80) return false;
  return true;
}

std::size_t Decoder::decode(std::string_view bytes, bool atEnd, std::u32string& out, bool& invalid) {
  switch (scheme_) {
    case Scheme::Utf8: return decodeUtf8(bytes, atEnd, out, invalid);
    case Scheme::Ascii: return decodeAscii(bytes, out, invalid);
    case Scheme::Iconv: break;
  }
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char32_t buf[4096];
  while (inLeft > 0) {
    char* outp = reinterpret_cast<char*>(buf);
    std::size_t outLeft = sizeof buf;
    std::size_t r = iconv(iconv_->cd, &in, &inLeft, &outp, &outLeft);
    // Saved at once, because the append may allocate and change `errno`.
    int err = errno;
    // Appended before the result is looked at, so characters converted ahead of a failure are
    // kept.
    out.append(buf, (sizeof buf - outLeft) / sizeof(char32_t));
    if (r != static_cast<std::size_t>(-1)) break;
    // Only `buf` was full; iconv has advanced `in` and `inLeft`, so the next round resumes there.
    if (err == E2BIG) continue;
    if (err == EINVAL) {
      if (atEnd) invalid = true;
    } else {
      invalid = true;
    }
    break;
  }
  return bytes.size() - inLeft;
}

}  // namespace textio
