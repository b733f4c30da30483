// Page layout with a font of round metrics: every character is 5 pt wide at
// 10 pt and every line exactly 12 pt tall, so breaks are counted by hand.
#include "../src/page/notes_lines.hpp"
#include "../src/page/page_ops.hpp"
#include "round_page.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_doc/section.hpp"
#include "scribola_layout/cache.hpp"
#include "scribola_layout/page.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <tuple>

using namespace scribola_layout;
using scribola_doc::Block;
using scribola_doc::BlockRef;
using scribola_doc::CharProps;
using scribola_doc::Paragraph;
using scribola_doc::SectionProps;
using scribola_doc::StoryRef;
using scribola_doc::section::SectionStart;

namespace {

// A paragraph of `lines` lines at a text width of 100 pt (20 characters):
// four words of four letters fill one line.
Paragraph page_para(int lines, const std::string &word = "abcd") {
    return round_page::para(lines, "", 0, 0, word);
}

using PageEnv = round_page::Env;
using PageStretch = round_page::Stretch;
SectionProps page_small() { return round_page::small_page(); }
std::vector<PageStretch> page_stretches(const DocLayout &d, std::uint32_t b) { return round_page::stretches(d, b); }
const Placed::Lines &page_stretch_at(const DocLayout &d, std::uint32_t b, std::size_t k) {
    return round_page::stretch(d, b, k);
}

} // namespace

TEST(PageLayout, LinesFillPagesAndContinueOnTheNext) {
    PageEnv e;
    e.add(page_para(3));
    e.add(page_para(20));
    auto d = e.run();
    ASSERT_EQ(d.pages.size(), 3u);
    EXPECT_EQ(page_stretches(d, 0), (std::vector<PageStretch>{{0, 0, 3}}));
    EXPECT_EQ(page_stretches(d, 1), (std::vector<PageStretch>{{0, 0, 5}, {1, 5, 13}, {2, 13, 20}}));
    // A stretch's y is the page y of the top of its first shown line.
    EXPECT_FLOAT_EQ(page_stretch_at(d, 1, 0).y, 50 + 36);
    EXPECT_FLOAT_EQ(page_stretch_at(d, 1, 1).y, 50);
    EXPECT_FLOAT_EQ(page_stretch_at(d, 1, 1).x, 50);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(d.pages[i].number, i + 1);
        EXPECT_EQ(d.pages[i].body, (Rect{50, 50, 100, 100}));
    }
}

namespace {

// A paragraph of n words of four letters.
Paragraph page_words(int n, const std::string &tail = "") {
    Paragraph p = page_para(1);
    std::string text;
    for (int i = 0; i < n; ++i) text += (i ? " " : "") + std::string("abcd");
    text += tail;
    CharProps c = p.mark;
    Paragraph q = Paragraph::with_text(text, c);
    q.mark = c, q.props = p.props;
    return q;
}

std::vector<std::uint32_t> page_numbers(const DocLayout &d) {
    std::vector<std::uint32_t> v;
    for (const auto &p : d.pages) v.push_back(p.number);
    return v;
}

} // namespace

TEST(PageLayout, ParagraphsLaidOutAlikeShareOneRecord) {
    PageEnv e;
    e.add(page_words(3));
    e.add(page_words(3)); // another paragraph of the same text
    e.add(page_words(3, "x"));
    Paragraph kept = page_words(3);
    kept.props.keep_next = true; // same lines, another formatting
    e.add(kept);
    e.add(page_words(3));
    auto d = e.run();
    const auto layout_of = [&](std::uint32_t b) { return page_stretch_at(d, b, 0).layout.get(); };
    EXPECT_EQ(layout_of(0), layout_of(1));
    EXPECT_EQ(layout_of(0), layout_of(4));
    EXPECT_NE(layout_of(0), layout_of(2));
    EXPECT_NE(layout_of(0), layout_of(3));
    EXPECT_TRUE(layout_of(3)->props.keep_next);
    EXPECT_FALSE(layout_of(0)->props.keep_next);
}

