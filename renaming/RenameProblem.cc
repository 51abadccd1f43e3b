#include "renaming/RenameProblem.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "Data/Rewriting/Problem/Parse.h"
#include "Data/Rewriting/Rules/Ops.h"
#include "Data/Rewriting/Term/Ops.h"

namespace renaming {

namespace {

using Term = rewriting::Term<std::string, std::string>;
using Rules = std::vector<rewriting::Rule<std::string, std::string>>;

// The sides of the problem's strict and then weak rules, left side first.
std::vector<const Term*> ruleSides(const TextProblem& p) {
  std::vector<const Term*> sides;
  sides.reserve(2 * (p.rules.strictRules.size() + p.rules.weakRules.size()));
  for (const auto* rules : {&p.rules.strictRules, &p.rules.weakRules})
    for (const auto& r : *rules) {
      sides.push_back(&r.lhs);
      sides.push_back(&r.rhs);
    }
  return sides;
}

// Asks the processor for memory ahead of its use.
inline void prefetch(const void* p) { __builtin_prefetch(p); }

// Visits every node of every side, each side in pre-order, calling
// `visit(side, term)` and, once a side is through, `sideDone(side)`.
//
// A walk over the terms of a large problem is bound by the latency of
// memory, not by its work: the nodes lie scattered over the heap, and each
// node and each argument list is a miss of the cache. So several sides are
// walked at once, one step of each in turn, and every step asks for the
// memory that the same walk needs next: while one walk waits, the others'
// loads are under way. Sides are taken in order but finish out of order.
constexpr std::size_t lanes = 16;

template <class Visit, class SideDone>
void walkSides(const std::vector<const Term*>& sides, Visit&& visit, SideDone&& sideDone) {
  // An entry is a term still to visit, or (tagged) a visited term whose
  // arguments are still to push: its argument list was asked for when it
  // was visited and is read one turn later.
  struct Lane {
    std::vector<std::uintptr_t> todo;
    std::size_t side = 0;
  };
  Lane lane[lanes];
  std::size_t nextSide = 0;
  std::size_t active = 0;
  auto start = [&](Lane& l) {
    if (nextSide == sides.size()) return false;
    l.side = nextSide++;
    sides[l.side]->prefetch();
    l.todo.push_back(reinterpret_cast<std::uintptr_t>(sides[l.side]));
    return true;
  };
  for (auto& l : lane)
    if (start(l)) ++active;
  while (active > 0) {
    for (auto& l : lane) {
      if (l.todo.empty()) continue;
      std::uintptr_t e = l.todo.back();
      l.todo.pop_back();
      const Term* t = reinterpret_cast<const Term*>(e & ~std::uintptr_t{1});
      if (e & 1) {
        const auto& args = t->args();
        for (std::size_t i = args.size(); i-- > 0;) {
          args[i].prefetch();
          l.todo.push_back(reinterpret_cast<std::uintptr_t>(&args[i]));
        }
      } else {
        visit(l.side, *t);
        if (t->isFun() && !t->args().empty()) {
          prefetch(t->args().data());
          l.todo.push_back(e | 1);
        }
      }
      if (l.todo.empty()) {
        sideDone(l.side);
        if (!start(l)) --active;
      }
    }
  }
}

std::uint64_t mix(std::uint64_t h) {
  h ^= h >> 32;
  h *= 0xD6E8FEB86659FD93ULL;
  h ^= h >> 32;
  return h;
}

// Names are short, so they are hashed a word at a time.
std::uint64_t hashName(std::string_view name, rewriting::Arity arity) {
  std::uint64_t h = (static_cast<std::uint64_t>(arity) + name.size()) * 0x9E3779B97F4A7C15ULL;
  const char* p = name.data();
  std::size_t n = name.size();
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    h = mix(h ^ w) + 0x9E3779B97F4A7C15ULL;
  }
  if (n > 0) {
    std::uint64_t w = 0;
    std::memcpy(&w, p, n);
    h = mix(h ^ w);
  }
  return mix(h);
}

// Gives each distinct (name, arity) a dense number, counted from 0 in the
// order of first insertion. The names live elsewhere (in the problem's
// terms or in the maps). Open addressing, never more than half full; a
// slot keeps part of its key's hash so that most mismatches cost no
// comparison of text.
class IdTable {
 public:
  struct Key {
    std::string_view name;
    rewriting::Arity arity;
  };
  static constexpr std::uint32_t none = ~std::uint32_t{0};

