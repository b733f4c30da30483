// Caret moves that follow the screen: visual steps within left-to-right,
// right-to-left and mixed lines, vertical moves with a goal x across short
// lines, table rows and pages, and the segments of a column selection.
#include "hit_pages.hpp"
#include "round_page.hpp"
#include "scribola_layout/hit.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>

using namespace scribola_layout;
using hit_pages::at;
using hit_pages::made;
using hit_pages::place;
using scribola_doc::Pos;
using scribola_doc::StoryRef;

namespace {

// A paragraph of hand-made clusters with an embedding level per byte (odd:
// right to left), in a right-to-left paragraph when `rtl` is set.
hit_pages::LayoutPtr made_levels(std::string_view text, float width, std::vector<std::uint8_t> levels, bool rtl) {
    auto p = synthetic::make(text, std::move(levels));
    p.props.bidi = rtl;
    return std::make_shared<const para::ParaLayout>(synthetic::fill(std::move(p), width));
}

// Steps one way from `from` until the line's edge; the offsets visited.
std::vector<std::size_t> walk(const DocLayout &d, Pos from, bool left, VisualStep *edge = nullptr) {
    std::vector<std::size_t> out;
    for (int guard = 0; guard < 100; ++guard) {
        const auto s = d.visual_step(from, left, 0);
        if (s.kind != VisualStep::Kind::Moved) {
            if (edge) *edge = s;
            break;
        }
        out.push_back(s.pos.off);
        from = s.pos;
    }
    return out;
}

hit::LineHit line_hit(const Path &path, float top, float left, float right, std::uint64_t line = 0) {
    hit::LineHit h;
    h.path = &path, h.top = top, h.bottom = top + 10, h.left = left, h.right = right, h.line = line;
    return h;
}

} // namespace

TEST(CaretNav, VisualStepsFollowTheScreen) {
    DocLayout d;
    place(d, 0, StoryRef::body(), {0}, made("abc", 100), 10, 10);
    // Hebrew-like: every letter right to left in a right-to-left paragraph.
    place(d, 0, StoryRef::body(), {1}, made_levels("abc", 100, {1, 1, 1}, true), 10, 30);
    // Mixed: "ab" then three right-to-left letters then "cd", left to right.
    place(d, 0, StoryRef::body(), {2}, made_levels("ab XYZ cd", 100, {0, 0, 0, 1, 1, 1, 0, 0, 0}, false), 10, 50);
    struct Case {
        const char *what;
        Pos from;
        bool left;
        std::vector<std::size_t> visited;
        bool rtl_edge;
    };
    const Case cases[] = {
        {"left to right, rightwards", at({0}, 0), false, {1, 2, 3}, false},
        {"left to right, leftwards from the start: the edge", at({0}, 0), true, {}, false},
        {"right to left, leftwards from the logical start", at({1}, 0), true, {1, 2, 3}, true},
        {"right to left, rightwards from the logical start: the edge", at({1}, 0), false, {}, true},
        {"right to left, rightwards from the end", at({1}, 3), false, {2, 1, 0}, true},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        VisualStep edge;
        EXPECT_EQ(walk(d, c.from, c.left, &edge), c.visited) << c.what;
        EXPECT_EQ(edge.kind, VisualStep::Kind::LineEdge) << c.what;
        EXPECT_EQ(edge.rtl, c.rtl_edge) << c.what;
        EXPECT_TRUE(edge.last) << c.what;
    }
    // On a right-to-left line the stops descend in x in logical order.
    const auto &rtl = *std::get<Placed::Lines>(d.pages[0].items[1].v).layout;
    const auto stops = rtl.line_offsets(0);
    for (std::size_t i = 1; i < stops.size(); ++i) EXPECT_LT(*rtl.x_of(0, stops[i]), *rtl.x_of(0, stops[i - 1]));
    // A mixed line walked rightwards from its left end: every step moves
    // right on the screen, and every place with a stop is reached once.
    std::vector<std::size_t> from_left{0};
    const auto right = walk(d, at({2}, 0), false);
    from_left.insert(from_left.end(), right.begin(), right.end());
    const auto &mixed = *std::get<Placed::Lines>(d.pages[0].items[2].v).layout;
    std::map<long, int> places;
    for (auto o : mixed.line_offsets(0)) ++places[std::lround(*mixed.x_of(0, o) * 100)];
    EXPECT_EQ(from_left.size(), places.size());
    for (std::size_t i = 1; i < from_left.size(); ++i)
        EXPECT_GT(*mixed.x_of(0, from_left[i]), *mixed.x_of(0, from_left[i - 1]) + 0.01f) << "step " << i;
    EXPECT_EQ(d.visual_step(at({9}, 0), true, 0).kind, VisualStep::Kind::NoLayout);
}

