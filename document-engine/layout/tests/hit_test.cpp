// Hit testing and caret placement: points to positions and positions to
// carets on real layouts (the font of round metrics: 5 pt characters, 12 pt
// lines, a 100 pt body at (50, 50) on 200 pt pages) and on pages put together
// by hand for headers, turned text, floating tables and objects.
#include "hit_pages.hpp"
#include "round_page.hpp"
#include "scribola_layout/hit.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

using namespace scribola_layout;
using hit_pages::at;
using hit_pages::made;
using hit_pages::place;
using scribola_doc::Pos;
using scribola_doc::StoryRef;

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Two paragraphs of two lines with 10 pt between them, then enough lines to
// reach a second page. Block 0 lines at y 50 and 62, block 1 at 84 and 96.
DocLayout two_paragraphs(round_page::Env &e) {
    e.add(round_page::para(2, "", 0, 10));
    e.add(round_page::para(2));
    e.add(round_page::para(6));
    return e.run();
}

} // namespace

TEST(HitTest, PointsLandOnTheNearestLineAndCaretStop) {
    round_page::Env e;
    const DocLayout d = two_paragraphs(e);
    ASSERT_GE(d.pages.size(), 2u);
    struct Case {
        const char *what;
        std::size_t page;
        float x, y;
        std::optional<Pos> want;
    };
    const Case cases[] = {
        {"on the first letter", 0, 51, 55, at({0}, 0)},
        {"left of the text takes the line's first stop", 0, 10, 55, at({0}, 0)},
        {"nearest stop wins", 0, 62.4f, 55, at({0}, 2)},
        {"right of the text takes the line's last stop", 0, 190, 66, at({0}, 39)},
        {"exactly midway between paragraphs: the upper line", 0, 60, 79, at({0}, 22)},
        {"one point nearer the lower line: the lower one", 0, 60, 80, at({1}, 2)},
        {"below the last line of the page: that line", 0, 50, 199, at({2}, 40)},
        {"in the margin above: the first line", 0, 50, 0, at({0}, 0)},
        {"second page", 1, 51, 55, at({2}, 60)},
        {"a page past the last one", 9, 50, 50, std::nullopt},
        {"a header point with the header story: nothing there", 0, 50, 50, std::nullopt},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        const StoryRef story = std::string(c.what).find("header") != std::string::npos ? StoryRef::part(3)
                                                                                        : StoryRef::body();
        EXPECT_EQ(d.hit(c.page, story, c.x, c.y), c.want) << c.what;
    }
}

TEST(HitTest, CaretsStandAtTheirLines) {
    round_page::Env e;
    e.add(round_page::para(1, "\rabcd"));                   // block 0: a forced break after line 0
    e.add(round_page::para(1, "      abcd"));               // block 1: trailing spaces past the line end
    e.add(scribola_doc::Paragraph(round_page::para(0, ""))); // block 2: empty
    const DocLayout d = e.run();
    struct Case {
        const char *what;
        Pos pos;
        float x, y;
    };
    const Case cases[] = {
        {"start", at({0}, 0), 50, 50},
        {"at the forced break: before it on line 0", at({0}, 19), 145, 50},
        {"after the break: line 1", at({0}, 20), 50, 62},
        {"end of the paragraph", at({0}, 24), 70, 62},
        {"inside trailing spaces past the line end: stops at the end", at({1}, 23), 150, 74},
        {"after a wrapped line: the next line's start", at({1}, 25), 50, 86},
        {"empty paragraph", at({2}, 0), 50, 98},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        const auto caret = d.caret_on(c.pos, 0);
        ASSERT_TRUE(caret) << c.what;
        EXPECT_EQ(caret->page, 0u) << c.what;
        EXPECT_NEAR(caret->x, c.x, 0.01) << c.what;
        // The bar starts within its line's band and is at least 4 pt tall.
        EXPECT_GE(caret->y, c.y - 0.01) << c.what;
        EXPECT_LE(caret->y + caret->height, c.y + 12.01) << c.what;
        EXPECT_GE(caret->height, 4.0f) << c.what;
        EXPECT_EQ(caret->width, 0.0f) << c.what;
    }
    EXPECT_FALSE(d.caret_on(at({7}, 0), 0)) << "no such paragraph";
    EXPECT_FALSE(d.caret_on(at({0}, 0, StoryRef::part(1)), 0)) << "another story";
}

