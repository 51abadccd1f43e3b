#include "Data/Rewriting/Problem/Parse.h"

#include <deque>
#include <mutex>

#include "text/Escape.h"
#include "text/Utf8.h"
#include "textio/Output.h"
#include "textio/TextReader.h"

namespace rewriting::problem {

std::string errorText(const ProblemParseError& e) {
  struct Text {
    std::string operator()(const UnknownParseError& x) const { return "UnknownParseError " + text::textLiteral(x.text); }
    std::string operator()(const UnsupportedStrategy& x) const {
      return "UnsupportedStrategy " + text::textLiteral(x.text);
    }
    std::string operator()(const FileReadError& x) const { return "FileReadError " + x.error.text(); }
    std::string operator()(const UnsupportedDeclaration& x) const {
      return "UnsupportedDeclaration " + text::textLiteral(x.text);
    }
    std::string operator()(const SomeParseError& x) const { return "SomeParseError " + parsing::errorText(x.error); }
  };
  return std::visit(Text{}, e);
}

ProblemParseError noMsg() { return UnknownParseError{""}; }
ProblemParseError strMsg(std::string message) { return UnknownParseError{std::move(message)}; }

std::optional<Arity> arityReader(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  constexpr auto kMax = static_cast<std::uint64_t>(INT64_MAX);
  std::uint64_t value = 0;
  for (char ch : digits) {
    if (ch < '0' || ch > '9') return std::nullopt;
    auto d = static_cast<std::uint64_t>(ch - '0');
    if (value > (kMax - d) / 10) return std::nullopt;
    value = value * 10 + d;
  }
  return static_cast<Arity>(value);
}

StreamStep<TextStream> TextStream::nextChar() const {
  if (at_ >= text_.size()) return StreamEnd{};
  std::size_t next = at_;
  char32_t c = text::nextUtf8(text_, next);
  return std::pair<char32_t, TextStream>(c, TextStream(text_, next));
}

namespace detail {

namespace {
std::mutex internLock;
}

std::string_view internText(std::string_view s) {
  // Never freed: the texts are few (the format's words and labels), and
  // made when the grammar is.
  std::lock_guard<std::mutex> hold(internLock);
  static auto* texts = new std::deque<std::string>;
  for (const auto& t : *texts)
    if (t == s) return t;
  return texts->emplace_back(s);
}

std::u32string_view internChars(std::string_view utf8) {
  std::lock_guard<std::mutex> hold(internLock);
  static auto* texts = new std::deque<std::u32string>;
  std::u32string chars = text::fromUtf8(utf8);
  for (const auto& t : *texts)
    if (t == chars) return t;
  return texts->emplace_back(std::move(chars));
}

namespace {

// The whole text: white space, one or more blocks, the end of the input;
// the value is the problem under construction then.
const auto& grammar() {
  using namespace parsing;
  static const auto g = spaces() >> parseBlock() >> skipMany(parseBlock()) >> eof() >> currentProblem();
  return g;
}

}  // namespace

parsing::Result<ProblemState> runGrammar(const std::string& sourceName, parsing::Source& source) {
  return parsing::run(grammar(), initialProblem, sourceName, source);
}

// The result for every outcome but a failure of the source.
static ProblemResult settled(parsing::Result<ProblemState>& r) {
  if (r.isValue()) return std::move(r.value()).problem();
  if (r.isParseError()) return ProblemParseError(SomeParseError{r.parseError()});
  return ProblemParseError(UnknownParseError{r.internalError().what});
}

ProblemResult toResult(parsing::Result<ProblemState> r) {
  if (r.isSourceFailure()) {
    auto& payload = r.sourceFailure().payload;
    if (auto* e = std::any_cast<ProblemParseError>(&payload)) return std::move(*e);
    return ProblemParseError(UnknownParseError{"character source failed"});
  }
  return settled(r);
}

}  // namespace detail

ProblemResult fromCharStream(const std::string& sourceName, std::string_view text) {
  parsing::Source source = parsing::Source::fromUtf8(text);
  return detail::toResult(detail::runGrammar(sourceName, source));
}

ProblemResult fromString(std::string_view text) { return fromCharStream("supplied string", text); }

textio::Result<ProblemResult> fromFile(const std::string& path) {
  auto opened = textio::TextReader::openFile(path);
  if (!opened) return ProblemResult(ProblemParseError(FileReadError{opened.error()}));
  textio::TextReader& reader = opened.value();
  std::u32string piece;
  parsing::Source source([&](parsing::Source::Feed& feed) {
    piece.clear();
    switch (reader.pull(piece)) {
      case textio::TextReader::Pull::Text:
        feed.put(piece);
        return;
      case textio::TextReader::Pull::End:
        feed.end();
        return;
      case textio::TextReader::Pull::Failed:
        feed.fail(std::any(reader.error()));
        return;
    }
  });
  auto r = detail::runGrammar("<file " + path + ">", source);
  if (r.isSourceFailure()) return std::any_cast<textio::IOError>(r.sourceFailure().payload);
  return detail::settled(r);
}

namespace {

// Writes the report of `e` to standard output: "following error occured:"
// and the error's text, each on a line, written out at once. The result is
// the failure of the entry point: "user error (mzero)", or the failure to
// write the report.
textio::IOError report(const ProblemParseError& e) {
  textio::Output& out = textio::Output::standardOutput();
  if (auto r = out.write("following error occured:\n" + errorText(e) + "\n"); !r) return r.error();
  if (auto r = out.flush(); !r) return r.error();
  return textio::userError("mzero");
}

textio::Result<TextProblem> yieldOrReport(ProblemResult r) {
  if (r.ok()) return std::move(r).problem();
  return report(r.error());
}

}  // namespace

textio::Result<TextProblem> parseFileIO(const std::string& path) {
  auto r = fromFile(path);
  if (!r) return r.error();
  return yieldOrReport(std::move(r).value());
}

textio::Result<TextProblem> parseIO(std::string_view text) { return yieldOrReport(fromString(text)); }

}  // namespace rewriting::problem