TEST(CaretNav, StopsCloserThanAHundredthAreOnePlace) {
    auto p = synthetic::fill(synthetic::make("abcd"), 100);
    ASSERT_EQ(p.lines.size(), 1u);
    auto pos = p.lines[0].positions.to_vector();
    pos[2] = pos[1] + 0.005f;
    p.lines[0].positions = pos;
    DocLayout d;
    place(d, 0, StoryRef::body(), {0}, std::make_shared<const para::ParaLayout>(p), 0, 0);
    EXPECT_EQ(d.visual_step(at({0}, 1), false, 0).pos.off, 3u) << "the stop 0.005 pt on is skipped";
    EXPECT_EQ(d.visual_step(at({0}, 2), true, 0).pos.off, 0u);
    EXPECT_EQ(d.visual_step(at({0}, 0), false, 0).pos.off, 1u) << "the nearer of the two, first in order";
}

TEST(CaretNav, VerticalMovesKeepTheGoalAcrossLinesAndPages) {
    round_page::Env e;
    e.add(round_page::para(1, " abcd"));      // block 0: a full line, then a short one (x 50..70)
    e.add(round_page::para(1, "\rab\rabcd")); // block 1: full, short (ab), then abcd
    e.add(round_page::para(8));               // block 2: onto page 1
    const DocLayout d = e.run();
    ASSERT_GE(d.pages.size(), 2u);
    // Lines of page 0: 0/0 at 50, 0/1 at 62, 1/0 at 74, 1/1 at 86, 1/2 at 98,
    // 2/0..2/2 at 110..134; page 1 starts with line 2/3.
    struct Case {
        const char *what;
        Pos from;
        std::int32_t dir;
        bool keep;
        float goal;
        std::optional<Pos> want;
        float used;
    };
    const Case cases[] = {
        {"down from the caret's own x", at({0}, 2), 1, false, 0, at({0}, 22), 60},
        {"down onto a short line of the same paragraph", at({0}, 18), 1, false, 0, at({0}, 24), 140},
        {"on from the short line with the goal kept", at({0}, 24), 1, true, 140, at({1}, 18), 140},
        {"onto a short line ended by a break: before the break", at({1}, 18), 1, true, 140, at({1}, 22), 140},
        {"up with the goal", at({1}, 27), -1, true, 140, at({1}, 22), 140},
        {"down from the last line of page 0 to page 1", at({2}, 45), 1, true, 75, at({2}, 65), 75},
        {"up from page 1's first line to page 0's last", at({2}, 62), -1, false, 0, at({2}, 42), 60},
        {"up from the first line of page 0", at({0}, 3), -1, false, 0, std::nullopt, 0},
        {"no layout", at({7}, 0), 1, false, 0, std::nullopt, 0},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        const auto m = d.vertical(c.from, c.keep, c.dir, 0, c.goal);
        ASSERT_EQ(m.has_value(), c.want.has_value()) << c.what;
        if (!m) continue;
        EXPECT_EQ(m->pos, *c.want) << c.what;
        EXPECT_FLOAT_EQ(m->goal_x, c.used) << c.what;
    }
}