  explicit IdTable(std::size_t expected = 64) {
    std::size_t n = 16;
    while (n < 2 * expected) n *= 2;
    slots_.assign(n, Slot{});
  }

  std::size_t size() const { return keys_.size(); }
  const std::vector<Key>& keys() const { return keys_; }

  // The number of (name, arity), given now when it is new.
  std::uint32_t intern(std::string_view name, rewriting::Arity arity) {
    std::uint64_t h = hashName(name, arity);
    Slot* s = &slots_[probe(name, arity, h)];
    if (s->id != none) return s->id;
    if (2 * (keys_.size() + 1) > slots_.size()) {
      grow();
      s = &slots_[probe(name, arity, h)];
    }
    s->tag = static_cast<std::uint32_t>(h >> 32);
    s->id = static_cast<std::uint32_t>(keys_.size());
    keys_.push_back({name, arity});
    return s->id;
  }

  // The number of (name, arity), or `none`.
  std::uint32_t find(std::string_view name, rewriting::Arity arity = 0) const {
    return slots_[probe(name, arity, hashName(name, arity))].id;
  }

 private:
  struct Slot {
    std::uint32_t tag = 0;
    std::uint32_t id = none;
  };

  // The slot that holds (name, arity), or the free slot where it belongs.
  std::size_t probe(std::string_view name, rewriting::Arity arity, std::uint64_t h) const {
    std::size_t mask = slots_.size() - 1;
    auto tag = static_cast<std::uint32_t>(h >> 32);
    for (std::size_t i = static_cast<std::size_t>(h) & mask;; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (s.id == none) return i;
      if (s.tag == tag && keys_[s.id].arity == arity && keys_[s.id].name == name) return i;
    }
  }

  void grow() {
    std::vector<Slot> bigger(slots_.size() * 2);
    std::size_t mask = bigger.size() - 1;
    for (std::uint32_t id = 0; id < keys_.size(); ++id) {
      std::uint64_t h = hashName(keys_[id].name, keys_[id].arity);
      std::size_t i = static_cast<std::size_t>(h) & mask;
      while (bigger[i].id != none) i = (i + 1) & mask;
      bigger[i] = Slot{static_cast<std::uint32_t>(h >> 32), id};
    }
    slots_.swap(bigger);
  }

  std::vector<Slot> slots_;
  std::vector<Key> keys_;
};

// Looks names up once per occurrence; names without an entry stay.
class Renamer {
 public:
  explicit Renamer(const std::map<std::string, std::string>& m) : table_(m.size()) {
    for (const auto& [from, to] : m)
      if (from != to) {
        table_.intern(from, 0);
        targets_.push_back(&to);
      }
  }
  bool empty() const { return targets_.empty(); }
  // The new name, or null when the name stays.
  const std::string* changed(std::string_view name) const {
    if (targets_.empty()) return nullptr;
    std::uint32_t id = table_.find(name);
    return id == IdTable::none ? nullptr : targets_[id];
  }
  const std::string& operator()(const std::string& name) const {
    const std::string* to = changed(name);
    return to ? *to : name;
  }