TEST(PageLayout, SectionStartsBlankPagesAndNumberRestarts) {
    struct Case {
        const char *name;
        SectionStart start;
        std::optional<std::uint32_t> restart;
        bool even_odd;
        std::vector<std::uint32_t> numbers; // of the pages made
        std::size_t second_page;            // page index of the second section's paragraph
    };
    const Case cases[] = {
        {"new page", SectionStart::NextPage, {}, false, {1, 2}, 1},
        {"continuous", SectionStart::Continuous, {}, false, {1}, 0},
        {"odd page after page 1", SectionStart::OddPage, {}, false, {1, 2, 3}, 2},
        {"even page after page 1", SectionStart::EvenPage, {}, false, {1, 2}, 1},
        {"odd page restarting at 2 becomes 3", SectionStart::OddPage, 2, false, {1, 3}, 1},
        {"odd page restart with distinct even headers", SectionStart::OddPage, 2, true, {1, 2, 3}, 2},
        {"restart at 7", SectionStart::NextPage, 7, false, {1, 7}, 1},
        {"restart at 1 on an odd count with distinct even headers", SectionStart::NextPage, 1, true, {1, 2, 1}, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PageEnv e;
        e.doc.settings.mut().even_odd_headers = c.even_odd;
        e.add(page_para(3));
        e.end_section(page_small());
        e.add(page_para(2));
        e.doc.last_section.mut().start = c.start;
        e.doc.last_section.mut().page_num_start = c.restart;
        auto d = e.run();
        EXPECT_EQ(page_numbers(d), c.numbers);
        ASSERT_EQ(page_stretches(d, 1).size(), 1u);
        EXPECT_EQ(std::get<0>(page_stretches(d, 1)[0]), c.second_page);
        if (c.start == SectionStart::Continuous) {
            EXPECT_FLOAT_EQ(page_stretch_at(d, 1, 0).y, 50 + 36);
        }
    }
}

TEST(PageLayout, BreaksAndColumns) {
    // 300 pt wide: a text area of 200 pt in two columns of 90 pt with 20 pt
    // between them; 18 characters, three words, to a line.
    SectionProps two = page_small();
    two.page_w = 300;
    two.columns.count = 2, two.columns.space = 20;
    {
        SCOPED_TRACE("a paragraph runs on in the second column");
        PageEnv e;
        e.doc.last_section = two;
        e.add(page_words(30)); // 10 lines
        auto d = e.run();
        ASSERT_EQ(d.pages.size(), 1u);
        EXPECT_EQ(page_stretches(d, 0), (std::vector<PageStretch>{{0, 0, 8}, {0, 8, 10}}));
        EXPECT_FLOAT_EQ(page_stretch_at(d, 0, 1).x, 50 + 110);
        EXPECT_FLOAT_EQ(page_stretch_at(d, 0, 1).y, 50);
    }
    {
        SCOPED_TRACE("a column break, then a page break");
        PageEnv e;
        e.doc.last_section = two;
        e.add(page_words(3, "\x0E"));
        e.add(page_words(3, "\x0C"));
        e.add(page_words(3));
        auto d = e.run();
        ASSERT_EQ(d.pages.size(), 2u);
        EXPECT_FLOAT_EQ(page_stretch_at(d, 1, 0).x, 50 + 110);
        EXPECT_EQ(std::get<0>(page_stretches(d, 1)[0]), 0u);
        EXPECT_EQ(std::get<0>(page_stretches(d, 2)[0]), 1u);
        EXPECT_FLOAT_EQ(page_stretch_at(d, 2, 0).y, 50);
    }
    {
        SCOPED_TRACE("the empty page a page break leaves before a new-page section is dropped");
        PageEnv e;
        e.add(page_para(1));
        e.add(page_words(0, "\x0C"));
        e.end_section(page_small());
        e.add(page_para(1));
        auto d = e.run();
        EXPECT_EQ(page_numbers(d), (std::vector<std::uint32_t>{1, 2}));
        EXPECT_EQ(std::get<0>(page_stretches(d, 2)[0]), 1u);
    }
    {
        SCOPED_TRACE("columns before a continuous section are balanced; it starts below the lowest");
        PageEnv e;
        e.doc.last_section = two;
        e.add(page_words(30)); // 10 lines: 8 and 2 unbalanced
        e.end_section(two);
        e.add(page_words(3));
        e.doc.last_section = page_small();
        e.doc.last_section.mut().start = SectionStart::Continuous;
        auto d = e.run();
        EXPECT_EQ(page_stretches(d, 0), (std::vector<PageStretch>{{0, 0, 5}, {0, 5, 10}}));
        ASSERT_EQ(page_stretches(d, 1).size(), 1u);
        EXPECT_EQ(std::get<0>(page_stretches(d, 1)[0]), 0u);
        EXPECT_FLOAT_EQ(page_stretch_at(d, 1, 0).y, 50 + 5 * 12);
        // Eleven lines end within one line of each other: 6 and 5.
        PageEnv odd;
        odd.doc.last_section = two;
        odd.add(page_words(33));
        odd.end_section(two);
        odd.add(page_words(3));
        odd.doc.last_section = page_small();
        odd.doc.last_section.mut().start = SectionStart::Continuous;
        EXPECT_EQ(page_stretches(odd.run(), 0), (std::vector<PageStretch>{{0, 0, 6}, {0, 6, 11}}));
        // A column break on the page keeps the columns as they are.
        PageEnv broken;
        broken.doc.last_section = two;
        broken.add(page_words(3, "\x0E"));
        broken.add(page_words(12));
        broken.end_section(two);
        broken.add(page_words(3));
        broken.doc.last_section = page_small();
        broken.doc.last_section.mut().start = SectionStart::Continuous;
        EXPECT_EQ(page_stretches(broken.run(), 1), (std::vector<PageStretch>{{0, 0, 4}}));
    }
}

// A page dropped because it stayed empty before a new-page section leaves
// no rules behind: the page before it drew its own when the dropped page
// opened.
TEST(PageLayout, ADroppedPageDrawsNoColumnRules) {
    SectionProps two = page_small();
    two.page_w = 300;
    two.columns.count = 2, two.columns.space = 20, two.columns.separator = true;
    PageEnv e;
    e.add(page_words(3));
    e.end_section(two);
    e.add(page_words(3, "\x0C"));
    SectionProps continuous = two;
    continuous.start = SectionStart::Continuous;
    e.end_section(continuous);
    e.add(page_words(3));
    e.doc.last_section = page_small();
    const auto d = e.run();
    ASSERT_EQ(d.pages.size(), 2u);
    std::vector<std::pair<float, float>> rules; // (top, bottom) of the rules between the columns
    for (const auto &it : d.pages[0].items)
        if (const auto *r = std::get_if<Placed::Rule>(&it.v); r && r->from.first == r->to.first && r->from.first == 150)
            rules.emplace_back(r->from.second, r->to.second);
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_FLOAT_EQ(rules[0].first, 50);
    EXPECT_FLOAT_EQ(rules[0].second, rules[1].first);
    EXPECT_FLOAT_EQ(rules[1].second, d.pages[0].body.y + d.pages[0].body.height);
}

TEST(PageLayout, DecorationsAndTheEmptyDocument) {
    PageEnv e;
    SectionProps s = page_small();
    s.page_w = 300;
    s.columns.count = 2, s.columns.space = 20, s.columns.separator = true;
    scribola_doc::props::Border b;
    b.style = scribola_doc::props::BorderStyle::Single, b.width = 1, b.space = 4;
    s.page_borders = scribola_doc::section::PageBorders{};
    s.page_borders->borders.top = s.page_borders->borders.bottom = b;
    e.doc.last_section = s;
    auto d = e.run();
    ASSERT_EQ(d.pages.size(), 1u);
    EXPECT_TRUE(d.lines.empty());
    const auto &items = d.pages[0].items;
    ASSERT_EQ(items.size(), 3u); // two border lines and one column separator
    const auto &top = std::get<Placed::Rule>(items[0].v);
    // Page borders lie their space from the page edge; an absent side border
    // stands 24 pt in.
    EXPECT_EQ(top.from, (std::pair<float, float>{24, 4}));
    EXPECT_FLOAT_EQ(top.to.first, 300 - 24);
    const auto &sep = std::get<Placed::Rule>(items[2].v);
    EXPECT_FLOAT_EQ(sep.width, 0.5f);
    EXPECT_FLOAT_EQ(sep.from.first, 50 + 100);
    EXPECT_EQ(sep.from, (std::pair<float, float>{150, 50}));
    EXPECT_EQ(sep.to, (std::pair<float, float>{150, 150}));
}

TEST(PageLayout, ContinuousViewsAndTheirSizes) {
    struct Case {
        std::uint8_t view;
        float width, height;
        float page_w, page_h;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Web: one page as tall as its content plus 36. Read: pages of the view size.
    const Case cases[] = {
        {ViewWeb, 100, 0, 144, 18 + 10 * 12 + 36},
        {ViewDraft, nan, 0, 300, 18 + 4 * 12 + 36}, // 300 - 36 = 264 pt: 52 characters, 10 words a line
        {ViewRead, 138, 300, 144, 300},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.view));
        PageEnv e;
        e.add(page_para(10));
        e.options.view_mode = c.view;
        e.options.view_width = c.width, e.options.view_height = c.height;
        auto d = e.run();
        ASSERT_FALSE(d.pages.empty());
        EXPECT_FLOAT_EQ(d.pages[0].width, c.page_w);
        EXPECT_FLOAT_EQ(d.pages[0].height, c.page_h);
        EXPECT_EQ(d.pages[0].items.size() >= 1, true);
    }
}

