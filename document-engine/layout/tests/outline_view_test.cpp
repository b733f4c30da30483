// The outline view: levels, the blocks a depth and collapsed headings hide,
// and the indented tree of headings with their markers.
#include "round_page.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_layout/outline_view.hpp"
#include "scribola_layout/page.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <set>

using namespace scribola_layout;
using scribola_doc::Paragraph;
using scribola_doc::StoryRef;

TEST(OutlineView, HiddenByDepthAndCollapsedHeadings) {
    using Set = std::set<std::uint32_t>;
    struct Case {
        std::vector<std::uint8_t> levels;
        std::uint8_t level;
        std::optional<Set> collapsed;
        std::vector<bool> hidden;
    };
    const Case cases[] = {
        {{1, 10, 2, 10, 1}, 1, std::nullopt, {false, true, true, true, false}},
        {{1, 2, 10, 1, 10}, 0, Set{0}, {false, true, true, false, false}},
        {{1, 2, 3, 2, 10}, 0, Set{1}, {false, false, true, false, false}},
        {{2, 1}, 0, Set{0}, {false, false}},
        {{1, 10, 1}, 0, Set{5}, {false, false, false}},
        {{}, 2, std::nullopt, {}},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        outline::OutlineView view;
        view.level = c.level, view.collapsed = c.collapsed;
        EXPECT_EQ(outline::hidden(c.levels, view), c.hidden);
    }
}

TEST(OutlineView, ShowsTheHeadingsOfTheShownDepthWithTheirMarkers) {
    round_page::Env e;
    auto heading = [](std::uint8_t level) {
        Paragraph p = round_page::para(0, "Head");
        p.props.outline_level = std::uint8_t(level - 1);
        p.props.space_before = 30.0f;
        return p;
    };
    e.add(heading(1)).add(round_page::para(2)).add(heading(2)).add(heading(3)).add(round_page::para(1));
    e.add(heading(1));
    e.options.view_mode = ViewOutline;
    e.options.outline_level = 2;
    const auto d = e.run();
    ASSERT_EQ(outline::levels(e.doc), (std::vector<std::uint8_t>{1, 10, 2, 3, 10, 1}));
    std::vector<std::pair<std::uint32_t, float>> shown; // (block, x)
    std::size_t markers = 0;
    for (const auto &it : d.pages[0].items) {
        if (const auto *l = std::get_if<Placed::Lines>(&it.v)) shown.emplace_back(l->path[0], l->x);
        if (std::holds_alternative<Placed::Fill>(it.v)) ++markers;
    }
    // Headings indent 21.6 per level after the marker's 16; their own space
    // before is gone, the 8 pt after of the document's defaults stays.
    const float x0 = 18 + 16;
    EXPECT_EQ(shown, (std::vector<std::pair<std::uint32_t, float>>{{0, x0}, {2, x0 + 21.6f}, {5, x0}}));
    EXPECT_EQ(markers, 3u);
    EXPECT_FLOAT_EQ(round_page::stretch(d, 0).y, 18);
    EXPECT_FLOAT_EQ(round_page::stretch(d, 2).y, 18 + 12 + 8);
    // The outline shows its headings without counting them as placements.
    EXPECT_EQ(d.placements, 0u);
}

// A collapsed heading is underlined 3 pt below its first line's ascent,
// also where its marker is placed as if the line were taller.
TEST(OutlineView, ACollapsedHeadingIsUnderlinedBelowItsAscent) {
    round_page::Env e;
    Paragraph head = round_page::para(0, "Head");
    head.props.outline_level = std::uint8_t(0);
    head.props.line_spacing = scribola_doc::props::LineSpacing::exactly(3);
    e.add(head).add(round_page::para(1)).add(head);
    e.options.view_mode = ViewOutline;
    e.options.outline_state = 0;
    e.options.collapsed = {0};
    const auto d = e.run();
    const auto &lines = round_page::stretch(d, 0);
    const auto &first = lines.layout->lines.at(0);
    const float ascent = first.baseline - first.top;
    ASSERT_LT(ascent, 4);
    std::vector<float> underlines;
    for (const auto &it : d.pages[0].items)
        if (const auto *r = std::get_if<Placed::Rule>(&it.v); r && r->dash == 8) underlines.push_back(r->from.second);
    ASSERT_EQ(underlines.size(), 1u);
    EXPECT_FLOAT_EQ(underlines[0], lines.y + ascent + 3);
}

// A paragraph's own layout formatting is left to its style (unset, not
// zero: the style's spacing and borders still show) and its runs keep only
// their basic formatting.
TEST(OutlineView, OwnFormattingGoesTheStylesStays) {
    round_page::Env e;
    Paragraph plain = round_page::para(0, "abcd");
    plain.props.indent_left = 40.0f, plain.props.space_before = 30.0f, plain.props.space_after = 0.0f;
    plain.props.keep_next = true;
    scribola_doc::props::Borders own;
    own.top = scribola_doc::props::Border{};
    own.top->style = scribola_doc::props::BorderStyle::Single, own.top->width = 2, own.top->space = 4;
    plain.props.borders = own;
    plain.runs[0].props.color = scribola_doc::props::TextColor::of({200, 0, 0});
    plain.runs[0].props.bold = true;
    plain.runs[0].props.caps = true;
    e.add(plain).add(round_page::para(0, "efgh"));
    e.options.view_mode = ViewOutline;
    const auto d = e.run();
    std::vector<std::pair<std::uint32_t, float>> shown;
    std::size_t rules = 0;
    for (const auto &it : d.pages[0].items) {
        if (const auto *l = std::get_if<Placed::Lines>(&it.v)) shown.emplace_back(l->path[0], l->x);
        if (std::holds_alternative<Placed::Rule>(it.v)) ++rules;
    }
    const float x0 = 18 + 16;
    EXPECT_EQ(shown, (std::vector<std::pair<std::uint32_t, float>>{{0, x0}, {1, x0}}));
    EXPECT_EQ(rules, 0u); // no border of its own
    // No space before of its own; the defaults' 8 pt after between the two.
    EXPECT_FLOAT_EQ(round_page::stretch(d, 0).y, 18);
    EXPECT_FLOAT_EQ(round_page::stretch(d, 1).y, 18 + 12 + 8);
    const auto &L = *round_page::stretch(d, 0).layout;
    ASSERT_FALSE(L.style_runs.empty());
    ASSERT_GT(L.clusters.size(), 0u);
    const auto &rc = *L.style_runs[L.clusters[0].style_run].props;
    EXPECT_TRUE(rc.bold);
    EXPECT_FALSE(rc.caps);
    EXPECT_TRUE(rc.color.is_auto);
}