 private:
  IdTable table_;
  std::vector<const std::string*> targets_;
};


// The stage-1 reservation of the first problem's symbols: each name with
// the arity of its last entry in `fsymbs`.
std::map<std::string, rewriting::Arity> reservedFunSymbs(const TextProblem& p) {
  std::map<std::string, rewriting::Arity> out;
  if (p.signature) {
    for (const auto& [f, n] : *p.signature) out.insert_or_assign(f, n);
    return out;
  }
  // Keyed by name alone. The sides are walked out of order, so each name
  // keeps the arity of its occurrence that comes last in the order of
  // `fsymbs`: the one of the latest side, and there the latest in
  // pre-order.
  struct Last {
    std::size_t side;
    std::size_t step;
    rewriting::Arity arity;
  };
  IdTable names(1024);
  std::vector<Last> last;
  std::vector<const Term*> sides = ruleSides(p);
  std::vector<std::size_t> steps(sides.size(), 0);
  walkSides(
      sides,
      [&](std::size_t side, const Term& t) {
        std::size_t step = steps[side]++;
        if (t.isVar()) return;
        auto n = static_cast<rewriting::Arity>(t.args().size());
        std::uint32_t id = names.intern(t.symbol(), 0);
        if (id == last.size())
          last.push_back({side, step, n});
        else if (last[id].side < side || (last[id].side == side && last[id].step < step))
          last[id] = {side, step, n};
      },
      [](std::size_t) {});
  for (std::uint32_t id = 0; id < names.size(); ++id)
    out.emplace(std::string(names.keys()[id].name), last[id].arity);
  return out;
}

// The second problem's rules, indexed in one walk: each node of a side,
// in pre-order, gets the number of its (symbol, arity) or of its variable,
// so that the renamed rules are built from the numbers alone, with no
// further lookup of text and no second walk over the problem's nodes.
// The distinct (symbol, arity) entries come out of the same walk.
struct RuleIndex {
  // Set in the numbers of variables.
  static constexpr std::uint32_t variableBit = std::uint32_t{1} << 31;

  IdTable symbols{1024};
  IdTable variables{64};
  // The numbers of the side numbered s are nodes[begin[s], begin[s] + size[s]).
  std::vector<std::uint32_t> nodes;
  std::vector<std::size_t> begin;
  std::vector<std::size_t> size;

  explicit RuleIndex(const TextProblem& p) {
    std::vector<const Term*> sides = ruleSides(p);
    begin.assign(sides.size(), 0);
    size.assign(sides.size(), 0);
    nodes.reserve(p.symbols.size() * 2);
    // Sides finish out of order: each is gathered apart and appended whole.
    // A side takes a buffer when its walk begins, and gives it back at the
    // end; no more sides than `lanes` walk at once.
    std::vector<std::vector<std::uint32_t>> pending(lanes);
    std::vector<std::size_t> freeSlots;
    for (std::size_t i = lanes; i-- > 0;) freeSlots.push_back(i);
    std::vector<std::size_t> slot(sides.size(), 0);
    walkSides(
        sides,
        [&](std::size_t side, const Term& t) {
          if (size[side]++ == 0) {
            slot[side] = freeSlots.back();
            freeSlots.pop_back();
          }
          pending[slot[side]].push_back(
              t.isVar() ? variables.intern(t.variable(), 0) | variableBit
                        : symbols.intern(t.symbol(), static_cast<rewriting::Arity>(t.args().size())));
        },
        [&](std::size_t side) {
          auto& buf = pending[slot[side]];
          begin[side] = nodes.size();
          nodes.insert(nodes.end(), buf.begin(), buf.end());
          buf.clear();
          freeSlots.push_back(slot[side]);
        });
  }
};

// The names that `p` keeps (see `KeptNames`). The rules' names come from
// the index, the rest from the problem; a declared signature is visited
// whole, so it keeps no name. Each occurrence in `symbols`, a list as long
// as the rules, costs one probe of a table.
KeptNames keptNames(const TextProblem& p, const RuleIndex& index, const std::set<SymbolEntry>& entries) {
  IdTable visited(entries.size());
  for (const auto& [f, n] : entries) visited.intern(f, 0);
  IdTable listed(p.variables.size());
  for (const auto& x : p.variables) listed.intern(x, 0);
  KeptNames kept;
  IdTable seen;
  auto keep = [&](const IdTable& renamed, std::string_view name) {
    if (renamed.find(name) != IdTable::none) return;
    std::size_t known = seen.size();
    if (seen.intern(name, 0) == known) kept.emplace(name);
  };
  for (const auto& key : index.symbols.keys()) keep(visited, key.name);
  for (const auto& key : index.variables.keys()) keep(listed, key.name);
  for (const auto& f : p.symbols) keep(visited, f);
  if (p.theory)
    for (const auto& entry : *p.theory) {
      if (const auto* sp = std::get_if<rewriting::SymbolProperty<std::string>>(&entry)) {
        for (const auto& f : sp->symbols) keep(visited, f);
        continue;
      }
      // The equations' names are visited where they stand: `seen` holds
      // views of the names it is given, so they must outlive it.
      for (const auto& r : std::get<rewriting::Equations<std::string, std::string>>(entry).rules) {
        std::vector<const Term*> todo{&r.lhs, &r.rhs};
        while (!todo.empty()) {
          const Term* t = todo.back();
          todo.pop_back();
          if (t->isVar()) {
            keep(listed, t->variable());
            continue;
          }
          keep(visited, t->symbol());
          for (const auto& a : t->args()) todo.push_back(&a);
        }
      }
    }
  return kept;
}

// Builds renamed rule sides from the numbers of a `RuleIndex`, bottom-up
// from the last node of a side to its first, without reading the old
// terms. All occurrences of one variable, and of one constant, share one
// node. The stack is kept from one side to the next.
class SideBuilder {
 public:
  SideBuilder(const RuleIndex& index, const Renamer& fs, const Renamer& fv) : index_(index) {
    for (const auto& [name, arity] : index.symbols.keys()) {
      const std::string* to = fs.changed(name);
      symbolNames_.push_back(to ? *to : std::string(name));
      symbolChanged_.push_back(to != nullptr);
    }
    symbolTerms_.resize(index.symbols.size());
    for (const auto& [name, arity] : index.variables.keys()) {
      const std::string* to = fv.changed(name);
      variableTerms_.push_back(Term::Var(to ? *to : std::string(name)));
      variableChanged_.push_back(to != nullptr);
    }
  }

