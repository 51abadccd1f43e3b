#include "Data/Rewriting/Term/Parse.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace rewriting::term {
namespace {

using namespace parsing;

const std::vector<std::string> xy = {"x", "y"};

// The term read from `input` with its text form and the index where the
// input stands after it, or the error text.
std::string readTerm(const std::vector<std::string>& vars, std::string_view input) {
  Source src = Source::fromUtf8(input);
  parsing::detail::RunContext ctx{&src};
  State<Unit> st{{}, Unit{}, 0, &ctx};
  auto r = parseWST(vars)(st);
  if (!r.ok) return std::string(r.consumed ? "fail consumed\n" : "fail empty\n") + errorText(parsing::detail::toParseError(r.err, ""));
  return show(*r.value) + " @" + std::to_string(st.pos.index);
}

TEST(TermReader, Terms) {
  struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"x", "Var \"x\" @1"},
      {"f", "Fun \"f\" [] @1"},
      {"f()", "Fun \"f\" [] @3"},
      {"f( )", "Fun \"f\" [] @4"},
      {"x(a)", "Var \"x\" @1"},
      {"f (a)", "Fun \"f\" [Fun \"a\" []] @5"},
      {"f\n(a)", "Fun \"f\" [Fun \"a\" []] @5"},
      {"f( a , g( y ) ) z", "Fun \"f\" [Fun \"a\" [],Fun \"g\" [Var \"y\"]] @16"},
      {"f(x,y,x)", "Fun \"f\" [Var \"x\",Var \"y\",Var \"x\"] @8"},
      {"a->b", "Fun \"a->b\" [] @4"},
      {"x'", "Fun \"x'\" [] @2"},
      {"f(a)(b)", "Fun \"f\" [Fun \"a\" []] @4"},
      {"==\t", "Fun \"==\" [] @3"},
      {"\u00e9(x)", "Fun \"\\233\" [Var \"x\"] @4"},
  };
  for (const auto& c : cases) EXPECT_EQ(readTerm(xy, c.in), c.out) << c.in;
}

TEST(TermReader, Errors) {
  const std::string term = "\nexpecting term";
  const std::string inList = "variable, function symbol or \")\"";
  struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"", "fail empty\n(line 1, column 1):\nunexpected end of input" + term},
      {"( a )", "fail empty\n(line 1, column 1):\nunexpected \"(\"" + term},
      {" x", "fail empty\n(line 1, column 1):\nunexpected \" \"" + term},
      {",", "fail empty\n(line 1, column 1):\nunexpected \",\"" + term},
      {")", "fail empty\n(line 1, column 1):\nunexpected \")\"" + term},
      {"f(,)", "fail consumed\n(line 1, column 3):\nunexpected \",\"\nexpecting white space, " + inList},
      {"f( ,)", "fail consumed\n(line 1, column 4):\nunexpected \",\"\nexpecting space, " + inList},
      {"f(a,)", "fail consumed\n(line 1, column 5):\nunexpected \")\"\nexpecting white space, variable or function symbol"},
      {"f(a, )", "fail consumed\n(line 1, column 6):\nunexpected \")\"\nexpecting space, variable or function symbol"},
      {"f(a,,b)", "fail consumed\n(line 1, column 5):\nunexpected \",\"\nexpecting white space, variable or function symbol"},
      {"f(a b)", "fail consumed\n(line 1, column 5):\nunexpected \"b\"\nexpecting space, \"(\", \",\" or \")\""},
      {"f(x b)", "fail consumed\n(line 1, column 5):\nunexpected \"b\"\nexpecting space, \",\" or \")\""},
      {"f(g(a) b)", "fail consumed\n(line 1, column 8):\nunexpected \"b\"\nexpecting space, \",\" or \")\""},
      {"f(a", "fail consumed\n(line 1, column 4):\nunexpected end of input\nexpecting white space, \"(\", \",\" or \")\""},
      {"f(", "fail consumed\n(line 1, column 3):\nunexpected end of input\nexpecting white space, " + inList},
      {"f((a))", "fail consumed\n(line 1, column 3):\nunexpected \"(\"\nexpecting white space, " + inList},
      {"f(\ta\n,\n\t)", "fail consumed\n(line 3, column 9):\nunexpected \")\"\nexpecting space, variable or function symbol"},
  };
  for (const auto& c : cases) EXPECT_EQ(readTerm(xy, c.in), c.out) << c.in;
}