TEST(HitTest, LineBoundsAndSpans) {
    round_page::Env e;
    e.add(round_page::para(1, "\rabcd"));
    e.add(round_page::para(2));
    const DocLayout d = e.run();
    // Line 0 of block 0 ends with a forced break at 19.
    auto b = d.line_bounds(at({0}, 3), 0);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->first, at({0}, 0));
    EXPECT_EQ(b->second, at({0}, 19)) << "bounds stop before the break";
    auto s = d.line_span(at({0}, 3), 0);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->end, at({0}, 20)) << "the span takes the break";
    EXPECT_FALSE(s->last);
    s = d.line_span(at({0}, 22), 0);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->start, at({0}, 20));
    EXPECT_EQ(s->end, at({0}, 24));
    EXPECT_TRUE(s->last);
    // A wrapped line's bounds stop at its last caret stop (before the space).
    b = d.line_bounds(at({1}, 0), 0);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->second, at({1}, 19));
    s = d.line_span(at({1}, 0), 0);
    EXPECT_EQ(s->end, at({1}, 20));
    EXPECT_FALSE(d.line_bounds(at({5}, 0), 0));
}

TEST(HitTest, HeaderCopiesFollowThePageHint) {
    // A header paragraph of two lines repeats on four pages; on page 2 its
    // second line continues on page 3 (a piece per page, as for a long one).
    DocLayout d;
    const auto header = made("aaaa bbbb", 30); // two lines
    ASSERT_EQ(header->lines.size(), 2u);
    const StoryRef part = StoryRef::part(4);
    for (std::size_t p = 0; p < 5; ++p) {
        if (p == 2) place(d, p, part, {0}, header, 20, 10, 0, 1, 0, hit_pages::List::Header);
        else if (p == 3) place(d, p, part, {0}, header, 20, 10, 1, 2, 0, hit_pages::List::Header);
        else place(d, p, part, {0}, header, 20, 10, 0, 2, 0, hit_pages::List::Header);
    }
    struct Case {
        std::size_t hint;
        std::size_t off;
        std::size_t page;
    };
    const Case cases[] = {{0, 0, 0}, {4, 0, 4}, {1, 7, 1}, {2, 7, 3}, {3, 0, 2}, {3, 7, 3}, {99, 7, 0}};
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        const auto caret = d.caret_on(at({0}, c.off, part), c.hint);
        ASSERT_TRUE(caret) << "hint " << c.hint;
        EXPECT_EQ(caret->page, c.page) << "hint " << c.hint << " offset " << c.off;
    }
    const auto pieces = hit::para_pieces(d, part, {0}, 3);
    ASSERT_EQ(pieces.size(), 2u) << "page 3's piece, then page 2's earlier lines";
    EXPECT_EQ(pieces[0].page, 3u);
    EXPECT_EQ(pieces[1].page, 2u);
    // A header point lands in the header only when the header is asked for.
    EXPECT_EQ(d.hit(1, part, 21, 12), at({0}, 0, part));
    EXPECT_FALSE(d.hit(1, StoryRef::body(), 21, 12));
}

