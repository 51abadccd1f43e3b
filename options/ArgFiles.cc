#include "options/ArgFiles.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace options {
namespace {

// What an argument adds to the bytes of its text: its zero byte and its
// pointer.
constexpr std::size_t kArgumentOverhead = 1 + sizeof(char*);

// The end offsets of the arguments fit 32 bits.
static_assert(kMaxExpandedArgumentBytes <= UINT32_MAX);

std::string chainText(std::string_view what, const std::vector<std::string>& chain) {
  std::string out(what);
  for (const auto& name : chain) out += "\n  " + name;
  return out;
}

std::string tooManyBytes() {
  return "argument files expand to more than " + std::to_string(kMaxExpandedArgumentBytes) + " bytes";
}

// Appends `part` to `s`, whose size with `part` the caller has held to the
// byte bound: its room doubles as it grows, but never past the bound.
void appendWithin(std::string& s, std::string_view part) {
  const std::size_t need = s.size() + part.size();
  if (need > s.capacity()) s.reserve(std::min(std::max(need, 2 * s.capacity()), kMaxExpandedArgumentBytes));
  s.append(part);
}

// What the line being read is, as far as its first byte tells.
enum class Line { NotStarted, Argument, Name };

// An expansion under way. The arguments taken so far lie side by side in
// one buffer, followed by the argument whose line is being read; a list of
// offsets marks where each ends. Even a list of empty arguments up to the
// byte bound thus takes a few bytes for each, not a string's worth.
class Expansion {
 public:
  explicit Expansion(const FileReader& read) : read_(read) {}

  // Takes one of the process's own arguments as it is.
  std::optional<std::string> add(std::string_view arg) {
    if (auto err = extend(arg)) return err;
    return commit();
  }

  // Expands the argument "@" `name` of the process's own.
  std::optional<std::string> expandReference(std::string name) {
    std::vector<std::string> chain{std::move(name)};
    return expandFile(joinPath(".", chain.front()), chain);
  }

  std::vector<std::string> arguments() const {
    std::vector<std::string> out;
    out.reserve(ends_.size());
    std::size_t start = 0;
    for (std::uint32_t end : ends_) {
      out.emplace_back(bytes_, start, end - start);
      start = end;
    }
    return out;
  }

 private:
  // Adds `part` to the argument in progress, if the list stays within the
  // byte bound with it.
  std::optional<std::string> extend(std::string_view part) {
    if (bytes_.size() + part.size() + (ends_.size() + 1) * kArgumentOverhead > kMaxExpandedArgumentBytes)
      return tooManyBytes();
    appendWithin(bytes_, part);
    return std::nullopt;
  }

  // Ends the argument in progress (which may be empty).
  std::optional<std::string> commit() {
    if (auto err = extend({})) return err;
    ends_.push_back(static_cast<std::uint32_t>(bytes_.size()));
    return std::nullopt;
  }

  // Adds `part` to the line in progress that names a file; the line is
  // held to the byte bound as if it were the only argument.
  std::optional<std::string> extendName(std::string_view part) {
    if (name_.size() + part.size() + kArgumentOverhead > kMaxExpandedArgumentBytes) return tooManyBytes();
    appendWithin(name_, part);
    return std::nullopt;
  }

  // Appends the expansion of the file that `chain.back()` names, opened at
  // `path`. Each line is taken as soon as it is complete; a file it names
  // is read then, while this one stays open.
  std::optional<std::string> expandFile(const std::string& path, std::vector<std::string>& chain) {
    if (++filesRead_ > kMaxArgumentFilesRead)
      return "argument files expand to more than " + std::to_string(kMaxArgumentFilesRead) + " files";
    auto opened = read_(path);
    if (opened.index() == 1) return std::move(std::get<1>(opened));
    FilePieces& next = std::get<0>(opened);
    std::size_t number = 1;
    Line line = Line::NotStarted;
    bool holdsNul = false;
    for (;;) {
      FilePiece piece = next();
      if (piece.index() == 1) return std::move(std::get<1>(piece));
      std::string_view rest = std::get<0>(piece);
      if (rest.empty()) {
        // A last line without a line feed counts.
        if (line == Line::NotStarted) return std::nullopt;
        return endLine(path, chain, line, holdsNul, number);
      }
      while (!rest.empty()) {
        const std::size_t lf = rest.find('\n');
        const std::string_view part = rest.substr(0, lf);
        if (line == Line::NotStarted && (lf != std::string_view::npos || !part.empty()))
          line = !part.empty() && part[0] == '@' ? Line::Name : Line::Argument;
        holdsNul = holdsNul || part.find('\0') != std::string_view::npos;
        if (line != Line::NotStarted) {
          if (auto err = line == Line::Name ? extendName(part) : extend(part)) return err;
        }
        if (lf == std::string_view::npos) break;
        rest.remove_prefix(lf + 1);
        if (auto err = endLine(path, chain, line, holdsNul, number)) return err;
        ++number;
        line = Line::NotStarted;
        holdsNul = false;
      }
    }
  }

  // Takes the complete line `number` of the file at `path`: an argument,
  // or a name whose file is expanded in its place.
  std::optional<std::string> endLine(const std::string& path, std::vector<std::string>& chain, Line line,
                                     bool holdsNul, std::size_t number) {
    // Such an argument would be cut at the NUL wherever it went.
    if (holdsNul) return path + ": line " + std::to_string(number) + ": argument holds a NUL byte";
    if (line == Line::Argument) return commit();
    std::string name(std::string_view(name_).substr(1));
    name_.clear();
    const bool loops = std::find(chain.begin(), chain.end(), name) != chain.end();
    const bool tooDeep = chain.size() >= kMaxArgumentFileChain;
    chain.push_back(std::move(name));
    if (loops || tooDeep)
      return chainText(loops ? "argument file chain loops:" : "argument file chain longer than 16 files:", chain);
    if (auto err = expandFile(joinPath(directoryOf(path), chain.back()), chain)) return err;
    chain.pop_back();
    return std::nullopt;
  }

  const FileReader& read_;
  std::string bytes_;                // the arguments, then the one in progress
  std::vector<std::uint32_t> ends_;  // where each argument ends in `bytes_`
  std::string name_;                 // the line in progress that names a file
  std::size_t filesRead_ = 0;
};

}  // namespace

FilePieces piecesOf(std::string text, std::size_t size) {
  return [text = std::move(text), size, at = std::size_t{0}]() mutable {
    const std::size_t left = text.size() - at;
    const std::size_t n = size == 0 ? left : std::min(size, left);
    FilePiece piece(std::in_place_index<0>, text.substr(at, n));
    at += n;
    return piece;
  };
}

std::string directoryOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string joinPath(const std::string& dir, const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    auto lf = text.find('\n', start);
    if (lf == std::string::npos) lf = text.size();
    lines.push_back(text.substr(start, lf - start));
    start = lf + 1;
  }
  return lines;
}

std::variant<std::vector<std::string>, std::string> expandArgumentFiles(const std::vector<std::string>& args,
                                                                        const FileReader& read) {
  Expansion ex(read);
  bool rest = false;
  for (const auto& arg : args) {
    if (rest || arg.empty() || arg[0] != '@') {
      rest = rest || arg == "--";
      if (auto err = ex.add(arg)) return *err;
      continue;
    }
    if (auto err = ex.expandReference(arg.substr(1))) return *err;
  }
  return ex.arguments();
}

}  // namespace options
