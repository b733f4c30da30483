#include "scribola_fonts/fontdb.hpp"
#include "scribola_fonts/outline.hpp"

#include <gtest/gtest.h>

using namespace scribola_fonts::fontdb;

TEST(GlyphOutline, FlipPenNegatesYAndKeepsX) {
    Path path;
    FlipPen pen(path);
    pen.move_to(10, 20);
    pen.line_to(30, -40);
    pen.quad_to(1, 2, 3, 4);
    pen.curve_to(1, 2, 3, 4, 5, 6);
    pen.close();
    Path want{{PathEl::Move, {10, -20}},
              {PathEl::Line, {30, 40}},
              {PathEl::Quad, {1, -2, 3, -4}},
              {PathEl::Cubic, {1, -2, 3, -4, 5, -6}},
              {PathEl::Close, {}}};
    EXPECT_EQ(path, want);
    close_open_contour(path);
    EXPECT_EQ(path.size(), 5u);
    Path open{{PathEl::Move, {0, 0}}, {PathEl::Line, {1, 1}}};
    close_open_contour(open);
    EXPECT_EQ(open.back().kind, PathEl::Close);
}

TEST(GlyphOutline, DatabaseOutlinesAreYDownAndCached) {
    auto face = default_face();
    ASSERT_TRUE(face);
    // A database of its own: the process-wide one reads its folders once, and
    // other tests here choose those folders.
    auto own = FontDb::with_font_dirs({});
    auto& db = *own;
    uint32_t h = face->glyph_for(U'H');
    auto a = db.outline(*face, h);
    ASSERT_TRUE(a);
    ASSERT_FALSE(a->empty());
    EXPECT_EQ(db.outline(*face, h).get(), a.get());
    // The letter stands on the baseline: its points lie at y <= 0, up to the cap height.
    double top = 0, bottom = -1e9;
    for (const auto& el : *a) {
        if (el.kind == PathEl::Close) continue;
        int n = el.kind == PathEl::Cubic ? 3 : el.kind == PathEl::Quad ? 2 : 1;
        double y = el.pts[2 * n - 1];
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    EXPECT_NEAR(bottom, 0, 1);
    EXPECT_NEAR(-top, face->cap_height, face->units_per_em * 0.02);
    EXPECT_EQ(a->back().kind, PathEl::Close);
    EXPECT_TRUE(db.outline(*face, face->glyph_for(U' '))->empty());
}
