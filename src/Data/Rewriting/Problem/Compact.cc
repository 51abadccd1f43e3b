/*
 * Stores distinct names in a hash table over text blocks, and converts problems between the
 * node-array form and the general form over texts. Going to compact form, terms are flattened in
 * pre-order while their names are interned into the same problem; going back, each node run is
 * rebuilt from its end. Both directions use explicit stacks instead of recursion, so the depth of
 * a term does not use up the call stack. Node and name numbers have meaning only together with the
 * problem that holds them.
 */
#include "Data/Rewriting/Problem/Compact.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "text/Utf8.h"

namespace rewriting::compact {

namespace {

constexpr std::size_t kBlock = 1 << 16;  // the largest block of texts
constexpr std::size_t kFirstSlots = 16;

}  // namespace

// The slot count must be a power of two: the mask wraps a probe and the shift leaves just enough
// high hash bits for an index. With 16 slots the shift is 60, giving indices 0 to 15.
NameTable::NameTable()
    : slots_(kFirstSlots, 0), mask_(kFirstSlots - 1), shift_(64 - std::countr_zero(kFirstSlots)), lastBlock_(128) {}
// A move passes on the blocks themselves, so views of the texts stay valid under the new owner.
NameTable::NameTable(NameTable&&) noexcept = default;
NameTable& NameTable::operator=(NameTable&&) noexcept = default;
NameTable::~NameTable() = default;

// Entries point into their own table's blocks, so a copy stores the texts anew. Interning distinct
// texts in number order gives each the number it had.
NameTable::NameTable(const NameTable& other) : NameTable() {
  for (NameId id = 0; id < other.size(); ++id) intern(other.text(id));
}

// The copy is complete before it is moved in, so a failed allocation while copying leaves this
// table as it was.
NameTable& NameTable::operator=(const NameTable& other) {
  if (this != &other) *this = NameTable(other);
  return *this;
}

// `slot` must be the empty slot at which the probe for `text` ended; nothing here looks for a
// duplicate.
NameId NameTable::add(std::string_view text, const Key& key, std::size_t slot) {
  if (entries_.size() >= maxNames || text.size() > std::numeric_limits<std::uint32_t>::max()) throw TooLarge();
  auto id = static_cast<NameId>(entries_.size());
  entries_.push_back({key.last, key.first, store(text), static_cast<std::uint32_t>(text.size()),
                      static_cast<std::uint32_t>(text::codePoints(text))});
  // The number is stored plus one so that name 0 differs from an empty slot. The limit on names
  // keeps this sum within 32 bits.
  slots_[slot] = (key.hash & 0xFFFFFFFFu) << 32 | (static_cast<std::uint64_t>(id) + 1);
  // The ninth name in 16 slots doubles them to 32. At least half the slots thus stay empty, which
  // is what ends a probe for an absent name.
  if (2 * entries_.size() > slots_.size()) rehash(2 * slots_.size());
  return id;
}

void NameTable::reserve(std::size_t count, std::size_t bytes) {
  entries_.reserve(count);
  std::size_t slots = slots_.size();
  while (slots < 2 * count) slots *= 2;
  // For 100 names the 16 first slots double up to 256, the first power of two not below 200. The
  // table never shrinks here.
  if (slots > slots_.size()) rehash(slots);
  if (bytes > left_) newBlock(bytes);
}

// `slots` slots, a power of two; names are placed again in number order,
// so the texts are read front to back.
void NameTable::rehash(std::size_t slots) {
  slots_.assign(slots, 0);
  mask_ = slots - 1;
  shift_ = 64 - std::countr_zero(slots);
  for (NameId id = 0; id < entries_.size(); ++id) {
    // The hash is computed again because a slot keeps only its low half, while the index comes
    // from the high bits.
    std::uint64_t h = keyOf(text(id)).hash;
    std::size_t i = h >> shift_;
    while (slots_[i] != 0) i = (i + 1) & mask_;
    slots_[i] = (h & 0xFFFFFFFFu) << 32 | (static_cast<std::uint64_t>(id) + 1);
  }
}

// Blocks double from a small first one, so that a table of a few names
// (such as a reader's set of variables) stays small.
const char* NameTable::store(std::string_view text) {
  // An empty text needs no storage: its entry has size 0, and comparing it reads no bytes.
  if (text.empty()) return nullptr;
  // A text above 16384 bytes gets a block of its own. The current block stays current, so its free
  // space is still used by later names.
  if (text.size() > kBlock / 4) {
    blocks_.emplace_back(new char[text.size()]);
    std::memcpy(blocks_.back().get(), text.data(), text.size());
    return blocks_.back().get();
  }
  // The first block normally has 256 bytes, the next 512, and so on up to 65536. A text larger
  // than the doubled size sets the size itself: 300 bytes as the first text give a block of 300.
  if (text.size() > left_) newBlock(std::max(std::min(2 * lastBlock_, kBlock), text.size()));
  char* at = free_;
  std::memcpy(at, text.data(), text.size());
  free_ += text.size();
  left_ -= text.size();
  return at;
}

// Whatever was free in the previous block is given up, but the block stays owned because entries
// point into it.
void NameTable::newBlock(std::size_t size) {
  blocks_.emplace_back(new char[size]);
  free_ = blocks_.back().get();
  left_ = size;
  lastBlock_ = size;
}

std::vector<NameId> NameTable::inTextOrder() const {
  std::vector<NameId> ids(size());
  for (NameId i = 0; i < ids.size(); ++i) ids[i] = i;
  // UTF-8 bytes compared as unsigned order the texts by code point.
  std::sort(ids.begin(), ids.end(), [&](NameId a, NameId b) { return text(a) < text(b); });
  return ids;
}

// Repeats are kept and variables skipped: f(x,a) -> f(a,a) gives f, a, f, a, a. Symbols that occur
// only in the theory or signature do not appear.
std::vector<NameId> symbols(const Problem& p) {
  std::vector<NameId> out;
  auto visit = [&](const Node& n) {
    if (!n.isVar()) out.push_back(n.name);
  };
  forEachNode(p.nodes, p.strictRules, visit);
  forEachNode(p.nodes, p.weakRules, visit);
  return out;
}

rewriting::Term<std::string, std::string> toTextTerm(const Problem& p, TermRef t) {
  using T = rewriting::Term<std::string, std::string>;
  // Built from the last node back: the arguments of a symbol are then the
  // newest terms on the stack, the first one on top.
  std::vector<T> stack;
  TermRef end = termEnd(p.nodes, t);
  // For f(x,a) the loop pushes a, then x; at f it pops x and then a, which is the argument order.
  // Testing before the decrement lets the loop end even when `t` is 0.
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
  // Each symbol replaced its arguments by one term, so just the whole term is left.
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

// Appends the nodes of terms to a problem, no more than `limit` in all.
struct NodeAdder {
  Problem& p;
  // Counts the whole node store, including nodes of terms added earlier.
  std::size_t limit;

  // The nodes of `t` in pre-order. Within the limit, the store's size and
  // every arity fit in 32 bits.
  TermRef term(const rewriting::Term<std::string, std::string>& t) {
    auto start = static_cast<TermRef>(p.nodes.size());
    std::vector<const rewriting::Term<std::string, std::string>*> todo{&t};
    while (!todo.empty()) {
      const auto* u = todo.back();
      todo.pop_back();
      // Checked before each node is added. An arity too large for its field cannot survive in a
      // finished term, since every argument needs a node of its own and the limit is reached
      // first.
      if (p.nodes.size() >= limit) throw TooLarge();
      if (u->isVar()) {
        p.nodes.push_back({p.names.intern(u->variable()), variableArity});
        continue;
      }
      const auto& args = u->args();
      p.nodes.push_back({p.names.intern(u->symbol()), static_cast<std::uint32_t>(args.size())});
      // Pushed last to first, so that the first argument is popped next and its whole subterm
      // precedes the second argument.
      for (std::size_t i = args.size(); i-- > 0;) todo.push_back(&args[i]);
    }
    return start;
  }

  std::vector<Rule> rules(const std::vector<TextRule>& rs) {
    std::vector<Rule> out;
    out.reserve(rs.size());
    for (const TextRule& r : rs) {
      TermRef lhs = term(r.lhs);
      out.push_back({lhs, term(r.rhs)});
    }
    return out;
  }
};

}  // namespace

rewriting::Problem<std::string, std::string> toTextProblem(const Problem& p) {
  rewriting::Problem<std::string, std::string> q;
  auto text = [&](NameId id) { return std::string(p.names.text(id)); };
  q.startTerms = p.startTerms;
  q.strategy = p.strategy;
  // An absent theory stays absent and an empty one stays present but empty; the signature is
  // treated alike.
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

Problem fromTextProblem(const rewriting::Problem<std::string, std::string>& q, std::size_t nodeLimit) {
  Problem p;
  // A caller can lower the limit but not raise it above `maxNodes`.
  NodeAdder add{p, std::min(nodeLimit, maxNodes)};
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
        p.theory->push_back(Equations{add.rules(rs)});
      }
    }
  }
  // Names are numbered as they are met: theory, rules, variables, then signature. Without a
  // theory, f(x,a) -> x gives f = 0, x = 1, a = 2, and the variable list then finds x already
  // held.
  p.strictRules = add.rules(q.rules.strictRules);
  p.weakRules = add.rules(q.rules.weakRules);
  for (const auto& x : q.variables) p.variables.push_back(p.names.intern(x));
  if (q.signature) {
    p.signature.emplace();
    for (const auto& [s, n] : *q.signature) p.signature->emplace_back(p.names.intern(s), n);
  }
  p.comment = q.comment;
  return p;
}

}  // namespace rewriting::compact
