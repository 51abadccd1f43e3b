#pragma once
// Substitutions: finite maps from variables to terms.

#include <map>

#include "Data/Rewriting/Term/Type.h"

namespace rewriting {

/// Binds variables of type V to terms over F and W; unbound variables are
/// simply absent.
template <class V, class F, class W = V>
using Substitution = std::map<V, Term<F, W>>;

}  // namespace rewriting
