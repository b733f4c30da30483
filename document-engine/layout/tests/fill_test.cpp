#include "synthetic.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>

#include "scribola_doc/document.hpp"

using namespace synthetic;
using scribola_doc::props::Align;
using scribola_doc::props::LineSpacing;
using scribola_doc::props::TabAlign;
using scribola_doc::props::TabStop;
using scribola_layout::contour::WrapObstacle;

namespace {

// Every cluster on exactly one line, lines in order, content inside the span.
void expect_sound(const ParaLayout &p) {
    std::uint64_t next = 0;
    for (const auto &l : p.lines) {
        ASSERT_EQ(l.first, next);
        ASSERT_GE(l.end, l.first);
        next = l.end;
        ASSERT_EQ(l.positions.size(), l.end - l.first + (l.end > l.first || l.positions.size() == 1 ? 1 : 0));
        for (float x : l.positions) ASSERT_TRUE(std::isfinite(x));
        ASSERT_TRUE(std::isfinite(l.height) && std::isfinite(l.baseline));
    }
    EXPECT_EQ(next, p.clusters.size());
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges(const ParaLayout &p) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> v;
    for (const auto &l : p.lines) v.emplace_back(l.first, l.end);
    return v;
}

WrapObstacle box(float l, float t, float r, float b) {
    WrapObstacle o;
    o.left = l, o.top = t, o.right = r, o.bottom = b;
    return o;
}

} // namespace

TEST(FillLines, BreaksAtOpportunitiesAndCutsWhatCannotBreak) {
    struct Case {
        const char *text;
        float width;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> lines;
        std::vector<std::uint8_t> endings;
    };
    const std::vector<Case> cases = {
        {"aaaa bbbb cccc", 60, {{0, 10}, {10, 14}}, {0, 4}},
        {"aaaa bbbb cccc", 1000, {{0, 14}}, {4}},
        {"aaaaaaaaaaaaaaaaaaaa", 50, {{0, 8}, {8, 16}, {16, 20}}, {0, 0, 4}},
        {"aa-bb-cc", 28, {{0, 3}, {3, 6}, {6, 8}}, {0, 0, 4}},
        {"ab\ncd\n", 1000, {{0, 3}, {3, 6}, {6, 6}}, {1, 1, 4}},
        {"", 100, {{0, 0}}, {4}},
        {"a", NAN, {{0, 1}}, {4}},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        auto p = fill(make(c.text), c.width);
        SCOPED_TRACE(c.text);
        expect_sound(p);
        EXPECT_EQ(ranges(p), c.lines);
        std::vector<std::uint8_t> endings;
        for (const auto &l : p.lines) endings.push_back(l.ending);
        EXPECT_EQ(endings, c.endings);
        for (const auto &l : p.lines) {
            EXPECT_FLOAT_EQ(l.height, 10);
            EXPECT_FLOAT_EQ(l.baseline - l.top, 8);
        }
        EXPECT_FLOAT_EQ(p.height, 10 * float(p.lines.size()));
    }
    // Lines keep within the width, trailing spaces aside.
    auto p = fill(make("aaaa bbbb cccc"), 60);
    EXPECT_FLOAT_EQ(p.lines[0].positions[9], 54); // the trailing space hangs at 54..60
    EXPECT_EQ(p.lines[1].positions, (std::vector<float>{0, 6, 12, 18, 24}));
}

