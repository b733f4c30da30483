#pragma once
// Unit counting shared by the caret moves and the editing operations.
#include <cstddef>
#include <optional>

#include "scribola_doc/math_edit.hpp"

namespace scribola_doc::math_edit::detail {

// One code point of a run's text, or one whole structure.
std::size_t node_units(const MNode& node);
std::size_t units_before(const Nodes& list, std::size_t j);
// The index of the node that holds unit `k` of the list; nothing at or past the end.
std::optional<std::size_t> holder(const Nodes& list, std::size_t k);

// Replaces structure `j` of the list by the contents of its navigable slots.
void dissolve_at(Nodes& list, std::size_t j);

// Normalises the whole tree and carries the position's path across it.
MathPos normalize_at(Nodes& nodes, MathPos pos);

} // namespace scribola_doc::math_edit::detail
