#pragma once
// Equations as LaTeX math text, the content between the dollar signs.
#include <string>
#include <string_view>

#include "scribola_doc/math.hpp"

namespace scribola_doc::math_latex {

// Reads LaTeX math («\frac{a}{b}», «x^2», «\begin{pmatrix}a&b\end{pmatrix}»).
// Never fails: unknown commands stay as text, unbalanced input is absorbed.
// Only the first 20000 characters are read as LaTeX and nesting stops at a
// depth of 64; the unread rest is kept as one text run, so nothing is lost.
math::Nodes parse_latex(std::string_view text);

// Writes nodes as LaTeX math that parse_latex and other LaTeX tools read.
std::string to_latex(const math::Nodes& nodes);

} // namespace scribola_doc::math_latex