TEST(FillLines, TabStopsAndTheirAlignments) {
    struct Case {
        const char *name;
        const char *text;
        std::vector<TabStop> stops;
        float left, first;
        std::size_t probe; // cluster whose x is checked
        float x;
    };
    using TA = TabAlign;
    const std::vector<Case> cases = {
        {"default stop", "a\tb", {}, 0, 0, 2, 36},
        {"past a default stop", "aaaaaa\tb", {}, 0, 0, 7, 72},
        {"left stop", "a\tb", {{50, TA::Left}}, 0, 0, 2, 50},
        {"right stop", "a\tbb", {{100, TA::Right}}, 0, 0, 2, 88},
        {"centre stop", "a\tbb", {{100, TA::Center}}, 0, 0, 2, 94},
        {"decimal stop", "a\tb.b", {{100, TA::Decimal}}, 0, 0, 3, 100},
        {"decimal without a period acts right", "a\tbb", {{100, TA::Decimal}}, 0, 0, 2, 88},
        {"hanging indent", "a\tb", {}, 36, -36, 2, 36},
        {"hanging indent before a later stop", "a\tb", {{60, TA::Left}}, 20, -20, 2, 20},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        auto p = make(c.text);
        p.props.tabs = c.stops;
        p.props.indent_left = c.left, p.props.indent_first = c.first;
        p = fill(std::move(p), 400);
        SCOPED_TRACE(c.name);
        expect_sound(p);
        ASSERT_EQ(p.lines.size(), 1u);
        EXPECT_FLOAT_EQ(p.lines[0].positions[c.probe], c.x);
    }
    // A left stop beyond the right edge wraps the tab once; on its new line it takes no room.
    auto p = make("aaa\tb");
    p.props.tabs = {{300, TabAlign::Left}};
    p = fill(std::move(p), 100);
    expect_sound(p);
    ASSERT_EQ(ranges(p), (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 3}, {3, 5}}));
    EXPECT_EQ(p.clusters[3].width, 0);
    EXPECT_EQ(p.lines[1].positions[1], 0);
    // A tab that starts its line unwrapped goes to its stop; the text wraps after it.
    auto starts = make("\tb");
    starts.props.tabs = {{300, TabAlign::Left}};
    starts = fill(std::move(starts), 100);
    expect_sound(starts);
    ASSERT_EQ(ranges(starts), (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 1}, {1, 2}}));
    EXPECT_EQ(starts.clusters[0].width, 300);
    // A leader is recorded with its tab.
    auto q = make("a\tb");
    q.props.tabs = {{50, TabAlign::Left, scribola_doc::props::TabLeader::Dot}};
    q = fill(std::move(q), 400);
    EXPECT_EQ(q.lines[0].leaders.size(), 1u);
    // A million tabs lay out and stay finite.
    std::string tabs(1000000, '\t');
    auto many = fill(make(tabs), 200);
    expect_sound(many);
}

// A layout filled again (around wraps, at another width) shares the shaping
// of the one it was copied from; filling that gives tabs their widths, or
// any edit, works on a copy of its own and leaves the first layout as it was.
TEST(FillLines, RefilledLayoutsShareTheirShapingUntilOneChangesIt) {
    const auto plain = fill(make("aaaa bbbb cccc dddd"), 400);
    auto narrow = plain;
    EXPECT_TRUE(narrow.clusters.same_as(plain.clusters));
    narrow = fill(std::move(narrow), 50);
    EXPECT_TRUE(narrow.clusters.same_as(plain.clusters)) << "filling lines alone copies no clusters";
    EXPECT_GT(narrow.lines.size(), plain.lines.size());
    EXPECT_EQ(plain.lines.size(), 1u);

    auto tabbed = make("a\tb");
    tabbed.props.tabs = {{50, TabAlign::Left}};
    const auto before = tabbed;
    tabbed = fill(std::move(tabbed), 400);
    EXPECT_FALSE(tabbed.clusters.same_as(before.clusters));
    EXPECT_FLOAT_EQ(tabbed.clusters[1].width, 44); // the tab reaches the stop at 50 after "a"
    EXPECT_EQ(before.clusters[1].width, 0) << "the shared clusters were written through";

    auto edited = plain;
    edited.glyphs.rewrite([](auto &v) { v.push_back({7, 1, 2}); });
    edited.clusters.set_width(0, 99);
    EXPECT_EQ(edited.glyphs.size(), plain.glyphs.size() + 1);
    EXPECT_EQ(plain.clusters[0].width, 6);
    EXPECT_EQ(edited.clusters[0].width, 99);

    // A list item filled again places its own label, not the one it came from.
    auto listed = make("ab");
    listed.props.indent_left = 36, listed.props.indent_first = -36;
    listed.label = ListLabel{"1.", {}, {}, 8, 0, 0, 10};
    auto moved = listed;
    LabelSpec right;
    right.suffix = 2, right.align = 2;
    ParaInput in;
    in.width = 200;
    fill_lines(moved, in, 0, right);
    EXPECT_FLOAT_EQ(std::as_const(moved).label->x, -10);
    EXPECT_FLOAT_EQ(std::as_const(listed).label->x, 0) << "the shared label was written through";
}

