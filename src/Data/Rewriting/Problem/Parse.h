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
//   if (r.ok()) use(r.problem()); else std::cout << errorText(r.error());
//
// Entry points: `fromString` (text in memory), `fromFile` (a file, decoded
// in the locale's character set as it is read), `fromCharStream` (any
// character source), and `parseFileIO`/`parseIO`, which print the error
// themselves and fail with "user error (mzero)".

#include <any>
#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "Data/Rewriting/Problem/ParseState.h"
#include "Data/Rewriting/Show.h"
#include "Data/Rewriting/Term/Parse.h"
#include "Data/Rewriting/Utils/Parse.h"
#include "parsing/Parsing.h"
#include "textio/IOError.h"

namespace rewriting::problem {

/// A term over texts, as the term reader yields it.
using term::TextTerm;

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
class ProblemResult {
 public:
  ProblemResult(TextProblem p) : v_(std::in_place_index<1>, std::move(p)) {}
  ProblemResult(ProblemParseError e) : v_(std::in_place_index<0>, std::move(e)) {}

  /// Holds when a problem was read.
  bool ok() const { return v_.index() == 1; }
  explicit operator bool() const { return ok(); }
  /// The problem; only when `ok()`.
  TextProblem& problem() & { return std::get<1>(v_); }
  const TextProblem& problem() const& { return std::get<1>(v_); }
  TextProblem&& problem() && { return std::get<1>(std::move(v_)); }
  /// The error; only when not `ok()`.
  const ProblemParseError& error() const { return std::get<0>(v_); }

 private:
  std::variant<ProblemParseError, TextProblem> v_;
};

// ---------------------------------------------------------------------------
// Words of the format

/// Keyword of the VAR block.
inline constexpr char varBlockName[] = "VAR";
/// Keyword of the THEORY block.
inline constexpr char theoryBlockName[] = "THEORY";
/// First word of an equations entry of a THEORY block.
inline constexpr char equationsKeyword[] = "EQUATIONS";
/// Between the two sides of an equation.
inline constexpr char equationSeparator[] = "==";
/// Label of the equations entry of a THEORY block.
inline constexpr char equationsBlockLabel[] = "EQUATIONS block";
/// Keyword of the SIG block.
inline constexpr char sigBlockName[] = "SIG";
/// Keyword of the RULES block.
inline constexpr char rulesBlockName[] = "RULES";
/// Arrow of a weak rule.
inline constexpr char weakArrow[] = "->=";
/// Arrow of a strict rule.
inline constexpr char strictArrow[] = "->";
/// Keyword of the STRATEGY block.
inline constexpr char strategyBlockName[] = "STRATEGY";
/// Strategy word for `Innermost`.
inline constexpr char innermostKeyword[] = "INNERMOST";
/// Strategy word for `Outermost`.
inline constexpr char outermostKeyword[] = "OUTERMOST";
/// Keyword of the STARTTERM block.
inline constexpr char startTermBlockName[] = "STARTTERM";
/// Start-term word for `BasicTerms`.
inline constexpr char constructorBasedKeyword[] = "CONSTRUCTOR-BASED";
/// Start-term word for `AllTerms`.
inline constexpr char fullKeyword[] = "FULL";
/// Keyword of the COMMENT block.
inline constexpr char commentBlockName[] = "COMMENT";
/// Label of the COMMENT block and of a bare block.
inline constexpr char commentLabel[] = "comment";
/// Follows a keyword in its block's label ("VAR block").
inline constexpr char blockLabelSuffix[] = " block";
/// What ends an identifier of a block, besides white space.
using rewriting::identTabooChars;
/// What ends a run of comment text.
inline constexpr char commentTabooChars[] = "()";

// ---------------------------------------------------------------------------
// The grammar. Every parser below runs with the problem under construction
// (`ProblemState`) as its user state.

namespace detail {

// Verbatim text with balanced parentheses, up to the first ")" that closes
// nothing opened inside it, or the end of the input. Nesting is counted,
// not recursed on, so any depth reads. Its errors are those of the grammar
//   text ::= "(" text ")" text | noneOf("()")+ text | (empty)
// at the point where it stops: the character met (")" or the end) and
// "(" expected; at the end of the input inside a group, "(" and ")".
struct CommentText : parsing::detail::Tag {
  using value_type = std::string;