TEST(CaretNav, VerticalMovesIntoTableRowsAndCandidateBands) {
    // A paragraph above a table row of two cells (x 0..40 and 60..100), a
    // second row, then a paragraph below.
    DocLayout d;
    const auto full = made("aaaaaaaaaaaaaaaa", 200), cell = made("bbbbbb", 40);
    place(d, 0, StoryRef::body(), {0}, full, 0, 0);
    place(d, 0, StoryRef::body(), {1, 0, 0, 0}, cell, 0, 20);
    place(d, 0, StoryRef::body(), {1, 0, 1, 0}, cell, 60, 20);
    place(d, 0, StoryRef::body(), {1, 1, 0, 0}, cell, 0, 40);
    place(d, 0, StoryRef::body(), {2}, full, 0, 60);
    struct Case {
        const char *what;
        Pos from;
        std::int32_t dir;
        float goal;
        Path want;
    };
    const Case cases[] = {
        {"no cell holds the goal: the nearer cell of the row", at({0}, 0), 1, 49, {1, 0, 0, 0}},
        {"no cell holds the goal: the other side", at({0}, 0), 1, 51, {1, 0, 1, 0}},
        {"a cell holds the goal", at({0}, 0), 1, 80, {1, 0, 1, 0}},
        {"from the second cell down: the next row, though it has no cell at x", at({1, 0, 1, 0}, 0), 1, 80,
         {1, 1, 0, 0}},
        {"from the first cell down: the next row", at({1, 0, 0, 0}, 0), 1, 10, {1, 1, 0, 0}},
        {"up from below the table: its last row", at({2}, 13), -1, 80, {1, 1, 0, 0}},
        {"up from the last row at x 80: the first row's second cell", at({1, 1, 0, 0}, 0), -1, 80, {1, 0, 1, 0}},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        const auto m = d.vertical(c.from, true, c.dir, 0, c.goal);
        ASSERT_TRUE(m) << c.what;
        EXPECT_EQ(m->pos.path.ix, c.want) << c.what;
    }
    // A line whose centre lies within 1 pt of the caret's middle is no
    // candidate either way.
    auto thin = synthetic::fill(synthetic::make("cc"), 40);
    thin.lines[0].height = 1.5f; // centre 0.75 pt below its top
    const auto thin_ptr = std::make_shared<const para::ParaLayout>(thin);
    for (const float below : {0.0f, 0.5f}) {
        DocLayout level;
        place(level, 0, StoryRef::body(), {0}, cell, 0, 0);
        const auto c = level.caret_on(at({0}, 0), 0);
        ASSERT_TRUE(c);
        place(level, 0, StoryRef::body(), {1}, thin_ptr, 0, c->y + c->height / 2 + below);
        EXPECT_EQ(level.vertical(at({0}, 0), true, 1, 0, 10).has_value(), below > 0) << below;
    }
    // A line beside an object that ends short of the goal x is not jumped
    // over by a move within its paragraph.
    auto beside = synthetic::fill(synthetic::make("aaaa bbbb cccc"), 30);
    ASSERT_EQ(beside.lines.size(), 3u);
    for (auto &l : beside.lines) l.x_start = 0, l.x_end = 60;
    beside.lines[1].x_end = 20;
    DocLayout wrap;
    place(wrap, 0, StoryRef::body(), {0}, std::make_shared<const para::ParaLayout>(beside), 0, 0);
    const auto m = wrap.vertical(at({0}, 0), true, 1, 0, 40);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->pos.off, 9u) << "the end of line 1, not line 2";
}