TEST(FillLines, AlignmentAndJustification) {
    struct Case {
        Align align;
        float last_x0;  // x of the last line's first cluster
        float first_x1; // x of the first line's second word
    };
    // "aaa bbb ccc" at 50: "aaa bbb " then "ccc".
    const std::vector<Case> cases = {
        {Align::Left, 0, 24},
        {Align::Center, 16, 24 + 4},  // first line free 50-42=8
        {Align::Right, 32, 24 + 8},
        {Align::Justify, 0, 24 + 8},  // the wrapped line's space takes the free room
        {Align::Distribute, 0, 24 + 8},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        auto p = make("aaa bbb ccc");
        p.props.align = c.align;
        p = fill(std::move(p), 50);
        SCOPED_TRACE(int(c.align));
        ASSERT_EQ(p.lines.size(), 2u);
        EXPECT_FLOAT_EQ(p.lines[1].positions[0], c.last_x0);
        if (c.align != Align::Distribute) {
            EXPECT_FLOAT_EQ(p.lines[0].positions[4], c.first_x1);
        }
    }
    // A distributed last line spreads over all its clusters.
    auto d = make("aaa bbb ccc");
    d.props.align = Align::Distribute;
    d = fill(std::move(d), 50);
    EXPECT_FLOAT_EQ(d.lines[1].positions[2] + 6, 50);
    // The trailing space and break take no share: the visible text still
    // reaches the right edge.
    for (const char *text : {"ab\ncd", "aaa bbb ccc"}) {
        auto e = make(text);
        e.props.align = Align::Distribute;
        e = fill(std::move(e), 50);
        SCOPED_TRACE(text);
        const auto &l = e.lines[0];
        const std::size_t last_visible = text[2] == '\n' ? 1 : 6;
        EXPECT_FLOAT_EQ(l.positions[0], 0);
        EXPECT_FLOAT_EQ(l.positions[last_visible] + 6, 50);
    }
    // A width is taken as given, however wide: right-aligned text ends at it.
    auto wide = make("aaa");
    wide.props.align = Align::Right;
    wide = fill(std::move(wide), 2000000);
    EXPECT_FLOAT_EQ(wide.lines[0].positions[2] + 6, 2000000);
}

TEST(FillLines, LineSpacingRulesAndTheGrid) {
    struct Case {
        LineSpacing ls;
        float grid;
        float height, baseline;
    };
    const std::vector<Case> cases = {
        {LineSpacing::multiple(1), 0, 10, 8},
        {LineSpacing::multiple(2), 0, 20, 8},
        {LineSpacing::at_least(20), 0, 20, 18},
        {LineSpacing::at_least(5), 0, 10, 8},
        {LineSpacing::exactly(7), 0, 7, 5}, // the ascent reaches above the band
        {LineSpacing::multiple(1), 18, 18, 8 + 4},
        {LineSpacing::multiple(NAN), 0, 10, 8},
        {LineSpacing::multiple(120), 0, 1200, 8},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        auto p = make("ab");
        p.props.line_spacing = c.ls;
        ParaInput in;
        in.width = 100;
        if (c.grid > 0) in.grid.present = 1, in.grid.line_pitch = c.grid;
        fill_lines(p, in, 0, std::nullopt);
        SCOPED_TRACE(c.height);
        EXPECT_FLOAT_EQ(p.lines[0].height, c.height);
        EXPECT_FLOAT_EQ(p.lines[0].baseline, c.baseline);
    }
}

TEST(FillLines, ABreakSetsTheHeightOnlyOfALineWithNothingElse) {
    // "ab", a break, an empty line of a break alone, then "cd": the breaks are
    // in a run three times the text's height.
    auto p = make("ab\n\ncd");
    StyleRun big = p.style_runs[0];
    big.ascent = 24, big.descent = 6;
    p.style_runs.push_back(big);
    std::vector<Cluster> clusters(p.clusters.begin(), p.clusters.end());
    for (auto &c : clusters)
        if (c.kind == ClusterKind::LineBreak) c.style_run = 1;
    p.clusters = std::move(clusters);
    p = fill(std::move(p), 100);
    expect_sound(p);
    ASSERT_EQ(p.lines.size(), 3u);
    EXPECT_FLOAT_EQ(p.lines[0].height, 10) << "the text's line keeps its own height";
    EXPECT_FLOAT_EQ(p.lines[1].height, 30) << "a line of a break alone takes the break's";
    EXPECT_FLOAT_EQ(p.lines[2].height, 10);
}

