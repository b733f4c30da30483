#pragma once
// Equations as linear-format text: what the equation editor shows in linear
// mode. Parentheses go where a reader would otherwise group differently, and
// a space where two tokens would run together.
#include <cstddef>
#include <string>

#include "scribola_doc/math.hpp"

namespace scribola_doc::math {

std::string to_linear(const Nodes& nodes);
// Appends the list's linear form; nothing past depth 64.
void write_linear(const Nodes& nodes, std::string& out, std::size_t depth);
// An operand: bare when it reads back alone, else in parentheses.
void write_arg(const Nodes& nodes, std::string& out, std::size_t depth);
// The argument of a script or limit operator.
void write_script_arg(const Nodes& nodes, std::string& out, std::size_t depth);

} // namespace scribola_doc::math
