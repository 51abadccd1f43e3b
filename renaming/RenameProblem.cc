#include "renaming/RenameProblem.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "Data/Rewriting/Problem/Parse.h"

namespace renaming {

namespace {

using Term = rewriting::Term<std::string, std::string>;

// Calls `visit(symbol, arity)` for every function-symbol occurrence of the
// problem's strict and then weak rules, left side first, in pre-order:
// the order of `Rules.funs` over the rules annotated with `withArity`,
// without building the annotated copy.
template <class Visit>
void forEachSymbolOccurrence(const TextProblem& p, Visit&& visit) {
  std::vector<const Term*> todo;
  for (const auto* rules : {&p.rules.strictRules, &p.rules.weakRules}) {
    for (const auto& r : *rules) {
      todo.push_back(&r.rhs);
      todo.push_back(&r.lhs);
      while (!todo.empty()) {
        const Term* t = todo.back();
        todo.pop_back();
        if (t->isVar()) continue;
        const auto& args = t->args();
        visit(t->symbol(), static_cast<rewriting::Arity>(args.size()));
        for (std::size_t i = args.size(); i-- > 0;) todo.push_back(&args[i]);
      }
    }
  }
}

// A small open-addressing table keyed by names that live elsewhere (in the
// problem's terms or in the maps): one probe sequence per occurrence and
// no allocation once built.
template <class Value>
class NameTable {
  struct Slot {
    std::string_view name;
    rewriting::Arity arity = 0;
    Value value{};
    bool used = false;
  };

 public:
  explicit NameTable(std::size_t expected) {
    std::size_t n = 16;
    while (n < 2 * expected) n *= 2;
    slots_.resize(n);
  }
  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }

  // The slot for (name, arity), and whether it was added now.
  std::pair<Slot*, bool> insert(std::string_view name, rewriting::Arity arity) {
    if (2 * (count_ + 1) > slots_.size()) grow();
    Slot* s = &slots_[probe(name, arity)];
    if (s->used) return {s, false};
    *s = Slot{name, arity, Value{}, true};
    ++count_;
    return {s, true};
  }
  const Slot* find(std::string_view name, rewriting::Arity arity = 0) const {
    const Slot* s = &slots_[probe(name, arity)];
    return s->used ? s : nullptr;
  }
  template <class Visit>
  void forEach(Visit&& visit) const {
    for (const auto& s : slots_)
      if (s.used) visit(s.name, s.arity, s.value);
  }

 private:
  static std::size_t hash(std::string_view name, rewriting::Arity arity) {
    std::uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : name) h = (h ^ c) * 1099511628211ULL;
    h ^= static_cast<std::uint64_t>(arity) * 0x9E3779B97F4A7C15ULL;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
  // The index of the slot that holds (name, arity), or of the free slot
  // where it belongs; the table is never more than half full.
  std::size_t probe(std::string_view name, rewriting::Arity arity) const {
    std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash(name, arity) & mask;; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (!s.used || (s.arity == arity && s.name == name)) return i;
    }
  }
  void grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    count_ = 0;
    for (auto& s : old)
      if (s.used) *insert(s.name, s.arity).first = s;
  }

  std::vector<Slot> slots_;
  std::size_t count_ = 0;
};

// The distinct entries of `fsymbs(p)`. The occurrences are first told apart
// by hashing, so only distinct entries pay for the ordered set.
std::set<SymbolEntry> distinctFsymbs(const TextProblem& p) {
  if (p.signature) return std::set<SymbolEntry>(p.signature->begin(), p.signature->end());
  NameTable<char> seen(1024);
  forEachSymbolOccurrence(p, [&](const std::string& f, rewriting::Arity n) { seen.insert(f, n); });
  std::set<SymbolEntry> out;
  seen.forEach([&](std::string_view f, rewriting::Arity n, char) { out.emplace(std::string(f), n); });
  return out;
}

