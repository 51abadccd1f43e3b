/*
 * Turns a Declaration into the help screen and reads the format string that selects its form.
 * renderHelp picks the output; the plain-text and HTML forms both take their rows from flagLines
 * and the usage line from usageLine, so they show the same content. The text form measures the
 * rows, pads them into columns and wraps them through wrapWords. Widths count characters with
 * text::characterStarts, not bytes.
 */
#include "options/Help.h"

#include <algorithm>

#include "options/Complete.h"
#include "text/Utf8.h"

namespace options {
namespace {

bool isBlank(char c) { return c == ' '; }

// The names, each after `dash`, separated by blanks, after `lead`.
std::string joinNames(std::string_view lead, const std::vector<std::string>& names, std::string_view dash) {
  std::string out(lead);
  for (const auto& n : names) {
    // The blank goes in only once something follows the lead: "  ", {d, x} and "-" give "  -d -x".
    // With no names the lead alone comes back.
    if (out.size() > lead.size()) out += ' ';
    out += dash;
    out += n;
  }
  return out;
}

struct FlagLine {
  std::string shorts;  // "  -d"
  std::string longs;   // " --database=DIR"
  std::string help;
};

std::vector<FlagLine> flagLines(const Declaration& decl) {
  std::vector<FlagLine> lines;
  for (const auto& f : decl.flags) {
    FlagLine l{joinNames("  ", f.shortNames, "-"), joinNames(" ", f.longNames, "--"), f.help};
    if (!f.longNames.empty()) {
      // The placeholder follows the first long name only.
      std::string first = "--" + f.longNames.front() + "=" + f.placeholder;
      std::vector<std::string> rest(f.longNames.begin() + 1, f.longNames.end());
      l.longs = " " + first;
      // joinNames returns its lead even for an empty list, so without the check a flag with one
      // long name would end in a stray blank that widens the column.
      if (!rest.empty()) l.longs += joinNames(" ", rest, "--");
    }
    lines.push_back(std::move(l));
  }
  lines.push_back({joinNames("  ", decl.helpShortNames, "-"), joinNames(" ", decl.helpLongNames, "--"),
                   decl.helpText});
  return lines;
}

std::string usageLine(const Declaration& decl) {
  std::string s = decl.program + " [OPTIONS]";
  for (const auto& p : decl.positionals) s += " " + p.placeholder;
  return s;
}

void padTo(std::string& s, std::size_t width) {
  std::size_t w = text::characterStarts(s);
  // The comparison must come first: the difference is unsigned and would wrap round for a string
  // already wider than the column.
  if (w < width) s.append(width - w, ' ');
}

// A line of text whose leading blanks repeat on every piece.
void appendWrapped(std::string& out, std::string_view line, std::size_t width) {
  std::size_t lead = 0;
  while (lead < line.size() && isBlank(line[lead])) ++lead;
  // wrapWords yields no piece for a blank line, so its line break has to be written here.
  if (lead == line.size()) {
    out += '\n';
    return;
  }
  // The limit is signed so that a lead wider than the page gives a negative number, which puts
  // each word on its own line, instead of a huge unsigned one.
  for (const auto& piece : wrapWords(line.substr(lead), static_cast<long long>(width) - static_cast<long long>(lead))) {
    out.append(lead, ' ');
    out += piece;
    out += '\n';
  }
}

void appendHtmlEscaped(std::string& out, std::string_view s) {
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
}

std::string_view trimLeft(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  return s;
}

}  // namespace

std::optional<HelpFormat> parseHelpFormat(std::string_view format) {
  HelpFormat result;
  std::string word;
  auto apply = [&]() -> bool {
    if (word.empty()) return true;
    if (word == "all" || word == "one" || word == "def") {
      // Layout words: this facility has one layout.
    } else if (word == "text") {
      // Resets the width as well, so "40,text" ends at 80, while "40,html" keeps 40.
      result = {HelpOutput::Text, 80};
    } else if (word == "html") {
      result.output = HelpOutput::Html;
    } else if (word == "bash") {
      result.output = HelpOutput::Bash;
    } else if (word == "zsh") {
      result.output = HelpOutput::Zsh;
    } else if (std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      std::size_t n = 0;
      // Clamping after each digit keeps the next n * 10 small, so a number with any count of
      // digits ends at 1000000000 instead of overflowing.
      for (char c : word) n = std::min<std::size_t>(n * 10 + static_cast<std::size_t>(c - '0'), 1000000000);
      result = {HelpOutput::Text, n};
    } else {
      return false;
    }
    word.clear();
    return true;
  };
  for (char c : format) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == ':' || c == ',') {
      if (!apply()) return std::nullopt;
    } else {
      word += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
  }
  // The last word has no separator after it and is still pending here.
  if (!apply()) return std::nullopt;
  return result;
}

