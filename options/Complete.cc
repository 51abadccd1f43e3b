/*
 * Works out the completion candidates for one argument of a partial command line, and writes the
 * bash and zsh scripts that ask the program for them. A script sets kCompleteVariable to the
 * argument's index, passes the words as the shell would, and reads one candidate per line.
 * completions() first replays the arguments before that index to learn flag values and whether
 * "--" was seen, then picks one source of candidates from the word's shape. Candidates are whole
 * arguments, typed prefix included, so the bash script has to cut off what the command line
 * already holds.
 */
#include "options/Complete.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "options/ArgFiles.h"

namespace options {
namespace {

// The values offered after "--help=".
constexpr const char* kHelpWords[] = {"all", "bash", "def", "html", "one", "text", "zsh"};

// substr() clamps the length, so an `s` shorter than the prefix compares unequal and does not
// throw. An empty prefix fits everything.
bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The size test has to come first: the subtraction would wrap for a longer suffix, and substr()
// would throw.
bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// What a flag name selects while completing: a flag index, the help flag,
// or nothing.
struct Selected {
  bool help = false;
  // Optional because 0 is a valid flag index.
  std::optional<std::size_t> flag;
  bool found() const { return help || flag.has_value(); }
};

// An exact name wins; otherwise a prefix counts if it fits exactly one long name, help names
// included. With "database", "output" and "help", "data" selects the first. Names are counted, not
// flags, so two names of one flag that share the prefix are ambiguous as well.
Selected selectLong(const Declaration& decl, std::string_view name) {
  Selected exact, prefix;
  int prefixCount = 0;
  for (std::size_t i = 0; i < decl.flags.size(); ++i)
    for (const auto& n : decl.flags[i].longNames) {
      if (n == name) exact.flag = i;
      if (startsWith(n, name)) prefix.flag = i, ++prefixCount;
    }
  for (const auto& n : decl.helpLongNames) {
    if (n == name) exact.help = true;
    if (startsWith(n, name)) prefix.help = true, ++prefixCount;
  }
  if (exact.found()) return exact;
  return prefixCount == 1 ? prefix : Selected{};
}

// Short names have no abbreviations. Callers pass the single byte after the dash.
Selected selectShort(const Declaration& decl, std::string_view letter) {
  Selected s;
  for (std::size_t i = 0; i < decl.flags.size(); ++i)
    for (const auto& n : decl.flags[i].shortNames)
      if (n == letter) s.flag = i;
  for (const auto& n : decl.helpShortNames)
    if (n == letter) s.help = true;
  return s;
}

// Names in and below `base` that complete `word`.
std::vector<std::string> fileCandidates(const std::string& base, const std::string& word, ValueKind kind,
                                        const std::string& extension, const DirLister& list) {
  // The word is split after its last slash: "cops/1" gives dirPart "cops/" and prefix "1". With
  // base "." the directory listed is "./cops/", yet the candidate is "cops/1.trs", because dirPart
  // is put back and base is not.
  auto slash = word.rfind('/');
  std::string dirPart = slash == std::string::npos ? "" : word.substr(0, slash + 1);
  std::string prefix = word.substr(dirPart.size());
  // For an absolute dirPart joinPath() drops the base, so "/srv/" is listed as typed.
  std::string dir = dirPart.empty() ? base : joinPath(base, dirPart);
  std::vector<std::string> out;
  for (const auto& e : list(dir.empty() ? "." : dir)) {
    if (e.name == "." || e.name == ".." || !startsWith(e.name, prefix)) continue;
    // Hidden names are offered once the typed name itself starts with a dot.
    if (e.name[0] == '.' && (prefix.empty() || prefix[0] != '.')) continue;
    // Directories are kept whatever the kind or extension, since the wanted file may lie below
    // them. The scripts take the trailing "/" as a sign to add no space.
    if (e.isDirectory) {
      out.push_back(dirPart + e.name + "/");
    } else if (kind != ValueKind::Directory && (extension.empty() || endsWith(e.name, extension))) {
      out.push_back(dirPart + e.name);
    }
  }
  return out;
}

std::vector<std::string> valueCandidates(const Flag& flag, const std::string& word, const DirLister& list) {
  // Nothing is known about the values of a text flag, so none are offered.
  if (flag.kind == ValueKind::Text) return {};
  return fileCandidates(".", word, flag.kind, "", list);
}

// Puts back the flag part as the user typed it: "--out=" and "cops/" give "--out=cops/", with the
// abbreviated name kept.
std::vector<std::string> withPrefix(const std::string& prefix, std::vector<std::string> xs) {
  for (auto& x : xs) x = prefix + x;
  return xs;
}

std::vector<std::string> flagNames(const Declaration& decl) {
  std::vector<std::string> out;
  for (const auto& f : decl.flags) {
    // The "=" leads straight on to the value, and the scripts add no space after it. The help
    // names go without it, as they can stand alone.
    for (const auto& n : f.longNames) out.push_back("--" + n + "=");
    for (const auto& n : f.shortNames) out.push_back("-" + n);
  }
  for (const auto& n : decl.helpLongNames) out.push_back("--" + n);
  for (const auto& n : decl.helpShortNames) out.push_back("-" + n);
  return out;
}

// A shell function name made of the program name and `role`.
std::string functionName(const std::string& program, const std::string& role = "complete") {
  // Other bytes than ASCII letters and digits become "_", so "my-prog" gives "_my_prog_complete".
  // The leading "_" also keeps a digit from coming first.
  std::string name = "_";
  for (char c : program) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    name += ok ? c : '_';
  }
  return name + "_" + role;
}

// The program name quoted for the shell.
std::string shellWord(const std::string& s) {
  // Inside single quotes the shell takes everything literally except the quote itself, which is
  // written by closing, adding an escaped quote and opening again: it's becomes 'it'\''s'.
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8 text
// would pass for control characters.
bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

// The program name for the scripts' comments, where it reads as a command
// word: as it is when the shell takes it so, otherwise as a $'...' word,
// which holds no line break of its own.
std::string commentWord(const std::string& s) {
  auto plain = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_.,+-:@%/").find(c) != std::string_view::npos || static_cast<unsigned char>(c) >= 0x80;
  };
  // An empty name is not plain and becomes $'', so that the comment still shows a word there.
  if (!s.empty() && std::all_of(s.begin(), s.end(), plain)) return s;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "$'";
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\'': out += "\\'"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (isControl(c)) {
          out += "\\x";
          // Just control characters get here, so `c` is not negative. Both digits are written, as
          // in \x1b, so that a hex digit following in the name is not read as part of the escape.
          out += kHex[(c >> 4) & 0xf];
          out += kHex[c & 0xf];
        } else {
          out += c;
        }
    }
  }
  return out + "'";
}

