#pragma once
// Test support: tables of (parser, input, expected outcome text), where the
// text tells "ok"/"fail", "consumed"/"empty", what was reached on success
// and the text of the outcome's error (the pending error of a success).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "parsing/Parsing.h"

namespace parsing::tables {

/// The outcome text of `p` on `input`; with `ShowValue`, a text value is
/// written before the index reached.
template <bool ShowValue, class P>
std::string outcome(const P& p, std::string_view input) {
  auto r = runAlone(p, input);
  std::string out = r.ok ? "ok" : "fail";
  out += r.consumed ? " consumed" : " empty";
  if (r.ok) {
    if constexpr (ShowValue && std::is_same_v<ValueOf<P>, std::string>) out += " " + *r.value;
    out += " @" + std::to_string(r.pos.index);
  }
  out += '\n';
  out += errorText(r.error);
  return out;
}

/// One row of a table.
struct Case {
  const char* name;
  std::function<std::string(std::string_view)> parser;
  std::string input;
  std::string expected;
};

/// Checks every row.
inline void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(c.parser(c.input), c.expected) << c.name << " on \"" << c.input << '"';
}

}  // namespace parsing::tables
