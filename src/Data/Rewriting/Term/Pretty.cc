/*
 * Holds the single instantiation for string names that the header's extern declaration leaves its
 * includers to link against.
 */
#include "Data/Rewriting/Term/Pretty.h"

namespace rewriting::term {

template document::Doc prettyTerm<std::string, std::string>(const Printer<std::string>&, const Printer<std::string>&,
                                                            const Term<std::string, std::string>&);

}  // namespace rewriting::term
