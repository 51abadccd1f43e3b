#include "Data/Rewriting/Problem/Compact.h"

#include <algorithm>
#include <cstring>

namespace rewriting::compact {

// Texts live in blocks that never move, so a view handed out stays valid
// while more names are added. The slots of an open-addressing table hold
// the low half of a name's hash and its number + 1 (0: empty), so a probe
// looks at a name's text only when the hashes agree; the high bits of the
// hash pick the slot.
struct NameTable::Impl {
  static constexpr std::size_t kBlock = 1 << 16;

  std::vector<std::unique_ptr<char[]>> blocks;
  std::vector<std::unique_ptr<char[]>> large;  // a block each
  std::size_t used = kBlock;  // in the newest block
  std::vector<std::string_view> texts;
  std::vector<std::uint32_t> widths;
  std::vector<std::uint64_t> slots = std::vector<std::uint64_t>(64, 0);
  int shift = 64 - 6;

  static std::uint64_t load8(const char* q) {
    std::uint64_t w;
    std::memcpy(&w, q, 8);
    return w;
  }
  static std::uint64_t load4(const char* q) {
    std::uint32_t w;
    std::memcpy(&w, q, 4);
    return w;
  }

  static std::uint64_t hash(std::string_view s) {
    constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
    const char* p = s.data();
    const std::size_t n = s.size();
    std::uint64_t h = n;
    std::uint64_t w;
    if (n > 8) {
      for (std::size_t i = 0; i + 8 < n; i += 8) h = (h ^ load8(p + i)) * kMul;
      w = load8(p + n - 8);  // the last eight bytes, overlapping
    } else if (n >= 4) {
      w = load4(p) << 32 | load4(p + n - 4);
    } else if (n > 0) {
      auto byte = [&](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])); };
      w = byte(0) << 16 | byte(n / 2) << 8 | byte(n - 1);
    } else {
      w = 0;
    }
    return (h ^ w ^ (w >> 29)) * kMul;
  }

  std::string_view store(std::string_view s) {
    if (s.empty()) return {};
    if (s.size() > kBlock / 4) {
      large.emplace_back(new char[s.size()]);
      std::memcpy(large.back().get(), s.data(), s.size());
      return {large.back().get(), s.size()};
    }
    if (used + s.size() > kBlock) {
      blocks.emplace_back(new char[kBlock]);
      used = 0;
    }
    char* at = blocks.back().get() + used;
    std::memcpy(at, s.data(), s.size());
    used += s.size();
    return {at, s.size()};
  }

  // The slot that holds `s` (whose hash is `h`), or the empty slot where
  // it goes.
  std::size_t slotOf(std::string_view s, std::uint64_t h) const {
    const std::size_t mask = slots.size() - 1;
    const auto tag = static_cast<std::uint32_t>(h);
    for (std::size_t i = h >> shift;; i = (i + 1) & mask) {
      std::uint64_t e = slots[i];
      if (e == 0 || ((e >> 32) == tag && texts[static_cast<std::uint32_t>(e) - 1] == s)) return i;
    }
  }

  // Twice the slots; names are placed again in number order, so the texts
  // are read front to back.
  void grow() {
    slots.assign(slots.size() * 2, 0);
    --shift;
    const std::size_t mask = slots.size() - 1;
    for (std::size_t id = 0; id < texts.size(); ++id) {
      std::uint64_t h = hash(texts[id]);
      std::size_t i = h >> shift;
      while (slots[i] != 0) i = (i + 1) & mask;
      slots[i] = (h & 0xFFFFFFFFu) << 32 | (id + 1);
    }
  }
};

NameTable::NameTable() : impl_(std::make_unique<Impl>()) {}
NameTable::NameTable(NameTable&&) noexcept = default;
NameTable& NameTable::operator=(NameTable&&) noexcept = default;
NameTable::~NameTable() = default;