  template <class S>
  parsing::Reply<std::string> operator()(parsing::State<S>& st) const {
    using namespace parsing;
    using parsing::detail::Msg;
    std::string out;
    std::size_t depth = 0;
    bool consumed = false;
    std::int32_t c;
    for (;;) {
      c = st.peek();
      if (c < 0) break;
      if (c == ')') {
        if (depth == 0) break;
        --depth;
      } else if (c == '(') {
        ++depth;
      }
      text::appendUtf8(out, static_cast<char32_t>(c));
      st.advance(static_cast<char32_t>(c));
      consumed = true;
    }
    parsing::detail::Error e(st.pos, Msg::charText(MessageKind::Expect, U'('), Msg::met(c));
    if (depth > 0) {
      e.msgs.push(Msg::charText(MessageKind::Expect, U')'));
      e.msgs.push(Msg::met(c));
      return Reply<std::string>::failure(true, std::move(e));
    }
    return Reply<std::string>::success(consumed, std::move(out), std::move(e));
  }
};

// One or more digits "0" to "9" as an arity. A number above the largest
// arity (2^63 - 1) does not fit the format: the parser then fails after
// consuming the digits, so the block around it is read as comment text.
struct ArityDigits : parsing::detail::Tag {
  using value_type = Arity;

  template <class S>
  parsing::Reply<Arity> operator()(parsing::State<S>& st) const {
    using namespace parsing;
    using parsing::detail::Msg;
    const Msg digitLabel = Msg::label(MessageKind::Expect, "digit");
    std::int32_t c = st.peek();
    if (c < '0' || c > '9') return Reply<Arity>::failure(false, parsing::detail::Error(st.pos, digitLabel, Msg::met(c)));
    const parsing::detail::Pos start = st.pos;
    constexpr std::uint64_t kMax = static_cast<std::uint64_t>(INT64_MAX);
    std::uint64_t value = 0;
    bool tooLarge = false;
    do {
      auto d = static_cast<std::uint64_t>(c - '0');
      if (value > (kMax - d) / 10) tooLarge = true;
      if (!tooLarge) value = value * 10 + d;
      st.advance(static_cast<char32_t>(c));
      c = st.peek();
    } while (c >= '0' && c <= '9');
    if (tooLarge)
      return Reply<Arity>::failure(
          true, parsing::detail::Error(start, Msg::label(MessageKind::Message, "arity out of range")));
    return Reply<Arity>::success(true, static_cast<Arity>(value), parsing::detail::Error(st.pos, digitLabel, Msg::met(c)));
  }
};

// Text kept for the whole run of the program: keywords and labels that the
// grammar's messages point into, so no run has to keep them alive.
std::string_view internText(std::string_view s);
std::u32string_view internChars(std::string_view utf8);

// The characters of a keyword, matched like `string`: a mismatch fails
// where the keyword began, without consuming only at its first character.
// Yields the keyword's UTF-8 text.
struct Keyword : parsing::detail::Tag {
  using value_type = std::string_view;
  std::string_view text;
  std::u32string_view chars;

  template <class S>
  parsing::Reply<std::string_view> operator()(parsing::State<S>& st) const {
    using namespace parsing;
    using parsing::detail::Msg;
    const parsing::detail::Pos start = st.pos;
    for (std::size_t i = 0; i < chars.size(); ++i) {
      std::int32_t c = st.peek();
      if (c < 0 || static_cast<char32_t>(c) != chars[i])
        return Reply<std::string_view>::failure(
            i > 0, parsing::detail::Error(start, Msg::literal(MessageKind::Expect, chars), Msg::met(c)));
      st.advance(chars[i]);
    }
    return Reply<std::string_view>::success(!chars.empty(), text, parsing::detail::Error(st.pos));
  }
};

inline Keyword keyword(std::string_view text) { return {{}, internText(text), internChars(text)}; }

// p under a label whose text lives as long as the program.
template <parsing::IsParser P>
parsing::Label<std::remove_cvref_t<P>> fixedLabel(P&& p, std::string_view text) {
  return {{}, std::forward<P>(p), parsing::detail::Msg::label(parsing::MessageKind::Expect, internText(text)), nullptr};
}

// p, then the user state becomes update(p's value, user state).
template <parsing::IsParser P, class F>
struct Update : parsing::detail::Tag {
  using value_type = parsing::Unit;
  P p;
  F update;

