// Writes a pair of problem files for bench/run: FIRST is renamed against,
// SECOND is the one corvel reads, renames and writes. The text is the same
// for the same arguments on every machine.
//
//   corvel-bench-generate KIND AMOUNT FIRST SECOND
//
//   rules BYTES      many rules over a few hundred symbols, BYTES in all
//   clash BYTES      the same, every name clashing (up to 8 apostrophes)
//   deep DEPTH       one rule whose left side is nested DEPTH deep
//   vars COUNT       one VAR block of COUNT names
//   sig COUNT        one SIG block of COUNT entries
//   varblocks COUNT  COUNT VAR blocks of one name each
//   comments COUNT   COUNT COMMENT blocks

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Random {
  std::uint64_t state;
  std::uint64_t next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state >> 33;
  }
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
};

// prefix followed by n; GCC 12 warns falsely (-Wrestrict) of "x" + std::to_string(n).
std::string numbered(std::string prefix, std::uint64_t n) {
  prefix += std::to_string(n);
  return prefix;
}

std::string padded(const char* prefix, std::uint64_t n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%07llu", prefix, static_cast<unsigned long long>(n));
  return buf;
}

// Function symbols by arity (0 to 3) and the variables a term may use.
struct Vocabulary {
  std::vector<std::string> byArity[4];
  std::vector<std::string> variables;
};

// A random term at most `depth` deep; a `full` one branches at every level
// above its leaves.
void term(std::string& out, const Vocabulary& v, Random& rnd, int depth, bool full = false) {
  bool leaf = depth == 0 || (!full && rnd.below(4) == 0);
  if (leaf) {
    if (!v.variables.empty() && (v.byArity[0].empty() || rnd.below(5) < 3)) {
      out += v.variables[rnd.below(v.variables.size())];
    } else {
      out += v.byArity[0][rnd.below(v.byArity[0].size())];
    }
    return;
  }
  int arity = (full ? 2 : 1) + static_cast<int>(rnd.below(full ? 2 : 3));
  while (v.byArity[arity].empty()) arity = arity % 3 + 1;
  const auto& names = v.byArity[arity];
  out += names[rnd.below(names.size())];
  out += '(';
  for (int i = 0; i < arity; ++i) {
    if (i > 0) out += ',';
    term(out, v, rnd, depth - 1, full);
  }
  out += ')';
}

// A RULES block of rules over `v` until `out` holds `target` bytes; one
// rule in 100 has a full left side, too wide for a 400-column line.
void rulesUntil(std::string& out, const Vocabulary& v, Random& rnd, std::size_t target) {
  out += "(RULES\n";
  std::size_t n = 0;
  do {
    bool wide = ++n % 100 == 0;
    out += "  ";
    term(out, v, rnd, wide ? 5 : 4, wide);
    out += rnd.below(8) == 0 ? " ->= " : " -> ";
    term(out, v, rnd, 4);
    out += '\n';
  } while (out.size() + 2 < target);
  out += ")\n";
}

void varBlock(std::string& out, const std::vector<std::string>& names) {
  out += "(VAR";
  for (std::size_t i = 0; i < names.size(); ++i) {
    out += i % 10 == 0 ? "\n  " : " ";
    out += names[i];
  }
  out += "\n)\n";
}

// A few hundred symbols; FIRST uses a third of them at another arity, has
// ten of SECOND's symbols as variables and declares as symbols ten names
// that are variables in SECOND.
void rules(std::size_t bytes, bool clash, std::string& first, std::string& second) {
  Vocabulary a, b;
  std::vector<std::string> xs;
  for (int i = 0; i < 16; ++i) xs.push_back(numbered("x", i));
  if (!clash) {
    static const char* prefixes[] = {"f", "g", "h", "plus", "times", "cons", "app", "rev",
                                     "s",  "c", "minus_", "max", "k'", "\xcf\x83", "\xc3\xbf"};
    const int count = 300, np = sizeof prefixes / sizeof *prefixes;
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back(numbered(prefixes[i % np], i / np));
    for (int i = 10; i < count; ++i) {
      int arity = i % 4;
      if (i < count - 10) b.byArity[arity].push_back(names[i]);
      if (i >= count - 10) {
        a.variables.push_back(names[i]);
        b.byArity[arity].push_back(names[i]);
      } else {
        a.byArity[i % 3 == 0 ? (arity + 1) % 4 : arity].push_back(names[i]);
      }
    }
    for (int i = 0; i < 10; ++i) a.byArity[i % 4].push_back(names[i]);
    b.variables = xs;
    for (int i = 0; i < 10; ++i) b.variables.push_back(names[i]);
    for (const auto& x : xs) a.variables.push_back(x);
  } else {
    // Every name of SECOND is taken by FIRST at another arity, with every
    // count of apostrophes up to 8, so each one is renamed past all of them.
    for (int base = 0; base < 60; ++base) {
      for (int p = 0; p <= 8; ++p) {
        std::string name = numbered("q", base);
        name.append(p, '\'');
        int arity = base % 3;
        a.byArity[arity].push_back(name);
        b.byArity[arity + 1].push_back(name);
      }
    }
    for (int p = 0; p <= 8; ++p) {
      std::string primes(p, '\'');
      a.byArity[0].push_back("x" + primes);  // SECOND's variables, constants in FIRST
      a.variables.push_back("z" + primes);   // FIRST's variables, constants in SECOND
      b.byArity[0].push_back("z" + primes);
      b.variables.push_back("x" + primes);
      b.variables.push_back("y" + primes);
    }
    a.variables.push_back("y");
  }
  Random rnd{clash ? 7u : 3u};
  for (auto* p : {&first, &second}) {
    const Vocabulary& v = p == &first ? a : b;
    varBlock(*p, v.variables);
    *p += "(COMMENT generated for the benchmark)\n";
    rulesUntil(*p, v, rnd, bytes / 2);
  }
}