TEST(TermReader, VariableList) {
  EXPECT_EQ(readTerm({}, "x"), "Fun \"x\" [] @1");
  EXPECT_EQ(readTerm({"x"}, "X"), "Fun \"X\" [] @1");
  EXPECT_EQ(readTerm({"x", "x"}, "f(x)"), readTerm({"x"}, "f(x)"));
  EXPECT_EQ(readTerm({"x'"}, "x'"), "Var \"x'\" @2");
}

TEST(TermReader, VariableReader) {
  auto var = parseVar(identWST(), {"x"});
  auto outcome = [&](std::string_view in) {
    Source src = Source::fromUtf8(in);
    parsing::detail::RunContext ctx{&src};
    State<Unit> st{{}, Unit{}, 0, &ctx};
    auto r = var(st);
    std::string out = r.ok ? "ok " + *r.value + " @" + std::to_string(st.pos.index) : "fail";
    out += r.consumed ? " consumed\n" : " empty\n";
    return out + errorText(parsing::detail::toParseError(r.err, ""));
  };
  EXPECT_EQ(outcome("y z"), "fail consumed\n(line 1, column 3):\nunexpected \"z\"\nexpecting space");
  EXPECT_EQ(outcome("x z"), "ok x @2 consumed\n(line 1, column 3):\nunexpected \"z\"\nexpecting space");
  EXPECT_EQ(outcome("(x"), "fail empty\n(line 1, column 1):\nunexpected \"(\"\nexpecting variable");
}

TEST(TermReader, FromString) {
  auto term = [](const std::vector<std::string>& vars, std::string_view in) {
    auto r = fromString(vars, in);
    if (auto* t = std::get_if<TextTerm>(&r)) return show(*t);
    return "error " + errorText(std::get<ParseError>(r));
  };
  EXPECT_EQ(term({"x"}, "f(x, a)"), "Fun \"f\" [Var \"x\",Fun \"a\" []]");
  EXPECT_EQ(term({"x"}, "f(x) junk"), "Fun \"f\" [Var \"x\"]");
  EXPECT_EQ(term({"x"}, "x(a)"), "Var \"x\"");
  EXPECT_EQ(term({"x"}, " x"), "error (line 1, column 1):\nunexpected \" \"\nexpecting term");
  EXPECT_EQ(term({}, ""), "error (line 1, column 1):\nunexpected end of input\nexpecting term");
}

TEST(TermReader, ParseIO) {
  std::ostringstream out;
  auto bad = parseIO({"x"}, "", out);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().text(), "user error (mzero)");
  EXPECT_EQ(out.str(), "parse error at (line 1, column 1):\nunexpected end of input\nexpecting term\n");
  std::ostringstream quiet;
  auto good = parseIO({"x"}, "x", quiet);
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(show(good.value()), "Var \"x\"");
  EXPECT_EQ(quiet.str(), "");
  // On standard output.
  testing::internal::CaptureStdout();
  auto onStdout = parseIO({}, ")");
  std::string written = testing::internal::GetCapturedStdout();
  ASSERT_FALSE(onStdout.ok());
  EXPECT_EQ(onStdout.error().text(), "user error (mzero)");
  EXPECT_EQ(written, "parse error at (line 1, column 1):\nunexpected \")\"\nexpecting term\n");
}

TEST(TermReader, DeepNesting) {
  const std::size_t depth = 100000;
  std::string in;
  for (std::size_t i = 0; i < depth; ++i) in += "f(";
  in += "x";
  in += std::string(depth, ')');
  auto r = fromString({"x"}, in);
  ASSERT_TRUE(std::holds_alternative<TextTerm>(r));
  const TextTerm* t = &std::get<TextTerm>(r);
  std::size_t levels = 0;
  while (t->isFun()) {
    ASSERT_EQ(t->args().size(), 1u);
    t = &t->args()[0];
    ++levels;
  }
  EXPECT_EQ(levels, depth);
  // An error at the innermost point.
  in[2 * depth] = ',';
  auto e = fromString({"x"}, in);
  ASSERT_TRUE(std::holds_alternative<ParseError>(e));
  EXPECT_EQ(std::get<ParseError>(e).pos.column, static_cast<std::int64_t>(2 * depth + 1));
}

}  // namespace
}  // namespace rewriting::term