TEST(HitTest, TurnedTextTakesPointsNearItsBox) {
    DocLayout d;
    const auto body = made("aaaa", 100);
    const auto turned = made("bbbbbb cc", 45); // two lines
    place(d, 0, StoryRef::body(), {0}, body, 0, 0);
    // Turned a quarter clockwise at x 200: text runs down from y 100, lines
    // stack leftwards, the box is (180, 100, 20, W).
    place(d, 0, StoryRef::body(), {1}, turned, 200, 100, 0, 2, 1);
    const auto box = d.pages[0].items[1].turned_bounds();
    ASSERT_TRUE(box);
    EXPECT_FLOAT_EQ((*box)[0], 180);
    EXPECT_FLOAT_EQ((*box)[2], 20);
    struct Case {
        const char *what;
        float x, y;
        Pos want;
    };
    const Case cases[] = {
        {"first line band, 12 pt down", 195, 112, at({1}, 2)},
        {"second line band", 185, 100, at({1}, 7)},
        {"2 pt outside the box still hits it", 202, 100, at({1}, 0)},
        {"3 pt outside goes to the upright lines", 203, 100, at({0}, 4)},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(d.hit(0, StoryRef::body(), c.x, c.y), c.want) << c.what;
    }
    // The caret of turned text is a horizontal bar across its line.
    const auto caret = d.caret_on(at({1}, 2), 0);
    ASSERT_TRUE(caret);
    EXPECT_EQ(caret->height, 0.0f);
    EXPECT_GE(caret->width, 4.0f);
    EXPECT_FLOAT_EQ(caret->y, 112);
    EXPECT_GE(caret->x, 190 - 0.01f);
    EXPECT_LE(caret->x + caret->width, 200.01f);
    // With no upright line of the story, the nearest turned piece answers.
    DocLayout only;
    place(only, 0, StoryRef::body(), {1}, turned, 200, 100, 0, 2, 1);
    place(only, 0, StoryRef::body(), {2}, turned, 400, 100, 0, 2, 2);
    EXPECT_EQ(only.hit(0, StoryRef::body(), 10, 100), at({1}, 7)) << "the nearest box, then its nearest line";
    EXPECT_EQ(only.hit(0, StoryRef::body(), 500, 700)->path, scribola_doc::Path({2}));
    EXPECT_FALSE(only.hit(0, StoryRef::part(1), 10, 100)) << "no piece of that story";
}

TEST(HitTest, FloatingTablesTakeOnlyPointsInsideThem) {
    DocLayout d;
    const auto text = made("aaaa", 100);
    place(d, 0, StoryRef::body(), {0}, text, 0, 0);
    place(d, 0, StoryRef::body(), {1, 0, 0, 0}, text, 0, 14); // a cell of table 1
    place(d, 0, StoryRef::body(), {2}, text, 0, 30);
    auto &page = d.pages[0];
    page.floating_tables.push_back({1});
    page.items.push_back({Placed::TableBox{{1}, StoryRef::body(), 0, 12, 50, 12, 0, 0, false, false}});
    page.items.push_back({Placed::TableBox{{1}, StoryRef::body(), 50, 12, 50, 12, 0, 1, false, false}});
    page.items.push_back({Placed::TableBox{{1}, StoryRef::part(2), 0, 0, 500, 500, 0, 0, false, false}});
    const auto areas = hit::table_bounds(page.floating_tables, page.items);
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0].rect, (Rect{0, 12, 100, 12})) << "the body cells united";
    // Just below the table box the line below the table wins although the
    // table's line is nearer; inside the box the table's line wins.
    EXPECT_EQ(d.hit(0, StoryRef::body(), 10, 26)->path, scribola_doc::Path({2}));
    EXPECT_EQ(d.hit(0, StoryRef::body(), 10, 20)->path, scribola_doc::Path({1, 0, 0, 0}));
    // When every line lies in such a table, none is excluded.
    DocLayout only;
    place(only, 0, StoryRef::body(), {1, 0, 0, 0}, text, 0, 14);
    only.pages[0].floating_tables.push_back({1});
    only.pages[0].items.push_back({Placed::TableBox{{1}, StoryRef::body(), 0, 12, 50, 12, 0, 0, false, false}});
    EXPECT_EQ(only.hit(0, StoryRef::body(), 10, 300)->path, scribola_doc::Path({1, 0, 0, 0}));
}