// FIRST holds f at arity 2, so that SECOND's f is renamed.
void smallFirst(std::string& first, const std::vector<std::string>& symbols) {
  first += "(VAR x y)\n(RULES\n  f(x,y) -> x\n";
  for (const auto& s : symbols) first += "  " + s + " -> f(" + s + "," + s + ")\n";
  first += ")\n";
}

void deep(std::size_t depth, std::string& first, std::string& second) {
  smallFirst(first, {});
  second += "(VAR x)\n(RULES\n  ";
  for (std::size_t i = 0; i < depth; ++i) second += "f(";
  second += 'x';
  second.append(depth, ')');
  second += " -> g(x)\n)\n";
}

void vars(std::size_t count, std::string& first, std::string& second) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < count; ++i) names.push_back(padded("v", i));
  smallFirst(first, {names[0], names[count / 2], names[count - 1]});
  varBlock(second, names);
  second += "(RULES\n  f(" + names[0] + ") -> g(" + names[count - 1] + "," + names[count / 2] + ")\n)\n";
}

void sig(std::size_t count, std::string& first, std::string& second) {
  first += "(SIG";
  second += "(SIG";
  for (std::size_t i = 0; i < count; ++i) {
    std::string name = padded("s", i);
    std::string entry = "(" + name + " " + std::to_string(i % 4) + ")";
    second += i % 8 == 0 ? "\n  " : " ";
    second += entry;
    if (i % 2 == 0) {
      first += i % 16 == 0 ? "\n  " : " ";
      first += "(" + name + " " + std::to_string((i + 1) % 4) + ")";
    }
  }
  first += "\n)\n(RULES\n  " + padded("s", 1) + "(" + padded("s", 0) + ") -> " + padded("s", 0) + "\n)\n";
  second += "\n)\n(VAR x)\n(RULES\n  " + padded("s", 1) + "(x) -> " + padded("s", 0) + "\n)\n";
}

void varblocks(std::size_t count, std::string& first, std::string& second) {
  smallFirst(first, {padded("v", 0), padded("v", count - 1)});
  for (std::size_t i = 0; i < count; ++i) second += "(VAR " + padded("v", i) + ")\n";
  second += "(RULES\n  f(" + padded("v", 0) + ") -> g(" + padded("v", count - 1) + ")\n)\n";
}

void comments(std::size_t count, std::string& first, std::string& second) {
  smallFirst(first, {});
  second += "(VAR x)\n(RULES\n  f(x) -> g(x)\n)\n";
  for (std::size_t i = 0; i < count; ++i) second += "(COMMENT note " + padded("", i) + " (kept))\n";
}

bool writeFile(const char* path, const std::string& text) {
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s rules|clash|deep|vars|sig|varblocks|comments AMOUNT FIRST SECOND\n",
                 argv[0]);
    return 2;
  }
  std::string kind = argv[1];
  char* end = nullptr;
  unsigned long long amount = std::strtoull(argv[2], &end, 10);
  if (*end != '\0' || amount < 2) {
    std::fprintf(stderr, "%s: bad amount %s\n", argv[0], argv[2]);
    return 2;
  }
  std::string first, second;
  if (kind == "rules" || kind == "clash") {
    rules(amount, kind == "clash", first, second);
  } else if (kind == "deep") {
    deep(amount, first, second);
  } else if (kind == "vars") {
    vars(amount, first, second);
  } else if (kind == "sig") {
    sig(amount, first, second);
  } else if (kind == "varblocks") {
    varblocks(amount, first, second);
  } else if (kind == "comments") {
    comments(amount, first, second);
  } else {
    std::fprintf(stderr, "%s: unknown kind %s\n", argv[0], argv[1]);
    return 2;
  }
  if (!writeFile(argv[3], first) || !writeFile(argv[4], second)) {
    std::fprintf(stderr, "%s: cannot write %s or %s\n", argv[0], argv[3], argv[4]);
    return 1;
  }
  return 0;
}
