#include "options/Run.h"

#include <gtest/gtest.h>

#include <map>

namespace options {
namespace {

Declaration demo() {
  Declaration d;
  d.program = "corvel";
  d.summary = "Summary.";
  d.flags = {fieldFlag("database", ValueKind::Directory, "DIR", "d"),
             fieldFlag("output", ValueKind::File, "FILE", "o")};
  d.positionals = {{"ID1", ".trs", 0}, {"ID2", ".trs", 0}};
  return d;
}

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
      if (it == files.end()) return FileText(std::in_place_index<1>, path + ": missing");
      return FileText(std::in_place_index<0>, it->second);
    };
    p.listDirectory = [](const std::string&) { return std::vector<DirEntry>{{"x.trs", false}}; };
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
  EXPECT_EQ(programHelperVariable("a\"b"), "CORVEL_HELPER_\"A\\\"B\"");
}

TEST(ReadCommandLine, CompletionModeWinsAndParsesNothing) {
  Fake f;
  f.env = {{"CORVEL_COMPLETE", ""}, {"CORVEL_HELPER", "fail"}};
  auto r = readCommandLine(demo(), {"--bad", ""}, f.platform());
  ASSERT_EQ(r.index(), 1u);
  EXPECT_EQ(std::get<Finish>(r).status, 0);
  EXPECT_EQ(std::get<Finish>(r).out, "x.trs\n");
  EXPECT_TRUE(f.helperCalls.empty());
}

TEST(ReadCommandLine, ArgumentCommandSuppliesTheArguments) {
  Fake f;
  f.env = {{"CORVEL_HELPER", "general"}};
  auto r = readCommandLine(demo(), {"ignored"}, f.platform());
  ASSERT_EQ(r.index(), 0u);
  EXPECT_EQ(std::get<Values>(r).positionals, (std::vector<std::string>{"@notexpanded", "b"}));
  // The program's own variable comes first.
  f.env["CORVEL_HELPER_\"CORVEL\""] = "fail";
  r = readCommandLine(demo(), {}, f.platform());
  ASSERT_EQ(r.index(), 1u);
  EXPECT_EQ(std::get<Finish>(r).status, 1);
  EXPECT_EQ(std::get<Finish>(r).err, "Error when running helper fail\nit broke\n");
  EXPECT_EQ(f.helperCalls, (std::vector<std::string>{"general", "fail"}));
}

TEST(ReadCommandLine, EndsWithHelpErrorsOrValues) {
  Fake f;
  f.files = {{"./args", "a\nb\n"}};
  struct Case {
    std::vector<std::string> args;
    std::size_t index;
    int status;
    std::string out, err;
  };
  const std::vector<Case> cases = {
      {{"-h"}, 1, 0, "Summary.\n\ncorvel [OPTIONS] ID1 ID2\n\n  -d --database=DIR  d\n  -o --output=FILE   o\n"
                     "  -h --help          Display help message\n", ""},
      {{"a"}, 1, 1, "", "Requires at least 2 arguments, got 1\n"},
      {{"-x"}, 1, 1, "", "Unknown flag: -x\n"},
      {{"@args", "c"}, 1, 1, "", "Unhandled argument, expected at most 2: c\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    auto r = readCommandLine(demo(), c.args, f.platform());
    ASSERT_EQ(r.index(), c.index);
    EXPECT_EQ(std::get<Finish>(r).status, c.status);
    EXPECT_EQ(std::get<Finish>(r).out, c.out);
    EXPECT_EQ(std::get<Finish>(r).err, c.err);
  }
  auto r = readCommandLine(demo(), {"@args", "-o", "f"}, f.platform());
  ASSERT_EQ(r.index(), 0u);
  EXPECT_EQ(std::get<Values>(r).positionals, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(std::get<Values>(r).values[1], "f");
  r = readCommandLine(demo(), {"@nope"}, f.platform());
  ASSERT_EQ(r.index(), 2u);
  EXPECT_EQ(std::get<Failure>(r).text, "./nope: missing");
}

}  // namespace
}  // namespace options