TEST(HitTest, TableBoundsAndBoxFilters) {
    std::vector<Path> tables{{3}, {5}, {7}};
    std::vector<Placed> items{
        {Placed::TableBox{{3}, StoryRef::body(), 10, 10, 100, 20, 0, 0, false, false}},
        {Placed::TableBox{{7}, StoryRef::body(), 0, 0, 5, 5, 0, 0, false, false}},
        {Placed::TableBox{{3}, StoryRef::body(), 10, 30, 100, 25, 1, 0, false, false}},
        {Placed::TableBox{{3, 0, 0, 0}, StoryRef::body(), 0, 0, 900, 900, 0, 0, false, false}},
    };
    const auto boxes = hit::table_bounds(tables, items);
    ASSERT_EQ(boxes.size(), 2u) << "a path without boxes is left out and the walk goes on";
    EXPECT_EQ(*boxes[0].path, Path({3}));
    EXPECT_EQ(boxes[0].rect, (Rect{10, 10, 100, 45}));
    EXPECT_EQ(*boxes[1].path, Path({7}));
    struct Case {
        const char *what;
        float x, y;
        Path line;
        bool skipped;
    };
    const Case cases[] = {
        {"the table's own path is not enclosed", 0, 0, {3}, false},
        {"a cell line outside the box", 0, 0, {3, 0, 1, 0}, true},
        {"a cell line, point inside", 50, 30, {3, 0, 1, 0}, false},
        {"a point on the box's edge is inside", 110, 55, {3, 0, 1, 0}, false},
        {"a NaN point is outside", NaN, 30, {3, 0, 1, 0}, true},
        {"another block", 0, 0, {4}, false},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(hit::outside_boxes(boxes, c.x, c.y, c.line), c.skipped) << c.what;
    }
    // Nested tables: an outer box that misses the point is enough.
    const Path outer{3}, inner{3, 0, 0, 0}, cell_line{3, 0, 0, 0, 1, 1, 0};
    std::vector<hit::TableBounds> nested{{&outer, {0, 0, 10, 10}}, {&inner, {0, 0, 1000, 1000}}};
    EXPECT_TRUE(hit::outside_boxes(nested, 50, 50, cell_line));
    EXPECT_FALSE(hit::outside_boxes(nested, 5, 5, cell_line));
    EXPECT_FALSE(hit::outside_boxes({}, 50, 50, inner));
    EXPECT_FALSE(hit::no_filter(inner));
}

TEST(HitTest, ObjectsAreFoundByTheirAnchor) {
    DocLayout d;
    d.pages.resize(3);
    auto object = [](Path path, StoryRef story, std::uint64_t off, float x) {
        Placed::Object o;
        o.path = std::move(path), o.story = story, o.offset = off, o.x = x, o.w = 10, o.h = 10;
        o.text_box = true, o.story_id = 12, o.rot = 90, o.wrap_text = 3;
        return Placed{o};
    };
    d.pages[1].items.push_back(object({2}, StoryRef::body(), 5, 1));
    d.pages[1].items.push_back(object({2}, StoryRef::body(), 5, 2));   // drawn later: wins
    d.pages[1].header.push_back(object({2}, StoryRef::body(), 5, 3));  // items first
    d.pages[0].header.push_back(object({0}, StoryRef::part(4), 1, 4)); // a header object on pages 0 and 2
    d.pages[2].header.push_back(object({0}, StoryRef::part(4), 1, 5));
    d.pages[2].items.push_back(object({2, 0, 0}, StoryRef::body(), 5, 6));
    struct Case {
        const char *what;
        Pos key;
        std::size_t hint;
        std::optional<std::pair<std::size_t, float>> want; // page, x
    };
    const Case cases[] = {
        {"on another page than the hint", at({2}, 5), 0, std::pair<std::size_t, float>{1, 2}},
        {"a repeated header object: the hint page", at({0}, 1, StoryRef::part(4)), 2, std::pair<std::size_t, float>{2, 5}},
        {"no hint match: the lowest page", at({0}, 1, StoryRef::part(4)), 1, std::pair<std::size_t, float>{0, 4}},
        {"another part id", at({0}, 1, StoryRef::part(5)), 0, std::nullopt},
        {"a longer path is another anchor", at({2, 0}, 5), 0, std::nullopt},
        {"another offset", at({2}, 6), 0, std::nullopt},
        {"hint past the pages", at({2}, 5), 40, std::pair<std::size_t, float>{1, 2}},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        const auto got = d.object(c.key, c.hint);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.what;
        if (!got) continue;
        EXPECT_EQ(got->page, c.want->first) << c.what;
        EXPECT_EQ(got->rect.x, c.want->second) << c.what;
        EXPECT_EQ(got->text_box, std::optional<std::uint32_t>(12)) << c.what;
        EXPECT_EQ(got->flag, 3) << c.what;
        EXPECT_EQ(got->rotation, 90) << c.what;
    }
    EXPECT_FALSE(d.object_on_page(at({2}, 5), 3));
}

