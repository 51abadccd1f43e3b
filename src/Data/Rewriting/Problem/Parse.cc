/*
 * Turns problem text from memory, a file or a character stream into a `TextProblem` by running one
 * shared grammar over a `parsing::Source`. The entry points differ in how they fill the source and
 * in where its failure ends up. `toResult` makes a stream's failure the reader's own error, while
 * `fromTextReader` returns an I/O failure met during reading as the failure of the whole call. The
 * functions ending in `IO` sit on top: they print a reader error and then fail themselves.
 */
#include "Data/Rewriting/Problem/Parse.h"

#include "Data/Rewriting/Problem/ParseBlocks.h"
#include "text/Escape.h"
#include "text/Utf8.h"
#include "textio/Output.h"
#include "textio/TextReader.h"

namespace rewriting::problem {

// `Text` has one overload for each alternative, so a new alternative without its own overload does
// not compile.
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

// Leaves this stream as it is and returns the rest as a new value, so asking again gives the same
// answer. For a two-byte character at byte 0, the returned stream starts at byte 2.
StreamStep<TextStream> TextStream::nextChar() const {
  if (at_ >= text_.size()) return StreamEnd{};
  std::size_t next = at_;
  char32_t c = text::nextUtf8(text_, next);
  return std::pair<char32_t, TextStream>(c, TextStream(text_, next));
}

namespace detail {

parsing::Result<ProblemState> runGrammar(const std::string& sourceName, parsing::Source& source) {
  // Built on the first call and reused by later ones; what changes during a run is kept in the
  // problem state and the source.
  static const auto grammar = problemText();
  return parsing::run(grammar, initialProblem, sourceName, source);
}

// The result for every outcome but a failure of the source.
static ProblemResult settled(parsing::Result<ProblemState>& r) {
  // Callers must have dealt with a source failure first, because whatever is neither a value nor a
  // parse error is read here as an internal error.
  if (r.isValue()) return std::move(r.value()).problem();
  if (r.isParseError()) return ProblemParseError(SomeParseError{r.parseError()});
  return ProblemParseError(UnknownParseError{r.internalError().what});
}

ProblemResult toResult(parsing::Result<ProblemState> r) {
  if (r.isSourceFailure()) {
    auto& payload = r.sourceFailure().payload;
    // The pointer form of `any_cast` gives null for a payload of another type instead of throwing,
    // which leads to the general message below.
    if (auto* e = std::any_cast<ProblemParseError>(&payload)) return std::move(*e);
    return ProblemParseError(UnknownParseError{"character source failed"});
  }
  return settled(r);
}

}  // namespace detail

// A `std::string_view` has no `nextChar`, so the template of the same name does not apply to it
// and the text goes to the source whole.
ProblemResult fromCharStream(const std::string& sourceName, std::string_view text) {
  parsing::Source source = parsing::Source::fromUtf8(text);
  return detail::toResult(detail::runGrammar(sourceName, source));
}

ProblemResult fromString(std::string_view text) { return fromCharStream("supplied string", text); }

textio::Result<ProblemResult> fromFile(const std::string& path) {
  return fromTextReader(path, textio::TextReader::openFile(path));
}

// Failures come out at two levels. A file that did not open is a `FileReadError` inside a
// successful outer result; one that fails partway through reading is the outer error.
textio::Result<ProblemResult> fromTextReader(const std::string& path, textio::Result<textio::TextReader> file) {
  if (!file) return ProblemResult(ProblemParseError(FileReadError{file.error()}));
  textio::TextReader& reader = file.value();
  // Declared before `source`, whose callback holds references to it and to `reader`; both must
  // live until the grammar has run.
  std::u32string piece;
  parsing::Source source([&](parsing::Source::Feed& feed) {
    // Emptied on each call, so that only the text of this pull is put into the feed.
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
  // Must come before `settled`, which does not expect a source failure. The cast relies on the
  // callback storing exactly a `textio::IOError`; another type would make it throw.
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

// Success passes through silently; an error is printed first, and the caller receives only the
// `IOError` from `report`.
textio::Result<TextProblem> yieldOrReport(ProblemResult r) {
  if (r.ok()) return std::move(r).value();
  return report(r.error());
}

}  // namespace

// A failure while reading the file returns here without being printed. A file that cannot be
// opened, or text that does not parse, goes through the report.
textio::Result<TextProblem> parseFileIO(const std::string& path) {
  auto r = fromFile(path);
  if (!r) return r.error();
  return yieldOrReport(std::move(r).value());
}

textio::Result<TextProblem> parseTextReaderIO(const std::string& path, textio::Result<textio::TextReader> file) {
  auto r = fromTextReader(path, std::move(file));
  if (!r) return r.error();
  return yieldOrReport(std::move(r).value());
}

// Text in memory involves no file, so the failures here are the "mzero" error after a report, or
// the failure to write that report.
textio::Result<TextProblem> parseIO(std::string_view text) { return yieldOrReport(fromString(text)); }

}  // namespace rewriting::problem
