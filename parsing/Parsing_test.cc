/*
 * Runs small parsers over short inputs and compares what comes back with exact expected text. Most
 * tests build a table of name, parser, input and expected outcome and hand it to `check`; the
 * outcome text gives success or failure, whether input was consumed, the offset on success and the
 * error with its position. The later tests call `run` directly, because they look at values, user
 * state, source failures or internal errors that the tables don't show. The error text is part of
 * the contract here, so a change in how errors merge or print shows up as a failed row.
 */
#include "parsing/Parsing.h"
#include "testing/ParserTables.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace parsing {
namespace {

using parsing::tables::Case;
using parsing::tables::check;

// Each combinator has its own type, so the rows of a table could not share one field type.
// Wrapping the parser in a `std::function` gives them one. The parser is captured by value, so a
// temporary built inside a row lives as long as the row.
template <class P>
std::function<std::string(std::string_view)> of(P p) {
  return [p](std::string_view in) { return parsing::tables::outcome<false>(p, in); };
}

// Combinators store a copy of the parsers they are given, so these two can be reused in many
// expressions without one test affecting another.
auto a = char_(U'a');
auto b = char_(U'b');

// `char_` and `digit` are `satisfy` inside a label, so their failures carry an expected item; bare
// `satisfy` and `noneOf` report only what they met. A success leaves an error with no messages at
// the position after the character, which prints as "unknown parse error". Characters above 7F
// print as a decimal escape: U+00E9 becomes \233.
TEST(ParserFacility, CharacterPrimitives) {
  check({
      {"char mismatch", of(char_(U'(')), "x", "fail empty\n(line 1, column 1):\nunexpected \"x\"\nexpecting \"(\""},
      {"char at end", of(a), "", "fail empty\n(line 1, column 1):\nunexpected end of input\nexpecting \"a\""},
      {"char match", of(a), "ab", "ok consumed @1\n(line 1, column 2):unknown parse error"},
      {"noneOf has no expected item", of(noneOf("()")), ")", "fail empty\n(line 1, column 1):\nunexpected \")\""},
      {"noneOf match", of(noneOf("()")), "x", "ok consumed @1\n(line 1, column 2):unknown parse error"},
      {"digit", of(digit()), "x", "fail empty\n(line 1, column 1):\nunexpected \"x\"\nexpecting digit"},
      {"satisfy", of(satisfy([](char32_t c) { return c == U'z'; })), "\t",
       "fail empty\n(line 1, column 1):\nunexpected \"\\t\""},
      {"unexpected above 7F", of(a), "\u00e9", "fail empty\n(line 1, column 1):\nunexpected \"\\233\"\nexpecting \"a\""},
      {"unexpected double quote", of(a), "\"", "fail empty\n(line 1, column 1):\nunexpected \"\\\"\"\nexpecting \"a\""},
      {"expected double quote", of(char_(U'"')), "a",
       "fail empty\n(line 1, column 1):\nunexpected \"a\"\nexpecting \"\\\"\""},
  });
}

// `string` reports the position where its text began but counts as consumed once one character has
// matched. With "ab" on "ac", the `a` matches and the mismatch comes at index 1, so the failure is
// consumed yet stays at column 1. A consumed failure stops `|` from trying its right side, hence
// the need for `try_`.
TEST(ParserFacility, StringPrimitive) {
  check({
      {"mismatch after the first character consumes", of(string("ab")), "ac",
       "fail consumed\n(line 1, column 1):\nunexpected \"c\"\nexpecting \"ab\""},
      {"mismatch at the first character", of(string("ab")), "x",
       "fail empty\n(line 1, column 1):\nunexpected \"x\"\nexpecting \"ab\""},
      {"end inside", of(string("ab")), "a", "fail consumed\n(line 1, column 1):\nunexpected end of input\nexpecting \"ab\""},
      {"match", of(string("ab")), "abc", "ok consumed @2\n(line 1, column 3):unknown parse error"},
      {"empty text", of(string("")), "x", "ok empty @0\n(line 1, column 1):unknown parse error"},
      {"label does not apply after consuming", of(label(string("ab"), "L")), "ac",
       "fail consumed\n(line 1, column 1):\nunexpected \"c\"\nexpecting \"ab\""},
      {"no fallback without try", of(string("ab") | string("ac")), "ac",
       "fail consumed\n(line 1, column 1):\nunexpected \"c\"\nexpecting \"ab\""},
      {"fallback under try", of(try_(string("ab")) | string("ac")), "ac",
       "ok consumed @2\n(line 1, column 3):unknown parse error"},
      {"escapes in a literal", of(string("\u00e91")), "x",
       "fail empty\n(line 1, column 1):\nunexpected \"x\"\nexpecting \"\\233\\&1\""},
      {"the position is where the text began", of(a >> string("bc")), "abx",
       "fail consumed\n(line 1, column 2):\nunexpected \"x\"\nexpecting \"bc\""},
  });
}

// When no alternative consumes, errors at one position are combined, while between different
// positions the one further on wins. For "aax", the left side under `try_` fails at column 3 and
// `c` at column 1, so only the column 3 error is left. A success that consumes nothing still
// carries the error of the alternative that failed before it.
TEST(ParserFacility, ChoiceMergesErrorsAtOnePosition) {
  auto abc = a | b | char_(U'c');
  check({
      {"three alternatives", of(abc), "d",
       "fail empty\n(line 1, column 1):\nunexpected \"d\"\nexpecting \"a\", \"b\" or \"c\""},
      {"same item once", of(a | a), "b", "fail empty\n(line 1, column 1):\nunexpected \"b\"\nexpecting \"a\""},
      {"label replaces all expected items", of(label(abc, "L")), "d",
       "fail empty\n(line 1, column 1):\nunexpected \"d\"\nexpecting L"},
      {"label with a copied text", of(label(abc, std::string("letter"))), "d",
       "fail empty\n(line 1, column 1):\nunexpected \"d\"\nexpecting letter"},
      {"choice n-ary form", of(choice(a, b)), "x",
       "fail empty\n(line 1, column 1):\nunexpected \"x\"\nexpecting \"a\" or \"b\""},
      {"second alternative succeeds without consuming", of(a | succeed(U'z')), "x",
       "ok empty @0\n(line 1, column 1):\nunexpected \"x\"\nexpecting \"a\""},
      {"first alternative consumed", of((a >> b) | (a >> char_(U'c'))), "ac",
       "fail consumed\n(line 1, column 2):\nunexpected \"c\"\nexpecting \"b\""},
      // The deeper error of a backtracked alternative wins the merge.
      {"deep error under try wins", of(try_(a >> a >> b) | char_(U'c')), "aax",
       "fail empty\n(line 1, column 3):\nunexpected \"x\"\nexpecting \"b\""},
      {"fail silently then a message", of(failSilently<char32_t>() | a), "x",
       "fail empty\n(line 1, column 1):\nunexpected \"x\"\nexpecting \"a\""},
  });
}

// A repetition that stops leaves a pending error saying what could have continued it, and a next
// parser that consumes nothing adds its own to that. On "ab", `many(a)` stops at column 2
// expecting "a" and `eof` fails there too, so both items are listed. On "abd", `b` consumes, which
// drops the pending error from column 2, and only "c" is expected at column 3.
TEST(ParserFacility, SequenceMergesPendingErrors) {
  check({
      {"many then eof", of(many(a) >> eof()), "ab",
       "fail consumed\n(line 1, column 2):\nunexpected 'b'\nexpecting \"a\" or end of input"},
      {"empty many then char", of(many(a) >> b), "x",
       "fail empty\n(line 1, column 1):\nunexpected \"x\"\nexpecting \"a\" or \"b\""},
      {"succeed keeps the earlier pending error", of(many(a) >> succeed(1)), "ab",
       "ok consumed @1\n(line 1, column 2):\nunexpected \"b\"\nexpecting \"a\""},
      {"an earlier error at another position is dropped", of(many(a) >> b >> char_(U'c')), "abd",
       "fail consumed\n(line 1, column 3):\nunexpected \"d\"\nexpecting \"c\""},
      {"left keeps the first value", of(map(a << b, [](char32_t c) { return c == U'a' ? 1 : 0; }) >> eof()), "abx",
       "fail consumed\n(line 1, column 3):\nunexpected 'x'\nexpecting end of input"},
      {"bind chooses the next parser", of(bind(a, [](char32_t c) { return char_(c + 1); })), "ac",
       "fail consumed\n(line 1, column 2):\nunexpected \"c\"\nexpecting \"b\""},
      {"between", of(between(char_(U'('), char_(U')'), many(a))), "(aa",
       "fail consumed\n(line 1, column 4):\nunexpected end of input\nexpecting \"a\" or \")\""},
  });
}

// A label acts only on a reply that consumed nothing. It replaces the expected items and leaves
// the unexpected ones, which is why `eof` still reports 'x'. A failure without messages gains the
// label, but a success without messages stays bare, so a label on `succeed` adds no expected item
// to a later error.
TEST(ParserFacility, Labels) {
  check({
      {"success without messages stays", of(label(succeed(1), "L")), "x",
       "ok empty @0\n(line 1, column 1):unknown parse error"},
      {"success with messages is relabelled", of(label(many(a), "L")), "x",
       "ok empty @0\n(line 1, column 1):\nunexpected \"x\"\nexpecting L"},
      {"consumed success is left alone", of(label(many(a), "L")), "ax",
       "ok consumed @1\n(line 1, column 2):\nunexpected \"x\"\nexpecting \"a\""},
      {"failure without messages gets the label", of(label(failSilently(), "L")), "x",
       "fail empty\n(line 1, column 1):\nexpecting L"},
      {"inner label replaced by the outer", of(label(label(a, "inner"), "outer")), "x",
       "fail empty\n(line 1, column 1):\nunexpected \"x\"\nexpecting outer"},
      {"eof keeps its unexpected item", of(label(eof(), "L")), "x",
       "fail empty\n(line 1, column 1):\nunexpected 'x'\nexpecting L"},
  });
}

// `eof` attaches its messages even when it succeeds, so they can merge with the error of a later
// parser. It shows the character in single quotes, which reverses the escaping used by `char_`:
// here the single quote is escaped and the double quote is not.
TEST(ParserFacility, EndOfInput) {
  check({
      {"at the end", of(eof()), "", "ok empty @0\n(line 1, column 1):\nunexpected end of input\nexpecting end of input"},
      {"before a character", of(eof()), "x", "fail empty\n(line 1, column 1):\nunexpected 'x'\nexpecting end of input"},
      {"double quote shown unchanged", of(eof()), "\"",
       "fail empty\n(line 1, column 1):\nunexpected '\"'\nexpecting end of input"},
      {"single quote escaped", of(eof()), "'", "fail empty\n(line 1, column 1):\nunexpected '\\''\nexpecting end of input"},
      {"tab", of(eof()), "\t", "fail empty\n(line 1, column 1):\nunexpected '\\t'\nexpecting end of input"},
      {"above 7F", of(eof()), "\u00e9", "fail empty\n(line 1, column 1):\nunexpected '\\233'\nexpecting end of input"},
  });
}

TEST(ParserFacility, Repetition) {
  // Two characters long, so an attempt can fail after consuming. On "abac" the second round takes
  // `a` and meets `c` at column 4, and the whole repetition fails instead of stopping after the
  // first "ab".
  auto ab = a >> b;
  // `foldMany` passes the accumulator by reference, so the function changes it in place and
  // returns nothing.
  auto count = [](int& n, char32_t) { ++n; };
  // `sepBy` may end before a separator but not after one. On "ab" it succeeds at column 2 with ","
  // still pending as expected; on "a,b" the comma has been consumed, so the missing item at column
  // 3 is a consumed failure.
  check({
      {"many stops at a failure without consuming", of(many(a)), "aab",
       "ok consumed @2\n(line 1, column 3):\nunexpected \"b\"\nexpecting \"a\""},
      {"many of nothing", of(many(a)), "", "ok empty @0\n(line 1, column 1):\nunexpected end of input\nexpecting \"a\""},
      {"many fails when an attempt consumed", of(many(ab)), "abac",
       "fail consumed\n(line 1, column 4):\nunexpected \"c\"\nexpecting \"b\""},
      {"many1 needs one", of(many1(a)), "b", "fail empty\n(line 1, column 1):\nunexpected \"b\"\nexpecting \"a\""},
      {"many1", of(many1(a)), "aab", "ok consumed @2\n(line 1, column 3):\nunexpected \"b\"\nexpecting \"a\""},
      {"sepBy fails after a separator", of(sepBy(a, char_(U','))), "a,b",
       "fail consumed\n(line 1, column 3):\nunexpected \"b\"\nexpecting \"a\""},
      {"sepBy of nothing", of(sepBy(a, char_(U','))), "b",
       "ok empty @0\n(line 1, column 1):\nunexpected \"b\"\nexpecting \"a\""},
      {"sepBy leaves the rest", of(sepBy(a, char_(U','))), "ab",
       "ok consumed @1\n(line 1, column 2):\nunexpected \"b\"\nexpecting \",\""},
      {"sepBy of three", of(sepBy(a, char_(U','))), "a,a,a",
       "ok consumed @5\n(line 1, column 6):\nunexpected end of input\nexpecting \",\""},
      {"skipMany", of(skipMany(a)), "aaa", "ok consumed @3\n(line 1, column 4):\nunexpected end of input\nexpecting \"a\""},
      {"foldMany stops like many", of(foldMany(a, 0, count)), "aab",
       "ok consumed @2\n(line 1, column 3):\nunexpected \"b\"\nexpecting \"a\""},
      {"foldMany of nothing", of(foldMany(a, 0, count)), "",
       "ok empty @0\n(line 1, column 1):\nunexpected end of input\nexpecting \"a\""},
      {"foldMany fails when an attempt consumed", of(foldMany(ab, 0, count)), "abac",
       "fail consumed\n(line 1, column 4):\nunexpected \"c\"\nexpecting \"b\""},
  });
}

TEST(ParserFacility, RepetitionValues) {
  // The inner `many1` stops at the comma without consuming it, which leaves it for the separator.
  auto r = run(sepBy(many1(noneOf(",")), char_(U',')), Unit{}, "", std::string_view("ab,c"));
  ASSERT_TRUE(r.isValue());
  EXPECT_EQ(r.value(), (std::vector<std::vector<char32_t>>{{U'a', U'b'}, {U'c'}}));
  auto s = run(many(string("ab")), Unit{}, "", std::string_view("ababx"));
  ASSERT_TRUE(s.isValue());
  EXPECT_EQ(s.value(), (std::vector<std::string>{"ab", "ab"}));
  // Each run of `word` starts from its own "<", so the prefix shows whether text leaks from one
  // word into the next. The cast to `char` fits because the input is ASCII.
  auto word = foldMany(noneOf(","), std::string("<"), [](std::string& w, char32_t c) { w += static_cast<char>(c); });
  auto words = run(sepBy(word, char_(U',')), Unit{}, "", std::string_view("ab,,c"));
  ASSERT_TRUE(words.isValue());
  // Nothing stands between the two commas, so the middle word is the bare starting value. That
  // empty success is allowed inside `sepBy` because the comma before it consumed.
  EXPECT_EQ(words.value(), (std::vector<std::string>{"<ab", "<", "<c"}));
}

// Repeating a parser that succeeds without consuming would never end, so the run reports an
// internal error instead. On "aaa" the inner `many` takes all three characters in the first round
// and succeeds on nothing in the second, which is where the misuse is found.
TEST(ParserFacility, RepetitionOfAnEmptySuccessIsAnInternalError) {
  for (auto input : {"", "aaa"}) {
    auto r = run(many(many(a)), Unit{}, "", std::string_view(input));
    ASSERT_TRUE(r.isInternalError()) << input;
    EXPECT_NE(r.internalError().what.find("without consuming"), std::string::npos);
  }
  EXPECT_TRUE(run(skipMany(succeed(1)), Unit{}, "", std::string_view("x")).isInternalError());
  // Neither the item nor the separator consumes, so a round of the two together makes no progress.
  EXPECT_TRUE(run(sepBy(succeed(1), succeed(2)), Unit{}, "", std::string_view("a")).isInternalError());
}

// A tab moves to the next column of the form 8k + 1, so from column 3 it goes to 9. CR counts as
// an ordinary column and LF starts a new line. In the text of wide characters, four characters
// take 2 + 3 + 4 + 1 = 10 bytes, yet the error is at column 5.
TEST(ParserFacility, Positions) {
  // a, b, tab, c, CR, LF, d: the tab at column 3, c at 9, CR at 10, d at 2:1.
  std::string in = "ab\tc\r\nd";
  // Gives the position reached after `n` characters. The integer user state counts the characters
  // taken, and the closing `failSilently` adds no messages, so the text is the position alone.
  auto upTo = [&](std::size_t n) {
    auto r = run(then(skipMany(try_(bind(getState<int>(), [n](int k) {
                        // Both branches are wrapped in `Parser<Unit, int>` because `bind` needs
                        // one result type from its function. Once the count reaches `n`, the
                        // silent failure consumes nothing and so ends `skipMany` normally.
                        return k < static_cast<int>(n) ? Parser<Unit, int>(then(noneOf(""), modifyState([](int x) { return x + 1; })))
                                                       : Parser<Unit, int>(failSilently());
                      }))),
                      failSilently()),
                 0, "", std::string_view(in));
    return errorText(r.parseError());
  };
  EXPECT_EQ(upTo(2), "(line 1, column 3):unknown parse error");
  EXPECT_EQ(upTo(3), "(line 1, column 9):unknown parse error");
  EXPECT_EQ(upTo(4), "(line 1, column 10):unknown parse error");
  EXPECT_EQ(upTo(5), "(line 1, column 11):unknown parse error");
  EXPECT_EQ(upTo(6), "(line 2, column 1):unknown parse error");
  // Tab stops from columns 1, 2, 8 and 9.
  struct {
    const char* in;
    // Holds only the position; the loop below appends the message lines, which are the same for
    // each row.
    const char* text;
  } tabs[] = {{"\t", "(line 1, column 9)"}, {"x\t", "(line 1, column 9)"}, {"xxxxxxx\t", "(line 1, column 9)"},
              {"xxxxxxxx\t", "(line 1, column 17)"}, {"\n\t\t", "(line 2, column 17)"}};
  // Columns count characters, not bytes.
  EXPECT_EQ(errorText(run(skipMany(noneOf("x")) >> char_(U'x'), Unit{}, "", std::string_view("\u00e9\u3000\U0001F600y")).parseError()),
            "(line 1, column 5):\nunexpected end of input\nexpecting \"x\"");
  // The last attempt of `skipMany` fails at the end of the input, and its pending error merges
  // with the silent failure at the same position. That is where the "unexpected end of input" line
  // comes from.
  for (auto t : tabs) {
    auto r = run(skipMany(noneOf("")) >> failSilently(), Unit{}, "", std::string_view(t.in));
    EXPECT_EQ(errorText(r.parseError()), std::string(t.text) + ":\nunexpected end of input") << t.in;
  }
}

TEST(ParserFacility, ErrorTextLayout) {
  EXPECT_EQ(errorText(run(failSilently(), Unit{}, "", std::string_view("x")).parseError()),
            "(line 1, column 1):unknown parse error");
  EXPECT_EQ(errorText(run(a, Unit{}, "f", std::string_view("x")).parseError()),
            "\"f\" (line 1, column 1):\nunexpected \"x\"\nexpecting \"a\"");
  // The source name is written unchanged.
  EXPECT_EQ(positionText(SourcePos{"a\"b\nc", 3, 7}), "\"a\"b\nc\" (line 3, column 7)");
  using K = MessageKind;
  // The rows fix how messages become text. Only the first `SysUnExpect` is shown, and none once an
  // `UnExpect` is present. Repeats within a kind appear once, and the last two items are joined by
  // "or": a, b, c, a gives "a, b or c".
  struct {
    std::vector<Message> msgs;
    // Starts with a line break because each part goes on its own line after the position.
    std::string text;
  } cases[] = {
      {{{K::SysUnExpect, "\"x\""}, {K::SysUnExpect, "\"y\""}}, "\nunexpected \"x\""},
      {{{K::SysUnExpect, ""}, {K::SysUnExpect, "\"y\""}}, "\nunexpected end of input"},
      {{{K::SysUnExpect, "\"x\""}, {K::UnExpect, "u"}}, "\nunexpected u"},
      {{{K::UnExpect, "u"}, {K::UnExpect, "v"}, {K::UnExpect, "u"}}, "\nunexpected u or v"},
      {{{K::Expect, "a"}, {K::Expect, ""}, {K::Expect, "b"}, {K::Expect, "c"}, {K::Expect, "a"}},
       "\nexpecting a, b or c"},
      {{{K::Message, "m1"}, {K::Message, "m2"}}, "\nm1 or m2"},
      {{{K::Expect, ""}}, ""},
      // A plain message equal to an earlier part is not repeated.
      {{{K::UnExpect, "x"}, {K::Message, "unexpected x"}}, "\nunexpected x"},
      // Sorted by kind, collection order kept within a kind.
      {{{K::Message, "m"}, {K::Expect, "e"}, {K::SysUnExpect, "\"s\""}, {K::Expect, "f"}},
       "\nunexpected \"s\"\nexpecting e or f\nm"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(errorText(ParseError{SourcePos{"", 1, 2}, c.msgs}), "(line 1, column 2):" + c.text);
}

TEST(ParserFacility, UserStateIsRestoredAfterAFailedAlternative) {
  auto bump = modifyState([](int x) { return x + 10; });
  // On the rest "ac", `bump` makes the state 11 and `a` matches, then `b` fails. The choice must
  // put back both the input position and the state before `getState` runs, so the result is 1.
  // `succeed(0)` gives the left side the same value type as the right.
  auto p = try_(bump >> a >> b >> succeed(0)) | getState<int>();
  auto r = run(then(a, p), 1, "", std::string_view("aac"));
  ASSERT_TRUE(r.isValue());
  EXPECT_EQ(r.value(), 1);
  // No `try_` is needed here, since the left side changes the state without consuming any input.
  auto q = (bump >> failSilently<int>()) | getState<int>();
  EXPECT_EQ(run(q, 1, "", std::string_view("")).value(), 1);
  // The third round raises the state from 21 to 31 before `a` fails on `b`. `many` has to undo the
  // state of that last attempt, or the result would be 31.
  auto kept = many(bump >> a) >> getState<int>();
  EXPECT_EQ(run(kept, 1, "", std::string_view("aab")).value(), 21);
  // updateState gives the value and the state to its function; a failed
  // alternative takes the update back like any other.
  auto counted = updateState(many1(a), [](std::vector<char32_t> as, int x) { return x * 10 + static_cast<int>(as.size()); });
  // The state goes from 1 to 1 * 10 + 2 = 12 after "aa", then to 12 * 10 + 1 = 121 after the last
  // "a".
  EXPECT_EQ(run(counted >> b >> counted >> getState<int>(), 1, "", std::string_view("aaba")).value(), 121);
  // `counted` sets the state to 12 before `b` fails on `c`; the right side must see 1 again.
  auto undone = (try_(counted >> b) >> getState<int>()) | getState<int>();
  EXPECT_EQ(run(undone, 1, "", std::string_view("aac")).value(), 1);
}

// A pull source that hands out `text` one character per call and then
// fails or ends.
Source pulling(std::u32string text, bool failAtEnd) {
  // The index is behind a shared pointer, so copies of the function continue from one common
  // position, and the lambda can advance it although its own captures are const.
  auto i = std::make_shared<std::size_t>(0);
  return Source([text, failAtEnd, i](Source::Feed& feed) {
    if (*i < text.size()) return feed.put(text[(*i)++]);
    // The payload is built as a `std::string` because the tests read it back with
    // `any_cast<std::string>`, which needs that exact type.
    if (failAtEnd) return feed.fail(std::string("broken"));
    feed.end();
  });
}

TEST(ParserFacility, PulledSourceReadsLikeText) {
  auto p = many(a) >> eof();
  for (std::string in : {"", "aaa", "aab"}) {
    // A source made by `pulling` can be read through only once, so each input gets a new one.
    // Copying bytes to `char32_t` one by one is right only for ASCII input such as this.
    Source src = pulling(std::u32string(in.begin(), in.end()), false);
    auto pulled = run(p, Unit{}, "s", src);
    auto direct = run(p, Unit{}, "s", std::string_view(in));
    ASSERT_EQ(pulled.isValue(), direct.isValue()) << in;
    if (direct.isParseError()) {
      EXPECT_EQ(errorText(pulled.parseError()), errorText(direct.parseError()));
    }
  }
}

TEST(ParserFacility, SourceFailureAbortsTheRun) {
  auto payload = [](auto& r) { return std::any_cast<std::string>(r.sourceFailure().payload); };
  {
    // Fails on the first take.
    Source src = pulling(U"", true);
    // If the source failure were treated as a parse failure, `succeed` would turn it into a value.
    auto r = run(a | succeed(U'x'), Unit{}, "", src);
    ASSERT_TRUE(r.isSourceFailure());
    EXPECT_EQ(payload(r), "broken");
  }
  {
    // A valid text, then a failure where the end should be.
    Source src = pulling(U"aa", true);
    // `many` normally ends when an attempt fails. The third pull breaks the source, and that must
    // end the run rather than the repetition.
    auto r = run(many(a) >> eof(), Unit{}, "", src);
    ASSERT_TRUE(r.isSourceFailure());
  }
  {
    // Neither try_ nor a later alternative nor a label takes it back.
    Source src = pulling(U"ab", true);
    // After `a` and `b` the third pull fails. Were it an ordinary mismatch, `try_` would step back
    // and the right side would match "ab".
    auto r = run(label(try_(string("abc")), "L") | string("ab"), Unit{}, "", src);
    ASSERT_TRUE(r.isSourceFailure());
  }
  {
    // A parse error found before the failure comes first.
    Source src = pulling(U"ax", true);
    // `eof` already fails on the `x`, so the result is settled before the pull that would break
    // the source.
    auto r = run(many(a) >> eof(), Unit{}, "", src);
    ASSERT_TRUE(r.isParseError());
  }
}

TEST(ParserFacility, RecursiveParserNestsDeeply) {
  // nest ::= "(" nest ")" | "x"; the value is the depth.
  Recursive<int, Unit> nest;
  // The definition uses `nest.ref()`, which doesn't own the cell. Storing a copy of `nest` would
  // make the cell own itself and never be freed. In return, `nest` must outlive each run that uses
  // the reference.
  nest.define(Parser<int, Unit>(map(between(char_(U'('), char_(U')'), nest.ref()), [](int d) { return d + 1; }) |
                                map(char_(U'x'), [](char32_t) { return 0; })));
  const int depth = 100000;
  std::string in(depth, '(');
  in += 'x';
  in += std::string(depth, ')');
  // Each "(" adds a level of nested calls, so this depth relies on `Recursive` moving to a fresh
  // stack segment when the stack runs low.
  auto r = run(nest << eof(), Unit{}, "", std::string_view(in));
  ASSERT_TRUE(r.isValue());
  EXPECT_EQ(r.value(), depth);
  // An error at the deepest point travels back up.
  in[depth] = 'y';
  // The parentheses fill indexes 0 to depth - 1, so the changed character is at column depth + 1.
  // Both alternatives fail there without consuming, and so both are listed as expected.
  auto e = run(nest, Unit{}, "", std::string_view(in));
  ASSERT_TRUE(e.isParseError());
  EXPECT_EQ(errorText(e.parseError()),
            "(line 1, column " + std::to_string(depth + 1) + "):\nunexpected \"y\"\nexpecting \"(\" or \"x\"");
  // A source that fails at the deepest point stops the run from there.
  Source src = pulling(std::u32string(depth, U'('), true);
  auto f = run(nest, Unit{}, "", src);
  ASSERT_TRUE(f.isSourceFailure());
  EXPECT_EQ(std::any_cast<std::string>(f.sourceFailure().payload), "broken");
  // So does a misuse found there.
  Recursive<int, Unit> bad;
  bad.define(Parser<int, Unit>(map(between(char_(U'('), char_(U')'), bad.ref()), [](int d) { return d + 1; }) |
                               map(many(succeed(0)), [](std::vector<int>) { return 0; })));
  // At the end of the parentheses `char_` fails without consuming, so the choice goes on to
  // `many(succeed(0))`, the misuse. The temporary string lives until the end of the full
  // expression, which keeps the view valid during the run.
  EXPECT_TRUE(run(bad, Unit{}, "", std::string_view(std::string(depth, '('))).isInternalError());
}

}  // namespace
}  // namespace parsing
