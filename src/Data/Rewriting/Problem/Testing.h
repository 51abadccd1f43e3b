#pragma once
// Test support for written problems: the text that the tool writes for a
// problem, and whether that text reads back to the problem. A test that
// uses it links the writer and the reader.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

#include "Data/Rewriting/Problem/Parse.h"
#include "Data/Rewriting/Problem/Pretty.h"
#include "Data/Rewriting/Rules/Ops.h"
#include "document/Render.h"

namespace rewriting::testing {

/// The problem in the problem format as the tool lays it out: ribbon
/// fraction 1.0, page width 400 unless another is given.
inline std::string written(const Problem<std::string, std::string>& p, std::int64_t width = 400) {
  return document::displayS(document::renderSmart(
      1.0f, width, problem::prettyWST<std::string, std::string>(document::string, document::string, p)));
}

/// Whether the written `p` reads back to `p`, but for what the format does
/// not carry: the reader makes `symbols` from the rules, and the comment
/// comes back with other white space.
inline ::testing::AssertionResult readsBack(const Problem<std::string, std::string>& p) {
  std::string text = written(p);
  auto back = problem::fromString(text);
  if (!back.ok())
    return ::testing::AssertionFailure() << "the written text does not read: " << problem::errorText(back.error())
                                         << "\n"
                                         << text;
  const auto& q = back.value();
  auto blackOnly = [](std::string s) {
    s.erase(std::remove_if(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c) != 0; }), s.end());
    return s;
  };
  Problem<std::string, std::string> want = p;
  want.symbols = rules::funs(allRules(p.rules));
  if (p.comment && q.comment && blackOnly(*p.comment) == blackOnly(*q.comment)) want.comment = q.comment;
  if (show(q) == show(want)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "read back as\n"
                                       << show(q) << "\ninstead of\n"
                                       << show(want) << "\nfrom\n"
                                       << text;
}

}  // namespace rewriting::testing
