#pragma once
// Building blocks the two equation readers share.
#include <optional>
#include <utility>

#include "scribola_doc/math.hpp"

namespace scribola_doc::math::detail {

// A script `arg` (superscript when `sup`) on `base`: a subscript gaining a
// superscript, or a superscript gaining a subscript, becomes one
// sub-superscript; anything else gets a new script around it.
MNode make_script(std::optional<MNode> base, bool sup, Nodes arg);

// A list of one node. A braced list would copy the node, children and all.
inline Nodes one(MNode n) {
    Nodes l;
    l.push_back(std::move(n));
    return l;
}

} // namespace scribola_doc::math::detail
