#pragma once
// The help screen: its lines, the help formats that select how it is shown,
// and its plain-text (wrapped) and HTML renderings.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "options/Declaration.h"

namespace options {

/// What a help request prints.
enum class HelpOutput { Text, Html, Bash, Zsh };

/// A parsed help format.
struct HelpFormat {
  HelpOutput output = HelpOutput::Text;
  std::size_t width = 80;  ///< for `HelpOutput::Text`
  friend bool operator==(const HelpFormat&, const HelpFormat&) = default;
};

/// The message for a help format that is not understood.
inline constexpr std::string_view kBadHelpFormat =
    "unrecognised help format, expected one of: all one def html text <NUMBER>";

/// Reads a help format ("", "html", "40", "text:all", ...); absent when a
/// word is not understood.
std::optional<HelpFormat> parseHelpFormat(std::string_view format);

/// Cuts `s` into pieces at runs of blanks, each piece shorter than `limit`
/// characters (`text::characterStarts`) unless it is a single word; blanks
/// before the first word belong to the first piece.
std::vector<std::string> wrapWords(std::string_view s, long long limit);

/// The help screen as plain text wrapped at `width` columns.
std::string helpText(const Declaration& decl, std::size_t width);

/// The help screen as an HTML table.
std::string helpHtml(const Declaration& decl);

/// What a help request in `format` prints on standard output.
std::string renderHelp(const Declaration& decl, const HelpFormat& format);

}  // namespace options
