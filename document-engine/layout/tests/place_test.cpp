// Paragraph placement with the font of round metrics: at 10 pt every
// character is 5 pt wide and, at an exact spacing of 12 pt, every line 12 pt
// tall. Pages are 200 x 200 pt with 50 pt margins: a body of 100 x 100 pt
// that holds eight lines of 20 characters (four words of four letters). The
// test driver names the font's script in ROUND_FONT_SCRIPT.
#include "round_page.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_doc/numbering.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_doc/section.hpp"
#include "scribola_layout/cache.hpp"
#include "scribola_layout/page.hpp"
#include "scribola_layout/place.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

using namespace scribola_layout;
using scribola_doc::Block;
using scribola_doc::BlockRef;
using scribola_doc::CharProps;
using scribola_doc::Paragraph;
using scribola_doc::SectionProps;
using scribola_doc::StoryRef;

namespace {

// A paragraph of `lines` full lines (four words each) plus `tail`.
Paragraph lines_para(int lines, const std::string &tail = "", float before = 0, float after = 0) {
    return round_page::para(lines, tail, before, after);
}

SectionProps small_page() { return round_page::small_page(); }

using Env = round_page::Env;
using PlacedPiece = round_page::Stretch;
std::vector<PlacedPiece> pieces(const DocLayout &d, std::uint32_t b) { return round_page::stretches(d, b); }
const Placed::Lines &piece(const DocLayout &d, std::uint32_t b, std::size_t k = 0) {
    return round_page::stretch(d, b, k);
}

std::vector<const Placed::Rule *> rules(const Page &p) {
    std::vector<const Placed::Rule *> out;
    for (const auto &it : p.items)
        if (const auto *r = std::get_if<Placed::Rule>(&it.v)) out.push_back(r);
    return out;
}

} // namespace

TEST(ParagraphPlacement, SpaceBetweenParagraphs) {
    struct Case {
        const char *name;
        float after, before;
        bool ctx_a, ctx_b;
        std::string style_b;
        float gap;
    };
    const Case cases[] = {
        {"the larger gap wins", 12, 18, false, false, "Normal", 18},
        {"contextual on both, one style", 12, 18, true, true, "Normal", 0},
        {"contextual only on the first", 6, 12, true, false, "Normal", 6},
        {"contextual across styles does nothing", 6, 12, true, true, "Other", 12},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Env e;
        Paragraph a = lines_para(1, "", 0, c.after), b = lines_para(1, "", c.before, 0);
        a.props.contextual_spacing = c.ctx_a, b.props.contextual_spacing = c.ctx_b;
        b.props.style = c.style_b;
        e.doc.styles.mut().upsert(scribola_doc::Style{"Other", "Other"});
        e.add(a).add(b);
        auto d = e.run();
        EXPECT_FLOAT_EQ(piece(d, 1).y - (piece(d, 0).y + 12), c.gap);
    }
    // With summed spacing the space after and the space before add up.
    Env e;
    e.doc.settings.mut().sum_paragraph_spacing = true;
    e.add(lines_para(1, "", 0, 12)).add(lines_para(1, "", 18, 0));
    auto d = e.run();
    EXPECT_FLOAT_EQ(piece(d, 1).y - (piece(d, 0).y + 12), 30);
}

TEST(ParagraphPlacement, SpaceBeforeAfterAPageBreakBeforeInOlderDocuments) {
    // Before compatibility mode 15 a paragraph that opens its page through
    // page break before keeps its space before.
    for (const auto &[mode, y] : {std::pair<std::uint32_t, float>{15, 50}, {14, 60}}) {
        Env e;
        e.doc.settings.mut().compat_mode = mode;
        Paragraph broke = lines_para(1, "", 10, 0);
        broke.props.page_break_before = true;
        e.add(lines_para(1)).add(broke);
        EXPECT_FLOAT_EQ(piece(e.run(), 1).y, y) << mode;
    }
}

