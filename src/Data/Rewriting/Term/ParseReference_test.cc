// The term reader `parseWST` against the composition it replaces,
// parse(parseFun(identWST()), parseVar(identWST(), vars)): on every input
// both must give the same outcome (value, consumption, position, pending
// error or error, message by message), alone and inside parsers that merge
// the pending error.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Data/Rewriting/Term/Parse.h"

namespace rewriting::term {
namespace {

using namespace parsing;
using Names = std::vector<std::string>;

// Everything a run of `p` on `input` hands back, as text.
template <class P>
std::string outcome(const P& p, std::string_view input) {
  auto r = runAlone(p, input);
  std::string out = r.ok ? "ok" : "fail";
  out += r.consumed ? " consumed" : " empty";
  if (r.ok) {
    out += " value " + show(*r.value);
    out += " at " + std::to_string(r.pos.index) + "/" + std::to_string(r.pos.line) + ":" + std::to_string(r.pos.column);
  }
  const ParseError& e = r.error;
  out += "\nerror at " + std::to_string(e.pos.line) + ":" + std::to_string(e.pos.column) + " [";
  for (const Message& m : e.messages) out += std::to_string(static_cast<int>(m.kind)) + ":" + m.text + "|";
  out += "]\n" + errorText(e);
  return out;
}

// The value of a term reader inside surrounding parsers, by name.
template <class P>
std::string outcomes(const P& term, std::string_view input) {
  std::string out = "alone: " + outcome(term, input);
  out += "\nthen eof: " + outcome(term << eof(), input);
  out += "\nthen \")\": " + outcome(term << char_(U')'), input);
  out += "\nafter \"(\": " + outcome(lex(char_(U'(')) >> term, input);
  out += "\nmany, eof: " + outcome(many(term) << eof(), input);
  out += "\nor succeed: " + outcome(try_(term) | succeed(TextTerm::Fun("none")), input);
  return out;
}

// Compares both readers on `input` with the variables `vars`; the top-level
// entry point too.
void expectSame(const Names& vars, const std::string& input) {
  auto reference = parse<Unit>(parseFun(identWST()), parseVar(identWST(), vars));
  auto fast = parseWST(vars);
  const std::string want = outcomes(reference, input);
  ASSERT_EQ(outcomes(fast, input), want) << "input: \"" << input << "\"";
  ASSERT_EQ(outcomes(fast.sharingLeaves(), input), want) << "sharing leaves, input: \"" << input << "\"";
  auto viaRun = run(reference, Unit{}, "", std::string_view(input));
  auto viaFromString = fromString(vars, input);
  std::string top = viaRun.isValue() ? show(viaRun.value()) : errorText(viaRun.parseError());
  std::string got = viaFromString.ok() ? show(viaFromString.value()) : errorText(viaFromString.error());
  ASSERT_EQ(got, top) << "input: \"" << input << "\"";
}

const std::vector<Names> kVariableLists = {{}, {"x"}, {"x", "y", "x"}, {"f", "x"}, {"\u00e9", "x'", "g"}};

TEST(TermReaderAgreement, EveryShortInput) {
  // Every text of up to five pieces over a small alphabet.
  const std::vector<std::string> pieces = {"x", "f", "(", ")", ",", " "};
  std::vector<std::string> texts = {""};
  std::size_t from = 0;
  for (int len = 1; len <= 5; ++len) {
    std::size_t to = texts.size();
    for (std::size_t i = from; i < to; ++i)
      for (const auto& p : pieces) texts.push_back(texts[i] + p);
    from = to;
  }
  for (const auto& vars : {Names{}, Names{"x"}})
    for (const auto& t : texts) expectSame(vars, t);
}

// A random term, well formed, over names of several kinds, with random
// white space after its tokens.
void randomTerm(std::mt19937& rng, std::string& out, int depth) {
  static const std::vector<std::string> names = {"x", "y", "f", "g", "a", "xy", "x'", "\u00e9", "a->b", "\u200b", "0"};
  static const std::vector<std::string> blanks = {"", "", "", " ", "\t", "\n", "  ", "\u00a0", "\u3000", "\r\n", "\u2028"};
  auto pick = [&](const std::vector<std::string>& v) { return v[rng() % v.size()]; };
  out += pick(names);
  out += pick(blanks);
  if (depth > 0 && rng() % 3 != 0) {
    out += "(";
    out += pick(blanks);
    int n = static_cast<int>(rng() % 4);
    for (int i = 0; i < n; ++i) {
      if (i > 0) {
        out += ",";
        out += pick(blanks);
      }
      randomTerm(rng, out, depth - 1);
    }
    out += ")";
    out += pick(blanks);
  }
}

TEST(TermReaderAgreement, RandomTermsAndTheirDamage) {
  std::mt19937 rng(20261221);
  const std::vector<std::string> junk = {"(", ")", ",", " ", "\t", "x", "q", "\u00a0", "\u0085", ""};
  for (int i = 0; i < 4000; ++i) {
    std::string t;
    randomTerm(rng, t, 1 + static_cast<int>(rng() % 4));
    const Names& vars = kVariableLists[rng() % kVariableLists.size()];
    expectSame(vars, t);
    // Cut short (inside multi-byte characters too: they then read as
    // single bytes), with a piece inserted, or with a byte dropped.
    std::size_t at = rng() % (t.size() + 1);
    expectSame(vars, t.substr(0, at));
    expectSame(vars, t.substr(0, at) + junk[rng() % junk.size()] + t.substr(at));
    if (at < t.size()) expectSame(vars, t.substr(0, at) + t.substr(at + 1));
  }
}

TEST(TermReaderAgreement, RandomPieces) {
  std::mt19937 rng(7);
  const std::vector<std::string> pieces = {"x", "y", "f", "ab", "(", ")", ",", " ", "\t", "\n", "\u00a0", "\u2003", "\u200b", "\u00e9"};
  for (int i = 0; i < 6000; ++i) {
    std::string t;
    int n = static_cast<int>(rng() % 14);
    for (int k = 0; k < n; ++k) t += pieces[rng() % pieces.size()];
    expectSame(kVariableLists[rng() % kVariableLists.size()], t);
  }
}

TEST(TermReaderAgreement, PositionsAfterTabsAndLineBreaks) {
  for (const char* t : {"f(\ta\n,\n\t)", "f(\t\tx ,\ty)\t\n z", "g(a,\n\n   b\t)", "f(x\t(", "f(a,\tb c)", "h(\u3000)"})
    for (const auto& vars : kVariableLists) expectSame(vars, t);
}

TEST(TermReaderAgreement, SourceThatFails) {
  // A source that hands out one character at a time and then fails: both
  // readers stop the run where they ask for the failed character, or end
  // before it alike.
  auto result = [](const auto& p, const std::u32string& text, std::size_t failAt) {
    std::size_t next = 0;
    Source src([&](Source::Feed& feed) {
      if (next == failAt) return feed.fail(std::any(42));
      if (next == text.size()) return feed.end();
      feed.put(text[next++]);
    });
    auto r = run(p, Unit{}, "", src);
    if (r.isSourceFailure()) return std::string("source failure");
    if (r.isValue()) return show(r.value());
    return errorText(r.parseError());
  };
  const Names vars = {"x"};
  auto reference = parse<Unit>(parseFun(identWST()), parseVar(identWST(), vars));
  for (const std::u32string text : {U"f(x, g(a))  b", U"x  ", U"f(a b)", U"g (", U"c d"})
    for (std::size_t k = 0; k <= text.size() + 1; ++k)
      EXPECT_EQ(result(parseWST(vars), text, k), result(reference, text, k)) << k;
}

}  // namespace
}  // namespace rewriting::term
