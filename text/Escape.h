#pragma once
// The escaped forms of characters in quoted text and character literals,
// as the debug text forms and the parse-error messages show them.

#include <string>
#include <string_view>

namespace text {

/// Appends the escaped form of `c`; quotes are left to the caller.
void appendEscapedChar(std::string& out, char32_t c);

/// Appends `s` as a double-quoted literal ("a\"b\233\&1").
void appendTextLiteral(std::string& out, std::u32string_view s);

/// Appends UTF-8 text `s` as a double-quoted literal.
void appendTextLiteral(std::string& out, std::string_view s);

/// Appends `c` as a single-quoted literal ('a', '\'', '"').
void appendCharLiteral(std::string& out, char32_t c);

/// `s` as a double-quoted literal.
std::string textLiteral(std::string_view s);

}  // namespace text
