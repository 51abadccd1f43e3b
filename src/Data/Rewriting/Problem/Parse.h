#pragma once
// The reader of whole problems in the ".trs" format: a sequence of
// parenthesised blocks (VAR, THEORY, SIG, RULES, STRATEGY, STARTTERM,
// COMMENT, or none), read into a `Problem` over texts.
//
// The reader is lenient: every keyword block is read under backtracking,
// and a block that does not fit its keyword's syntax, or that has no known
// keyword, is read again as comment text. A text fails to read only when
// it holds no block, when anything but white space stands outside the
// blocks, or when a "(" is never closed.
//
//   auto r = rewriting::problem::fromString("(VAR x) (RULES f(x) -> x)");
//   if (r.ok()) use(r.value()); else std::cout << errorText(r.error());
//
// Entry points: `fromString` (text in memory), `fromFile` (a file, decoded
// in the locale's character set as it is read), `fromTextReader` (a file
// opened or read whole by the caller), `fromCharStream` (any character
// source), and `parseFileIO`/`parseTextReaderIO`/`parseIO`, which print
// the error themselves and fail with "user error (mzero)". The grammar itself, one
// parser per block, is in Data/Rewriting/Problem/ParseBlocks.h.

#include <any>
#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "Data/Rewriting/Problem/ParseState.h"
#include "Data/Rewriting/Show.h"
#include "parsing/Core.h"
#include "parsing/Error.h"
#include "parsing/Source.h"
#include "text/Result.h"
#include "textio/IOError.h"
#include "textio/TextReader.h"

namespace rewriting::problem {

// ---------------------------------------------------------------------------
// Errors

/// An error without a more specific kind (built by nothing in the reader).
struct UnknownParseError {
  std::string text;
  friend bool operator==(const UnknownParseError&, const UnknownParseError&) = default;
};
/// A strategy the reader does not support (built by nothing in the reader).
struct UnsupportedStrategy {
  std::string text;
  friend bool operator==(const UnsupportedStrategy&, const UnsupportedStrategy&) = default;
};
/// A problem file that could not be opened.
struct FileReadError {
  textio::IOError error;
  friend bool operator==(const FileReadError&, const FileReadError&) = default;
};
/// A declaration the reader does not support (built by nothing in the reader).
struct UnsupportedDeclaration {
  std::string text;
  friend bool operator==(const UnsupportedDeclaration&, const UnsupportedDeclaration&) = default;
};
/// A problem text that does not parse, with the parse error.
struct SomeParseError {
  parsing::ParseError error;
};

/// The reader's error, one of five alternatives in this order.
using ProblemParseError =
    std::variant<UnknownParseError, UnsupportedStrategy, FileReadError, UnsupportedDeclaration, SomeParseError>;

/// The text of a reader error as its report prints it: "SomeParseError "
/// and the parse error's text, "FileReadError " and the I/O error's text,
/// or the alternative's name and its text as a quoted literal.
std::string errorText(const ProblemParseError& e);

/// The error without a message: `UnknownParseError` of the empty text.
ProblemParseError noMsg();
/// The error from a message: `UnknownParseError` of `message`.
ProblemParseError strMsg(std::string message);

/// The problem read, or the reader's error.
using ProblemResult = text::Result<TextProblem, ProblemParseError>;

// ---------------------------------------------------------------------------
// Reading

/// What a character source's `nextChar` answers at the end of the input.
struct StreamEnd {};

/// The answer of `nextChar`: the end, or the next character and the stream
/// after it, or a failure.
template <class Stream>
using StreamStep = std::variant<StreamEnd, std::pair<char32_t, Stream>, ProblemParseError>;

/// A source of characters. `s.nextChar()` must give the same answer
/// whenever it is asked of the same value.
template <class T>
concept CharStream = std::copy_constructible<T> && requires(const T& s) {
  { s.nextChar() } -> std::same_as<StreamStep<T>>;
};

/// Text in memory (UTF-8) as a character source; it never fails.
class TextStream {
 public:
  /// The text from its byte `at` on; `text` must outlive the stream.
  explicit TextStream(std::string_view text, std::size_t at = 0) : text_(text), at_(at) {}
  /// The next character and the rest, or the end.
  StreamStep<TextStream> nextChar() const;

 private:
  std::string_view text_;
  std::size_t at_;
};

namespace detail {
// Runs the grammar over `source`; the result is the problem under
// construction at the end of the text.
parsing::Result<ProblemState> runGrammar(const std::string& sourceName, parsing::Source& source);
// The reader's result for the outcome of a run whose source fails only
// with a `ProblemParseError`.
ProblemResult toResult(parsing::Result<ProblemState> r);
}  // namespace detail

/// Reads the problem text `stream` under the source name `sourceName`. A
/// failure answered by the stream ends the reading at once and is the
/// result, unchanged.
template <CharStream Stream>
ProblemResult fromCharStream(const std::string& sourceName, Stream stream) {
  std::optional<Stream> cur(std::move(stream));
  parsing::Source source([&cur](parsing::Source::Feed& feed) {
    std::u32string chunk;
    for (int i = 0; i < 4096; ++i) {
      StreamStep<Stream> step = cur->nextChar();
      if (auto* next = std::get_if<1>(&step)) {
        chunk.push_back(next->first);
        cur.emplace(std::move(next->second));
        continue;
      }
      feed.put(chunk);
      if (step.index() == 0)
        feed.end();
      else
        feed.fail(std::any(std::get<2>(std::move(step))));
      return;
    }
    feed.put(chunk);
  });
  return detail::toResult(detail::runGrammar(sourceName, source));
}

/// Reads UTF-8 problem text held in memory under the source name `sourceName`.
ProblemResult fromCharStream(const std::string& sourceName, std::string_view text);

/// Reads UTF-8 problem text held in memory, under the source name
/// "supplied string".
ProblemResult fromString(std::string_view text);

/// Reads the problem file `path` under the source name "<file PATH>". A file
/// that cannot be opened gives `FileReadError`; a failure while reading or
/// decoding it, met where the grammar reaches it, is the failure of the
/// whole call (a parse error earlier in the text comes first).
textio::Result<ProblemResult> fromFile(const std::string& path);

/// `fromFile` on what `textio::TextReader::openFile(path)` or
/// `textio::TextReader::readFile(path)` gave: a file opened, or read whole
/// already, or the failure to open it.
textio::Result<ProblemResult> fromTextReader(const std::string& path, textio::Result<textio::TextReader> file);

/// `fromFile`, but an error is written to standard output ("following error
/// occured:" and the error's text, each on a line) and the call fails with
/// "user error (mzero)".
textio::Result<TextProblem> parseFileIO(const std::string& path);

/// `fromTextReader`, reporting an error like `parseFileIO`.
textio::Result<TextProblem> parseTextReaderIO(const std::string& path, textio::Result<textio::TextReader> file);

/// `fromString`, reporting an error like `parseFileIO`.
textio::Result<TextProblem> parseIO(std::string_view text);

}  // namespace rewriting::problem

namespace rewriting {

/// The debug text form of a reader error: its text, enclosed in
/// parentheses where it stands as a field.
template <>
struct Show<problem::ProblemParseError> {
  static void put(std::string& out, int d, const problem::ProblemParseError& e) {
    if (d >= 11) out += '(';
    out += problem::errorText(e);
    if (d >= 11) out += ')';
  }
};

}  // namespace rewriting
