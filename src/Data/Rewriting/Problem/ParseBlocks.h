#pragma once
// The block grammar of the problem reader, one parser per block:
//
//   varBlock        (VAR x y ...)
//   theoryBlock     (THEORY (EQUATIONS l == r ...) (AC f g) ...)
//   sigBlock        (SIG (f 2) (a 0) ...)
//   rulesBlock      (RULES l -> r l ->= r ...)
//   strategyBlock   (STRATEGY INNERMOST) or OUTERMOST
//   startTermBlock  (STARTTERM CONSTRUCTOR-BASED) or FULL
//   commentBlock    (COMMENT text)
//   bareCommentBlock  any other block, taken as comment text
//
// `parseBlock` is any one of them, in this order, and `problemText` a whole
// text. Every parser here runs with the problem under construction
// (`ProblemState`) as its user state; a block updates it with what its
// body read. A keyword block is read under backtracking, so one that does
// not fit its keyword's syntax is read again as comment text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Data/Rewriting/Problem/Format.h"
#include "Data/Rewriting/Problem/ParseArity.h"
#include "Data/Rewriting/Problem/ParseState.h"
#include "Data/Rewriting/Term/Parse.h"
#include "Data/Rewriting/Utils/Parse.h"
#include "parsing/Parsing.h"
#include "text/Utf8.h"

namespace rewriting::problem {

/// A term over texts, as the term reader yields it.
using term::TextTerm;

// ---------------------------------------------------------------------------
// Words of the format

// The keywords and arrows live in Format.h, shared with the writers.
using format::varBlockName;
using format::theoryBlockName;
using format::equationsKeyword;
using format::equationSeparator;
using format::sigBlockName;
using format::rulesBlockName;
using format::weakArrow;
using format::strictArrow;
using format::strategyBlockName;
using format::innermostKeyword;
using format::outermostKeyword;
using format::startTermBlockName;
using format::constructorBasedKeyword;
using format::fullKeyword;
using format::commentBlockName;
/// Label of the equations entry of a THEORY block.
inline constexpr char equationsBlockLabel[] = "EQUATIONS block";
/// Label of the COMMENT block and of a bare block.
inline constexpr char commentLabel[] = "comment";
/// Follows a keyword in its block's label ("VAR block").
inline constexpr char blockLabelSuffix[] = " block";
/// What ends an identifier of a block, besides white space.
using rewriting::identTabooChars;
/// What ends a run of comment text.
inline constexpr char commentTabooChars[] = "()";

// ---------------------------------------------------------------------------
// Tokens

namespace detail {

// Verbatim text with balanced parentheses, up to the first ")" that closes
// nothing opened inside it, or the end of the input. Nesting is counted,
// not recursed on, so any depth reads. Its errors are those of the grammar
//   text ::= "(" text ")" text | noneOf("()")+ text | (empty)
// at the point where it stops: the character met (")" or the end) and
// "(" expected; at the end of the input inside a group, "(" and ")".
struct CommentText : parsing::ParserTag {
  using value_type = std::string;