  // Whether some name of the side numbered `side` changes.
  bool changes(std::size_t side) const {
    const std::uint32_t* n = index_.nodes.data() + index_.begin[side];
    for (const std::uint32_t* end = n + index_.size[side]; n != end; ++n)
      if (*n & RuleIndex::variableBit ? variableChanged_[*n & ~RuleIndex::variableBit] : symbolChanged_[*n])
        return true;
    return false;
  }

  Term operator()(std::size_t side) {
    const std::uint32_t* first = index_.nodes.data() + index_.begin[side];
    for (const std::uint32_t* n = first + index_.size[side]; n-- != first;) {
      if (*n & RuleIndex::variableBit) {
        stack_.push_back(variableTerms_[*n & ~RuleIndex::variableBit]);
        continue;
      }
      auto arity = static_cast<std::size_t>(index_.symbols.keys()[*n].arity);
      if (arity == 0) {
        auto& c = symbolTerms_[*n];
        if (!c) c = Term::Fun(symbolNames_[*n]);
        stack_.push_back(*c);
        continue;
      }
      // The first argument is on top.
      std::vector<Term> args;
      args.reserve(arity);
      for (std::size_t i = 0; i < arity; ++i) args.push_back(std::move(stack_[stack_.size() - 1 - i]));
      stack_.erase(stack_.end() - static_cast<std::ptrdiff_t>(arity), stack_.end());
      stack_.push_back(Term::Fun(symbolNames_[*n], std::move(args)));
    }
    Term t = std::move(stack_.back());
    stack_.pop_back();
    return t;
  }

 private:
  const RuleIndex& index_;
  std::vector<std::string> symbolNames_;
  std::vector<char> symbolChanged_;
  // The node of each constant, made when first needed.
  std::vector<std::optional<Term>> symbolTerms_;
  std::vector<Term> variableTerms_;
  std::vector<char> variableChanged_;
  std::vector<Term> stack_;
};

// The second problem with the renamers applied, as `problem::map` gives it.
// The rules are built from the index; a side in which no name changes is
// shared with the input. The theory is not indexed: it is small, and its
// symbols must not count as symbols of the rules.
TextProblem renameWith(const TextProblem& p, const RuleIndex& index, const Renamer& fs, const Renamer& fv) {
  SideBuilder build(index, fs, fv);
  std::size_t side = 0;
  auto rules = [&](const Rules& rs) {
    Rules out;
    out.reserve(rs.size());
    for (const auto& r : rs) {
      Term l = build.changes(side) ? build(side) : r.lhs;
      Term rr = build.changes(side + 1) ? build(side + 1) : r.rhs;
      side += 2;
      out.push_back({std::move(l), std::move(rr)});
    }
    return out;
  };
  return rewriting::problem::mapWithRules(fs, fv, rules, p);
}

}  // namespace

