#pragma once
// Test support: a compact term notation, "f(x, g(a))", where the names u,
// v, w, x, y and z (possibly followed by digits or apostrophes) are
// variables and every other name is a function symbol, unless the
// variables are listed.

#include <initializer_list>
#include <algorithm>
#include <cstddef>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Data/Rewriting/Context/Type.h"
#include "Data/Rewriting/Rule/Type.h"
#include "Data/Rewriting/Term/Type.h"

namespace rewriting {

// Failing expectations show terms and rules in their debug text form.
template <class F, class V>
void PrintTo(const Term<F, V>& t, std::ostream* os) {
  *os << show(t);
}
template <class F, class V>
void PrintTo(const Rule<F, V>& r, std::ostream* os) {
  *os << show(r);
}
template <class F, class V>
void PrintTo(const Ctxt<F, V>& c, std::ostream* os) {
  *os << show(c);
}

}  // namespace rewriting

namespace rewriting::testing {

using T = Term<std::string, std::string>;
using R = Rule<std::string, std::string>;

namespace detail {

inline void skip(std::string_view s, std::size_t& i) {
  while (i < s.size() && s[i] == ' ') ++i;
}

inline T parseAt(std::string_view s, std::size_t& i, const std::vector<std::string>* vars) {
  skip(s, i);
  std::size_t start = i;
  while (i < s.size() && s[i] != '(' && s[i] != ')' && s[i] != ',' && s[i] != ' ') ++i;
  std::string name(s.substr(start, i - start));
  if (name.empty()) throw std::invalid_argument("term expected in: " + std::string(s));
  skip(s, i);
  bool isVar = vars ? std::find(vars->begin(), vars->end(), name) != vars->end()
                    : std::string_view("uvwxyz").find(name[0]) != std::string_view::npos &&
                          name.find_first_not_of("0123456789'", 1) == std::string::npos;
  if (isVar) return T::Var(name);
  std::vector<T> args;
  if (i < s.size() && s[i] == '(') {
    ++i;
    skip(s, i);
    if (i < s.size() && s[i] == ')') {
      ++i;
    } else {
      for (;;) {
        args.push_back(parseAt(s, i, vars));
        skip(s, i);
        if (i < s.size() && s[i] == ',') {
          ++i;
          continue;
        }
        if (i < s.size() && s[i] == ')') {
          ++i;
          break;
        }
        throw std::invalid_argument("',' or ')' expected in: " + std::string(s));
      }
    }
  }
  return T::Fun(name, std::move(args));
}

}  // namespace detail

/// The term written in `s`; the names in `vars`, when given, are its
/// variables.
inline T term(std::string_view s, const std::vector<std::string>* vars = nullptr) {
  std::size_t i = 0;
  T t = detail::parseAt(s, i, vars);
  detail::skip(s, i);
  if (i != s.size()) throw std::invalid_argument("trailing text in: " + std::string(s));
  return t;
}

/// The rule written "l -> r" in `s`.
inline R rule(std::string_view s, const std::vector<std::string>* vars = nullptr) {
  auto arrow = s.find("->");
  if (arrow == std::string_view::npos) throw std::invalid_argument("no arrow in: " + std::string(s));
  return R{term(s.substr(0, arrow), vars), term(s.substr(arrow + 2), vars)};
}

/// The rules written in `ss`.
inline std::vector<R> rules(std::initializer_list<std::string_view> ss,
                            const std::vector<std::string>* vars = nullptr) {
  std::vector<R> out;
  for (auto s : ss) out.push_back(rule(s, vars));
  return out;
}

/// The terms written in `ss`.
inline std::vector<T> terms(std::initializer_list<std::string_view> ss) {
  std::vector<T> out;
  for (auto s : ss) out.push_back(term(s));
  return out;
}

}  // namespace rewriting::testing
