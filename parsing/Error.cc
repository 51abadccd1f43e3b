/*
 * Turns the compact errors collected during a run into public ParseError values, and those into
 * readable text. toParseError copies position and messages out of the current arena, with
 * toMessage making each text. errorText then groups the messages by kind and prints them below the
 * position line. The thread's arena pointer, which the compact messages are looked up through, is
 * also defined here.
 */
#include "parsing/Error.h"

#include <algorithm>

#include "text/Escape.h"
#include "text/Utf8.h"

namespace parsing {
namespace {

// The texts of `ms` without empty ones and repetitions, joined as
// "a", "a or b", "a, b or c"; with a prefix in front when one is given.
std::string showMany(std::string_view prefix, const std::vector<const Message*>& ms) {
  // Pointers into the caller's messages avoid copies; the first occurrence of a text fixes its
  // place.
  std::vector<const std::string*> kept;
  for (const Message* m : ms) {
    if (m->text.empty()) continue;
    bool seen = std::any_of(kept.begin(), kept.end(), [&](const std::string* k) { return *k == m->text; });
    if (!seen) kept.push_back(&m->text);
  }
  if (kept.empty()) return {};
  std::string out;
  if (!prefix.empty()) {
    out += prefix;
    out += ' ';
  }
  // Handles all but the last text: for a, b, c it writes "a, b", and the code below adds " or c".
  for (std::size_t i = 0; i + 1 < kept.size(); ++i) {
    if (i > 0) out += ", ";
    out += *kept[i];
  }
  if (kept.size() > 1) out += " or ";
  out += *kept.back();
  return out;
}

}  // namespace

std::string positionText(const SourcePos& pos) {
  std::string out;
  if (!pos.name.empty()) {
    out += '"';
    out += pos.name;
    out += "\" ";
  }
  out += "(line ";
  out += std::to_string(pos.line);
  out += ", column ";
  out += std::to_string(pos.column);
  out += ')';
  return out;
}

std::string errorText(const ParseError& e) {
  std::string out = positionText(e.pos);
  out += ':';
  if (e.messages.empty()) {
    out += "unknown parse error";
    return out;
  }
  // Indexed by the enumerator's value, so the order of MessageKind must match the uses below.
  std::vector<const Message*> byKind[4];
  for (const Message& m : e.messages) byKind[static_cast<int>(m.kind)].push_back(&m);
  const auto& sysUnExpect = byKind[0];
  const auto& unExpect = byKind[1];

  std::string parts[4];
  // Explicit unexpected messages suppress the system ones; otherwise only the first of those is
  // shown, and its empty text stands for the end of input.
  if (unExpect.empty() && !sysUnExpect.empty()) {
    const std::string& first = sysUnExpect.front()->text;
    parts[0] = "unexpected " + (first.empty() ? std::string("end of input") : first);
  }
  parts[1] = showMany("unexpected", unExpect);
  parts[2] = showMany("expecting", byKind[2]);
  parts[3] = showMany("", byKind[3]);

  for (int i = 0; i < 4; ++i) {
    if (parts[i].empty()) continue;
    bool repeated = false;
    // Compares whole lines, so a plain message reading "unexpected x" is dropped if that line was
    // already printed.
    for (int j = 0; j < i; ++j) repeated = repeated || parts[j] == parts[i];
    if (repeated) continue;
    out += '\n';
    out += parts[i];
  }
  return out;
}

Message Msg::toMessage() const {
  Message m{kind(), {}};
  std::uint32_t n = this->n();
  switch (item()) {
    case detail::Item::Label:
      m.text.assign(static_cast<const char*>(p), n);
      break;
    case detail::Item::CharText: {
      // Here n is the code point itself, not a length; the local gives the one-character view
      // something to point at.
      char32_t c = static_cast<char32_t>(n);
      text::appendTextLiteral(m.text, std::u32string_view(&c, 1));
      break;
    }
    case detail::Item::CharLit:
      text::appendCharLiteral(m.text, static_cast<char32_t>(n));
      break;
    case detail::Item::End:
      // The text stays empty, which errorText relies on to recognise the end of input.
      break;
    case detail::Item::Literal:
      text::appendTextLiteral(m.text, std::u32string_view(static_cast<const char32_t*>(p), n));
      break;
  }
  return m;
}

namespace detail {

// RunContext sets this and puts the previous value back when destroyed, so runs can nest within a
// thread.
__thread MsgArena* tlsArena = nullptr;

MsgArena& spareArena() {
  thread_local MsgArena spare;
  return spare;
}

// Call this while the run's arena is still current: e.msgs holds only a start and a count into it.
// The result owns its texts and may outlive the run.
ParseError toParseError(const ReplyError& e, const std::string& sourceName) {
  ParseError out{SourcePos{sourceName, e.pos.line, e.pos.column}, {}};
  out.messages.reserve(e.msgs.size());
  for (std::uint32_t i = 0; i < e.msgs.size(); ++i) out.messages.push_back(e.msgs[i].toMessage());
  return out;
}

}  // namespace detail
}  // namespace parsing
