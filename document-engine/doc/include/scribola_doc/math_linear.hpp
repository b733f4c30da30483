#pragma once
// Rebuilding math nodes argument by argument, shared by the equation readers
// and writers, and the reader of the one-line (linear) form of equations.
#include <functional>
#include <string_view>

#include "scribola_doc/math.hpp"

namespace scribola_doc::math_linear {

using math::MNode;
using math::Nodes;

// Rebuilds `node` as the same variant with every argument list replaced by
// `f` of it, in slot order; every other field is kept. Runs come back
// unchanged without a call. Lists are moved, never copied.
MNode map_args(MNode node, const std::function<Nodes(Nodes)>& f);

// Reads an equation in the linear form («a/b», «x^2», «√(x+1)»,
// «∑_(k=1)^n▒k»). Never fails: what cannot be built stays as text runs. Only
// the first 20000 characters are read as structure and reading stops at a
// depth of 64 or after 400000 steps; the unread rest is kept as one text run,
// so nothing of the input is lost. A top-level "#" (the number mark) wraps the
// result into a one-row equation array.
Nodes parse(std::string_view text);

// Drops empty and single-space runs and runs of placeholders only, in every
// list of the tree, then merges neighbouring runs.
Nodes clean(Nodes nodes);

} // namespace scribola_doc::math_linear
