#pragma once
// Whether body text stands in the page margin beside a table row: the margin
// on the table's leading side is a row selection area only where none does
// (internal).
#include <span>

#include "scribola_layout/hit.hpp"

namespace scribola_engine::cmd::table {

// Some line of a top-level body paragraph overlaps the row band by more than
// half a point and reaches past the table's leading edge (the first column
// edge, the last for a right-to-left table, 0 without edges).
bool text_beside_row(std::span<const scribola_layout::hit::LineHit> lines, float row_top,
                     float row_bottom, std::span<const float> column_edges, bool right_to_left);

} // namespace scribola_engine::cmd::table
