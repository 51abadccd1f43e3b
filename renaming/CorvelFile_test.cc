/*
 * Runs corvelFile on pairs of problem files with standard output captured, and checks the value,
 * the error text and the printed reports. The fixture holds the output of the latest run alone, so
 * reports must be inspected before the next one. Expected renamings come from renameProblem on the
 * same texts, and once from a result written out in full.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Data/Rewriting/Problem/Parse.h"
#include "renaming/RenameProblem.h"
#include "testing/TempDir.h"

namespace renaming {
namespace {

namespace fs = std::filesystem;
using rewriting::show;

class CorvelFile : public textio::TempDirTest {
 protected:
  CorvelFile() : TempDirTest("corvel-rename") {}
  void SetUp() override {
    // The locale belongs to the whole process, so TearDown has to put it back to C for the tests
    // that follow.
    std::setlocale(LC_ALL, "C.UTF-8");
    TempDirTest::SetUp();
  }
  void TearDown() override {
    TempDirTest::TearDown();
    std::setlocale(LC_ALL, "C");
  }

  // Runs corvelFile, keeping what it wrote to standard output.
  textio::Result<TextProblem> run(const std::string& first, const std::string& second) {
    ::testing::internal::CaptureStdout();
    auto r = corvelFile(first, second);
    out_ = ::testing::internal::GetCapturedStdout();
    return r;
  }
  int reports() const {
    int n = 0;
    // Stepping one character past a match keeps find from returning the same one forever.
    for (std::size_t at = 0; (at = out_.find("following error occured:\n", at)) != std::string::npos; ++at) ++n;
    return n;
  }

  std::string out_;
};

const char* const kFirst = "(VAR x y)\n(RULES\n  f(x, y) -> g(x)\n  g(a) -> a\n)\n";
const char* const kSecond = "(VAR x a)\n(RULES\n  f(x) -> y(x, a)\n  g(x, x) -> c\n)\n";

TEST_F(CorvelFile, RenamesTheSecondFileAgainstTheFirst) {
  auto r = run(file("1.trs", kFirst), file("2.trs", kSecond));
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(out_, "");
  auto p1 = rewriting::problem::fromString(kFirst);
  auto p2 = rewriting::problem::fromString(kSecond);
  ASSERT_TRUE(p1.ok() && p2.ok());
  EXPECT_EQ(show(r.value()), show(renameProblem(p1.value(), p2.value())));
  // The first file reserves f with arity 2, g with 1 and a with 0, so f/1 and g/2 gain an
  // apostrophe; y does because it is a variable there. The variable a meets the symbol a, while x
  // meets only a variable and stays.
  EXPECT_EQ(show(r.value().rules.strictRules),
            "[Rule {lhs = Fun \"f'\" [Var \"x\"], rhs = Fun \"y'\" [Var \"x\",Var \"a'\"]},"
            "Rule {lhs = Fun \"g'\" [Var \"x\",Var \"x\"], rhs = Fun \"c\" []}]");
  EXPECT_EQ(r.value().variables, (std::vector<std::string>{"x", "a'"}));
}

TEST_F(CorvelFile, SamePathTwiceRenamesTheProblemAgainstItself) {
  std::string p = file("1.trs", kFirst);
  auto r = run(p, p);
  ASSERT_TRUE(r);
  auto p1 = rewriting::problem::fromString(kFirst);
  EXPECT_EQ(show(r.value()), show(renameProblem(p1.value(), p1.value())));
}

TEST_F(CorvelFile, FailureOnTheFirstFileLeavesTheSecondUnread) {
  // An attempt to read an absent second file would add a report of its own.
  for (const std::string& second : {path("absent.trs"), file("2.trs", kSecond)}) {
    SCOPED_TRACE(second);
    auto r = run(path("missing.trs"), second);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "user error (mzero)");
    EXPECT_EQ(reports(), 1);
    EXPECT_NE(out_.find("FileReadError"), std::string::npos);
    EXPECT_NE(out_.find(path("missing.trs")), std::string::npos);
    EXPECT_EQ(out_.find(second), std::string::npos);
  }
  // The RULES section is left open, so this file is found but fails to parse.
  auto r = run(file("bad.trs", "(RULES f(x) -> x\n"), path("absent.trs"));
  ASSERT_FALSE(r);
  EXPECT_EQ(reports(), 1);
  EXPECT_EQ(out_.rfind("following error occured:\nSomeParseError ", 0), 0u) << out_;
}

TEST_F(CorvelFile, FailureOnTheSecondFileComesAfterTheFirstIsRead) {
  auto r = run(file("1.trs", kFirst), path("absent.trs"));
  ASSERT_FALSE(r);
  // The error text is the same whichever file failed; the path in the report tells them apart.
  EXPECT_EQ(r.error().text(), "user error (mzero)");
  EXPECT_EQ(reports(), 1);
  EXPECT_NE(out_.find(path("absent.trs")), std::string::npos);
}

}  // namespace
}  // namespace renaming
