#include "options/ArgFiles.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

namespace options {
namespace {

std::string chainText(std::string_view what, const std::vector<std::string>& chain) {
  std::string out(what);
  for (const auto& name : chain) out += "\n  " + name;
  return out;
}

// What an expansion has taken so far, against its bounds.
struct Expansion {
  std::vector<std::string> out;
  std::size_t filesRead = 0;
  std::size_t bytes = 0;

  // Appends an argument; the error text once the list grows too large.
  std::optional<std::string> add(std::string arg) {
    bytes += arg.size() + 1 + sizeof(char*);
    if (bytes > kMaxExpandedArgumentBytes)
      return "argument files expand to more than " + std::to_string(kMaxExpandedArgumentBytes) + " bytes";
    out.push_back(std::move(arg));
    return std::nullopt;
  }
};

// Appends the expansion of the file that `chain.back()` names, opened at
// `path`; the error text on failure.
std::optional<std::string> expandFile(const std::string& path, std::vector<std::string>& chain,
                                      const FileReader& read, Expansion& ex) {
  if (++ex.filesRead > kMaxArgumentFilesRead)
    return "argument files expand to more than " + std::to_string(kMaxArgumentFilesRead) + " files";
  FileText text = read(path);
  if (text.index() == 1) return std::get<1>(text);
  for (auto& line : splitLines(std::get<0>(text))) {
    if (line.empty() || line[0] != '@') {
      if (auto err = ex.add(std::move(line))) return err;
      continue;
    }
    std::string name = line.substr(1);
    bool loops = std::find(chain.begin(), chain.end(), name) != chain.end();
    bool tooDeep = chain.size() >= kMaxArgumentFileChain;
    if (loops || tooDeep) {
      chain.push_back(name);
      return chainText(loops ? "argument file chain loops:" : "argument file chain longer than 16 files:", chain);
    }
    chain.push_back(name);
    if (auto err = expandFile(joinPath(directoryOf(path), name), chain, read, ex)) return err;
    chain.pop_back();
  }
  return std::nullopt;
}

}  // namespace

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
  Expansion ex;
  bool rest = false;
  for (const auto& arg : args) {
    if (rest || arg.empty() || arg[0] != '@') {
      rest = rest || arg == "--";
      if (auto err = ex.add(arg)) return *err;
      continue;
    }
    std::vector<std::string> chain{arg.substr(1)};
    if (auto err = expandFile(joinPath(".", chain.front()), chain, read, ex)) return *err;
  }
  return std::move(ex.out);
}

}  // namespace options