  template <class S>
  parsing::Reply<parsing::Unit> operator()(parsing::State<S>& st) const {
    auto r = p(st);
    if (!r.ok) return parsing::Reply<parsing::Unit>::failure(r.consumed, std::move(r.err));
    st.setUser(update(std::move(*r.value), st.user));
    parsing::detail::settle(r.err, st.pos);
    return parsing::Reply<parsing::Unit>::success(r.consumed, parsing::Unit{}, std::move(r.err));
  }
};

template <parsing::IsParser P, class F>
Update<std::remove_cvref_t<P>, std::decay_t<F>> update(P&& p, F&& f) {
  return {{}, std::forward<P>(p), std::forward<F>(f)};
}

}  // namespace detail

/// Comment text: everything up to the ")" that closes the enclosing block.
inline detail::CommentText commentText() { return {}; }

/// An identifier of a block: characters other than white space and "(),".
inline Ident blockIdent() { return ident(identTabooChars, {}); }

/// An arity: one or more digits, at most 9223372036854775807.
inline detail::ArityDigits arityDigits() { return {}; }

/// The value of a string of digits, or nothing when it exceeds the largest
/// arity (2^63 - 1) or is not a string of digits.
std::optional<Arity> arityReader(std::string_view digits);

/// A keyword block: under backtracking "(", the keyword (as a prefix of
/// whatever word stands there), the body, the update of the problem with
/// the body's value, ")"; each token followed by white space. Labelled with
/// the keyword and " block".
template <parsing::IsParser Body, class Update>
auto declBlock(std::string_view keyword, Body body, Update update) {
  using namespace parsing;
  return detail::fixedLabel(try_(lex(char_(U'(')) >> lex(detail::keyword(keyword)) >>
                                 detail::update(std::move(body), std::move(update)) << lex(char_(U')'))),
                            std::string(keyword) + blockLabelSuffix);
}

/// The VAR body: zero or more identifiers.
inline auto varList() { return parsing::many(lex(blockIdent())); }

/// One THEORY entry after its "(": "EQUATIONS" and equations "l == r"
/// between terms over the variables declared so far, or else a property
/// name and its symbols.
inline auto theoryEntry() {
  using namespace parsing;
  // Made once: only the term reader depends on the problem read so far.
  static const auto separator = lex(detail::keyword(equationSeparator));
  static const auto keyword = lex(detail::keyword(equationsKeyword));
  static const auto words = many1(lex(blockIdent()));
  return bind(getState<ProblemState>(), [](const ProblemState& s) {
    auto term = term::parseWST<ProblemState>(s.variableSet()).sharingLeaves();
    auto equation = map2(term, separator >> term,
                         [](TextTerm l, TextTerm r) { return TextRule{std::move(l), std::move(r)}; });
    auto equations = label(try_(keyword >>
                                map(many(std::move(equation)),
                                    [](std::vector<TextRule> rs) {
                                      return TextTheory(Equations<std::string, std::string>{std::move(rs)});
                                    })),
                           equationsBlockLabel);
    auto property = map(words, [](std::vector<std::string> ws) {
      SymbolProperty<std::string> p{std::move(ws.front()), {}};
      p.symbols.assign(std::make_move_iterator(ws.begin() + 1), std::make_move_iterator(ws.end()));
      return TextTheory(std::move(p));
    });
    return std::move(equations) | std::move(property);
  });
}

/// The THEORY body: zero or more entries in parentheses.
inline auto theoryList() { return parsing::many(par(theoryEntry())); }

/// One SIG entry after its "(": a symbol and its arity.
inline auto signatureEntry() {
  return parsing::map2(lex(blockIdent()), lex(arityDigits()),
                       [](std::string f, Arity n) { return std::pair<std::string, Arity>(std::move(f), n); });
}

/// The SIG body: zero or more entries in parentheses.
inline auto signatureList() { return parsing::many(par(signatureEntry())); }

/// An arrow: "->=" (weak) under backtracking, else "->" (strict); yields
/// the arrow's text.
inline auto ruleArrow() { return parsing::try_(detail::keyword(weakArrow)) | detail::keyword(strictArrow); }

namespace detail {

// The rules of a RULES body, strict and weak apart, with the symbols of
// each kind gathered while the rules are read (when their terms are still
// at hand).
struct RulesBlock {
  TextRulesPair rules;
  std::vector<std::string> strictSymbols;
  std::vector<std::string> weakSymbols;
};

// `many` of a rule parser (yielding the strict flag and the rule), kept as
// a `RulesBlock`.
template <parsing::IsParser P>
struct CollectRules : parsing::detail::Tag {
  using value_type = RulesBlock;
  P rule;

