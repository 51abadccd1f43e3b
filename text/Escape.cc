/*
 * Writes characters and strings as quoted literals with escapes. Both string overloads pass each
 * character with its successor to one helper, which adds a separator where an escape would run
 * into what follows. Character literals need no such lookahead and use the plain escape directly.
 */
#include "text/Escape.h"

#include "text/Utf8.h"

namespace text {
namespace {

// Indexed by code, 0 to 31; the backslash is added by the caller.
constexpr const char* kControlNames[32] = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "a",   "b",   "t",  "n",
    "v",   "f",   "r",   "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

// The escape of `c` inside a text literal, followed by "\&" where the next
// character would otherwise be read as part of it.
void appendInText(std::string& out, char32_t c, char32_t next, bool hasNext) {
  // Handled here because a double quote stays bare in a character literal.
  if (c == U'"') {
    out += "\\\"";
    return;
  }
  appendEscapedChar(out, c);
  if (!hasNext) return;
  // U+00C8 before "1" gives \200\&1, since \2001 would read as one number; \SO before H would read
  // as \SOH.
  if ((c > 0x7F && isDigit(next)) || (c == 0x0E && next == U'H')) out += "\\&";
}

}  // namespace

void appendEscapedChar(std::string& out, char32_t c) {
  if (c > 0x7F) {
    out += '\\';
    out += std::to_string(static_cast<unsigned long>(c));
  } else if (c == 0x7F) {
    out += "\\DEL";
  } else if (c == U'\\') {
    out += "\\\\";
  } else if (c >= 0x20) {
    out.push_back(static_cast<char>(c));
  } else {
    out += '\\';
    out += kControlNames[c];
  }
}

void appendTextLiteral(std::string& out, std::u32string_view s) {
  out += '"';
  for (std::size_t i = 0; i < s.size(); ++i) {
    bool hasNext = i + 1 < s.size();
    appendInText(out, s[i], hasNext ? s[i + 1] : 0, hasNext);
  }
  out += '"';
}

void appendTextLiteral(std::string& out, std::string_view s) {
  out += '"';
  std::size_t i = 0;
  if (i < s.size()) {
    char32_t c = nextUtf8(s, i);
    // Index i stands one character ahead of c, so each character is decoded once.
    while (true) {
      bool hasNext = i < s.size();
      char32_t next = hasNext ? nextUtf8(s, i) : 0;
      appendInText(out, c, next, hasNext);
      if (!hasNext) break;
      c = next;
    }
  }
  out += '"';
}

void appendCharLiteral(std::string& out, char32_t c) {
  out += '\'';
  if (c == U'\'')
    out += "\\'";
  else
    appendEscapedChar(out, c);
  out += '\'';
}

std::string textLiteral(std::string_view s) {
  std::string out;
  appendTextLiteral(out, s);
  return out;
}

}  // namespace text