TEST(CaretNav, RowChoiceAndLinesBetween) {
    const Path above{0}, c0{3, 0, 0, 0}, c1{3, 0, 1, 0}, c2{3, 0, 2, 0}, r1{3, 1, 0, 0}, below{5}, other{4};
    // The row below a caret: three cells, and a later row.
    const std::vector<hit::LineHit> row{line_hit(c0, 20, 0, 40), line_hit(c1, 22, 60, 100),
                                        line_hit(c2, 20, 120, 160), line_hit(r1, 40, 0, 40),
                                        line_hit(c0, 32, 0, 40, 1)};
    struct Case {
        const char *what;
        std::int32_t dir;
        float x;
        const Path *want;
        float top;
    };
    const Case cases[] = {
        {"inside a cell", 1, 70, &c1, 22},
        {"between cells: the nearer", 1, 45, &c0, 20},
        {"equal distance: the one nearer in the move direction", 1, 50, &c0, 20},
        {"moving up: the row of the greatest top", -1, 10, &r1, 40},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        const auto got = hit::nearest_line_in_row(row, c.dir, c.x);
        ASSERT_TRUE(got) << c.what;
        EXPECT_EQ(*got->path, *c.want) << c.what;
        EXPECT_EQ(got->top, c.top) << c.what;
    }
    EXPECT_FALSE(hit::nearest_line_in_row({}, 1, 0));
    // Equal distance, moving up: the greater top.
    const std::vector<hit::LineHit> up{line_hit(c0, 20, 0, 40), line_hit(c1, 21, 60, 100)};
    EXPECT_EQ(*hit::nearest_line_in_row(up, -1, 50)->path, c1);
    // Lines between a caret in row 0 cell 0 and a target below the table.
    const auto target = line_hit(below, 60, 0, 100);
    const std::vector<hit::LineHit> cands{line_hit(c1, 30, 60, 100), line_hit(r1, 40, 0, 40),
                                          line_hit(other, 50, 0, 100), line_hit(below, 55, 0, 100),
                                          line_hit(other, 70, 0, 100)};
    const auto between = hit::lines_between(cands, 1, target, at(c0, 0));
    ASSERT_EQ(between.size(), 2u) << "not the caret's sibling cell, not the target's paragraph, not below";
    EXPECT_EQ(*between[0].path, r1);
    EXPECT_EQ(*between[1].path, other);
    const auto up_between = hit::lines_between(cands, -1, target, at(c0, 0));
    ASSERT_EQ(up_between.size(), 1u) << "moving up, only what lies below the target";
    EXPECT_EQ(up_between[0].top, 70);
    EXPECT_EQ(hit::lowest_line(cands)->top, 70);
    const std::vector<hit::LineHit> tie{line_hit(above, 5, 0, 1), line_hit(other, 5, 0, 1)};
    EXPECT_EQ(*hit::lowest_line(tie)->path, other) << "the later on ties";
    EXPECT_FALSE(hit::lowest_line({}));
}

TEST(CaretNav, ColumnSegments) {
    round_page::Env e;
    e.add(round_page::para(4, " abcd")); // five lines, the last of four letters
    e.add(round_page::para(1));
    const DocLayout d = e.run();
    const auto &doc = e.doc;
    using Seg = std::pair<std::size_t, std::size_t>;
    auto offs = [](const std::vector<ColumnSegment> &s) {
        std::vector<Seg> out;
        for (const auto &x : s) out.emplace_back(x.start.off, x.end.off);
        return out;
    };
    struct Case {
        const char *what;
        Pos a, b;
        std::size_t limit;
        float x1, x2;
        std::vector<Seg> want;
    };
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"within one line", at({0}, 2), at({0}, 4), 100, 60, 70, {{2, 4}}},
        {"focus before anchor, x reversed", at({0}, 24), at({0}, 2), 100, 70, 60, {{2, 4}, {22, 24}}},
        {"a limit of two over five lines", at({0}, 0), at({1}, 0), 2, 60, 70, {{2, 4}, {22, 24}}},
        {"a short last line right of the range: empty", at({0}, 62), at({1}, 5), 100, 100, 140,
         {{70, 78}, {84, 84}, {10, 18}}},
        {"across stories", at({0}, 0), at({0}, 0, StoryRef::part(1)), 100, 60, 70, {}},
        {"a NaN x", at({0}, 0), at({0}, 30), 100, NaN, 70, {}},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(offs(d.column_segments(doc, c.a, c.b, 0, c.limit, c.x1, c.x2)), c.want) << c.what;
    }
    const auto segs = d.column_segments(doc, at({0}, 0), at({1}, 0), 100, 100, 60, 70);
    ASSERT_EQ(segs.size(), 6u);
    EXPECT_EQ(segs.back().start.path, scribola_doc::Path({1}));
}
