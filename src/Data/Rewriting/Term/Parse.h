#pragma once
// The term reader: terms of the problem format, where a name is a variable
// exactly when it is in a given list of variable names.
//
//   term ::= variable | symbol [ "(" [ term { "," term } ] ")" ]
//
// with white space allowed after every identifier and after "(", "," and
// ")", never before the first character of a term.

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Data/Rewriting/Term/Type.h"
#include "Data/Rewriting/Utils/Parse.h"
#include "parsing/Parsing.h"
#include "text/Result.h"
#include "textio/IOError.h"

namespace rewriting::term {

/// An identifier of a term: characters other than white space, "(", ")"
/// and ","; no white space skipped.
Ident identWST();

/// The function-symbol reader over an identifier reader: the identifier and
/// the white space after it, labelled "function symbol".
template <parsing::IsParser Id>
auto parseFun(Id&& id) {
  return parsing::label(lex(std::forward<Id>(id)), "function symbol");
}

namespace detail {

// Whether `name` is one of `vars`, by a scan of the list.
inline bool isVariable(const std::vector<std::string>& vars, const std::string& name) {
  for (const std::string& v : vars)
    if (v == name) return true;
  return false;
}

// The identifier and its white space, accepted when it is a variable; a
// failure after the identifier counts as consumed.
template <class Id>
struct VarReader : parsing::ParserTag {
  using value_type = std::string;
  Id token;
  std::vector<std::string> vars;

  template <class S>
  parsing::Reply<std::string> operator()(parsing::State<S>& st) const {
    // lex(id) >>= \x -> if x is a variable then return x else fail silently
    auto r = token(st);
    if (!r.ok) return r;
    // Then succeed, or fail silently, here: either way merged after the
    // token's pending error, consumed as the token was.
    parsing::ReplyError here(st.pos);
    parsing::mergeInto(r.err, std::move(here));
    if (isVariable(vars, *r.value)) return r;
    return parsing::Reply<std::string>::failure(r.consumed, std::move(r.err));
  }
};

}  // namespace detail

/// The variable reader over an identifier reader: the identifier and its
/// white space when it is one of `vars`, else a failure (after consuming
/// the identifier); labelled "variable".
template <parsing::IsParser Id>
auto parseVar(Id&& id, std::vector<std::string> vars) {
  using Token = decltype(lex(std::forward<Id>(id)));
  return parsing::label(detail::VarReader<Token>{{}, lex(std::forward<Id>(id)), std::move(vars)}, "variable");
}

/// The term reader over a function-symbol reader and a variable reader,
/// labelled "term". The variable reader runs with backtracking; a symbol
/// takes the argument list in parentheses that follows it, if any.
/// Arguments are read by the same unlabelled inner reader, which keeps
/// its own stack segments, so nesting is bounded by memory only.
template <class S, parsing::IsParser Fun, parsing::IsParser Var>
auto parse(Fun fun, Var var) {
  using namespace parsing;
  using T = Term<ValueOf<Fun>, ValueOf<Var>>;
  Recursive<T, S> inner;
  auto args = par(sepBy(inner.ref(), lex(char_(U',')))) | succeed(std::vector<T>());
  inner.define(Parser<T, S>(try_(map(std::move(var), [](ValueOf<Var> x) { return T::Var(std::move(x)); })) |
                            map2(std::move(fun), std::move(args), [](ValueOf<Fun> f, std::vector<T> xs) {
                              return T::Fun(std::move(f), std::move(xs));
                            })));
  return label(std::move(inner), "term");
}

/// A term read against a variable list, with text symbols and variables.
using TextTerm = Term<std::string, std::string>;

/// The names that are variables, as an immutable set that readers share.
/// Made from a list, or from a set and further names: the set is then
/// extended without copying what it holds (older names sit in a few layers
/// of halving size, so a long run of extensions stays near linear).
class VariableSet {
 public:
  /// The set of the names in `names` (order and repetitions do not matter).
  static std::shared_ptr<const VariableSet> of(const std::vector<std::string>& names);
  /// The names of `base` and those of `names`.
  static std::shared_ptr<const VariableSet> extend(const std::shared_ptr<const VariableSet>& base,
                                                   const std::vector<std::string>& names);
  /// The names of `base` and those of every list in `lists`.
  static std::shared_ptr<const VariableSet> extend(const std::shared_ptr<const VariableSet>& base,
                                                   const std::vector<const std::vector<std::string>*>& lists);
  /// Whether `name` is one of the names (exact text equality).
  bool contains(std::string_view name) const;
  /// Whether there are no names at all.
  bool empty() const { return layers_.empty(); }

