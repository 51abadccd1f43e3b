#include "Data/Rewriting/Term/Parse.h"

#include <stdexcept>

#include "textio/Output.h"

namespace rewriting::term {

Ident identWST() { return ident("(),", {}); }

std::variant<parsing::ParseError, TextTerm> fromString(const std::vector<std::string>& vars, std::string_view text) {
  auto r = parsing::run(parseWST(vars), parsing::Unit{}, "", text);
  if (r.isValue()) return std::move(r.value());
  if (r.isParseError()) return r.parseError();
  // In-memory text never fails, and the reader repeats only parsers that
  // consume.
  throw std::logic_error("term reader: " + (r.isInternalError() ? r.internalError().what : "source failure"));
}

textio::Result<TextTerm> parseIO(const std::vector<std::string>& vars, std::string_view text) {
  auto r = fromString(vars, text);
  if (auto* t = std::get_if<TextTerm>(&r)) return std::move(*t);
  textio::Output& out = textio::Output::standardOutput();
  if (auto w = out.write("parse error at " + parsing::errorText(std::get<parsing::ParseError>(r)) + "\n"); !w) return w.error();
  if (auto w = out.flush(); !w) return w.error();
  return textio::userError("mzero");
}

textio::Result<TextTerm> parseIO(const std::vector<std::string>& vars, std::string_view text, std::ostream& out) {
  auto r = fromString(vars, text);
  if (auto* t = std::get_if<TextTerm>(&r)) return std::move(*t);
  out << "parse error at " << parsing::errorText(std::get<parsing::ParseError>(r)) << '\n';
  return textio::userError("mzero");
}

}  // namespace rewriting::term
