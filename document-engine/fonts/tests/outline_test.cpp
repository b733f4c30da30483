#include "scribola_fonts/fontdb.hpp"
#include "scribola_fonts/outline.hpp"

#include "test_peer/rows.hpp"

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

TEST(GlyphOutline, ReaderContoursAcrossFormatsAndFailures) {
    // A TrueType face (quadratic contours) and a CFF one (cubic contours).
    auto cff_bytes = read_font_file("/usr/share/fonts/opentype/inter/Inter-Regular.otf");
    ASSERT_TRUE(cff_bytes);
    auto owner = std::make_shared<const std::string>(std::move(*cff_bytes));
    struct Case {
        FacePtr face;
        PathEl::Kind curve;
    } cases[] = {{default_face(), PathEl::Quad},
                 {build_face({*owner, owner}, 0, "Inter", "Regular", "Inter", {}), PathEl::Cubic}};
    for (const auto& f : cases) {
        TEST_ROW(cases, f);
        ASSERT_TRUE(f.face);
        const uint32_t o = f.face->glyph_for(U'o');
        const auto path = f.face->glyph_outline(o);
        ASSERT_FALSE(path.empty());
        // Every contour opens with a move and ends with a close.
        bool open = false, curved = false;
        for (const auto& el : path) {
            if (el.kind == PathEl::Move) {
                EXPECT_FALSE(open);
                open = true;
            } else if (el.kind == PathEl::Close) {
                EXPECT_TRUE(open);
                open = false;
            } else {
                EXPECT_TRUE(open);
                curved = curved || el.kind == f.curve;
            }
        }
        EXPECT_FALSE(open);
        EXPECT_TRUE(curved);
        // Drawn anew each time, the same each time.
        EXPECT_EQ(f.face->glyph_outline(o), path);
        // Beyond the font's glyphs: nothing to draw.
        EXPECT_TRUE(f.face->glyph_outline(0xFFFFFF).empty());
    }
}

TEST(GlyphOutline, CacheEmptiesAtItsEntryBound) {
    auto face = default_face();
    ASSERT_TRUE(face);
    auto own = FontDb::with_font_dirs({});
    auto& db = *own;
    const auto first = db.outline(*face, 0x100000);
    EXPECT_EQ(db.outline(*face, 0x100000).get(), first.get());
    // 50,000 entries, whatever their size, fill the cache: the next one
    // empties it, so the first is drawn again.
    for (uint32_t g = 1; g < 50000; ++g) db.outline(*face, 0x100000 + g);
    EXPECT_EQ(db.outline(*face, 0x100000).get(), first.get());
    db.outline(*face, 0x100000 + 50000);
    EXPECT_NE(db.outline(*face, 0x100000).get(), first.get());
}
