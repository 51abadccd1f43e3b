/*
 * Builds an identifier parser, decoding its taboo characters and tabulating the permitted ASCII
 * ones.
 */
#include "Data/Rewriting/Utils/Parse.h"

#include "text/Utf8.h"

namespace rewriting {

Ident ident(std::string_view tabooChars, std::vector<std::string> tabooWords) {
  return Ident{{}, text::fromUtf8(tabooChars), std::move(tabooWords), identAscii(tabooChars)};
}

}  // namespace rewriting
