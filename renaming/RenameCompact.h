#pragma once
// Renaming on the compact form: the renaming of `RenameProblem.h` chosen
// on names' numbers and applied with one lookup per occurrence.

#include "Data/Rewriting/Problem/Compact.h"

namespace renaming {

/// Renames the function symbols and variables of `second` in place against
/// the names that `first` reserves, exactly as `renameProblem` renames the
/// general form; new names are added to `second`'s table.
void renameInPlace(const rewriting::compact::Problem& first, rewriting::compact::Problem& second);

}  // namespace renaming
