#pragma once
// replaced at merge: a stand-in for the linear-form writer, which is being
// built elsewhere; the names and signatures are that writer's.
#include <cstddef>
#include <string>

#include "scribola_doc/math.hpp"

namespace scribola_doc::math {

// The linear form of a node list, read back by math_linear::parse.
std::string to_linear(const Nodes& nodes);
// Appends the linear form of `nodes`; nothing at a depth above 64.
void write_linear(const Nodes& nodes, std::string& out, std::size_t depth);

} // namespace scribola_doc::math