  template <class S>
  parsing::Reply<std::string> operator()(parsing::State<S>& st) const {
    using namespace parsing;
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
    ReplyError e(st.pos, Msg::charText(MessageKind::Expect, U'('), Msg::met(c));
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
struct ArityDigits : parsing::ParserTag {
  using value_type = Arity;

  template <class S>
  parsing::Reply<Arity> operator()(parsing::State<S>& st) const {
    using namespace parsing;
    const Msg digitLabel = Msg::label(MessageKind::Expect, "digit");
    std::int32_t c = st.peek();
    if (c < '0' || c > '9') return Reply<Arity>::failure(false, ReplyError(st.pos, digitLabel, Msg::met(c)));
    const InputPos start = st.pos;
    std::uint64_t value = 0;
    bool tooLarge = false;
    do {
      if (!tooLarge && !addArityDigit(value, static_cast<char32_t>(c))) tooLarge = true;
      st.advance(static_cast<char32_t>(c));
      c = st.peek();
    } while (c >= '0' && c <= '9');
    if (tooLarge)
      return Reply<Arity>::failure(true, ReplyError(start, Msg::label(MessageKind::Message, "arity out of range")));
    return Reply<Arity>::success(true, static_cast<Arity>(value), ReplyError(st.pos, digitLabel, Msg::met(c)));
  }
};

// Text kept for the whole run of the program: keywords and labels that the
// grammar's messages point into, so no run has to keep them alive.
std::string_view internText(std::string_view s);
std::u32string_view internChars(std::string_view utf8);

// The characters of a keyword, matched like `string`: a mismatch fails
// where the keyword began, without consuming only at its first character.
// Yields the keyword's UTF-8 text.
struct Keyword : parsing::ParserTag {
  using value_type = std::string_view;
  std::string_view text;
  std::u32string_view chars;

  template <class S>
  parsing::Reply<std::string_view> operator()(parsing::State<S>& st) const {
    using namespace parsing;
    const InputPos start = st.pos;
    for (std::size_t i = 0; i < chars.size(); ++i) {
      std::int32_t c = st.peek();
      if (c < 0 || static_cast<char32_t>(c) != chars[i])
        return Reply<std::string_view>::failure(
            i > 0, ReplyError(start, Msg::literal(MessageKind::Expect, chars), Msg::met(c)));
      st.advance(chars[i]);
    }
    return Reply<std::string_view>::success(!chars.empty(), text, ReplyError(st.pos));
  }
};

inline Keyword keyword(std::string_view text) { return {{}, internText(text), internChars(text)}; }

// p under a label whose text lives as long as the program.
template <parsing::IsParser P>
auto fixedLabel(P&& p, std::string_view text) {
  return parsing::label(std::forward<P>(p), parsing::Msg::label(parsing::MessageKind::Expect, internText(text)));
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

/// An arrow: "->=" (weak) under backtracking, else "->" (strict); yields
/// the arrow's text.
inline auto ruleArrow() { return parsing::try_(detail::keyword(weakArrow)) | detail::keyword(strictArrow); }

/// Yields `Innermost`, consuming nothing.
inline auto returnInnermost() { return parsing::succeed(Strategy::Innermost); }

/// Yields `BasicTerms`, consuming nothing.
inline auto returnBasicTerms() { return parsing::succeed(StartTerms::BasicTerms); }

/// Yields the problem under construction, consuming nothing.
inline auto currentProblem() { return parsing::getState<ProblemState>(); }

// ---------------------------------------------------------------------------
// Block bodies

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

/// What a RULES body read: the rules, strict and weak apart, and the
/// symbols of each kind, gathered while the rules are read (when their
/// terms are still at hand).
struct RulesBody {
  TextRulesPair rules;
  std::vector<std::string> strictSymbols;
  std::vector<std::string> weakSymbols;
};

/// The RULES body: zero or more rules "l -> r" or "l ->= r" between terms
/// over the variables declared so far, with their symbols.
inline auto rulesBody() {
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
    return foldMany(std::move(rule), RulesBody{}, [](RulesBody& b, std::pair<bool, TextRule>&& r) {
      appendRuleSymbols(r.first ? b.strictSymbols : b.weakSymbols, r.second);
      (r.first ? b.rules.strictRules : b.rules.weakRules).push_back(std::move(r.second));
    });
  });
}

/// The RULES body's rules alone: the strict and the weak rules, each in
/// file order (as `buildRulesPair` makes them).
inline auto ruleList() {
  return parsing::map(rulesBody(), [](RulesBody b) { return std::move(b.rules); });
}

/// The RULES update: the rules, and their symbols, strict ones first.
inline ProblemState setRulesBody(RulesBody b, const ProblemState& p) {
  std::vector<std::string> symbols = std::move(b.strictSymbols);
  symbols.insert(symbols.end(), std::make_move_iterator(b.weakSymbols.begin()),
                 std::make_move_iterator(b.weakSymbols.end()));
  return setRulesWithSymbols(std::move(b.rules), std::move(symbols), p);
}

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

// ---------------------------------------------------------------------------
// Blocks

/// A keyword block: under backtracking "(", the keyword (as a prefix of
/// whatever word stands there), the body, the update of the problem with
/// the body's value, ")"; each token followed by white space. Labelled with
/// the keyword and " block".
template <parsing::IsParser Body, class Update>
auto declBlock(std::string_view keyword, Body body, Update update) {
  using namespace parsing;
  return detail::fixedLabel(try_(lex(char_(U'(')) >> lex(detail::keyword(keyword)) >>
                                 updateState(std::move(body), std::move(update)) << lex(char_(U')'))),
                            std::string(keyword) + blockLabelSuffix);
}

/// The VAR block: adds its variables to those declared so far.
inline auto varBlock() { return declBlock(varBlockName, varList(), addVariables); }

/// The THEORY block: adds its entries to the theory.
inline auto theoryBlock() { return declBlock(theoryBlockName, theoryList(), addTheory); }

/// The SIG block: adds its entries to the signature.
inline auto sigBlock() { return declBlock(sigBlockName, signatureList(), addSignature); }

/// The RULES block: its rules replace those read so far.
inline auto rulesBlock() { return declBlock(rulesBlockName, rulesBody(), setRulesBody); }

/// The STRATEGY block: sets the strategy.
inline auto strategyBlock() { return declBlock(strategyBlockName, strategyKeyword(), setStrategy); }

/// The STARTTERM block: sets the start terms.
inline auto startTermBlock() { return declBlock(startTermBlockName, startTermsKeyword(), setStartTerms); }

/// The COMMENT block: appends its text to the comment. Labelled "comment".
inline auto commentBlock() { return parsing::label(declBlock(commentBlockName, commentText(), addComment), commentLabel); }

/// Any block in parentheses, its text (less the white space after "(")
/// appended to the comment; no backtracking. Labelled "comment".
inline auto bareCommentBlock() {
  return parsing::label(parsing::updateState(par(commentText()), addComment), commentLabel);
}

/// One block: VAR, THEORY, SIG, RULES, STRATEGY, STARTTERM, COMMENT, or
/// else a bare block taken as comment text.
inline auto parseBlock() {
  return parsing::choice(varBlock(), theoryBlock(), sigBlock(), rulesBlock(), strategyBlock(), startTermBlock(),
                         commentBlock(), bareCommentBlock());
}

/// The whole text: white space, one or more blocks, the end of the input;
/// yields the problem under construction then.
inline auto problemText() {
  using namespace parsing;
  return spaces() >> parseBlock() >> skipMany(parseBlock()) >> eof() >> currentProblem();
}

}  // namespace rewriting::problem