TEST(ParagraphPlacement, SpaceBeforeAtTheTopOfAPage) {
    struct Case {
        const char *name;
        Paragraph first, second;
        float y; // of the second paragraph's first piece
    };
    Paragraph broke = lines_para(1, "", 10, 0);
    broke.props.page_break_before = true;
    const Case cases[] = {
        {"the first paragraph keeps it", lines_para(0, "abcd", 0, 0), lines_para(1, "", 10, 0), 50 + 10 + 12},
        {"moved on whole: not repeated", lines_para(7, "", 0, 4), lines_para(2, "", 10, 0), 50},
        {"opened the page itself", lines_para(1), broke, 50},
        {"after a trailing page break", lines_para(1, " abcd\f"), lines_para(1, "", 10, 0), 50},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Env e;
        e.add(c.first).add(c.second);
        auto d = e.run();
        EXPECT_FLOAT_EQ(piece(d, 1).y, c.y);
    }
    Env e;
    e.add(lines_para(1, "", 10, 0));
    EXPECT_FLOAT_EQ(piece(e.run(), 0).y, 60);
}

TEST(ParagraphPlacement, WidowsOrphansAndKeeps) {
    struct Case {
        const char *name;
        int filler;  // lines of the paragraph before
        Paragraph p; // the paragraph under test
        std::vector<PlacedPiece> want;
    };
    auto with = [](Paragraph p, void (*f)(Paragraph &)) {
        f(p);
        return p;
    };
    const Case cases[] = {
        {"three lines where two fit move whole", 6, lines_para(3), {{1, 0, 3}}},
        {"four lines where three fit: two stay", 5, lines_para(4), {{0, 0, 2}, {1, 2, 4}}},
        {"one line would stay alone: all move", 7, lines_para(4), {{1, 0, 4}}},
        {"a last line is not left alone", 3, lines_para(6), {{0, 0, 4}, {1, 4, 6}}},
        {"without widow control lines split anywhere", 6,
         with(lines_para(3), [](Paragraph &p) { p.props.widow_control = false; }), {{0, 0, 2}, {1, 2, 3}}},
        {"kept together it moves", 5, with(lines_para(4), [](Paragraph &p) { p.props.keep_lines = true; }),
         {{1, 0, 4}}},
        {"kept together but taller than a page it splits", 2,
         with(lines_para(10), [](Paragraph &p) { p.props.keep_lines = true; }), {{0, 0, 6}, {1, 6, 10}}},
        {"page break before", 2, with(lines_para(1), [](Paragraph &p) { p.props.page_break_before = true; }),
         {{1, 0, 1}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Env e;
        e.add(lines_para(c.filler)).add(c.p);
        auto d = e.run();
        EXPECT_EQ(pieces(d, 1), c.want);
        if (std::get<0>(c.want[0]) == 1 && std::get<1>(c.want[0]) == 0) {
            EXPECT_FLOAT_EQ(piece(d, 1).y, 50);
        }
    }
}

TEST(ParagraphPlacement, TheSpaceAfterIsCutAtTheFootOfThePage) {
    // The eighth line fits with no room for the 6 pt after it: it stays, and
    // the next paragraph starts the next page, with or without contextual
    // spacing.
    for (bool contextual : {false, true}) {
        SCOPED_TRACE(contextual);
        Env e;
        Paragraph last = lines_para(1, "", 0, 6);
        last.props.contextual_spacing = contextual;
        e.add(lines_para(7)).add(last).add(lines_para(1));
        auto d = e.run();
        EXPECT_EQ(std::get<0>(pieces(d, 1).at(0)), 0u);
        EXPECT_EQ(std::get<0>(pieces(d, 2).at(0)), 1u);
    }
}

TEST(ParagraphPlacement, KeepWithNextChains) {
    // A heading after six lines fits (line 7) but the two lines the next
    // paragraph's widow control needs do not: both go to the next page.
    {
        Env e;
        Paragraph head = lines_para(1);
        head.props.keep_next = true;
        e.add(lines_para(6)).add(head).add(lines_para(3));
        auto d = e.run();
        EXPECT_EQ(pieces(d, 1), (std::vector<PlacedPiece>{{1, 0, 1}}));
        EXPECT_EQ(pieces(d, 2), (std::vector<PlacedPiece>{{1, 0, 3}}));
    }
    // Without keep-with-next the heading stays and the paragraph moves whole.
    {
        Env e;
        e.add(lines_para(6)).add(lines_para(1)).add(lines_para(3));
        auto d = e.run();
        EXPECT_EQ(pieces(d, 1), (std::vector<PlacedPiece>{{0, 0, 1}}));
    }
    // A chain longer than a page fills every page and goes on at its foot;
    // begun below other text, it starts the next page. Pages hold eight lines.
    struct Chain {
        const char *name;
        int plain_before, kept;
        std::vector<std::uint32_t> pages; // the page of each kept paragraph's line, every eighth
    };
    for (const auto &c : {Chain{"from the top", 0, 20, {0, 1, 2}}, Chain{"below two lines", 2, 20, {1, 2, 3}}}) {
        SCOPED_TRACE(c.name);
        Env e;
        for (int i = 0; i < c.plain_before; ++i) e.add(lines_para(1));
        for (int i = 0; i < c.kept; ++i) {
            Paragraph p = lines_para(1);
            p.props.keep_next = true;
            e.add(p);
        }
        e.add(lines_para(1));
        auto d = e.run();
        for (std::size_t k = 0; k < c.pages.size(); ++k) {
            const auto got = pieces(d, std::uint32_t(c.plain_before + 8 * k));
            ASSERT_FALSE(got.empty());
            EXPECT_EQ(std::get<0>(got.front()), c.pages[k]) << "kept paragraph " << 8 * k;
        }
        // Each page is full: the next page's first kept paragraph is eight on.
        const auto last = pieces(d, std::uint32_t(c.plain_before + 7));
        ASSERT_FALSE(last.empty());
        EXPECT_EQ(std::get<0>(last.front()), c.pages[0]);
    }
    // The chain heights themselves.
    Env e;
    auto doc = std::make_shared<scribola_doc::Document>(scribola_doc::Document::new_());
    doc->body = {};
    for (int i = 0; i < 10; ++i) {
        Paragraph p = lines_para(i == 8 ? 3 : 1, "", 2, 3);
        p.props.keep_next = true;
        doc->body.push_back(BlockRef(Block(p)));
    }
    PassCtx pass;
    pass.doc = doc.get();
    pass.fields.document = doc;
    pass.fields.cache = &e.cache;
    // Each block has 2 before and 3 after one line of 12; block 8 has three
    // lines (36). Where two blocks meet only the larger space, the 3 after,
    // stands between them: the chain counts the first block's 2 before, every
    // line and the 3 after each block. The whole chain counts, but no further
    // than just past the budget.
    constexpr float any = 1e30f;
    EXPECT_FLOAT_EQ(keep_chain_height(pass, 0, any, {}, 100), 2 + (8 * 12 + 36) + 9 * 3);
    EXPECT_FLOAT_EQ(keep_chain_height(pass, 0, 30, {}, 100), 2 + 3 * 12 + 2 * 3);
    // Summed, the 2 before stands beside each 3 after.
    doc->settings.mut().sum_paragraph_spacing = true;
    EXPECT_FLOAT_EQ(keep_chain_height(pass, 0, any, {}, 100), 9 * 2 + (8 * 12 + 36) + 9 * 3);
    doc->settings.mut().sum_paragraph_spacing = false;
    EXPECT_FLOAT_EQ(keep_chain_height(pass, 9, any, {}, 100), 0);
    doc->body.push_back(BlockRef(Block(scribola_doc::Table{})));
    EXPECT_FLOAT_EQ(keep_chain_height(pass, 9, any, {}, 100), 24);
    // With widow control, a following paragraph of four lines or more needs
    // two of them; one of three cannot leave one behind and needs all.
    for (const auto& [lines, need] : {std::pair{4, 5 + 24}, std::pair{3, 5 + 36}}) {
        auto two = std::make_shared<scribola_doc::Document>(scribola_doc::Document::new_());
        two->body = {};
        two->body.push_back(BlockRef(Block(lines_para(1))));
        two->body.push_back(BlockRef(Block(lines_para(lines, "", 5, 0))));
        PassCtx p2;
        p2.doc = two.get();
        p2.fields.document = two;
        p2.fields.cache = &e.cache;
        EXPECT_FLOAT_EQ(keep_chain_height(p2, 0, 1e30f, {}, 100), float(need)) << lines << " lines";
    }
}

TEST(ParagraphPlacement, BreaksInsideParagraphs) {
    // A first line of nothing but a page break: the rest starts the next page
    // after its space before.
    {
        Env e;
        e.add(lines_para(1)).add(lines_para(0, "\fabcd", 6, 0));
        auto d = e.run();
        ASSERT_EQ(d.pages.size(), 2u);
        EXPECT_EQ(pieces(d, 1), (std::vector<PlacedPiece>{{0, 0, 1}, {1, 1, 2}}));
        EXPECT_FLOAT_EQ(piece(d, 1, 1).y, 50 + 6);
    }
    // A page break ending a paragraph: the next paragraph opens the next page
    // with no space before.
    {
        Env e;
        e.add(lines_para(1, " abcd\f")).add(lines_para(1, "", 6, 0));
        auto d = e.run();
        ASSERT_EQ(d.pages.size(), 2u);
        EXPECT_EQ(std::get<0>(pieces(d, 1)[0]), 1u);
        EXPECT_FLOAT_EQ(piece(d, 1).y, 50);
    }
    // In a continuous view breaks are ordinary line ends.
    {
        Env e;
        e.options.view_mode = ViewDraft;
        e.add(lines_para(0, "abcd\fabcd\x0E" "abcd"));
        auto d = e.run();
        ASSERT_EQ(d.pages.size(), 1u);
        EXPECT_EQ(pieces(d, 0).size(), 1u);
    }
}

TEST(ParagraphPlacement, PageFieldsOfContinuedPartsAreBounded) {
    // A paragraph over 70 pages with a PAGE field is laid out again for each
    // continued part until 64 re-layouts are spent; later parts keep the last.
    // A field that hangs on the page count alone shows the same on every
    // page: its parts keep the layout of each pass (the second pass knows
    // the count).
    const std::pair<const char *, std::size_t> cases[] = {{"PAGE", 1 + 64}, {"NUMPAGES", 2}};
    for (const auto &[field, misses] : cases) {
        SCOPED_TRACE(field);
        Env e;
        e.doc.last_section.mut().page_h = 200;
        Paragraph p = lines_para(70 * 8, " ");
        ASSERT_TRUE(p.insert_object(p.text.size(),
                                    scribola_doc::para::InlineObject(scribola_doc::para::InlineObject::Field{field, "1"}),
                                    round_page::chars()));
        e.add(p);
        auto d = e.run();
        const auto ps = pieces(d, 0);
        ASSERT_GE(ps.size(), 70u);
        EXPECT_TRUE(piece(d, 0).layout->page_fields);
        // The re-layouts come out alike here and share one record, so they are
        // counted as the cache's misses.
        EXPECT_EQ(e.cache.misses, misses);
        // Every line is placed once, in order.
        std::uint64_t next = 0;
        for (const auto &[pg, first, end] : ps) {
            EXPECT_EQ(first, next);
            next = end;
        }
        EXPECT_EQ(next, piece(d, 0).layout->lines.size());
    }
}

TEST(ParagraphBoxes, BordersShadingAndGroups) {
    scribola_doc::props::Border line;
    line.style = scribola_doc::props::BorderStyle::Single, line.width = 1, line.space = 2;
    scribola_doc::props::Borders box;
    box.top = box.bottom = box.left = box.right = line;
    // Two paragraphs with equal borders share one box.
    {
        Env e;
        Paragraph a = lines_para(1), b = lines_para(1);
        a.props.borders = b.props.borders = box;
        e.add(a).add(b);
        auto d = e.run();
        const auto rs = rules(d.pages[0]);
        // First: top, left, right; second: bottom, left, right.
        ASSERT_EQ(rs.size(), 6u);
        EXPECT_FLOAT_EQ(piece(d, 0).y, 50 + 3);
        EXPECT_FLOAT_EQ(rs[0]->from.second, 50 + 3 - 2 - 0.5f);                  // top rule
        EXPECT_FLOAT_EQ(piece(d, 1).y, 50 + 3 + 12);                            // no band between them
        EXPECT_FLOAT_EQ(rs[3]->from.second, 50 + 3 + 24 + 2 + 0.5f);            // bottom rule
        EXPECT_FLOAT_EQ(rs[4]->from.second, 50 + 3 + 12);                       // second's side from first's bottom
        EXPECT_FLOAT_EQ(rs[1]->from.first, 50 - 2);                             // left rule outside by its space
    }
    // Different right indents make two boxes.
    {
        Env e;
        Paragraph a = lines_para(1), b = lines_para(1);
        a.props.borders = b.props.borders = box;
        b.props.indent_right = 5;
        e.add(a).add(b);
        auto d = e.run();
        EXPECT_EQ(rules(d.pages[0]).size(), 8u);
    }
    // Split over two pages: the top rule on the first, the bottom on the last.
    {
        Env e;
        Paragraph a = lines_para(10);
        a.props.borders = box;
        e.add(a);
        auto d = e.run();
        ASSERT_EQ(d.pages.size(), 2u);
        for (std::size_t pi = 0; pi < 2; ++pi) {
            const auto rs = rules(d.pages[pi]);
            ASSERT_EQ(rs.size(), 3u);
            std::vector<float> horizontal;
            for (const auto *r : rs)
                if (r->from.second == r->to.second) horizontal.push_back(r->from.second);
            ASSERT_EQ(horizontal.size(), 1u);
            const float text_top = piece(d, 0, pi).y;
            if (pi == 0) EXPECT_LT(horizontal[0], text_top); // the top rule
            else EXPECT_GT(horizontal[0], text_top + 12);    // the bottom rule
        }
    }
    // Shading: the indent box alone, or 4 pt wider on both sides when there
    // are borders but no left one.
    for (bool borders : {false, true}) {
        Env e;
        Paragraph a = lines_para(1);
        a.props.shading = scribola_doc::props::Rgb{1, 2, 3};
        a.props.indent_left = 10;
        if (borders) {
            scribola_doc::props::Borders b;
            b.top = line;
            a.props.borders = b;
        }
        e.add(a);
        auto d = e.run();
        const Placed::Fill *fill = nullptr;
        for (const auto &it : d.pages[0].items)
            if (const auto *f = std::get_if<Placed::Fill>(&it.v)) fill = f;
        ASSERT_TRUE(fill);
        EXPECT_FLOAT_EQ(fill->x, borders ? 60 - 4 : 60);
        EXPECT_FLOAT_EQ(fill->w, borders ? 90 + 8 : 90);
    }
}

TEST(ParagraphBoxes, LineNumbersAndPageBorders) {
    Env e;
    scribola_doc::section::LineNumbering ln;
    ln.count_by = 5;
    e.doc.last_section.mut().line_numbers = ln;
    e.add(lines_para(12));
    auto d = e.run();
    std::vector<std::pair<std::size_t, std::uint64_t>> numbers; // page, digits
    for (std::size_t pi = 0; pi < d.pages.size(); ++pi)
        for (const auto &it : d.pages[pi].items)
            if (const auto *l = std::get_if<Placed::Lines>(&it.v); l && !l->story.is_body) {
                numbers.emplace_back(pi, l->layout->text_len);
                // The number ends 18 pt left of the text.
                EXPECT_FLOAT_EQ(l->x + l->layout->lines.at(0).positions.back(), 50 - 18);
            }
    // Every line counts, every fifth shows; the count restarts on each page by
    // default, so the four lines of page 2 show nothing.
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_EQ(numbers[0], (std::pair<std::size_t, std::uint64_t>{0, 1}));

    SectionProps s = small_page();
    scribola_doc::props::Border b;
    b.style = scribola_doc::props::BorderStyle::Single, b.width = 1, b.space = 10;
    s.page_borders = scribola_doc::section::PageBorders{};
    s.page_borders->borders.top = s.page_borders->borders.bottom = s.page_borders->borders.right = b;
    const auto rs = page_border_lines(s);
    ASSERT_EQ(rs.size(), 3u);
    const auto &top = std::get<Placed::Rule>(rs[0].v);
    EXPECT_EQ(top.from, (std::pair<float, float>{24, 10}));
    EXPECT_EQ(top.to, (std::pair<float, float>{190, 10}));
    const auto &right = std::get<Placed::Rule>(rs[2].v);
    EXPECT_EQ(right.from, (std::pair<float, float>{190, 10}));
    EXPECT_EQ(right.to, (std::pair<float, float>{190, 190}));
}

TEST(ParagraphBoxes, LineNumbersRestartWithEachSectionWhenAsked) {
    // Two sections of three lines on one page, every second line numbered:
    // restarting per section shows 2 and 2 (lines 2 and 5 of the page);
    // counting on shows 2, 4 and 6 (lines 2, 4 and 6). Offsets from the first
    // shown number, 12 pt a line.
    using scribola_doc::section::LineNumberRestart;
    const std::vector<std::pair<LineNumberRestart, std::vector<float>>> cases = {
        {LineNumberRestart::Section, {0, 36}},
        {LineNumberRestart::Continuous, {0, 24, 48}},
        {LineNumberRestart::Page, {0, 24, 48}},
    };
    for (const auto &[restart, tops] : cases) {
        SCOPED_TRACE(int(restart));
        Env e;
        scribola_doc::section::LineNumbering ln;
        ln.count_by = 2;
        ln.restart = restart;
        Paragraph first = lines_para(3);
        first.section = small_page();
        first.section->line_numbers = ln;
        e.add(first).add(lines_para(3));
        e.doc.last_section.mut().line_numbers = ln;
        e.doc.last_section.mut().start = scribola_doc::section::SectionStart::Continuous;
        auto d = e.run();
        ASSERT_EQ(d.pages.size(), 1u);
        std::vector<float> shown; // y of each number
        for (const auto &it : d.pages[0].items)
            if (const auto *l = std::get_if<Placed::Lines>(&it.v); l && !l->story.is_body) shown.push_back(l->y);
        ASSERT_EQ(shown.size(), tops.size());
        for (std::size_t k = 0; k < tops.size(); ++k) EXPECT_NEAR(shown[k] - shown[0], tops[k], 0.01) << k;
    }
}

TEST(ParagraphPlacement, HiddenEmptyParagraphAtTheFootStaysInItsColumn) {
    Env e;
    e.add(lines_para(8));
    Paragraph hidden = lines_para(0);
    hidden.mark.hidden = true;
    e.add(hidden).add(lines_para(1));
    auto d = e.run();
    ASSERT_EQ(d.pages.size(), 2u);
    EXPECT_EQ(pieces(d, 1), (std::vector<PlacedPiece>{{0, 0, 1}}));
    EXPECT_EQ(pieces(d, 2), (std::vector<PlacedPiece>{{1, 0, 1}}));
    EXPECT_FLOAT_EQ(piece(d, 2).y, 50);
}

TEST(ParagraphPlacement, EmptySectionEndBeforeAContinuousSection) {
    // Placed as any other when it is the first block at the top of an empty
    // column; after other text it takes no room.
    for (bool first : {true, false}) {
        SCOPED_TRACE(first);
        Env e;
        if (!first) e.add(lines_para(1));
        Paragraph end = lines_para(0);
        end.section = small_page();
        e.add(end).add(lines_para(1));
        e.doc.last_section.mut().start = scribola_doc::section::SectionStart::Continuous;
        auto d = e.run();
        // First: its own line comes before the next section's. After text:
        // it stands below that text and the next section's line takes its place.
        EXPECT_FLOAT_EQ(piece(d, first ? 1 : 2).y, 50 + 12);
        EXPECT_EQ(d.pages.size(), 1u);
    }
}

namespace {

// A paragraph of n words of four letters, then `tail`.
Paragraph words_para(int n, const std::string &tail = "") {
    std::string text;
    for (int i = 0; i < n; ++i) text += (i ? " " : "") + std::string("abcd");
    Paragraph p = lines_para(0, text + tail);
    return p;
}

} // namespace

TEST(ParagraphPlacement, GeneratedDocumentOfSectionsColumnsBreaksKeepsAndLists) {
    Env e;
    const auto list = *e.doc.numbering.mut().try_add_list(scribola_doc::numbering::ListKind::Numbered);
    auto item = [&](std::uint8_t level) {
        Paragraph p = words_para(1);
        p.props.numbering = scribola_doc::props::NumRef{list, level};
        return p;
    };
    auto end_section = [&](SectionProps s) {
        auto &b = e.doc.body[e.doc.body.size() - 1];
        Paragraph p = *b->para();
        p.section = s;
        b = BlockRef(Block(std::move(p)));
    };
    Paragraph heading = words_para(1);
    heading.props.keep_next = true;
    Paragraph whole = lines_para(4);
    whole.props.keep_lines = true;
    // Section 1: portrait, one column, eight lines a page.
    e.add(item(0)).add(item(0)).add(item(1)); //  0-2: lines 1-3 of page 0
    e.add(lines_para(3));                     //  3: lines 4-6
    e.add(heading);                           //  4: would fit line 7, but keeps with 5's first two lines
    e.add(lines_para(3));                     //  5: page 1 after the heading
    e.add(item(0));                           //  6: page 1, line 5
    e.add(lines_para(5));                     //  7: three lines on page 1, two on page 2
    e.add(lines_para(1, " abcd\fabcd"));      //  8: a page break inside: page 2, then page 3
    end_section(small_page());
    // Section 2: landscape, two columns of 90 pt (three words a line).
    SectionProps wide = small_page();
    wide.page_w = 300;
    wide.columns.count = 2, wide.columns.space = 20;
    e.add(words_para(30));                                        //  9: ten lines, eight and two
    e.add(words_para(3, "\x0E" "abcd abcd abcd")); // 10: a column break inside
    end_section(wide);
    // Section 3: portrait again.
    e.add(item(0));                //  11: the list runs on
    e.add(lines_para(7));          //  12
    e.add(whole);                  //  13: kept together onto the next page
    e.doc.last_section = small_page();
    auto d = e.run();

    const std::vector<std::vector<PlacedPiece>> want = {
        {{0, 0, 1}},
        {{0, 0, 1}},
        {{0, 0, 1}},
        {{0, 0, 3}},
        {{1, 0, 1}},
        {{1, 0, 3}},
        {{1, 0, 1}},
        {{1, 0, 3}, {2, 3, 5}},
        {{2, 0, 2}, {3, 2, 3}},
        {{4, 0, 8}, {4, 8, 10}},
        {{4, 0, 1}, {5, 1, 2}},
        {{6, 0, 1}},
        {{6, 0, 7}},
        {{7, 0, 4}},
    };
    const std::vector<std::string> labels = {"1.", "2.", "a.", "-", "-", "-", "3.", "-", "-", "-", "-", "4.", "-", "-"};
    EXPECT_EQ(d.pages.size(), 8u);
    for (std::uint32_t b = 0; b < want.size(); ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(pieces(d, b), want[b]);
        const auto &L = *piece(d, b).layout;
        EXPECT_EQ(L.label ? L.label->text : "-", labels[b]);
    }
    // The round font is in use: 19 characters and the space after them, 5 pt each.
    EXPECT_FLOAT_EQ(piece(d, 3).layout->lines.at(0).positions.back(), 100);
    EXPECT_FLOAT_EQ(d.pages[4].width, 300);
    EXPECT_FLOAT_EQ(piece(d, 9, 1).x, 50 + 110);
    EXPECT_FLOAT_EQ(piece(d, 10, 0).x, 50 + 110);
    EXPECT_FLOAT_EQ(piece(d, 4).y, 50);
}
