#pragma once
// Renaming the function symbols and variables of one problem so that they
// can stand beside those of another: a name that is not free receives the
// apostrophe suffix until it is.

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Data/Rewriting/Problem/Type.h"
#include "textio/IOError.h"

namespace renaming {

/// Problems as the reader gives them: symbols and variables are text.
using TextProblem = rewriting::Problem<std::string, std::string>;

/// A function symbol's name with its arity; ordered by name, then arity.
using SymbolEntry = std::pair<std::string, rewriting::Arity>;

/// From a function-symbol name of the second problem to its new name.
using SymbolMap = std::map<std::string, std::string>;

/// From a variable name of the second problem to its new name.
using VariableMap = std::map<std::string, std::string>;

/// The names already taken: by function symbols (each with one arity) and
/// by variables.
struct ReservedSymbs {
  std::map<std::string, rewriting::Arity> funSymbs;
  std::set<std::string> varSymbs;
};

/// Builds a `ReservedSymbs` from its two fields.
inline ReservedSymbs RSymb(std::map<std::string, rewriting::Arity> funSymbs, std::set<std::string> varSymbs) {
  return ReservedSymbs{std::move(funSymbs), std::move(varSymbs)};
}

/// The names taken by function symbols.
inline const std::map<std::string, rewriting::Arity>& funSymbs(const ReservedSymbs& r) { return r.funSymbs; }

/// The names taken by variables.
inline const std::set<std::string>& varSymbs(const ReservedSymbs& r) { return r.varSymbs; }

/// The only text ever appended to a name.
inline constexpr std::string_view renameSuffix = "'";

/// The problem's function symbols with arities: its signature when it
/// declares one, otherwise one entry per occurrence in its strict and then
/// its weak rules (left side first, pre-order).
std::vector<SymbolEntry> fsymbs(const TextProblem& p);

/// The names that the second problem keeps for function symbols or
/// variables that the renaming leaves as they are. No name in it is ever
/// chosen, so no new name falls on a name that stays. It must hold every
/// function-symbol name that occurs anywhere in the second problem (rules,
/// theory symbol lists and equations, `symbols`, signature) and is not the
/// name of an entry given to `renameFunSymbols`, and every variable name
/// that occurs in it (rules, theory equations) and is not in its
/// `variables` list. Both stages take the same set; left empty, it suits
/// only a problem that keeps no such name.
using KeptNames = std::set<std::string>;

/// Chooses the new name of one symbol entry. `taken` holds every name that
/// this stage has chosen so far; such a name is never chosen again, so two
/// distinct names never receive one new name. Updates all three in place.
/// A name in `kept` is never chosen.
void freshFunSymbol(SymbolMap& symbols, ReservedSymbs& reserved, std::set<std::string>& taken,
                    const SymbolEntry& entry, const KeptNames& kept = {});

/// Visits the entries in ascending order with `freshFunSymbol`; the names
/// that `symbols` already hands out count as taken.
std::pair<SymbolMap, ReservedSymbs> renameFunSymbols(SymbolMap symbols, ReservedSymbs reserved,
                                                     const std::set<SymbolEntry>& entries,
                                                     const KeptNames& kept = {});

/// Chooses the new name of one variable: the first candidate that is no
/// function-symbol name, no variable name taken yet and not in `kept`.
/// Updates both in place.
void freshVariable(VariableMap& variables, ReservedSymbs& reserved, const std::string& name,
                   const KeptNames& kept = {});

/// Visits the names in ascending order with `freshVariable`.
std::pair<VariableMap, ReservedSymbs> renameVariables(VariableMap variables, ReservedSymbs reserved,
                                                      const std::set<std::string>& names,
                                                      const KeptNames& kept = {});

/// The second problem with its function symbols and variables renamed
/// against the names that the first problem reserves.
TextProblem renameProblem(const TextProblem& first, const TextProblem& second);

/// Reads the first problem file and then the second with the reader's
/// `parseFileIO` and renames the second against the first. A file that
/// fails is reported by `parseFileIO` and its failure is the result; after
/// a failure on the first file the second is not opened.
textio::Result<TextProblem> corvelFile(const std::string& firstPath, const std::string& secondPath);

}  // namespace renaming