// zsh's first line, a comment to the shell that a line feed would end.
// compinit splits it at blanks and tabs and reads a leading "-" word as an
// option and NAME=SERVICE as a service, so a name that would not read back
// as itself is left out (the line then names no command).
std::string compdefLine(const std::string& program) {
  // The test for control characters covers the tab and the line feed. "my prog" has a blank, so
  // its line is a bare "#compdef".
  bool fits = !program.empty() && program[0] != '-' &&
              std::none_of(program.begin(), program.end(), [](char c) { return c == ' ' || c == '=' || isControl(c); });
  return fits ? "#compdef " + program + "\n" : "#compdef\n";
}

}  // namespace

std::size_t completionIndex(const std::string& value, std::size_t argumentCount) {
  // At most nine digits, so std::stoul cannot go out of range even where unsigned long has 32
  // bits. Longer digit strings count as no number and select the last argument.
  bool number = !value.empty() && value.size() < 10 &&
                std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
  // The result may equal argumentCount, which completions() treats as a new, empty argument.
  if (number) return std::min<std::size_t>(std::stoul(value), argumentCount);
  return argumentCount == 0 ? 0 : argumentCount - 1;
}

std::vector<std::string> completions(const Declaration& decl, const std::vector<std::string>& args,
                                     std::size_t index, const DirLister& list) {
  // Walk the arguments before the one being completed as the parser would.
  bool rest = false;
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t awaiting = kNone;  // the flag whose value comes next
  std::vector<std::optional<std::string>> values(decl.flags.size());
  // The argument at `index` is left out of the walk: it is still being typed and is looked at
  // separately below.
  for (std::size_t i = 0; i < index && i < args.size(); ++i) {
    const std::string& a = args[i];
    // A waiting flag takes the next argument whatever it looks like, so in "-d --" the "--" is the
    // value and flags may still follow.
    if (awaiting != kNone) {
      values[awaiting] = a;
      awaiting = kNone;
    } else if (rest) {
    } else if (a == "--") {
      // Later arguments fall into the empty branch above and are passed over, dashes or not.
      rest = true;
    } else if (a.size() > 2 && startsWith(a, "--")) {
      auto eq = a.find('=');
      // The length leaves out the two dashes: in "--database=cops" the "=" is at 10, so 8
      // characters are taken. A help name, or one that is unknown or ambiguous, waits for no
      // value.
      Selected s = selectLong(decl, std::string_view(a).substr(2, eq == std::string::npos ? std::string::npos : eq - 2));
      if (s.flag) {
        if (eq == std::string::npos)
          awaiting = *s.flag;
        else
          values[*s.flag] = a.substr(eq + 1);
      }
    } else if (a.size() > 1 && a[0] == '-') {
      Selected s = selectShort(decl, std::string_view(a).substr(1, 1));
      if (s.flag) {
        // "-d" alone waits for the next argument, while "-dcops" and "-d=cops" both give "cops".
        if (a.size() == 2)
          awaiting = *s.flag;
        else
          values[*s.flag] = a.substr(a[2] == '=' ? 3 : 2);
      }
    }
  }
  const std::string word = index < args.size() ? args[index] : "";
  std::vector<std::string> out;
  auto keep = [&](const std::vector<std::string>& xs) {
    for (const auto& x : xs)
      if (startsWith(x, word)) out.push_back(x);
  };

  // The tests run in the same order as in the walk, so a word after "-o" is completed as its value
  // even when it starts with a dash.
  if (awaiting != kNone) {
    out = valueCandidates(decl.flags[awaiting], word, list);
  } else if (!rest && word.size() >= 2 && startsWith(word, "--") && word.find('=') != std::string::npos) {
    auto eq = word.find('=');
    std::string head = word.substr(0, eq + 1), value = word.substr(eq + 1);
    Selected s = selectLong(decl, std::string_view(word).substr(2, eq - 2));
    if (s.flag) out = withPrefix(head, valueCandidates(decl.flags[*s.flag], value, list));
    if (s.help)
      for (const char* w : kHelpWords)
        if (startsWith(w, value)) out.push_back(head + w);
  } else if (!rest && word.size() > 2 && word[0] == '-' && word[1] != '-' &&
             selectShort(decl, std::string_view(word).substr(1, 1)).flag) {
    std::size_t f = *selectShort(decl, std::string_view(word).substr(1, 1)).flag;
    // "-dc" splits into "-d" and "c", "-d=c" into "-d=" and "c".
    std::string head = word.substr(0, word[2] == '=' ? 3 : 2);
    out = withPrefix(head, valueCandidates(decl.flags[f], word.substr(head.size()), list));
  } else if (!rest && !word.empty() && word[0] == '-') {
    // A lone "-" offers long and short names, "--" the long ones. A long word with "=" was already
    // handled above.
    keep(flagNames(decl));
  } else {
    // A positional argument: files in the directory its flag names.
    const Positional* p = decl.positionals.empty() ? nullptr : &decl.positionals.front();
    // `values` holds what the walk found, the last one if a flag was repeated. After "-d cops" the
    // base is "cops" and the candidates are named relative to it, such as "1.trs".
    std::string base = ".";
    std::string extension;
    if (p) {
      extension = p->extension;
      if (p->directoryFlag && *p->directoryFlag < values.size() && values[*p->directoryFlag])
        base = *values[*p->directoryFlag];
    }
    out = fileCandidates(base, word, ValueKind::File, extension, list);
  }
  // std::unique drops only neighbouring duplicates, so the sort has to come first.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// In the script, "--out=c" reaches the function as "--out", "=" and "c" when bash breaks words at
// "=". They are joined again and sent with index 0. The answer "--out=cops/" then loses the prefix
// "--out=", because readline replaces just the "c".
std::string bashScript(const Declaration& decl) {
  const std::string fn = functionName(decl.program);
  // The helper returns its results in REPLY, quote and before, which the main function declares
  // local. Bash's dynamic scoping lets the helper set those, so they do not leak into the user's
  // shell.
  const std::string unquote = functionName(decl.program, "unquote");
  // The name is spelled three ways: as an identifier for functions, quoted where the shell runs or
  // registers it, and as a comment word in the first line. They are not interchangeable: a line
  // feed inside shellWord()'s quotes would end the comment.
  const std::string prog = shellWord(decl.program);
  const std::string shown = commentWord(decl.program);
  // Candidates are escaped for where they land: for the quote left open at the cursor, or with
  // printf %q when there is none. Space is suppressed for a single candidate ending in "/" or "=",
  // so typing can go on.
  return "# bash completion for " + shown + "; load it with: source <(" + shown + " --help=bash)\n" + unquote +
         "()\n"
         "{\n"
         "    # The word's text after quote removal in REPLY; a quote left open\n"
         "    # at its end in quote, and the text before that quote in before.\n"
         "    local s=$1 c\n"
         "    REPLY= quote= before=\n"
         "    while [[ -n $s ]]; do\n"
         "        c=${s:0:1} s=${s:1}\n"
         "        if [[ $quote == \\' ]]; then\n"
         "            [[ $c == \\' ]] && quote= || REPLY+=$c\n"
         "        elif [[ $c == \\\\ ]]; then\n"
         "            if [[ $quote != \\\" || $s == [\\$\\`\\\"\\\\]* ]]; then c=${s:0:1} s=${s:1}; fi\n"
         "            REPLY+=$c\n"
         "        elif [[ -z $quote && $c == [\\'\\\"] ]]; then\n"
         "            quote=$c before=$REPLY\n"
         "        elif [[ $quote == \\\" && $c == \\\" ]]; then\n"
         "            quote=\n"
         "        else\n"
         "            REPLY+=$c\n"
         "        fi\n"
         "    done\n"
         "}\n" +
         fn +
         "()\n"
         "{\n"
         "    local -a words=() found=()\n"
         "    local i n=-1 cur=0 joined=0 token prefix c q REPLY quote before open lead\n"
         "    # Put back together the words that bash cut at \"=\".\n"
         "    for ((i = 1; i < ${#COMP_WORDS[@]}; i++)); do\n"
         "        token=${COMP_WORDS[i]}\n"
         "        if ((n >= 0)) && [[ $token == = || $joined == 1 ]]; then\n"
         "            words[n]+=$token\n"
         "        else\n"
         "            words[++n]=$token\n"
         "        fi\n"
         "        [[ $token == = ]] && joined=1 || joined=0\n"
         "        ((i == COMP_CWORD)) && cur=$n\n"
         "    done\n"
         "    ((n < 0)) && { words=(\"\"); cur=0; }\n"
         "    # readline replaces the text after the last word break: after a\n"
         "    # bare \"=\" that is nothing, and the candidates follow the \"=\".\n"
         "    token=${COMP_WORDS[COMP_CWORD]}\n"
         "    [[ $token == = && $COMP_WORDBREAKS == *=* ]] && token=\n"
         "    " + unquote + " \"${words[cur]%\"$token\"}\"\n"
         "    prefix=$REPLY\n"
         "    # The program gets the words as the shell will pass them.\n"
         "    for ((i = 0; i <= n; i++)); do\n"
         "        " + unquote + " \"${words[i]}\"\n"
         "        words[i]=$REPLY\n"
         "        ((i == cur)) && open=$quote lead=$before\n"
         "    done\n"
         "    mapfile -t found < <(" +
         kCompleteVariable + "=$cur " + prog +
         " \"${words[@]}\" 2>/dev/null)\n"
         "    COMPREPLY=()\n"
         "    for c in \"${found[@]}\"; do\n"
         "        # Inside an open quote readline replaces the text after the\n"
         "        # quote, which is quoted as that quote needs.\n"
         "        if [[ $open == \\' ]]; then\n"
         "            c=${c#\"$lead\"} q=${c//\\'/\\'\\\\\\'\\'}\n"
         "        elif [[ -n $open ]]; then\n"
         "            c=${c#\"$lead\"} q=${c//\\\\/\\\\\\\\} q=${q//\\\"/\\\\\\\"} q=${q//\\$/\\\\\\$} q=${q//\\`/\\\\\\`}\n"
         "        else\n"
         "            printf -v q %q \"${c#\"$prefix\"}\"\n"
         "        fi\n"
         "        COMPREPLY+=(\"$q\")\n"
         "    done\n"
         "    if ((${#COMPREPLY[@]} == 1)) && [[ ${COMPREPLY[0]} == */ || ${COMPREPLY[0]} == *= ]]; then\n"
         "        compopt -o nospace 2>/dev/null\n"
         "    fi\n"
         "    return 0\n"
         "}\n"
         // complete would take a name that starts with "-" for an option.
         "complete -F " +
         fn + (decl.program.starts_with('-') ? " -- " : " ") + prog + "\n";
}

// zsh counts the command itself as word 1, so on the first argument CURRENT is 2: the program gets
// index 0 and the word is args[1]. compadd -U takes the candidates without matching them again, as
// the program has already done so. Those ending in "/" or "=" are added separately with an empty
// suffix.
std::string zshScript(const Declaration& decl) {
  const std::string fn = functionName(decl.program);
  const std::string prog = shellWord(decl.program);
  const std::string shown = commentWord(decl.program);
  // The #compdef line brings its own line feed and must stay first, since compinit looks for it in
  // the first line of the file.
  return compdefLine(decl.program) + "# zsh completion for " + shown + "; load it with: source <(" + shown +
         " --help=zsh)\n" + fn +
         "() {\n"
         "    local -a args found spaced unspaced\n"
         "    local c\n"
         "    # The program gets the words as the shell will pass them. The word\n"
         "    # under the cursor is PREFIX and SUFFIX, quoted for the quote that\n"
         "    # the cursor is in.\n"
         "    args=(\"${(@Q)words[2,-1]}\")\n"
         "    args[CURRENT-1]=${(Q)${:-$compstate[quote]$PREFIX$SUFFIX${compstate[quote]#\\$}}}\n"
         "    found=(\"${(@f)$(" +
         kCompleteVariable + "=$((CURRENT - 2)) " + prog +
         " \"${(@)args}\" 2>/dev/null)}\")\n"
         "    for c in $found; do\n"
         "        [[ -z $c ]] && continue\n"
         "        if [[ $c == */ || $c == *= ]]; then unspaced+=(\"$c\"); else spaced+=(\"$c\"); fi\n"
         "    done\n"
         "    (( $#spaced )) && compadd -U -- \"${spaced[@]}\"\n"
         "    (( $#unspaced )) && compadd -U -S '' -- \"${unspaced[@]}\"\n"
         "    return 0\n"
         "}\n"
         "# Sourced, the script registers its function; autoloaded from $fpath,\n"
         "# it is the body of the completion function and completes.\n"
         "if [[ $zsh_eval_context[-1] == (file|eval) ]]; then\n"
         "    compdef " +
         fn + " " + prog +
         "\n"
         "else\n"
         "    " +
         fn +
         " \"$@\"\n"
         "fi\n";
}

}  // namespace options