TEST(PageLayout, HiddenEmptyParagraphsTakeNoRoom) {
    for (bool show : {false, true}) {
        PageEnv e;
        e.add(page_para(1));
        Paragraph hidden = page_words(0);
        hidden.mark.hidden = true;
        e.add(hidden);
        e.add(page_para(1));
        e.options.show_hidden = show;
        auto d = e.run();
        EXPECT_FLOAT_EQ(page_stretch_at(d, 2, 0).y, show ? 50 + 24 : 50 + 12) << show;
    }
    // The paragraph after a hidden one is spaced from the paragraph before
    // it: 20 after the first collapses the 12 before the third.
    for (bool show : {false, true}) {
        PageEnv e;
        Paragraph first = page_para(1);
        first.props.space_after = 20;
        e.add(first);
        Paragraph hidden = page_words(0);
        hidden.mark.hidden = true;
        hidden.props.space_after = 0;
        e.add(hidden);
        Paragraph third = page_para(1);
        third.props.space_before = 12;
        e.add(third);
        e.options.show_hidden = show;
        auto d = e.run();
        EXPECT_FLOAT_EQ(page_stretch_at(d, 2, 0).y, show ? 50 + 12 + 20 + 12 + 12 : 50 + 12 + 20) << show;
    }
}

TEST(PageLayout, VerticalAlignmentOfAPage) {
    using scribola_doc::section::SectionVAlign;
    // Three one-line paragraphs: 36 pt of text, 64 pt free.
    struct Case {
        SectionVAlign align;
        float y0, y1, y2;
    };
    const Case cases[] = {
        {SectionVAlign::Top, 50, 62, 74},
        {SectionVAlign::Center, 82, 94, 106},
        {SectionVAlign::Bottom, 114, 126, 138},
        {SectionVAlign::Justify, 50, 62 + 32, 74 + 64},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.align));
        PageEnv e;
        e.doc.last_section.mut().valign = c.align;
        for (int i = 0; i < 3; ++i) e.add(page_para(1));
        auto d = e.run();
        EXPECT_FLOAT_EQ(page_stretch_at(d, 0, 0).y, c.y0);
        EXPECT_FLOAT_EQ(page_stretch_at(d, 1, 0).y, c.y1);
        EXPECT_FLOAT_EQ(page_stretch_at(d, 2, 0).y, c.y2);
    }
}

TEST(PageLayout, HostileValuesStillGivePages) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char *name;
        void (*change)(SectionProps &, Paragraph &);
    };
    const Case cases[] = {
        {"NaN lengths", [](SectionProps &s, Paragraph &p) {
             const float n = std::numeric_limits<float>::quiet_NaN();
             s.page_w = s.margin_left = s.margin_top = s.gutter = s.columns.space = n;
             p.props.space_before = p.props.space_after = n;
         }},
        {"zero page", [](SectionProps &s, Paragraph &) { s.page_w = s.page_h = 0; }},
        {"huge page", [](SectionProps &s, Paragraph &) { s.page_w = s.page_h = 1e30f; }},
        {"infinite page", [](SectionProps &s, Paragraph &) { s.page_h = std::numeric_limits<float>::infinity(); }},
        {"64 columns", [](SectionProps &s, Paragraph &) { s.columns.count = 64; }},
        {"negative margins", [](SectionProps &s, Paragraph &) { s.margin_top = -1e9f, s.margin_bottom = -5; }},
        {"30,000-pt picture", [](SectionProps &, Paragraph &p) {
             scribola_doc::InlineObject::Image img;
             img.w = img.h = 30000;
             p.text += "\xEF\xBF\xBC";
             p.runs.back().len += 3;
             p.objects.push_back(scribola_doc::InlineObject(img));
         }},
    };
    (void)nan, (void)inf;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PageEnv e;
        Paragraph p = page_para(12);
        c.change(e.doc.last_section.mut(), p);
        e.add(p);
        e.add(page_para(2));
        auto d = e.run();
        ASSERT_FALSE(d.pages.empty());
        for (const auto &page : d.pages) {
            EXPECT_TRUE(std::isfinite(page.body.x) && std::isfinite(page.body.y));
            EXPECT_GE(page.body.width, 18);
            EXPECT_GE(page.body.height, 36);
        }
        // Every line of both paragraphs is placed once.
        for (std::uint32_t b : {0u, 1u}) {
            std::uint64_t next = 0;
            for (const auto &[page, first, end] : page_stretches(d, b)) {
                EXPECT_EQ(first, next);
                next = end;
            }
            EXPECT_EQ(next, page_stretch_at(d, b, 0).layout->lines.size());
        }
    }
}

