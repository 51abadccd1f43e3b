/*
 * Turns an argument list into flag values, positionals and a help request, or into the message of
 * the first error. Each argument passes through `next` and `step`, which sends it to the long,
 * short or positional handler. The handlers share the cursor `pos_`, since a flag without an
 * attached value takes the following argument itself. A handler that returns false has filled
 * `error_` first, and `run` then stops.
 */
#include "options/Parse.h"

#include <cstddef>
#include <string_view>

namespace options {
namespace {

// Stands for the help flag where a flag index is expected. It must be tested before the index is
// used on `values`, as it lies outside that vector.
constexpr std::size_t kHelp = static_cast<std::size_t>(-1);

// The bytes of the UTF-8 character that starts `s`.
std::size_t charLength(std::string_view s) {
  // `s` must not be empty. A truncated or malformed sequence counts as one byte, so the caller
  // moves forward on bad input too.
  auto b = static_cast<unsigned char>(s[0]);
  std::size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
  if (n > s.size()) return 1;
  for (std::size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[k]) & 0xC0) != 0x80) return 1;
  return n;
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

class Parser {
 public:
  // Both arguments are kept by reference and must outlive the parser. `values` gets one slot per
  // declared flag, so a flag's index is also its value's index.
  Parser(const Declaration& decl, const std::vector<std::string>& args) : decl_(decl), args_(args) {
    parsed_.values.resize(decl.flags.size());
  }

  std::variant<Parsed, ParseError> run() {
    while (auto arg = next()) {
      if (!step(*arg)) return ParseError{std::move(error_)};
    }
    return std::move(parsed_);
  }

 private:
  std::optional<std::string> next() {
    // The rest of a short help bundle comes before the next real argument, which keeps the
    // left-to-right order.
    if (pending_) {
      auto a = std::move(*pending_);
      pending_.reset();
      return a;
    }
    if (pos_ < args_.size()) return args_[pos_++];
    return std::nullopt;
  }

  bool fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  bool step(const std::string& arg) {
    if (restPositional_) return positional(arg);
    // Only a "--" that arrives here ends the flags; one taken as a flag's value never reaches this
    // test.
    if (arg == "--") {
      restPositional_ = true;
      return true;
    }
    if (arg.size() > 2 && startsWith(arg, "--")) return longFlag(std::string_view(arg).substr(2));
    // The size test leaves a lone "-" to be positional and guarantees `shortFlag` a non-empty
    // body.
    if (arg.size() > 1 && arg[0] == '-' && arg[1] != '-') return shortFlag(std::string_view(arg).substr(1));
    return positional(arg);
  }

  bool positional(const std::string& arg) {
    // Checked before storing, so the list never grows past the declared slots, even after a help
    // request.
    if (parsed_.positionals.size() >= decl_.positionals.size())
      return fail("Unhandled argument, expected at most " + std::to_string(decl_.positionals.size()) + ": " + arg);
    parsed_.positionals.push_back(arg);
    return true;
  }

  // The flag index a long name selects (kHelp for the help flag).
  std::optional<std::size_t> matchLong(const std::string& name) {
    std::vector<std::pair<std::string, std::size_t>> all;
    for (std::size_t i = 0; i < decl_.flags.size(); ++i)
      for (const auto& n : decl_.flags[i].longNames) all.emplace_back(n, i);
    for (const auto& n : decl_.helpLongNames) all.emplace_back(n, kHelp);
    // An exact name wins first, so a name that is also the beginning of a longer one can still be
    // selected.
    for (const auto& [n, i] : all)
      if (n == name) return i;
    std::vector<std::pair<std::string, std::size_t>> candidates;
    for (const auto& c : all)
      if (startsWith(c.first, name)) candidates.push_back(c);
    if (candidates.empty()) {
      error_ = "Unknown flag: --" + name;
      return std::nullopt;
    }
    // Several matching names are fine while they belong to one flag. An empty name, as in "--=x",
    // is a prefix of them all.
    bool oneFlag = true;
    for (const auto& c : candidates) oneFlag = oneFlag && c.second == candidates.front().second;
    if (oneFlag) return candidates.front().second;
    error_ = "Ambiguous flag '--" + name + "', could be any of:";
    for (const auto& c : candidates) error_ += " " + c.first;
    return std::nullopt;
  }