  template <class S>
  parsing::Reply<RulesBlock> operator()(parsing::State<S>& st) const {
    return parsing::detail::repeat(rule, st, RulesBlock{}, false, [](RulesBlock& b, std::pair<bool, TextRule>&& r) {
      appendRuleSymbols(r.first ? b.strictSymbols : b.weakSymbols, r.second);
      (r.first ? b.rules.strictRules : b.rules.weakRules).push_back(std::move(r.second));
    });
  }
};

template <parsing::IsParser P>
CollectRules<std::remove_cvref_t<P>> collectRules(P&& p) {
  return {{}, std::forward<P>(p)};
}

// The rules of a RULES body over the variables declared so far.
inline auto rulesBlockBody() {
  using namespace parsing;
  static const auto arrow = lex(ruleArrow());
  return bind(getState<ProblemState>(), [](const ProblemState& s) {
    auto term = term::parseWST<ProblemState>(s.variableSet()).sharingLeaves();
    auto rest = map2(arrow, term, [](std::string_view arrow, TextTerm rhs) {
      return std::pair<bool, TextTerm>(arrow == strictArrow, std::move(rhs));
    });
    auto rule = map2(term, std::move(rest), [](TextTerm lhs, std::pair<bool, TextTerm> r) {
      return std::pair<bool, TextRule>(r.first, TextRule{std::move(lhs), std::move(r.second)});
    });
    return collectRules(std::move(rule));
  });
}

// The RULES update, with the symbols gathered while reading.
inline ProblemState setRulesBlock(RulesBlock b, const ProblemState& p) {
  std::vector<std::string> symbols = std::move(b.strictSymbols);
  symbols.insert(symbols.end(), std::make_move_iterator(b.weakSymbols.begin()),
                 std::make_move_iterator(b.weakSymbols.end()));
  return setRulesWithSymbols(std::move(b.rules), std::move(symbols), p);
}

}  // namespace detail

/// The RULES body: zero or more rules "l -> r" or "l ->= r" between terms
/// over the variables declared so far; the strict and the weak rules, each
/// in file order (as `buildRulesPair` makes them).
inline auto ruleList() {
  return parsing::map(detail::rulesBlockBody(), [](detail::RulesBlock b) { return std::move(b.rules); });
}

/// Yields `Innermost`, consuming nothing.
inline auto returnInnermost() { return parsing::succeed(Strategy::Innermost); }

/// Yields `BasicTerms`, consuming nothing.
inline auto returnBasicTerms() { return parsing::succeed(StartTerms::BasicTerms); }

/// Yields the problem under construction, consuming nothing.
inline auto currentProblem() { return parsing::getState<ProblemState>(); }

/// The STRATEGY body: "INNERMOST" or "OUTERMOST", then white space (so the
/// block's ")" may stand on a line of its own).
inline auto strategyKeyword() {
  using namespace parsing;
  return lex(detail::keyword(innermostKeyword) >> returnInnermost()) |
         lex(detail::keyword(outermostKeyword) >> succeed(Strategy::Outermost));
}

/// The STARTTERM body: "CONSTRUCTOR-BASED" or "FULL", then white space.
inline auto startTermsKeyword() {
  using namespace parsing;
  return lex(detail::keyword(constructorBasedKeyword) >> returnBasicTerms()) |
         lex(detail::keyword(fullKeyword) >> succeed(StartTerms::AllTerms));
}

/// Any block in parentheses, its text (less the white space after "(")
/// appended to the comment; no backtracking. Labelled "comment".
inline auto bareCommentBlock() { return parsing::label(detail::update(par(commentText()), addComment), commentLabel); }

/// One block: VAR, THEORY, SIG, RULES, STRATEGY, STARTTERM, COMMENT, or
/// else a bare block taken as comment text.
inline auto parseBlock() {
  using namespace parsing;
  return choice(declBlock(varBlockName, varList(), addVariables), declBlock(theoryBlockName, theoryList(), addTheory),
                declBlock(sigBlockName, signatureList(), addSignature), declBlock(rulesBlockName, detail::rulesBlockBody(), detail::setRulesBlock),
                declBlock(strategyBlockName, strategyKeyword(), setStrategy),
                declBlock(startTermBlockName, startTermsKeyword(), setStartTerms),
                label(declBlock(commentBlockName, commentText(), addComment), commentLabel), bareCommentBlock());
}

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

/// `fromFile`, but an error is written to standard output ("following error
/// occured:" and the error's text, each on a line) and the call fails with
/// "user error (mzero)".
textio::Result<TextProblem> parseFileIO(const std::string& path);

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