 private:
  struct Layer;
  std::vector<std::shared_ptr<const Layer>> layers_;
};

/// What one reader has learnt of the names it met: whether each is a
/// variable, and the one node that stands for it as a variable or a
/// constant. Not for sharing between threads.
class LeafCache;

namespace detail {

// Reads one term at `pos` in `src`, with the outcome of
// label(parse(parseFun(identWST()), parseVar(identWST(), vars)), "term"):
// the same value, consumption, position and (pending) error. With `leaves`,
// variables and constants come from (and go to) that cache.
parsing::Reply<TextTerm> readTerm(const VariableSet& vars, LeafCache* leaves, parsing::InputPos& pos,
                                  parsing::Source& src);

std::shared_ptr<LeafCache> newLeafCache();

}  // namespace detail

/// The term reader of the problem format as one parser: it behaves exactly
/// like the composition `parse(parseFun(identWST()), parseVar(identWST(),
/// vars))`, but reads every identifier once, tests it against a hash set,
/// and keeps the open argument lists on a stack of its own instead of
/// recursing, so nesting is bounded by memory only.
struct TermReader : parsing::ParserTag {
  using value_type = TextTerm;
  std::shared_ptr<const VariableSet> vars;
  std::shared_ptr<LeafCache> leaves;  // null: every leaf is a node of its own

  template <class S>
  parsing::Reply<TextTerm> operator()(parsing::State<S>& st) const {
    return detail::readTerm(*vars, leaves.get(), st.pos, st.source());
  }

  /// This reader, made to give every variable and constant of one name the
  /// same node in all the terms it reads from now on (which saves memory
  /// and time where one reader reads many terms). The terms are equal to
  /// those read without it. The reader and its copies then share a cache:
  /// use them on one thread, within one run.
  TermReader sharingLeaves() const { return TermReader{{}, vars, detail::newLeafCache()}; }
};

/// The term reader of the problem format for the variables `vars`. It
/// serves under any user state; `S` is there for callers that name it.
template <class S = parsing::Unit>
TermReader parseWST(const std::vector<std::string>& vars) {
  return TermReader{{}, VariableSet::of(vars), nullptr};
}

/// The same over a variable set that is shared, not copied.
template <class S = parsing::Unit>
TermReader parseWST(std::shared_ptr<const VariableSet> vars) {
  return TermReader{{}, std::move(vars), nullptr};
}

/// A term read, or the parse error.
using TermResult = text::Result<TextTerm, parsing::ParseError>;

/// Reads one term from the start of `text` (source name empty); what
/// follows the term and its white space is left unread.
TermResult fromString(const std::vector<std::string>& vars, std::string_view text);

/// Reads like `fromString`; on a parse error writes "parse error at ", the
/// error's text and a newline to standard output (the shared, locale
/// encoded one) and fails with the user error "mzero", or with the failure
/// to write.
textio::Result<TextTerm> parseIO(const std::vector<std::string>& vars, std::string_view text);

/// The same, writing the report to `out`.
textio::Result<TextTerm> parseIO(const std::vector<std::string>& vars, std::string_view text, std::ostream& out);

}  // namespace rewriting::term
