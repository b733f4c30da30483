#pragma once
// Rebuilding math nodes argument by argument, shared by the equation readers
// and writers.
#include <functional>

#include "scribola_doc/math.hpp"

namespace scribola_doc::math_linear {

using math::MNode;
using math::Nodes;

// Rebuilds `node` as the same variant with every argument list replaced by
// `f` of it, in slot order; every other field is kept. Runs come back
// unchanged without a call. Lists are moved, never copied.
MNode map_args(MNode node, const std::function<Nodes(Nodes)>& f);

} // namespace scribola_doc::math_linear
