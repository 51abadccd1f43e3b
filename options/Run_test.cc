/*
 * Tests readCommandLine from environment and arguments to its outcome, with a fake Platform in
 * place of the real process and file system. The outcome's index tells how the run goes on: 0 for
 * Values, 1 for Finish, 2 for Failure. The tests cover which source of arguments wins, completion
 * mode, the argument command or the list itself, and what each ending carries.
 */
#include "options/Run.h"

#include <gtest/gtest.h>

#include <map>

#include "testing/CorvelCommandLine.h"

namespace options {
namespace {

// In-memory environment and files, plus a record of the commands run. The functions that
// platform() returns hold a pointer to this object, so it must outlive them; they look things up
// when called and see later changes to the maps.
struct Fake {
  std::map<std::string, std::string> env;
  std::map<std::string, std::string> files;
  std::vector<std::string> helperCalls;

  Platform platform() {
    Platform p;
    p.getenv = [this](const std::string& n) -> std::optional<std::string> {
      auto it = env.find(n);
      if (it == env.end()) return std::nullopt;
      return it->second;
    };
    p.readFile = [this](const std::string& path) {
      auto it = files.find(path);
      using Opened = std::variant<FilePieces, std::string>;
      if (it == files.end()) return Opened(std::in_place_index<1>, path + ": missing");
      return Opened(std::in_place_index<0>, piecesOf(it->second));
    };
    p.listDirectory = [](const std::string&) { return std::vector<DirEntry>{{"x.trs", false}}; };
    // Only the command is recorded; the arguments passed to it are not checked. The command "fail"
    // stands for one that breaks, and any other succeeds with the same two lines.
    p.runHelper = [this](const std::string& cmd, const std::vector<std::string>&) {
      helperCalls.push_back(cmd);
      if (cmd == "fail") return HelperResult(std::in_place_index<1>, "it broke");
      return HelperResult(std::in_place_index<0>, std::vector<std::string>{"@notexpanded", "b"});
    };
    return p;
  }
};

TEST(ProgramHelperVariable, UpperCasedNameInQuotes) {
  EXPECT_EQ(programHelperVariable("corvel"), "CORVEL_HELPER_\"CORVEL\"");
  EXPECT_EQ(programHelperVariable("my-tool2"), "CORVEL_HELPER_\"MY-TOOL2\"");
  // A quote inside the name is escaped with a backslash, so a"b becomes "A\"B" between the outer
  // quotes.
  EXPECT_EQ(programHelperVariable("a\"b"), "CORVEL_HELPER_\"A\\\"B\"");
}

TEST(ReadCommandLine, CompletionModeWinsAndParsesNothing) {
  Fake f;
  // Either of the other inputs would end in an error: "--bad" is no known flag and the command
  // would fail. An empty value is enough to turn completion on.
  f.env = {{"CORVEL_COMPLETE", ""}, {"CORVEL_HELPER", "fail"}};
  auto r = readCommandLine(corvelDeclaration(), {"--bad", ""}, f.platform());
  ASSERT_EQ(r.index(), 1u);
  EXPECT_EQ(std::get<Finish>(r).status, 0);
  EXPECT_EQ(std::get<Finish>(r).out, "x.trs\n");
  EXPECT_TRUE(f.helperCalls.empty());
}

TEST(ReadCommandLine, ArgumentCommandSuppliesTheArguments) {
  Fake f;
  f.env = {{"CORVEL_HELPER", "general"}};
  auto r = readCommandLine(corvelDeclaration(), {"ignored"}, f.platform());
  ASSERT_EQ(r.index(), 0u);
  // "ignored" is replaced by the command's lines, and "@notexpanded" stays literal. Expanding it
  // would end in Failure, as the fake holds no files.
  EXPECT_EQ(std::get<Values>(r).positionals, (std::vector<std::string>{"@notexpanded", "b"}));
  // The program's own variable comes first.
  f.env["CORVEL_HELPER_\"CORVEL\""] = "fail";
  r = readCommandLine(corvelDeclaration(), {}, f.platform());
  ASSERT_EQ(r.index(), 1u);
  EXPECT_EQ(std::get<Finish>(r).status, 1);
  EXPECT_EQ(std::get<Finish>(r).err, "Error when running helper fail\nit broke\n");
  // One call for each reading: with both variables set, the general command is not run a second
  // time.
  EXPECT_EQ(f.helperCalls, (std::vector<std::string>{"general", "fail"}));
}

TEST(ReadCommandLine, EndsWithHelpErrorsOrValues) {
  Fake f;
  // The key is "./args" because "@args" must be looked up under that path. Its two lines fill both
  // slots, which makes the "c" after it one too many.
  f.files = {{"./args", "a\nb\n"}};
  struct Case {
    std::vector<std::string> args;
    std::size_t index;
    int status;
    std::string out, err;
  };
  const std::vector<Case> cases = {
      {{"-h"}, 1, 0, kCorvelHelp80, ""},
      {{"a"}, 1, 1, "", "Requires at least 2 arguments, got 1\n"},
      {{"-x"}, 1, 1, "", "Unknown flag: -x\n"},
      {{"@args", "c"}, 1, 1, "", "Unhandled argument, expected at most 2: c\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    auto r = readCommandLine(corvelDeclaration(), c.args, f.platform());
    ASSERT_EQ(r.index(), c.index);
    // Each case has index 1, so reading a Finish is valid throughout.
    EXPECT_EQ(std::get<Finish>(r).status, c.status);
    EXPECT_EQ(std::get<Finish>(r).out, c.out);
    EXPECT_EQ(std::get<Finish>(r).err, c.err);
  }
  // Arguments after an argument file are still read as flags.
  auto r = readCommandLine(corvelDeclaration(), {"@args", "-o", "f"}, f.platform());
  ASSERT_EQ(r.index(), 0u);
  EXPECT_EQ(std::get<Values>(r).positionals, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(std::get<Values>(r).values[1], "f");
  r = readCommandLine(corvelDeclaration(), {"@nope"}, f.platform());
  ASSERT_EQ(r.index(), 2u);
  // The reader's own text is handed on unchanged, as a Failure and not as a Finish with a status.
  EXPECT_EQ(std::get<Failure>(r).text, "./nope: missing");
}

}  // namespace
}  // namespace options
