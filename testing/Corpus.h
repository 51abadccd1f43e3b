#pragma once
// The corpus of real problem files for the tests that walk it. The build
// gives its folder in CORVEL_CORPUS, from the CMake cache variable of that
// name; a test of the corpus skips where the folder is missing:
//
//   if (auto why = corpus::missing()) GTEST_SKIP() << *why;

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#ifndef CORVEL_CORPUS
#error "CORVEL_CORPUS, the corpus folder, is given by the build to the test suites of the areas"
#endif

namespace corpus {

/// The corpus folder this build was configured with.
inline std::filesystem::path folder() { return CORVEL_CORPUS; }

/// Every .trs file below `folder`, at any depth, sorted by path.
inline std::vector<std::filesystem::path> problemFiles(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
    if (e.is_regular_file() && e.path().extension() == ".trs") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

/// Why a test of the corpus cannot run here: the corpus folder is
/// missing (the test skips with this message); nothing where it is there.
inline std::optional<std::string> missing() {
  if (std::filesystem::is_directory(folder())) return std::nullopt;
  return "no corpus at " + folder().string() + " (configure with -DCORVEL_CORPUS=<folder of the problem files>)";
}

}  // namespace corpus