NameTable::NameTable(const NameTable& other) : NameTable() {
  for (std::string_view s : other.impl_->texts) intern(s);
}

NameTable& NameTable::operator=(const NameTable& other) {
  if (this != &other) *this = NameTable(other);
  return *this;
}

NameId NameTable::intern(std::string_view text) {
  Impl& m = *impl_;
  std::uint64_t h = Impl::hash(text);
  std::size_t i = m.slotOf(text, h);
  if (m.slots[i] != 0) return static_cast<std::uint32_t>(m.slots[i]) - 1;
  auto id = static_cast<NameId>(m.texts.size());
  m.texts.push_back(m.store(text));
  std::uint32_t w = 0;
  for (unsigned char c : text) w += (c & 0xC0) != 0x80;
  m.widths.push_back(w);
  m.slots[i] = (h & 0xFFFFFFFFu) << 32 | (static_cast<std::uint64_t>(id) + 1);
  if (m.texts.size() * 2 > m.slots.size()) m.grow();
  return id;
}

std::optional<NameId> NameTable::find(std::string_view text) const {
  const Impl& m = *impl_;
  std::size_t i = m.slotOf(text, Impl::hash(text));
  if (m.slots[i] == 0) return std::nullopt;
  return static_cast<std::uint32_t>(m.slots[i]) - 1;
}

std::string_view NameTable::text(NameId id) const { return impl_->texts[id]; }

std::uint32_t NameTable::width(NameId id) const { return impl_->widths[id]; }

std::size_t NameTable::size() const { return impl_->texts.size(); }

std::vector<NameId> NameTable::inTextOrder() const {
  std::vector<NameId> ids(size());
  for (NameId i = 0; i < ids.size(); ++i) ids[i] = i;
  // UTF-8 bytes compared as unsigned order the texts by code point.
  std::sort(ids.begin(), ids.end(), [&](NameId a, NameId b) { return text(a) < text(b); });
  return ids;
}

TermRef termEnd(const std::vector<Node>& nodes, TermRef t) {
  std::uint64_t open = 1;  // terms still to pass
  TermRef i = t;
  while (open > 0) {
    const Node& n = nodes[i++];
    open = open - 1 + (n.isVar() ? 0 : n.arity);
  }
  return i;
}

std::vector<NameId> symbols(const Problem& p) {
  std::vector<NameId> out;
  auto side = [&](TermRef t) {
    TermRef end = termEnd(p.nodes, t);
    for (TermRef i = t; i < end; ++i)
      if (!p.nodes[i].isVar()) out.push_back(p.nodes[i].name);
  };
  for (const auto* rs : {&p.strictRules, &p.weakRules})
    for (const Rule& r : *rs) {
      side(r.lhs);
      side(r.rhs);
    }
  return out;
}

rewriting::Term<std::string, std::string> toTextTerm(const Problem& p, TermRef t) {
  using T = rewriting::Term<std::string, std::string>;
  // Built from the last node back: the arguments of a symbol are then the
  // newest terms on the stack, the first one on top.
  std::vector<T> stack;
  TermRef end = termEnd(p.nodes, t);
  for (TermRef i = end; i-- > t;) {
    const Node& n = p.nodes[i];
    std::string name(p.names.text(n.name));
    if (n.isVar()) {
      stack.push_back(T::Var(std::move(name)));
      continue;
    }
    std::vector<T> args;
    args.reserve(n.arity);
    for (std::uint32_t k = 0; k < n.arity; ++k) {
      args.push_back(std::move(stack.back()));
      stack.pop_back();
    }
    stack.push_back(T::Fun(std::move(name), std::move(args)));
  }
  return std::move(stack.back());
}