std::vector<std::string> wrapWords(std::string_view s, long long limit) {
  std::vector<std::string> pieces;
  std::string piece;
  std::string gap;  // the blanks since the last word
  std::size_t i = 0;
  while (i < s.size()) {
    if (isBlank(s[i])) {
      gap += s[i++];
      continue;
    }
    std::size_t j = i;
    while (j < s.size() && !isBlank(s[j])) ++j;
    std::string_view word = s.substr(i, j - i);
    // The joined length must stay strictly below the limit: "ab cd" has 5 characters, so it holds
    // together at limit 6 and splits at 5. A limit of 0 or less never joins. On a split the gap is
    // dropped, so no piece ends in blanks.
    if (piece.empty()) {
      // Blanks before the first word belong to the first piece.
      piece = pieces.empty() ? gap + std::string(word) : std::string(word);
    } else if (static_cast<long long>(text::characterStarts(piece) + gap.size() + text::characterStarts(word)) <
               limit) {
      piece += gap;
      piece += word;
    } else {
      pieces.push_back(std::move(piece));
      piece = word;
    }
    gap.clear();
    i = j;
  }
  if (!piece.empty()) pieces.push_back(std::move(piece));
  return pieces;
}

std::string helpText(const Declaration& decl, std::size_t width) {
  std::string out;
  appendWrapped(out, decl.summary, width);
  out += '\n';
  appendWrapped(out, usageLine(decl), width);
  out += '\n';
  auto lines = flagLines(decl);
  std::size_t w1 = 0, w2 = 0;
  for (const auto& l : lines) {
    w1 = std::max(w1, text::characterStarts(l.shorts));
    w2 = std::max(w2, text::characterStarts(l.longs));
  }
  // Column where the help text starts, two blanks after the widest names. Shorts of "  -d" (4) and
  // longs of " --database=DIR" (15) give 21; at width 80 the pieces then stay below 59 characters.
  const std::size_t indent = w1 + w2 + 2;
  for (auto& l : lines) {
    std::string head = l.shorts;
    padTo(head, w1);
    head += l.longs;
    padTo(head, w1 + w2);
    // The help text wraps together with the two blanks that open it (they
    // count in its first piece) within the columns that its continuation
    // lines leave.
    auto pieces = wrapWords("  " + std::string(trimLeft(l.help)),
                            static_cast<long long>(width) - static_cast<long long>(indent));
    // An empty help text leaves only the two blanks, hence no pieces; the padding is then cut so
    // that the line has no trailing blanks.
    if (pieces.empty()) {
      while (!head.empty() && head.back() == ' ') head.pop_back();
      out += head + '\n';
      continue;
    }
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      // The first piece already opens with its two blanks, so it follows the padded head directly;
      // later pieces get the full indent and line up under it.
      out += k == 0 ? head : std::string(indent, ' ');
      out += pieces[k];
      out += '\n';
    }
  }
  return out;
}

std::string helpHtml(const Declaration& decl) {
  std::string out = "<table class=\"help\">\n";
  auto wide = [&](std::string_view text) {
    out += "<tr><td colspan=\"3\">";
    if (text.empty())
      out += "&nbsp;";
    else
      appendHtmlEscaped(out, text);
    out += "</td></tr>\n";
  };
  wide(decl.summary);
  wide("");
  wide(usageLine(decl));
  wide("");
  for (const auto& l : flagLines(decl)) {
    out += "<tr><td>";
    // The leading blanks only serve the text layout; the table cells separate the columns here.
    appendHtmlEscaped(out, trimLeft(l.shorts));
    out += "</td><td>";
    appendHtmlEscaped(out, trimLeft(l.longs));
    out += "</td><td>";
    appendHtmlEscaped(out, l.help);
    out += "</td></tr>\n";
  }
  out += "</table>\n";
  return out;
}

std::string renderHelp(const Declaration& decl, const HelpFormat& format) {
  // Only the text form uses the width, and it is returned after the switch.
  switch (format.output) {
    case HelpOutput::Html: return helpHtml(decl);
    case HelpOutput::Bash: return bashScript(decl);
    case HelpOutput::Zsh: return zshScript(decl);
    case HelpOutput::Text: break;
  }
  return helpText(decl, format.width);
}

}  // namespace options
