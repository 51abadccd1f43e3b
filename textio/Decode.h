#pragma once
// Turning the bytes of a file into characters, in the character set of
// the locale or one named explicitly.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "textio/IOError.h"

namespace textio {

struct IconvHandle;

/// Makes the program follow the character set of its environment's locale
/// (LC_ALL, LC_CTYPE, LANG) for files and streams.
void useEnvironmentLocale();

/// The name of the current locale's character set: "UTF-8", or
/// "ANSI_X3.4-1968" (ASCII) in the "C" and "POSIX" locales.
std::string localeCodeset();

/// Whether a character-set name stands for UTF-8 ("UTF-8", "utf8", ...).
bool isUtf8Codeset(std::string_view codeset);

/// Whether a character-set name stands for 7-bit ASCII.
bool isAsciiCodeset(std::string_view codeset);

/// Whether `bytes` decode as UTF-8 to the end: no overlong forms, no
/// surrogates, nothing above U+10FFFF, no sequence cut off (the rules of
/// the UTF-8 decoder). Runs of ASCII are checked a word at a time.
bool isWellFormedUtf8(std::string_view bytes);

/// Whether every byte of `bytes` is below 128, that is decodes as ASCII.
bool isAsciiText(std::string_view bytes);

/// Decodes bytes of one character set into code points, piece by piece.
class Decoder {
 public:
  /// The decoder of `codeset`; UTF-8 and ASCII are decoded directly, any
  /// other character set through iconv. Fails when iconv does not know it.
  static Result<Decoder> forCodeset(std::string_view codeset);
  /// The decoder of the current locale's character set.
  static Result<Decoder> forLocale();

  Decoder(Decoder&&) noexcept;
  Decoder& operator=(Decoder&&) noexcept;
  ~Decoder();

  /// Decodes the longest prefix of `bytes` made of whole characters and
  /// appends them to `out`; yields the number of bytes used. It stops
  /// before a sequence that does not decode, and sets `invalid`. An
  /// incomplete sequence at the end is left for the next call, unless
  /// `atEnd` says no bytes follow: then it does not decode either.
  std::size_t decode(std::string_view bytes, bool atEnd, std::u32string& out, bool& invalid);

  /// The name of the character set, as it was given.
  const std::string& codeset() const { return codeset_; }

 private:
  enum class Scheme { Utf8, Ascii, Iconv };
  Decoder(Scheme scheme, std::string_view codeset);

  Scheme scheme_;
  std::string codeset_;
  std::unique_ptr<IconvHandle> iconv_;
};

}  // namespace textio
