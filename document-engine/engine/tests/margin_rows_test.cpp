// Body text in the margin beside a table row.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tables/margin_rows.hpp"

namespace {


// The line keeps a pointer to the path, so the path must outlive it; a temporary passed here would
// leave the pointer dangling.
scribola_layout::hit::LineHit margin_line(const scribola_layout::Path& p, float top, float bottom, float left, float right) {
    scribola_layout::hit::LineHit l;
    l.path = &p;
    l.top = top;
    l.bottom = bottom;
    l.left = left;
    l.right = right;
    return l;
}

TEST(TextBesideRow, OverlapEdgeAndPlace) {
    // Both paths begin with 3, so only the further steps of the second mark its line as inside a
    // cell.
    const scribola_layout::Path body{3}, in_cell{3, 0, 1, 0};
    const std::vector<float> edges{72, 200, 300};
    const float nan = std::nanf("");
    // A line must overlap the band by more than half a point: 80 to 100.5 shares 0.5 and fails, 80
    // to 101 shares 1 and passes. It must also start before the first edge, 72, or, right to left,
    // end past the last, 300. Comparisons with NaN are false, so a NaN top must not pass as
    // overlap.
    const struct {
        const char* what;
        scribola_layout::hit::LineHit l;
        bool rtl;
        bool want;
    } cases[] = {
        // The row band is 100 to 120.
        {"beside the row, left of the table", margin_line(body, 100, 120, 71.9f, 90), false, true},
        {"starting at the edge", margin_line(body, 100, 120, 72, 90), false, false},
        {"touching the top by half a point", margin_line(body, 80, 100.5f, 0, 90), false, false},
        {"overlapping the top a little more", margin_line(body, 80, 101, 0, 90), false, true},
        {"touching the bottom by half a point", margin_line(body, 119.5f, 140, 0, 90), false, false},
        {"in a cell", margin_line(in_cell, 100, 120, 0, 90), false, false},
        {"right-to-left, ending at the edge", margin_line(body, 100, 120, 0, 300), true, false},
        {"right-to-left, past the edge", margin_line(body, 100, 120, 0, 301), true, true},
        {"a NaN top", margin_line(body, nan, 120, 0, 90), false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scribola_engine::cmd::table::text_beside_row({&c.l, 1}, 100, 120, edges, c.rtl), c.want)
            << c.what;
    // With no lines there is nothing beside the row.
    EXPECT_FALSE(scribola_engine::cmd::table::text_beside_row({}, 100, 120, edges, false));
    // Without column edges the edge is 0.
    const scribola_layout::hit::LineHit neg = margin_line(body, 100, 120, -1, 10);
    EXPECT_TRUE(scribola_engine::cmd::table::text_beside_row({&neg, 1}, 100, 120, {}, false));
}

} // namespace