TEST(FillLines, FlowsBesideObstacles) {
    // An object in the middle: two segments share the band.
    auto p = fill(make("aaaa bbbb cccc dddd"), 200, {box(60, 0, 140, 15)});
    expect_sound(p);
    ASSERT_GE(p.lines.size(), 2u);
    EXPECT_EQ(p.lines[0].x_end, 60);
    EXPECT_EQ(p.lines[1].x_start, 140);
    EXPECT_EQ(p.lines[1].band_continued, 1);
    EXPECT_EQ(p.lines[0].top, p.lines[1].top);
    for (const auto &l : p.lines) {
        if (l.end > l.first) {
            EXPECT_LE(l.positions[l.end - l.first - 1], l.x_end);
        }
    }
    // A span of 19.9 pt takes nothing, one of 20 pt takes text.
    EXPECT_EQ(fill(make("a"), 100, {box(19.9f, 0, 100, 15)}).lines[0].top, 15);
    auto twenty = fill(make("a"), 100, {box(20, 0, 100, 15)});
    EXPECT_EQ(twenty.lines[0].top, 0);
    EXPECT_EQ(twenty.lines[0].x_end, 20);
    // A word wider than the narrowed span but not the line moves below the object.
    auto below = fill(make("aaaaaaaaaa"), 200, {box(40, 0, 200, 30)});
    EXPECT_EQ(below.lines[0].top, 30);
    EXPECT_EQ(below.lines[0].end, 10u);
    // A top-and-bottom object pushes the text under it.
    WrapObstacle tb = box(0, 0, 10, 25);
    tb.no_beside = 1;
    EXPECT_EQ(fill(make("a"), 100, {tb}).lines[0].top, 25);
    // Hostile obstacles never stall the filler.
    auto hostile = fill(make("aaaa bbbb"), 100, {box(NAN, 0, INFINITY, 1e30f), box(-1e30f, -5, 1e30f, INFINITY)});
    expect_sound(hostile);
}

TEST(FillLines, RightToLeftParagraphsAreMirrored) {
    auto p = make("ab cd", std::vector<std::uint8_t>(5, 1));
    p.props.bidi = true;
    p = fill(std::move(p), 100);
    expect_sound(p);
    const auto &l = p.lines[0];
    ASSERT_EQ(l.pieces.size(), 5u);
    // The first logical cluster stands at the right edge.
    EXPECT_FLOAT_EQ(l.pieces[0].x, 94);
    EXPECT_FLOAT_EQ(l.pieces[4].x, 70);
    EXPECT_EQ(l.rtl, 1);
    EXPECT_EQ(l.x_start, 0);
    EXPECT_EQ(l.x_end, 100);
    // The content end is the last cluster's left edge.
    EXPECT_FLOAT_EQ(l.positions.back(), 70);
    // Mixed levels on a left-to-right line are reordered.
    auto m = fill(make("ab cd", {0, 0, 0, 1, 1}), 100);
    ASSERT_EQ(m.lines[0].pieces.size(), 5u);
    EXPECT_FLOAT_EQ(m.lines[0].pieces[3].x, 24);
    EXPECT_FLOAT_EQ(m.lines[0].pieces[4].x, 18);
}

TEST(FillLines, StopsAfterTwoHundredThousandLines) {
    auto p = fill(make(std::string(250000, '\n')), 100);
    EXPECT_EQ(p.lines.size(), 200001u);
    EXPECT_EQ(p.lines.back().end, 200001u);
}

TEST(FillLines, HyphenPointsAndTheHyphenationZone) {
    struct Case {
        const char *name;
        float width;
        std::uint32_t point;
        std::uint64_t first_end;
        bool hyphenated;
    };
    // "aaaa bbbbbbbb": the space breaks at x 30; hyphen points inside the long word.
    const std::vector<Case> cases = {
        {"plain break within the zone wins", 45, 6, 5, false},
        {"hyphen point beyond the zone", 60, 8, 9, true},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        auto p = make("aaaa bbbbbbbb");
        p.clusters.rewrite([&](auto &v) { v[c.point].break_after = 1; });
        p.hyphen_points = {c.point};
        p = fill(std::move(p), c.width);
        SCOPED_TRACE(c.name);
        expect_sound(p);
        EXPECT_EQ(p.lines[0].end, c.first_end);
        EXPECT_EQ(p.lines[0].hyphenated, c.hyphenated ? 1u : 0u);
    }
}

