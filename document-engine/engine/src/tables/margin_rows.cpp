#include "tables/margin_rows.hpp"

namespace scribola_engine::cmd::table {

bool text_beside_row(std::span<const scribola_layout::hit::LineHit> lines, float row_top,
                     float row_bottom, std::span<const float> column_edges, bool right_to_left) {
    for (const auto& line : lines) {
        // Lines of paragraphs in table cells never count.
        if (!line.path || line.path->size() > 1)
            continue;
        // Strict tests: a NaN anywhere makes the line not count.
        if (!(line.top < row_bottom - 0.5f) || !(line.bottom > row_top + 0.5f))
            continue;
        if (right_to_left) {
            const float edge = column_edges.empty() ? 0.0f : column_edges.back();
            if (line.right > edge)
                return true;
        } else {
            const float edge = column_edges.empty() ? 0.0f : column_edges.front();
            if (line.left < edge)
                return true;
        }
    }
    return false;
}

} // namespace scribola_engine::cmd::table