TEST(HitTest, HostileValuesAnswerWithoutFailing) {
    // Lines with NaN and huge geometry, a piece past its layout's lines, a
    // paragraph without lines, NaN points.
    auto bad = std::make_shared<para::ParaLayout>(synthetic::fill(synthetic::make("aaaa bbbb cccc"), 20));
    for (auto &l : bad->lines) {
        l.top = NaN, l.height = 3e38f, l.baseline = NaN, l.ascent = -NaN, l.x_end = NaN;
        l.positions = std::vector<float>(l.positions.size(), NaN);
    }
    auto empty = std::make_shared<para::ParaLayout>(synthetic::make(""));
    empty->lines.clear();
    DocLayout d;
    place(d, 0, StoryRef::body(), {0}, bad, NaN, 3e38f);
    place(d, 0, StoryRef::body(), {1}, bad, 0, 0, 0, 9, 1);
    place(d, 0, StoryRef::body(), {2}, empty, 0, 0);
    place(d, 0, StoryRef::body(), {3}, made("ab", 20), 30000, 30000, 5, 9);
    d.lines[LineKey{StoryRef::body(), {4}}] = {{0, 99}, {7, 0}};
    for (float x : {NaN, 0.0f, 1e30f, -1e30f})
        for (float y : {NaN, 0.0f, 1e30f}) (void)d.hit(0, StoryRef::body(), x, y);
    for (std::uint32_t b = 0; b < 5; ++b)
        for (std::size_t off : {std::size_t(0), std::size_t(3), std::size_t(1) << 40}) {
            const Pos p = at({b}, off);
            if (const auto c = d.caret_on(p, 0)) {
                EXPECT_TRUE(std::isfinite(c->x) && std::isfinite(c->y)) << b;
                EXPECT_GE(c->height + c->width, 4.0f) << b;
            }
            (void)d.line_bounds(p, 0), (void)d.line_span(p, 0), (void)d.visual_step(p, true, 0);
            (void)d.vertical(p, true, 1, 0, NaN), (void)d.vertical(p, false, -1, 7, 0);
        }
    EXPECT_FALSE(d.caret_on(at({2}, 0), 0)) << "a paragraph without lines";
    EXPECT_FALSE(d.caret_on(at({4}, 0), 0)) << "index pairs out of range";
}

