// corvel's command line on arbitrary argument vectors, as the tool reads
// it before it opens any problem: the settings, the help screens and the
// argument files, with the argument-command and completion variables
// unset. Nothing is read from or written to the file system and no
// command is run: the argument files come from the input.
//
// The input is sections separated by the byte 0x01: the first holds the
// invocation name and the arguments, separated by NUL bytes; the others are
// the argument files 0, 1, 2, ..., found under any path whose last part is
// that number ("@0", "@dir/1").

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/Fuzz.h"
#include "options/Platform.h"
#include "tool/Flow.h"
#include "tool/Settings.h"

namespace {

std::vector<std::string> split(std::string_view s, char at) {
  std::vector<std::string> out;
  for (;;) {
    std::size_t end = s.find(at);
    out.emplace_back(s.substr(0, end));
    if (end == std::string_view::npos) return out;
    s.remove_prefix(end + 1);
  }
}

// The argument files may name each other many times over (as the format
// allows). The expansion stops itself after 4096 files; a lower bound on
// the reads of one run, ending in a read error, keeps each run short.
constexpr int kMaxReads = 256;

options::Platform platformOver(const std::vector<std::string>& files, int& reads) {
  options::Platform p;
  p.getenv = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
  p.readFile = [&files, &reads](const std::string& path) {
    std::size_t slash = path.rfind('/');
    std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    std::size_t k = files.size();
    if (!last.empty() && last.size() < 4 && last.find_first_not_of("0123456789") == std::string::npos)
      k = std::stoul(last);
    using Opened = std::variant<options::FilePieces, std::string>;
    if (k >= files.size() || ++reads > kMaxReads)
      return Opened(std::in_place_index<1>, path + ": openFile: does not exist (No such file or directory)");
    // Small pieces, so that lines also end and begin across them.
    return Opened(std::in_place_index<0>, options::piecesOf(files[k], 7));
  };
  p.listDirectory = [](const std::string& dir) -> std::vector<options::DirEntry> {
    fuzz::fail("a directory was listed without the completion variable: " + dir);
  };
  p.runHelper = [](const std::string& command, const std::vector<std::string>&) -> options::HelperResult {
    fuzz::fail("a command was run without the argument-command variables: " + command);
  };
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::useUtf8Locale();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> sections = split(std::string_view(reinterpret_cast<const char*>(data), size), '\x01');
  std::vector<std::string> args = split(sections.front(), '\0');
  std::string program = options::programName(args.front().c_str());
  args.erase(args.begin());
  std::vector<std::string> files(sections.begin() + 1, sections.end());

  int reads = 0;
  tool::SettingsOutcome outcome = tool::getSettings(program, args, platformOver(files, reads));
  if (const auto* s = std::get_if<tool::Settings>(&outcome)) {
    (void)tool::problemPath(s->database, s->cops1);
    (void)tool::problemPath(s->database, s->cops2);
  } else if (const auto* f = std::get_if<options::Finish>(&outcome)) {
    if (f->status == 0 && (f->out.empty() || !f->err.empty()))
      fuzz::fail("a run that ends well prints its help and nothing on standard error");
    if (f->status != 0 && (f->status != 1 || !f->out.empty() || f->err.empty() || f->err.back() != '\n'))
      fuzz::fail("a failed command line ends with status 1 and a report on standard error alone");
  } else if (std::get<options::Failure>(outcome).text.empty()) {
    fuzz::fail("an argument file failed without a report");
  }
  return 0;
}
