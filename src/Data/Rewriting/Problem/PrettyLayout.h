#pragma once
// How the writers of the problem format lay a problem out: the order of
// the blocks, how far a block's body stands in, and the texts that open
// and close a block. The general writer builds its documents from these;
// the compact writer copies the texts, which are put together when
// compiling.
//
//   (THEORY          opening<theoryBlockName>
//       (AC          "(", the entry's name and newLine<2 * bodyIndent>
//           plus
//       )            closing<bodyIndent>, so a line of blanks follows
//   )                closing<>

#include <array>
#include <cstddef>
#include <string_view>

#include "Data/Rewriting/Problem/Format.h"

namespace rewriting::problem::layout {

/// The blocks of a written problem.
enum class Block { StartTerm, Strategy, Var, Theory, Sig, Rules, Comment };

/// The blocks in the order they are written, each when the problem has
/// it: VAR comes before THEORY, so that the variables of a theory's
/// equations are declared before them.
inline constexpr Block blockOrder[] = {Block::StartTerm, Block::Strategy, Block::Var,    Block::Theory,
                                       Block::Sig,       Block::Rules,    Block::Comment};

/// How many columns a block's body stands in from the block's "(".
inline constexpr std::size_t bodyIndent = 4;

/// A text put together when compiling.
template <std::size_t N>
struct Literal {
  std::array<char, N> chars{};

  constexpr std::string_view view() const { return {chars.data(), N}; }
};

namespace detail {

template <std::size_t N>
constexpr std::string_view viewOf(const char (&s)[N]) {
  return {s, N - 1};
}
template <std::size_t N>
constexpr std::string_view viewOf(const Literal<N>& s) {
  return s.view();
}

template <class T>
inline constexpr std::size_t sizeOf = 0;
template <std::size_t N>
inline constexpr std::size_t sizeOf<char[N]> = N - 1;
template <std::size_t N>
inline constexpr std::size_t sizeOf<Literal<N>> = N;

}  // namespace detail

/// The texts `parts` (string literals, keywords, `Literal`s) one after the
/// other.
template <class... Parts>
constexpr auto join(const Parts&... parts) {
  Literal<(detail::sizeOf<Parts> + ...)> out;
  std::size_t at = 0;
  for (std::string_view s : {detail::viewOf(parts)...})
    for (char c : s) out.chars[at++] = c;
  return out;
}

/// A line break and the blanks that indent the next line `Indent` columns.
template <std::size_t Indent>
inline constexpr auto newLine = [] {
  Literal<1 + Indent> out;
  out.chars.fill(' ');
  out.chars[0] = '\n';
  return out;
}();

/// What opens the block `Keyword` whose "(" stands at column `Indent`:
/// the "(", the keyword and the line break to the body.
template <const auto& Keyword, std::size_t Indent = 0>
inline constexpr auto opening = join("(", Keyword, newLine<Indent + bodyIndent>);

/// What closes a block whose "(" stands at column `Indent`: the line break
/// to the ")" under the "(", the ")" and the line break after the block.
template <std::size_t Indent = 0>
inline constexpr auto closing = join(newLine<Indent>, ")", newLine<Indent>);

/// A block whose body is the one word `Word`, such as the STRATEGY block
/// of "INNERMOST".
template <const auto& Keyword, const auto& Word>
inline constexpr auto wordBlock = join(opening<Keyword>, Word, closing<>);

}  // namespace rewriting::problem::layout