// Paragraphs filled under a document's settings.
namespace {

template <class Edit> std::shared_ptr<const scribola_doc::Document> doc_with(Edit edit) {
    auto doc = std::make_shared<scribola_doc::Document>(scribola_doc::Document::new_());
    edit(doc->settings.mut());
    return doc;
}

ParaLayout fill_in(ParaLayout p, float width, std::shared_ptr<const scribola_doc::Document> doc) {
    ParaInput in;
    in.width = width;
    in.document = std::move(doc);
    fill_lines(p, in, 0, std::nullopt);
    return p;
}

} // namespace

// The document's settings decide whether justified spaces may shrink, how
// wide the hyphenation zone is and how many hyphenated lines may follow
// each other.
TEST(FillLines, DocumentSettingsGovernShrinkingZoneAndHyphenRuns) {
    // "aaa bbb ccc" is 66 wide: at 64 it fits only by squeezing its spaces.
    struct Shrink {
        std::uint32_t compat;
        std::size_t lines;
    };
    for (const Shrink &c : {Shrink{15, 1}, Shrink{14, 2}, Shrink{11, 2}}) {
        auto p = make("aaa bbb ccc");
        p.props.align = Align::Justify;
        p = fill_in(std::move(p), 64, doc_with([&](auto &s) { s.compat_mode = c.compat; }));
        SCOPED_TRACE(c.compat);
        expect_sound(p);
        EXPECT_EQ(p.lines.size(), c.lines);
    }
    // The plain break 15 pt before the edge: inside the default 18 pt zone,
    // outside a 10 pt one.
    for (float zone : {18.0f, 10.0f}) {
        auto p = make("aaaa bbbbbbbb");
        p.clusters.rewrite([](auto &v) { v[6].break_after = 1; });
        p.hyphen_points = {6};
        p = fill_in(std::move(p), 45, doc_with([&](auto &s) { s.hyphenation_zone = zone; }));
        SCOPED_TRACE(zone);
        EXPECT_EQ(p.lines[0].hyphenated, zone < 15 ? 1u : 0u);
    }
    // Four-letter pieces, each line ending at a hyphen point unless the
    // limit forbids another hyphenated line in a row.
    struct Limit {
        std::uint32_t limit;
        std::vector<std::uint8_t> hyphenated;
    };
    for (const Limit &c : {Limit{0, {1, 1, 1, 0}}, Limit{1, {1, 0, 1, 0}}, Limit{2, {1, 1, 0, 0}}}) {
        auto p = make("aaaabbbbccccdddd");
        for (std::uint32_t k : {3u, 7u, 11u}) {
            p.clusters.rewrite([&](auto &v) { v[k].break_after = 1; });
            p.hyphen_points.push_back(k);
        }
        p = fill_in(std::move(p), 27, doc_with([&](auto &s) { s.consecutive_hyphen_limit = c.limit; }));
        SCOPED_TRACE(c.limit);
        expect_sound(p);
        std::vector<std::uint8_t> got;
        for (const auto &l : p.lines) got.push_back(l.hyphenated);
        EXPECT_EQ(got, c.hyphenated);
    }
}

TEST(FillLines, ListLabelsTakeTheirPlaceBeforeTheText) {
    struct Case {
        std::uint8_t suffix, align;
        float tab_pos;
        float label_x, text_x;
    };
    // The label is 10 wide; the line starts at 36 (left indent 36, hanging 36 → first line at 0).
    const std::vector<Case> cases = {
        {0, 0, 0, 0, 36},   // tab to the hanging indent
        {0, 0, 20, 0, 20},  // the label's own tab position comes first
        {1, 0, 0, 0, 12.5f}, // a space of a quarter of the size
        {2, 0, 0, 0, 10},   // nothing
        {2, 2, 0, -10, 0},  // right-aligned label ends at the line start
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        auto p = make("ab");
        p.props.indent_left = 36, p.props.indent_first = -36;
        p.label = ListLabel{"1.", {}, {}, 8, 0, 0, 10};
        LabelSpec spec;
        spec.suffix = c.suffix, spec.align = c.align;
        spec.tab_set = c.tab_pos > 0, spec.tab_pos = c.tab_pos;
        ParaInput in;
        in.width = 200;
        fill_lines(p, in, 0, spec);
        SCOPED_TRACE(int(c.suffix) * 10 + c.align);
        EXPECT_FLOAT_EQ(p.label->x, c.label_x);
        EXPECT_FLOAT_EQ(p.lines[0].positions[0], c.text_x);
    }
}

