/*
 * Builds a flag from a field name and cuts a program's invocation name out of argv[0]; a null
 * argv[0] gives an empty name.
 */
#include "options/Declaration.h"

#include <cstring>

namespace options {

Flag fieldFlag(const std::string& field, ValueKind kind, std::string placeholder, std::string help) {
  Flag f;
  f.longNames = {field};
  // An empty field name gets no short form.
  if (!field.empty()) f.shortNames = {field.substr(0, 1)};
  f.kind = kind;
  f.placeholder = std::move(placeholder);
  f.help = std::move(help);
  return f;
}

std::string programName(const char* argv0) {
  if (argv0 == nullptr) return "";
  const char* slash = std::strrchr(argv0, '/');
  return slash ? std::string(slash + 1) : std::string(argv0);
}

}  // namespace options
