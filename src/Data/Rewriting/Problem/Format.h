#pragma once
// The words of the problem format: block keywords, the words inside the
// STRATEGY, STARTTERM and THEORY blocks, and the arrows and separators of
// rules and equations. Both readers and both writers take them from here.

namespace rewriting::problem::format {

/// Keyword of the VAR block.
inline constexpr char varBlockName[] = "VAR";
/// Keyword of the THEORY block.
inline constexpr char theoryBlockName[] = "THEORY";
/// First word of an equations entry of a THEORY block.
inline constexpr char equationsKeyword[] = "EQUATIONS";
/// Between the two sides of an equation.
inline constexpr char equationSeparator[] = "==";
/// Keyword of the SIG block.
inline constexpr char sigBlockName[] = "SIG";
/// Keyword of the RULES block.
inline constexpr char rulesBlockName[] = "RULES";
/// Arrow of a weak rule.
inline constexpr char weakArrow[] = "->=";
/// Arrow of a strict rule.
inline constexpr char strictArrow[] = "->";
/// Keyword of the STRATEGY block.
inline constexpr char strategyBlockName[] = "STRATEGY";
/// Strategy word for `Innermost`.
inline constexpr char innermostKeyword[] = "INNERMOST";
/// Strategy word for `Outermost`.
inline constexpr char outermostKeyword[] = "OUTERMOST";
/// Keyword of the STARTTERM block.
inline constexpr char startTermBlockName[] = "STARTTERM";
/// Start-term word for `BasicTerms`.
inline constexpr char constructorBasedKeyword[] = "CONSTRUCTOR-BASED";
/// Start-term word for `AllTerms`.
inline constexpr char fullKeyword[] = "FULL";
/// Keyword of the COMMENT block.
inline constexpr char commentBlockName[] = "COMMENT";

}  // namespace rewriting::problem::format