namespace {

using TextRule = rewriting::Rule<std::string, std::string>;

rewriting::Rule<std::string, std::string> toTextRule(const Problem& p, const Rule& r) {
  return TextRule{toTextTerm(p, r.lhs), toTextTerm(p, r.rhs)};
}

std::vector<TextRule> toTextRules(const Problem& p, const std::vector<Rule>& rs) {
  std::vector<TextRule> out;
  out.reserve(rs.size());
  for (const Rule& r : rs) out.push_back(toTextRule(p, r));
  return out;
}

// Appends the nodes of `t` in pre-order.
TermRef addTerm(Problem& p, const rewriting::Term<std::string, std::string>& t) {
  auto start = static_cast<TermRef>(p.nodes.size());
  std::vector<const rewriting::Term<std::string, std::string>*> todo{&t};
  while (!todo.empty()) {
    const auto* u = todo.back();
    todo.pop_back();
    if (u->isVar()) {
      p.nodes.push_back({p.names.intern(u->variable()), variableArity});
      continue;
    }
    const auto& args = u->args();
    p.nodes.push_back({p.names.intern(u->symbol()), static_cast<std::uint32_t>(args.size())});
    for (std::size_t i = args.size(); i-- > 0;) todo.push_back(&args[i]);
  }
  return start;
}

std::vector<Rule> addRules(Problem& p, const std::vector<TextRule>& rs) {
  std::vector<Rule> out;
  out.reserve(rs.size());
  for (const TextRule& r : rs) {
    TermRef lhs = addTerm(p, r.lhs);
    out.push_back({lhs, addTerm(p, r.rhs)});
  }
  return out;
}

}  // namespace

rewriting::Problem<std::string, std::string> toTextProblem(const Problem& p) {
  rewriting::Problem<std::string, std::string> q;
  auto text = [&](NameId id) { return std::string(p.names.text(id)); };
  q.startTerms = p.startTerms;
  q.strategy = p.strategy;
  if (p.theory) {
    q.theory.emplace();
    for (const Theory& entry : *p.theory) {
      if (const auto* sp = std::get_if<SymbolProperty>(&entry)) {
        rewriting::SymbolProperty<std::string> out{sp->name, {}};
        for (NameId s : sp->symbols) out.symbols.push_back(text(s));
        q.theory->push_back(std::move(out));
      } else {
        q.theory->push_back(rewriting::Equations<std::string, std::string>{
            toTextRules(p, std::get<Equations>(entry).rules)});
      }
    }
  }
  q.rules.strictRules = toTextRules(p, p.strictRules);
  q.rules.weakRules = toTextRules(p, p.weakRules);
  for (NameId x : p.variables) q.variables.push_back(text(x));
  for (NameId s : symbols(p)) q.symbols.push_back(text(s));
  if (p.signature) {
    q.signature.emplace();
    for (const auto& [s, n] : *p.signature) q.signature->emplace_back(text(s), n);
  }
  q.comment = p.comment;
  return q;
}

Problem fromTextProblem(const rewriting::Problem<std::string, std::string>& q) {
  Problem p;
  p.startTerms = q.startTerms;
  p.strategy = q.strategy;
  if (q.theory) {
    p.theory.emplace();
    for (const auto& entry : *q.theory) {
      if (const auto* sp = std::get_if<rewriting::SymbolProperty<std::string>>(&entry)) {
        SymbolProperty out{sp->name, {}};
        for (const auto& s : sp->symbols) out.symbols.push_back(p.names.intern(s));
        p.theory->push_back(std::move(out));
      } else {
        const auto& rs = std::get<rewriting::Equations<std::string, std::string>>(entry).rules;
        p.theory->push_back(Equations{addRules(p, rs)});
      }
    }
  }
  p.strictRules = addRules(p, q.rules.strictRules);
  p.weakRules = addRules(p, q.rules.weakRules);
  for (const auto& x : q.variables) p.variables.push_back(p.names.intern(x));
  if (q.signature) {
    p.signature.emplace();
    for (const auto& [s, n] : *q.signature) p.signature->emplace_back(p.names.intern(s), n);
  }
  p.comment = q.comment;
  return p;
}

}  // namespace rewriting::compact
