/*
 * Holds the single instantiation of the rule printer for string names, matching the extern
 * template declaration in its header.
 */
#include "Data/Rewriting/Rule/Pretty.h"

namespace rewriting::rule {

template document::Doc prettyRule<std::string, std::string>(const document::Doc&, const Printer<std::string>&,
                                                            const Printer<std::string>&,
                                                            const Rule<std::string, std::string>&);

}  // namespace rewriting::rule