TEST(PageLayout, PassRetriesAreBounded) {
    scribola_doc::Document doc = scribola_doc::Document::new_();
    struct Case {
        const char *name;
        bool multi;
        int kind; // 0 counts never settle, 1 floats never settle, 2 note pages never settle
        int passes;
    };
    const Case cases[] = {
        {"three page-count restarts", false, 0, 4},
        {"three float re-runs", false, 1, 4},
        {"three footnote passes", true, 2, 3},
        {"a settled document runs once", false, 3, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        const std::uint32_t note = doc.add_part(scribola_doc::PartKind::Footnote, {});
        auto d = run_passes(doc, c.multi,
                            [&](const NotePages &, const PageCounts &counts, bool may_count, const FloatMap &,
                                bool may_move) -> PassOutcome {
                                ++calls;
                                if (c.kind == 0 && may_count) return PassRecount{PageCounts{{counts.total + 1}, counts.total + 1}};
                                if (c.kind == 1 && may_move) {
                                    FloatMap m;
                                    m[0].emplace_back(0, 0, FloatInfo{float(calls) * 100, 0, 10, 10});
                                    return FloatsMoved{m};
                                }
                                DocLayout l;
                                l.pages.emplace_back();
                                if (c.kind == 2) {
                                    // The note lands one page further on every pass.
                                    l.pages.resize(std::size_t(calls) + 1);
                                    l.pages.back().items.push_back({Placed::Lines{{0}, StoryRef::part(note)}});
                                }
                                l.placements = std::size_t(calls);
                                return PassDone{l};
                            });
        EXPECT_EQ(calls, c.passes);
        EXPECT_EQ(d.placements, std::size_t(c.passes));
    }
}

// A section's pages are those holding any of its body content: a page with
// only a floating picture or only a table's cells counts, a rule or the
// content of another story does not.
TEST(PageLayout, SectionPagesCountEveryKindOfBodyContent) {
    PassCtx pass;
    pass.sections = {{0, page_small()}, {1, page_small()}, {2, page_small()}};
    const auto lines = [](StoryRef story, std::uint32_t block) {
        return Placed{Placed::Lines{{block}, story}};
    };
    const auto picture = [](StoryRef story, std::uint32_t block) {
        Placed::Object o;
        o.path = {block};
        o.story = story;
        return Placed{o};
    };
    std::vector<Page> pages(5);
    pages[0].items = {lines(StoryRef::body(), 0)};
    pages[1].items = {picture(StoryRef::body(), 1)};
    pages[2].items = {Placed{Placed::TableBox{{1, 0, 0}, StoryRef::body()}}};
    pages[3].items = {Placed{Placed::Rule{}}, lines(StoryRef::part(4), 2), picture(StoryRef::part(4), 2)};
    pages[4].items = {lines(StoryRef::body(), 0), picture(StoryRef::body(), 2)};
    const PageCounts counts = pageflow::count_pages(pass, pages);
    EXPECT_EQ(counts.sections, (std::vector<std::uint32_t>{2, 2, 1}));
    EXPECT_EQ(counts.total, 5u);
}

// A footnote's first page is where any of its content stands first, a cell
// of a table in it as well as its lines.
TEST(PageLayout, FootnotePagesCountTheirTables) {
    scribola_doc::Document doc = scribola_doc::Document::new_();
    const std::uint32_t note = doc.add_part(scribola_doc::PartKind::Footnote, {});
    std::vector<NotePages> given;
    (void)run_passes(doc, true,
               [&](const NotePages &notes, const PageCounts &, bool, const FloatMap &, bool) -> PassOutcome {
                   given.push_back(notes);
                   DocLayout l;
                   l.pages.resize(3);
                   l.pages[1].items.push_back({Placed::TableBox{{0}, StoryRef::part(note)}});
                   l.pages[2].items.push_back({Placed::Lines{{0, 0, 0, 0}, StoryRef::part(note)}});
                   return PassDone{l};
               });
    ASSERT_EQ(given.size(), 2u) << "the second pass finds the pages the first gave it";
    EXPECT_EQ(given[1], (NotePages{{note, 1}}));
}

TEST(PageLayout, RememberedFloatPlacesOnlyGrow) {
    FloatMap remembered;
    remembered[2].emplace_back(1, 0, FloatInfo{100, 100, 50, 50});
    FloatMap found;
    found[2].emplace_back(1, 0, FloatInfo{100.4f, 100, 50, 50}); // within half a point
    merge_float_map(remembered, found);
    EXPECT_FLOAT_EQ(std::get<2>(remembered[2][0]).x, 100);
    found[2][0] = {1, 0, FloatInfo{120, 90, 50, 50}};
    found[5].emplace_back(3, 1, FloatInfo{0, 0, 5, 5});
    merge_float_map(remembered, found);
    const auto &u = std::get<2>(remembered[2][0]);
    EXPECT_EQ((std::array<float, 4>{u.x, u.y, u.w, u.h}), (std::array<float, 4>{100, 90, 70, 60}));
    EXPECT_FALSE(u.contour);
    EXPECT_EQ(remembered[5].size(), 1u);
}

TEST(PageLayout, OpeningPages) {
    SectionProps s = page_small();
    s.line_numbers = scribola_doc::section::LineNumbering{};
    PageFlow flow;
    flow.section_props = &s;
    flow.footer_height = 70; // a footer 20 pt below the body top
    flow.line_number = 9;
    new_page(flow, 0, 50);
    EXPECT_FLOAT_EQ(flow.pages[0].body.height, 36);
    EXPECT_FLOAT_EQ(flow.bottom, 86);
    EXPECT_EQ(flow.line_number, 0u); // numbering restarts on every page
    flow.page_number = UINT32_MAX;
    new_page(flow, 0, 50);
    EXPECT_EQ(flow.pages[1].number, UINT32_MAX);
    flow.restart_number = 4;
    new_page(flow, 0, 50);
    new_page(flow, 0, 50);
    EXPECT_EQ(flow.pages[2].number, 4u);
    EXPECT_EQ(flow.pages[3].number, 5u);
    // Notes waiting for a page take their room from its bottom: the
    // separator's rule with its room either side, and the notes.
    flow.footer_height = std::numeric_limits<float>::max();
    flow.carried_notes.push_back(NoteBox{{}, 7, 20, false});
    new_page(flow, 0, 50);
    const float room = 2 * notes::SEPARATOR_GAP + 0.5f;
    EXPECT_FLOAT_EQ(flow.bottom, 150 - (room + 20));
    place_notes(flow);
    const auto &rule = std::get<Placed::Rule>(flow.pages.back().items.back().v);
    EXPECT_EQ(rule.from, (std::pair<float, float>{50, 150 - (room + 20) + notes::SEPARATOR_GAP + 0.25f}));
    EXPECT_FLOAT_EQ(rule.to.first - rule.from.first, 144);
}

TEST(PageLayout, TurningPlacedItems) {
    auto rect_of = [](const Placed &p) {
        const auto &f = std::get<Placed::Fill>(p.v);
        return std::array<float, 4>{f.x, f.y, f.w, f.h};
    };
    Placed a{Placed::Fill{{}, 10, 20, 30, 40}}, b = a;
    a.turn(1, 100, 0);
    b.turn(2, 0, 100);
    EXPECT_EQ(rect_of(a), (std::array<float, 4>{40, 10, 40, 30}));
    EXPECT_EQ(rect_of(b), (std::array<float, 4>{20, 60, 40, 30}));
    EXPECT_FALSE(a.turned_bounds());

    Placed lines{Placed::Lines{{0}, StoryRef::body(), nullptr, 0, 0, 5, 7}};
    EXPECT_FALSE(lines.turned_bounds());
    lines.turn(2, 0, 0);
    lines.turn(1, 0, 0);
    EXPECT_EQ(std::get<Placed::Lines>(lines.v).turn, 2); // the first turn stays
}

TEST(PageLayout, TurnedSectionsComeBackUpright) {
    PageEnv e;
    e.doc.last_section.mut().page_h = 300;
    e.doc.last_section.mut().text_direction = scribola_doc::props::TextDirection::Down;
    e.add(page_para(1));
    auto d = e.run();
    ASSERT_EQ(d.pages.size(), 1u);
    EXPECT_FLOAT_EQ(d.pages[0].width, 200);
    EXPECT_FLOAT_EQ(d.pages[0].height, 300);
    EXPECT_EQ(d.pages[0].body, (Rect{50, 50, 100, 200}));
    const auto &l = page_stretch_at(d, 0, 0);
    EXPECT_EQ(l.turn, 1);
    EXPECT_FLOAT_EQ(l.x, 150);
    EXPECT_FLOAT_EQ(l.y, 50);
    // The line runs down the page: 20 characters of 5 pt over the 200 pt body.
    auto box = d.pages[0].items[0].turned_bounds();
    ASSERT_TRUE(box);
    EXPECT_FLOAT_EQ((*box)[0], 150 - 12);

    // A text box turns with the page; its text follows it, upright, its
    // insets from the box's corner.
    const auto story = e.doc.add_part(scribola_doc::PartKind::TextBox,
                                      scribola_doc::Blocks{BlockRef(Block(page_para(0, "ab")))});
    scribola_doc::InlineObject::Shape shape;
    shape.w = 60, shape.h = 30, shape.story = story;
    shape.float_.wrap = scribola_doc::para::WrapMode::InFrontOfText;
    shape.float_.h_rel = shape.float_.v_rel = scribola_doc::wrap::RelativeFrom::Page;
    shape.float_.x = 70, shape.float_.y = 80;
    Paragraph p = page_para(1);
    ASSERT_TRUE(p.insert_object(0, scribola_doc::InlineObject(shape), round_page::chars()));
    e.doc.body = {};
    e.add(std::move(p));
    d = e.run();
    ASSERT_EQ(d.pages.size(), 1u);
    const Placed::Object *rec = nullptr;
    const Placed::Lines *text = nullptr;
    for (const auto &it : d.pages[0].items) {
        if (const auto *o = std::get_if<Placed::Object>(&it.v); o && o->text_box) rec = o;
        if (const auto *t = std::get_if<Placed::Lines>(&it.v); t && t->story == StoryRef::part(story)) text = t;
    }
    ASSERT_TRUE(rec && text);
    EXPECT_EQ(text->turn, 0);
    EXPECT_FLOAT_EQ(text->x, rec->x + 7.2f);
    EXPECT_FLOAT_EQ(text->y, rec->y + 3.6f);

    // A box over the start of the body's line, at the column's left and the
    // paragraph's top, leaves the body's line turned with the page.
    shape.float_.h_rel = scribola_doc::wrap::RelativeFrom::Column;
    shape.float_.v_rel = scribola_doc::wrap::RelativeFrom::Paragraph;
    shape.float_.x = 0, shape.float_.y = 0;
    Paragraph over = page_para(1);
    ASSERT_TRUE(over.insert_object(0, scribola_doc::InlineObject(shape), round_page::chars()));
    e.doc.body = {};
    e.add(std::move(over));
    d = e.run();
    ASSERT_EQ(d.pages.size(), 1u);
    const Placed::Lines *body = nullptr;
    text = nullptr;
    for (const auto &it : d.pages[0].items)
        if (const auto *t = std::get_if<Placed::Lines>(&it.v))
            (t->story == StoryRef::part(story) ? text : body) = t;
    ASSERT_TRUE(body && text);
    EXPECT_EQ(body->turn, 1) << "the body's line is turned";
    EXPECT_EQ(text->turn, 0) << "the box's text stays upright";
}

// A turned section's body starts below the body top its default header
// leaves, its own or one inherited from an earlier section: a 60 pt header at
// 36 pt reaches 96, below the 72 pt top margin.
TEST(PageLayout, TurnedSectionsLeaveRoomForTheirDefaultHeader) {
    using scribola_doc::props::TextDirection;
    struct Case {
        const char *name;
        TextDirection direction;
        bool header, inherited;
        float top;
    };
    for (const auto &c : {Case{"down, own header", TextDirection::Down, true, false, 96},
                          Case{"up, own header", TextDirection::Up, true, false, 96},
                          Case{"down, inherited header", TextDirection::Down, true, true, 96},
                          Case{"up, no header", TextDirection::Up, false, false, 72}}) {
        SCOPED_TRACE(c.name);
        PageEnv e;
        SectionProps s = page_small();
        s.page_h = 300, s.margin_top = 72;
        std::optional<std::uint32_t> head;
        if (c.header) {
            scribola_doc::Blocks blocks;
            blocks.push_back(BlockRef(Block(page_para(5)))); // five 12 pt lines
            head = e.doc.add_part(scribola_doc::PartKind::Header, std::move(blocks));
        }
        if (c.inherited) {
            SectionProps upright = s;
            upright.headers.default_ = head;
            e.add(page_para(1));
            e.end_section(upright);
        } else {
            s.headers.default_ = head;
        }
        s.text_direction = c.direction;
        s.start = SectionStart::NextPage;
        e.doc.last_section = s;
        e.add(page_para(1));
        auto d = e.run();
        ASSERT_FALSE(d.pages.empty());
        EXPECT_EQ(d.pages.back().body, (Rect{50, c.top, 100, 300 - c.top - 50}));
        const auto last = std::uint32_t(e.doc.body.size() - 1);
        // The section's line lies in the body, below the header's reach.
        const auto [pi, ii] = d.lines.at(LineKey{StoryRef::body(), {last}}).at(0);
        const auto box = d.pages[pi].items[ii].turned_bounds();
        ASSERT_TRUE(box);
        EXPECT_GE((*box)[1], c.top - 0.01f);
    }
}

TEST(PageLayout, AGeneratedDocumentLandsWhereCountedByHand) {
    using scribola_doc::numbering::ListKind;
    PageEnv e;
    const auto numbered = *e.doc.numbering.mut().try_add_levels(std::nullopt, levels_for(ListKind(ListKind::Numbered)));
    auto item = [&](std::uint8_t level) {
        Paragraph p = page_words(1);
        p.props.numbering = scribola_doc::props::NumRef{numbered, level};
        return p;
    };
    SectionProps portrait = page_small();
    SectionProps landscape = page_small();
    landscape.page_w = 300, landscape.landscape = true;
    landscape.columns.count = 2, landscape.columns.space = 20; // 90 pt columns: three words a line
    SectionProps wide = landscape;
    wide.columns = {};
    wide.start = SectionStart::Continuous; // 200 pt: eight words a line

    // Portrait, 8 lines a page, four words a line.
    e.add(page_para(6));                 // 0
    e.add(page_para(3));                 // 1: two lines would fit; the widow's line and the orphan go along
    Paragraph keeper = page_para(1);     // 2: keeps with the next, which starts on its page
    keeper.props.keep_next = true;
    e.add(keeper);
    e.add(page_para(5));                 // 3: four lines fit; one goes back for the widow
    e.add(page_words(1, "\x0C"));        // 4: the page it leaves empty is dropped by the next section
    e.end_section(portrait);
    // Landscape in two columns.
    e.add(item(0));                      // 5: 1.
    e.add(item(0));                      // 6: 2.
    e.add(item(1));                      // 7: a. (72 pt in: its word needs a second line)
    e.add(item(0));                      // 8: 3.
    e.add(page_words(2, "\x0E"));        // 9: a column break
    e.add(page_words(9));                // 10: three lines in the second column
    e.end_section(landscape);
    // One wide column, continuing on the same page under both columns.
    e.add(page_words(16));               // 11
    Paragraph together = page_words(24); // 12: three lines kept together go to a new page
    together.props.keep_lines = true;
    e.add(together);
    e.doc.last_section = wide;

    auto d = e.run();
    const std::vector<std::vector<PageStretch>> expected = {
        {{0, 0, 6}},
        {{1, 0, 3}},
        {{1, 0, 1}},
        {{1, 0, 3}, {2, 3, 5}},
        {{2, 0, 2}},
        {{3, 0, 1}},
        {{3, 0, 1}},
        {{3, 0, 2}},
        {{3, 0, 1}},
        {{3, 0, 1}, {3, 1, 2}},
        {{3, 0, 3}},
        {{3, 0, 2}},
        {{4, 0, 3}},
    };
    ASSERT_EQ(page_numbers(d), (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
    for (std::uint32_t b = 0; b < expected.size(); ++b) EXPECT_EQ(page_stretches(d, b), expected[b]) << "block " << b;
    const char *labels[] = {"1.", "2.", "a.", "3."};
    for (std::uint32_t b = 5; b < 9; ++b) {
        const auto &layout = page_stretch_at(d, b, 0).layout;
        ASSERT_TRUE(layout->label) << b;
        EXPECT_EQ(layout->label->text.substr(0, layout->label->text.find('\t')), labels[b - 5]) << b;
    }
    // Where the stretches stand: the keeper under the moved paragraph, the
    // column break's empty line at the top of the second column, the wide
    // section under the lowest column.
    EXPECT_FLOAT_EQ(page_stretch_at(d, 2, 0).y, 50 + 36);
    EXPECT_FLOAT_EQ(page_stretch_at(d, 10, 0).x, 50 + 110);
    EXPECT_FLOAT_EQ(page_stretch_at(d, 10, 0).y, 50 + 12);
    EXPECT_FLOAT_EQ(page_stretch_at(d, 11, 0).y, 50 + 72);
    EXPECT_FLOAT_EQ(page_stretch_at(d, 11, 0).x, 50);
    EXPECT_FLOAT_EQ(d.pages[3].width, 300);
}

TEST(PageLayout, PageCountFieldsInTheBodyRunThePassAgain) {
    // Twenty paragraphs of three lines fill eight pages; a NUMPAGES field
    // first laid out for one page is laid out again for eight.
    struct Case {
        int paragraphs;
        bool field;
        std::uint64_t misses;
    };
    const Case cases[] = {{20, true, 21}, {20, false, 20}, {2, true, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.paragraphs) + (c.field ? " with" : " without"));
        PageEnv e;
        for (int i = 0; i < c.paragraphs; ++i) e.add(page_para(3));
        if (c.field) {
            Paragraph p = page_para(1);
            scribola_doc::InlineObject::Field f;
            f.instr = "NUMPAGES", f.result = "1";
            p.text += "\xEF\xBF\xBC";
            p.runs.back().len += 3;
            p.objects.push_back(scribola_doc::InlineObject(f));
            e.doc.body[0] = BlockRef(Block(std::move(p)));
        }
        auto d = e.run();
        EXPECT_EQ(e.cache.misses, c.misses);
    }
}

namespace {

// A note chunk of one paragraph of `n` lines 12 pt tall, under widow
// control or not.
NoteBox page_note(std::uint32_t id, int n, bool widow_control = false) {
    auto L = std::make_shared<para::ParaLayout>();
    L->props.widow_control = widow_control;
    for (int i = 0; i < n; ++i) {
        para::Line line;
        line.top = 12.0f * float(i), line.height = 12;
        L->lines.push_back(line);
    }
    NoteBox box;
    box.note = id;
    box.height = 12.0f * float(n);
    box.placed.push_back({Placed::Lines{{0}, StoryRef::part(id), L, 0, std::uint32_t(n), 0, 0}});
    return box;
}

} // namespace

TEST(PageLayout, NotesAreCutBetweenLines) {
    NoteBox note = page_note(7, 5);
    EXPECT_EQ(chunk_breaks(note), (std::vector<float>{12, 24, 36, 48}));
    // A picture from 20 to 30 pt cannot be cut through.
    note.placed.push_back({Placed::Object{.path = {0}, .story = StoryRef::part(7), .x = 0, .y = 20, .w = 10, .h = 10}});
    EXPECT_EQ(chunk_breaks(note), (std::vector<float>{12, 36, 48}));
    // Lines of another story are not this note's to cut.
    NoteBox other = page_note(7, 3);
    std::get<Placed::Lines>(other.placed[0].v).story = StoryRef::part(8);
    EXPECT_TRUE(chunk_breaks(other).empty());
    // Under widow control no cut leaves the first line alone; the last may
    // run on alone. A note of two lines is not cut at all.
    EXPECT_EQ(chunk_breaks(page_note(7, 5, true)), (std::vector<float>{24, 36, 48}));
    EXPECT_TRUE(chunk_breaks(page_note(7, 2, true)).empty());

    auto [upper, lower] = split_chunk(page_note(7, 5), 24);
    EXPECT_FLOAT_EQ(upper.height, 24);
    EXPECT_FLOAT_EQ(lower.height, 36);
    EXPECT_FALSE(upper.continued);
    EXPECT_TRUE(lower.continued);
    const auto &up = std::get<Placed::Lines>(upper.placed.at(0).v);
    const auto &down = std::get<Placed::Lines>(lower.placed.at(0).v);
    EXPECT_EQ(std::pair(up.first, up.end), (std::pair<std::uint32_t, std::uint32_t>{0, 2}));
    EXPECT_EQ(std::pair(down.first, down.end), (std::pair<std::uint32_t, std::uint32_t>{2, 5}));
    EXPECT_FLOAT_EQ(down.y, 0);
}

TEST(PageLayout, ANoteAreaThatDoesNotFitContinuesOnTheNextPage) {
    SectionProps s = page_small();
    PageFlow flow;
    flow.section_props = &s;
    new_page(flow, 0, 50);
    // The text reached 110: 40 pt were kept for notes, which need the
    // separator's room + 60 + 10.
    const float room = 2 * notes::SEPARATOR_GAP + 0.5f;
    flow.bottom = 110;
    flow.notes = {page_note(7, 5), page_note(9, 1)};
    place_notes(flow);
    // The separator at 110, then the first two lines of note 7 (up to 146);
    // the rest of note 7 and note 9 wait.
    const auto &items = flow.pages[0].items;
    ASSERT_EQ(items.size(), 2u);
    const auto &lines = std::get<Placed::Lines>(items[1].v);
    EXPECT_EQ(std::pair(lines.first, lines.end), (std::pair<std::uint32_t, std::uint32_t>{0, 2}));
    EXPECT_FLOAT_EQ(lines.y, 110 + room);
    ASSERT_EQ(flow.carried_notes.size(), 2u);
    EXPECT_TRUE(flow.carried_notes[0].continued);
    EXPECT_EQ(flow.carried_notes[1].note, 9u);
    // The next page takes them with the full-width continuation separator.
    new_page(flow, 0, 50);
    EXPECT_FLOAT_EQ(flow.bottom, 150 - (room + 36 + 12));
    place_notes(flow);
    const auto &sep = std::get<Placed::Rule>(flow.pages[1].items[0].v);
    EXPECT_FLOAT_EQ(sep.to.first - sep.from.first, 100);
    EXPECT_TRUE(flow.carried_notes.empty());
}

TEST(PageLayout, LargePagesKeepTheirSize) {
    PageEnv e;
    SectionProps s = page_small();
    s.page_h = 2000000, s.page_w = 1500000;
    e.doc.last_section = s;
    e.add(page_para(2));
    const auto d = e.run();
    ASSERT_EQ(d.pages.size(), 1u);
    EXPECT_FLOAT_EQ(d.pages[0].height, 2000000);
    EXPECT_FLOAT_EQ(d.pages[0].width, 1500000);
}

TEST(PageLayout, MirrorMarginsMoveEvenPages) {
    PageEnv e;
    e.doc.settings.mut().mirror_margins = true;
    SectionProps s = page_small();
    s.margin_left = 72, s.margin_right = 36; // even pages move 36 pt to the left
    scribola_doc::props::Border b;
    b.style = scribola_doc::props::BorderStyle::Single, b.width = 1, b.space = 4;
    s.page_borders = scribola_doc::section::PageBorders{};
    s.page_borders->borders.top = b;
    e.doc.last_section = s;
    e.add(page_para(16)); // 92 pt wide text: 18 characters, three words a line; 22 lines over 3 pages
    auto d = e.run();
    ASSERT_GE(d.pages.size(), 2u);
    EXPECT_FLOAT_EQ(page_stretch_at(d, 0, 0).x, 72);
    EXPECT_FLOAT_EQ(page_stretch_at(d, 0, 1).x, 36);
    EXPECT_FLOAT_EQ(d.pages[1].body.x, 36);
    // The page border stays where it was.
    EXPECT_EQ(std::get<Placed::Rule>(d.pages[1].items[0].v).from, std::get<Placed::Rule>(d.pages[0].items[0].v).from);
    // Vertical text moves by the section's own margins too, not by those of
    // the turned page it was laid out on.
    s.text_direction = scribola_doc::props::TextDirection::Down;
    e.doc.last_section = s;
    e.doc.body = {};
    e.add(page_para(30));
    d = e.run();
    ASSERT_GE(d.pages.size(), 2u);
    EXPECT_FLOAT_EQ(d.pages[0].body.x, 72);
    EXPECT_FLOAT_EQ(d.pages[1].body.x, 36);
    EXPECT_EQ(std::get<Placed::Rule>(d.pages[1].items[0].v).from, std::get<Placed::Rule>(d.pages[0].items[0].v).from);
}

namespace {

// Everything placed on the pages, with the laid-out lines of each stretch.
void expect_same_pages(const DocLayout &a, const DocLayout &b) {
    ASSERT_EQ(a.pages.size(), b.pages.size());
    for (std::size_t pi = 0; pi < a.pages.size(); ++pi) {
        const auto &x = a.pages[pi].items, &y = b.pages[pi].items;
        ASSERT_EQ(x.size(), y.size()) << "page " << pi;
        for (std::size_t ii = 0; ii < x.size(); ++ii) {
            ASSERT_EQ(x[ii].v.index(), y[ii].v.index()) << pi << ":" << ii;
            const auto *l = std::get_if<Placed::Lines>(&x[ii].v);
            if (!l) continue;
            const auto &m = std::get<Placed::Lines>(y[ii].v);
            EXPECT_EQ(std::tuple(l->path, l->first, l->end, l->x, l->y), std::tuple(m.path, m.first, m.end, m.x, m.y));
            const auto &L = *l->layout, &M = *m.layout;
            EXPECT_EQ(L.glyphs, M.glyphs);
            EXPECT_EQ(L.clusters, M.clusters);
            EXPECT_EQ(L.height, M.height);
            EXPECT_EQ(L.label ? L.label->text : "-", M.label ? M.label->text : "-");
            ASSERT_EQ(L.lines.size(), M.lines.size());
            for (std::size_t k = 0; k < L.lines.size(); ++k)
                EXPECT_EQ(std::tuple(L.lines[k].start_offset, L.lines[k].end_offset, L.lines[k].top,
                                     L.lines[k].height, L.lines[k].x_start, L.lines[k].positions),
                          std::tuple(M.lines[k].start_offset, M.lines[k].end_offset, M.lines[k].top,
                                     M.lines[k].height, M.lines[k].x_start, M.lines[k].positions));
        }
    }
}

} // namespace

TEST(PageLayout, ParagraphsLaidOutAheadPlaceAsTheCallingThreadLaysThemOut) {
    using scribola_doc::numbering::ListKind;
    PageEnv e;
    const auto numbered = *e.doc.numbering.mut().try_add_levels(std::nullopt, levels_for(ListKind(ListKind::Numbered)));
    SectionProps columns = page_small();
    columns.page_w = 300, columns.columns.count = 2, columns.columns.space = 20;
    // Lists, keep chains, breaks and two sections of different widths, long
    // enough for the helpers to take part: a pass takes longer than a time
    // slice, so a helper gets a core during it even when the cores are busy.
    for (int i = 0; i < 480; ++i) {
        Paragraph p = page_words(1 + (i * 7) % 23, i % 17 == 5 ? "\x0C" : "");
        if (i % 5 == 1) p.props.numbering = scribola_doc::props::NumRef{numbered, std::uint8_t(i % 3)};
        p.props.keep_next = i % 11 == 3;
        p.props.space_before = float(i % 4);
        e.add(std::move(p));
        if (i == 239) e.end_section(columns);
    }

    PageEnv own;
    own.doc = e.doc;
    own.cache.helpers = 0;
    const auto expected = own.run();
    EXPECT_EQ(own.cache.ahead_hits, 0u);
    ASSERT_GT(expected.pages.size(), 20u);

    // Helpers race the page loop: lay out afresh until some layouts came from
    // them (on busy cores a helper may not run before the loop has taken
    // every paragraph of a round).
    std::uint64_t ahead = 0;
    for (int round = 0; round < 100 && ahead == 0; ++round) {
        LayoutCache cache;
        const auto d = layout(e.doc, cache, e.options);
        ahead = cache.ahead_hits;
        EXPECT_EQ(cache.misses, own.cache.misses);
        expect_same_pages(expected, d);
    }
    EXPECT_GT(ahead, 0u);
}

// A framed paragraph stands at its frame's place on the page and takes no
// room in the flow, the text after it running beside it; paragraphs one
// after the other with the same frame share it, each under the one before.
TEST(PageLayout, FramedParagraphsStandWhereTheirFramesAre) {
    PageEnv e;
    scribola_doc::props::TextFrame fr;
    fr.w = 40;
    fr.h_anchor = "page", fr.v_anchor = "page";
    fr.x_align = std::string("right");
    fr.y = 60;
    fr.wrap = "around";
    Paragraph first = page_words(1), second = page_words(1);
    first.props.frame = fr, second.props.frame = fr;
    e.add(first).add(second).add(page_para(3));
    const auto d = e.run();
    ASSERT_EQ(d.pages.size(), 1u);
    const auto &a = page_stretch_at(d, 0, 0), &b = page_stretch_at(d, 1, 0), &text = page_stretch_at(d, 2, 0);
    EXPECT_FLOAT_EQ(a.x, 200 - 40);
    EXPECT_FLOAT_EQ(a.y, 60);
    EXPECT_FLOAT_EQ(b.x, 200 - 40);
    EXPECT_FLOAT_EQ(b.y, 60 + 12);
    // The body's text keeps its place at the top of the page.
    EXPECT_FLOAT_EQ(text.y, 50);
    EXPECT_FLOAT_EQ(text.x, 50);
}