// Under the exactly rule the label's runs set the baseline; the line's
// descent stays its text's.
TEST(FillLines, ExactlySpacedLabelsLeaveTheTextsDescent) {
    auto p = make("ab");
    StyleRun deep = p.style_runs[0];
    deep.descent = 5;
    p.style_runs.push_back(deep);
    p.props.line_spacing = LineSpacing::exactly(12);
    p.label = ListLabel{"1.", {}, {LabelRun{"1.", 0, 0, 1}}, 8, 1, 0, 10};
    LabelSpec spec;
    spec.suffix = 2;
    ParaInput in;
    in.width = 200;
    fill_lines(p, in, 0, spec);
    EXPECT_FLOAT_EQ(p.lines[0].height, 12);
    EXPECT_FLOAT_EQ(p.lines[0].baseline, 7);
    EXPECT_FLOAT_EQ(p.lines[0].descent, 2);
}

// A display equation is aligned by its own justification, also when it is
// wider than the line.
TEST(FillLines, DisplayEquationsFollowTheirJustification) {
    struct Case {
        std::uint8_t jc;
        float x;
    };
    const std::vector<Case> cases = {{1, -50}, {2, 0}, {3, -100}};
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        auto p = make("");
        Cluster eq;
        eq.kind = ClusterKind::Object, eq.start = 0, eq.end = 3, eq.width = 500;
        p.clusters = std::vector<Cluster>{eq};
        p.text_len = 3;
        p.display_equations = std::vector<std::pair<std::uint64_t, std::uint8_t>>{{0, c.jc}};
        p = fill(std::move(p), 400);
        ASSERT_EQ(p.lines.size(), 1u);
        EXPECT_FLOAT_EQ(p.lines[0].positions[0], c.x);
    }
}

// A justified line that ends in a line break is spread to the right edge
// unless the document asks to keep such lines as they are.
TEST(FillLines, JustifiedLineBeforeALineBreakFollowsTheDocument) {
    auto make_para = [](Align a) {
        auto p = make("aaa bbb ccc\nddd");
        p.props.align = a;
        return p;
    };
    const auto left = fill_in(make_para(Align::Left), 100, doc_with([](auto &) {}));
    struct Case {
        bool keep;
        bool spread;
    };
    const std::vector<Case> cases = {{false, true}, {true, false}};
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        const auto p =
            fill_in(make_para(Align::Justify), 100, doc_with([&](auto &s) { s.do_not_expand_shift_return = c.keep; }));
        SCOPED_TRACE(c.keep);
        expect_sound(p);
        ASSERT_EQ(p.lines.size(), 2u);
        ASSERT_EQ(p.lines[0].ending, 1);
        if (c.spread) {
            EXPECT_FLOAT_EQ(p.lines[0].positions[11], 100) << "the line's text reaches the right edge";
            EXPECT_FLOAT_EQ(p.lines[0].positions[4], 24 + 17);
        } else {
            EXPECT_EQ(p.lines[0].positions, left.lines[0].positions);
        }
        EXPECT_EQ(p.lines[1].positions, left.lines[1].positions) << "the last line stays as it is";
    }
}

TEST(FillLines, AnAddressTooLongForItsLineDividesAtItsSlashesOnlyWhenItOpensTheParagraph) {
    struct Case {
        const char *text;
        std::vector<std::uint32_t> slashes; // the clusters that end a slash inside the word
        std::vector<std::pair<std::uint64_t, std::uint64_t>> lines;
    };
    // Five characters fit a line.
    const std::vector<Case> cases = {
        {"aa/bbbb/cc", {2, 7}, {{0, 3}, {3, 8}, {8, 10}}},
        {"aa/bbbb/cc", {}, {{0, 5}, {5, 10}}},
        // After other words the address fills its lines character by character.
        {"x aa/bbbb/cc", {4, 9}, {{0, 2}, {2, 7}, {7, 12}}},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        auto made = make(c.text);
        made.word_breaks = c.slashes;
        auto p = fill(std::move(made), 30);
        expect_sound(p);
        EXPECT_EQ(ranges(p), c.lines);
    }
}