  std::optional<std::size_t> matchShort(std::string_view letter) {
    // Declared flags are searched before help, so a letter used by both selects the declared flag.
    for (std::size_t i = 0; i < decl_.flags.size(); ++i)
      for (const auto& n : decl_.flags[i].shortNames)
        if (n == letter) return i;
    for (const auto& n : decl_.helpShortNames)
      if (n == letter) return kHelp;
    error_ = "Unknown flag: -" + std::string(letter);
    return std::nullopt;
  }

  bool help(std::string_view format) {
    auto f = parseHelpFormat(format);
    if (!f) return fail(std::string(kBadHelpFormat));
    parsed_.help = *f;
    return true;
  }

  bool longFlag(std::string_view body) {
    // Only the first "=" separates: "--database=a=b" gives the value "a=b". Without one, the whole
    // body is the name.
    std::size_t eq = body.find('=');
    std::string name(body.substr(0, eq));
    auto flag = matchLong(name);
    if (!flag) return false;
    // Absent and empty differ: "--database=" stores an empty value, while "--database" takes the
    // next argument.
    std::optional<std::string_view> attached;
    if (eq != std::string_view::npos) attached = body.substr(eq + 1);
    if (*flag == kHelp) return help(attached.value_or(""));
    if (attached) {
      parsed_.values[*flag] = std::string(*attached);
      return true;
    }
    if (pos_ >= args_.size()) return fail("Flag requires argument: --" + name);
    // Taken unseen, even if it looks like a flag. Reading `args_` directly skips nothing, because
    // `next` has already emptied `pending_`.
    parsed_.values[*flag] = args_[pos_++];
    return true;
  }

  bool shortFlag(std::string_view body) {
    std::size_t n = charLength(body);
    std::string_view letter = body.substr(0, n), tail = body.substr(n);
    auto flag = matchShort(letter);
    if (!flag) return false;
    if (*flag == kHelp) {
      if (!tail.empty() && tail[0] == '=') return help(tail.substr(1));
      if (!help("")) return false;
      // The tail becomes an argument of its own: "-hdx" requests help, then is read on as "-dx".
      if (!tail.empty()) pending_ = std::string("-").append(tail);
      return true;
    }
    if (!tail.empty()) {
      // Just one "=" is dropped, so "-d==x" gives "=x".
      if (tail[0] == '=') tail.remove_prefix(1);
      parsed_.values[*flag] = std::string(tail);
      return true;
    }
    if (pos_ >= args_.size()) return fail("Flag requires argument: -" + std::string(letter));
    parsed_.values[*flag] = args_[pos_++];
    return true;
  }

  const Declaration& decl_;
  const std::vector<std::string>& args_;
  std::size_t pos_ = 0;
  std::optional<std::string> pending_;
  bool restPositional_ = false;
  Parsed parsed_;
  std::string error_;
};

}  // namespace

std::variant<Parsed, ParseError> parseArguments(const Declaration& decl, const std::vector<std::string>& args) {
  // `run` moves its results out, so a parser serves a single call.
  return Parser(decl, args).run();
}

std::optional<std::string> missingPositionals(const Declaration& decl, const Parsed& parsed) {
  // Parsing already refuses surplus arguments, so passing this check means the count is exact.
  if (parsed.positionals.size() >= decl.positionals.size()) return std::nullopt;
  return "Requires at least " + std::to_string(decl.positionals.size()) + " arguments, got " +
         std::to_string(parsed.positionals.size());
}

}  // namespace options
