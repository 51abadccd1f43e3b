#include "Data/Rewriting/Utils/Parse.h"

#include "text/Utf8.h"

namespace rewriting {

Ident ident(std::string_view tabooChars, std::vector<std::string> tabooWords) {
  Ident id{{}, text::fromUtf8(tabooChars), std::move(tabooWords)};
  for (char32_t c = 0; c < 0x80; ++c)
    if (!isWhiteSpace(c) && id.tabooChars.find(c) == std::u32string::npos) id.asciiIdent[c >> 6] |= std::uint64_t(1) << (c & 63);
  return id;
}

}  // namespace rewriting