std::vector<SymbolEntry> fsymbs(const TextProblem& p) {
  if (p.signature) return *p.signature;
  std::vector<rewriting::Rule<SymbolEntry, std::string>> annotated;
  for (const auto& r : rewriting::allRules(p.rules))
    annotated.push_back(rewriting::rule::mapSides([](const Term& t) { return rewriting::term::withArity(t); }, r));
  return rewriting::rules::funs(annotated);
}

void freshFunSymbol(SymbolMap& symbols, ReservedSymbs& reserved, std::set<std::string>& taken,
                    const SymbolEntry& entry, const KeptNames& kept) {
  const auto& [name, arity] = entry;
  std::string c = name;
  for (;;) {
    auto it = reserved.funSymbs.find(c);
    bool free = (it == reserved.funSymbs.end() || it->second == arity) && !reserved.varSymbs.contains(c) &&
                !taken.contains(c) && !kept.contains(c);
    if (free) break;
    c += renameSuffix;
  }
  reserved.funSymbs.insert_or_assign(c, arity);
  taken.insert(c);
  symbols.insert_or_assign(name, std::move(c));
}

std::pair<SymbolMap, ReservedSymbs> renameFunSymbols(SymbolMap symbols, ReservedSymbs reserved,
                                                     const std::set<SymbolEntry>& entries, const KeptNames& kept) {
  std::set<std::string> taken;
  for (const auto& [from, to] : symbols) taken.insert(to);
  for (const auto& e : entries) freshFunSymbol(symbols, reserved, taken, e, kept);
  return {std::move(symbols), std::move(reserved)};
}

void freshVariable(VariableMap& variables, ReservedSymbs& reserved, const std::string& name, const KeptNames& kept) {
  std::string c = name;
  while (reserved.funSymbs.contains(c) || reserved.varSymbs.contains(c) || kept.contains(c)) c += renameSuffix;
  reserved.varSymbs.insert(c);
  variables.insert_or_assign(name, std::move(c));
}

std::pair<VariableMap, ReservedSymbs> renameVariables(VariableMap variables, ReservedSymbs reserved,
                                                      const std::set<std::string>& names, const KeptNames& kept) {
  for (const auto& v : names) freshVariable(variables, reserved, v, kept);
  return {std::move(variables), std::move(reserved)};
}

TextProblem renameProblem(const TextProblem& first, const TextProblem& second) {
  ReservedSymbs reserved = RSymb(reservedFunSymbs(first), {first.variables.begin(), first.variables.end()});

  RuleIndex index(second);
  std::set<SymbolEntry> entries;
  if (second.signature) {
    entries.insert(second.signature->begin(), second.signature->end());
  } else {
    for (const auto& [f, n] : index.symbols.keys()) entries.emplace(std::string(f), n);
  }
  KeptNames kept = keptNames(second, index, entries);
  auto [symbols, afterSymbols] = renameFunSymbols({}, std::move(reserved), entries, kept);

  // The first problem's variables are not reserved for the second's.
  afterSymbols.varSymbs.clear();
  auto [variables, unused] =
      renameVariables({}, std::move(afterSymbols),
                      std::set<std::string>(second.variables.begin(), second.variables.end()), kept);
  (void)unused;

  return renameWith(second, index, Renamer(symbols), Renamer(variables));
}

textio::Result<TextProblem> corvelFile(const std::string& firstPath, const std::string& secondPath) {
  auto first = rewriting::problem::parseFileIO(firstPath);
  if (!first) return first.error();
  auto second = rewriting::problem::parseFileIO(secondPath);
  if (!second) return second.error();
  return renameProblem(first.value(), second.value());
}

}  // namespace renaming