namespace {

scribola_doc::Paragraph mixed_para(const std::string &text, bool rtl) {
    scribola_doc::CharProps c;
    c.font = "Liberation Sans";
    c.size = 10;
    auto p = scribola_doc::Paragraph::with_text(text, c);
    p.mark = c;
    p.props.bidi = rtl;
    return p;
}

// A real layout of several small pages of left-to-right, right-to-left and
// mixed paragraphs, with a two-line header on every page, a table of two
// cells in a floating table on a page of its own, and a turned piece in the
// right margin of page 0.
struct MixedPages {
    round_page::Env env;
    DocLayout d;
    std::uint32_t table_block = 0, turned_block = 0;
    MixedPages() {
        const std::string he = "שלום עולם ספר", ar = "مرحبا بالعالم كتاب", en = "The quick brown fox";
        for (int i = 0; i < 12; ++i) {
            switch (i % 4) {
            case 0: env.add(mixed_para(en + " " + en + " 2024 " + en, false)); break;
            case 1: env.add(mixed_para(he + " " + he + " 123 " + he, true)); break;
            case 2: env.add(mixed_para(en + " " + he + " " + en + " " + ar + " end", false)); break;
            default: env.add(mixed_para(ar + " 45 " + en + " " + ar, true)); break;
            }
        }
        d = env.run();
        // Borrowed real paragraph layouts for the hand-placed pieces.
        const auto mixed = round_page::stretch(d, 2).layout, header = round_page::stretch(d, 1).layout;
        const std::size_t text_pages = d.pages.size();
        table_block = 12, turned_block = 13;
        place(d, text_pages, StoryRef::body(), {table_block, 0, 0, 0}, mixed, 10, 60);
        place(d, text_pages, StoryRef::body(), {table_block, 0, 1, 0}, header, 130, 60);
        place(d, text_pages, StoryRef::body(), {14}, mixed, 10, 300);
        auto &tp = d.pages[text_pages];
        tp.floating_tables.push_back({table_block});
        tp.items.push_back({Placed::TableBox{{table_block}, StoryRef::body(), 5, 55, 110, 200, 0, 0, false, false}});
        tp.items.push_back({Placed::TableBox{{table_block}, StoryRef::body(), 125, 55, 110, 200, 0, 1, false, false}});
        place(d, 0, StoryRef::body(), {turned_block}, mixed, 198, 50, 0, 1, 1);
        for (std::size_t p = 0; p < d.pages.size(); ++p)
            place(d, p, StoryRef::part(9), {0}, header, 50, 10, 0, 2, 0, hit_pages::List::Header);
    }
};

} // namespace

TEST(HitTest, EveryCaretStopIsHitAtItsCaret) {
    MixedPages m;
    const DocLayout &d = m.d;
    ASSERT_GE(d.pages.size(), 3u);
    std::size_t checked = 0, rtl_lines = 0;
    for (std::size_t pi = 0; pi < d.pages.size(); ++pi) {
        for (const auto *list : {&d.pages[pi].items, &d.pages[pi].header}) {
            for (const auto &item : *list) {
                const auto *l = std::get_if<Placed::Lines>(&item.v);
                if (!l) continue;
                const auto &L = *l->layout;
                for (std::uint64_t i = l->first; i < l->end; ++i) {
                    rtl_lines += !L.lines[i].pieces.empty();
                    const auto stops = L.line_offsets(i);
                    for (const auto o : stops) {
                        const Pos pos{l->story, scribola_doc::Path(l->path), o};
                        const std::string what = pos.path.text() + " line " + std::to_string(i) + " @" +
                                                 std::to_string(o) + " page " + std::to_string(pi);
                        const auto c = d.caret_on(pos, pi);
                        ASSERT_TRUE(c) << what;
                        ASSERT_EQ(c->page, pi) << what;
                        // A caret held back at the line box's end (trailing
                        // spaces) stands where no stop is measured.
                        const float along = l->turn == 0 ? c->x - l->x : l->turn == 1 ? c->y - l->y : l->y - c->y;
                        if (std::fabs(along - *L.x_of(i, o)) > 0.01f) continue;
                        const float x = l->turn == 0 ? c->x : c->x + c->width / 2;
                        const float y = l->turn == 0 ? c->y + c->height / 2 : c->y;
                        const auto h = d.hit(pi, l->story, x, y);
                        ASSERT_TRUE(h) << what;
                        ++checked;
                        if (*h == pos) continue;
                        // Another stop at the same place of the same line is
                        // the same answer on the screen.
                        EXPECT_EQ(h->path, pos.path) << what;
                        EXPECT_EQ(d.caret_on(*h, pi), c) << what << " hit " << h->off;
                        const auto same = std::count_if(stops.begin(), stops.end(), [&](std::uint64_t s) {
                            return std::fabs(*L.x_of(i, s) - *L.x_of(i, o)) <= 0.01f;
                        });
                        EXPECT_GT(same, 1) << what << " hit " << h->off;
                    }
                }
            }
        }
    }
    EXPECT_GT(checked, 300u);
    EXPECT_GT(rtl_lines, 5u) << "reordered lines were among them";
}
