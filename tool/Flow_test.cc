/*
 * Checks problemPath against a table of directory, identifier and expected path, comparing plain
 * strings without touching the file system.
 */
#include "tool/Flow.h"

#include <gtest/gtest.h>

namespace tool {
namespace {

TEST(ProblemPath, AppendsTheExtensionAndJoinsTheDirectory) {
  // The extension test is exact and looks at the last path component alone: "12.TRS" and "a.b/12"
  // both get ".trs", and an absolute identifier drops the directory.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {".", "12", "./12.trs"},
      {".", "12.trs", "./12.trs"},
      {"cops", "12", "cops/12.trs"},
      {"cops/", "12", "cops/12.trs"},
      {"cops", "12.TRS", "cops/12.TRS.trs"},
      {"cops", "12.txt", "cops/12.txt.trs"},
      {"cops", "12.", "cops/12..trs"},
      {"cops", "a.b/12", "cops/a.b/12.trs"},
      {"cops", "sub/12.trs", "cops/sub/12.trs"},
      {"cops", "/srv/cops/12", "/srv/cops/12.trs"},
      {"", "12", "12.trs"},
      {".", "", "./.trs"},
      {"cops", ".trs", "cops/.trs"},
      {"/", "12", "/12.trs"},
  };
  for (const auto& [database, identifier, path] : cases)
    EXPECT_EQ(problemPath(database, identifier), path) << database << " " << identifier;
}

}  // namespace
}  // namespace tool
