#pragma once
// Test support: a fresh directory for the files a test reads and writes.

#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>

namespace textio {

/// A fixture whose tests each get a new directory `dir_` in the temporary
/// directory, named PREFIX-XXXXXX; it goes with all it holds (made
/// accessible again first) when the test ends.
class TempDirTest : public ::testing::Test {
 protected:
  explicit TempDirTest(std::string prefix = "corvel-test") : prefix_(std::move(prefix)) {}

  void SetUp() override {
    std::string name = (std::filesystem::temp_directory_path() / (prefix_ + "-XXXXXX")).string();
    ASSERT_NE(::mkdtemp(name.data()), nullptr);
    dir_ = name;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(dir_, ec);
  }

  /// The path of `name` in the directory.
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  /// Writes `bytes` to the file `name` in the directory; yields its path.
  std::string file(const std::string& name, const std::string& bytes) const {
    std::string p = path(name);
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }

  /// The bytes of the file at `p` (none when it cannot be read).
  static std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::filesystem::path dir_;

 private:
  std::string prefix_;
};

}  // namespace textio