// The stage-1 reservation of the first problem's symbols: each name with
// the arity of its last entry in `fsymbs`.
std::map<std::string, rewriting::Arity> reservedFunSymbs(const TextProblem& p) {
  if (p.signature) {
    std::map<std::string, rewriting::Arity> out;
    for (const auto& [f, n] : *p.signature) out.insert_or_assign(f, n);
    return out;
  }
  // Keyed by name alone (arity 0), the value being the last arity seen.
  NameTable<rewriting::Arity> last(1024);
  forEachSymbolOccurrence(p, [&](const std::string& f, rewriting::Arity n) { last.insert(f, 0).first->value = n; });
  std::map<std::string, rewriting::Arity> out;
  last.forEach([&](std::string_view f, rewriting::Arity, rewriting::Arity n) { out.emplace(std::string(f), n); });
  return out;
}

// Looks names up once per occurrence; names without an entry stay.
class Renamer {
 public:
  explicit Renamer(const std::map<std::string, std::string>& m) : table_(m.size()) {
    for (const auto& [from, to] : m)
      if (from != to) table_.insert(from, 0).first->value = &to;
  }
  std::string operator()(const std::string& name) const {
    if (table_.empty()) return name;
    const auto* s = table_.find(name);
    return s ? *s->value : name;
  }

 private:
  NameTable<const std::string*> table_;
};

}  // namespace

std::vector<SymbolEntry> fsymbs(const TextProblem& p) {
  if (p.signature) return *p.signature;
  std::vector<SymbolEntry> out;
  forEachSymbolOccurrence(p, [&](const std::string& f, rewriting::Arity n) { out.emplace_back(f, n); });
  return out;
}

void freshFunSymbol(SymbolMap& symbols, ReservedSymbs& reserved, std::set<std::string>& taken,
                    const SymbolEntry& entry) {
  const auto& [name, arity] = entry;
  std::string c = name;
  for (;;) {
    auto it = reserved.funSymbs.find(c);
    bool free = (it == reserved.funSymbs.end() || it->second == arity) && !reserved.varSymbs.contains(c) &&
                !taken.contains(c);
    if (free) break;
    c += renameSuffix;
  }
  reserved.funSymbs.insert_or_assign(c, arity);
  taken.insert(c);
  symbols.insert_or_assign(name, std::move(c));
}

std::pair<SymbolMap, ReservedSymbs> renameFunSymbols(SymbolMap symbols, ReservedSymbs reserved,
                                                     const std::set<SymbolEntry>& entries) {
  std::set<std::string> taken;
  for (const auto& [from, to] : symbols) taken.insert(to);
  for (const auto& e : entries) freshFunSymbol(symbols, reserved, taken, e);
  return {std::move(symbols), std::move(reserved)};
}

void freshVariable(VariableMap& variables, ReservedSymbs& reserved, const std::string& name) {
  std::string c = name;
  while (reserved.funSymbs.contains(c) || reserved.varSymbs.contains(c)) c += renameSuffix;
  reserved.varSymbs.insert(c);
  variables.insert_or_assign(name, std::move(c));
}

std::pair<VariableMap, ReservedSymbs> renameVariables(VariableMap variables, ReservedSymbs reserved,
                                                      const std::set<std::string>& names) {
  for (const auto& v : names) freshVariable(variables, reserved, v);
  return {std::move(variables), std::move(reserved)};
}

TextProblem renameProblem(const TextProblem& first, const TextProblem& second) {
  ReservedSymbs reserved = RSymb(reservedFunSymbs(first), {first.variables.begin(), first.variables.end()});

  auto [symbols, afterSymbols] = renameFunSymbols({}, std::move(reserved), distinctFsymbs(second));

  // The first problem's variables are not reserved for the second's.
  afterSymbols.varSymbs.clear();
  auto [variables, unused] = renameVariables({}, std::move(afterSymbols),
                                             std::set<std::string>(second.variables.begin(), second.variables.end()));
  (void)unused;

  return rewriting::problem::map(Renamer(symbols), Renamer(variables), second);
}

textio::Result<TextProblem> corvelFile(const std::string& firstPath, const std::string& secondPath) {
  auto first = rewriting::problem::parseFileIO(firstPath);
  if (!first) return first.error();
  auto second = rewriting::problem::parseFileIO(secondPath);
  if (!second) return second.error();
  return renameProblem(first.value(), second.value());
}

}  // namespace renaming
