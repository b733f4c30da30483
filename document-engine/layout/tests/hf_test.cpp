// Headers and footers on the small pages of round metrics: which story each
// page shows, the room they take from the body and their field values.
#include "../src/page/page_ops.hpp"
#include "round_page.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_doc/section.hpp"
#include "scribola_doc/table.hpp"
#include "scribola_layout/math.hpp"
#include "scribola_layout/page.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace scribola_layout;
using scribola_doc::Block;
using scribola_doc::BlockRef;
using scribola_doc::Blocks;
using scribola_doc::Paragraph;
using scribola_doc::PartKind;
using scribola_doc::SectionProps;
using scribola_doc::section::HeaderSet;

namespace {

// A story of `lines` round lines, or of one line holding a field.
Blocks hf_blocks(int lines, const std::string &field = "") {
    Paragraph p = round_page::para(lines);
    if (!field.empty()) {
        p = round_page::para(0, "ab");
        scribola_doc::InlineObject::Field f;
        f.instr = field, f.result = "?";
        p.text += "\xEF\xBF\xBC";
        p.runs.back().len += 3;
        p.objects.push_back(scribola_doc::InlineObject(f));
    }
    Blocks b;
    b.push_back(BlockRef(Block(std::move(p))));
    return b;
}

// The field result the first line of a page's header (or footer) shows.
std::string hf_field_text(const std::vector<Placed> &items) {
    for (const auto &it : items)
        if (const auto *l = std::get_if<Placed::Lines>(&it.v); l && l->layout && !l->layout->inline_texts.empty())
            return l->layout->inline_texts.front().text;
    return "";
}

float hf_first_line_y(const std::vector<Placed> &items) {
    for (const auto &it : items)
        if (const auto *l = std::get_if<Placed::Lines>(&it.v)) return l->y;
    return -1;
}

} // namespace

TEST(HeadersFooters, OneChoiceOfFirstEvenAndDefault) {
    const HeaderSet all{1, 2, 3}, plain{1, std::nullopt, std::nullopt};
    struct Case {
        HeaderSet set;
        bool title_page, first, even_odd;
        std::uint32_t number;
        std::optional<std::uint32_t> shown;
        std::uint8_t kind;
    };
    const Case cases[] = {
        {all, true, true, true, 2, 2, 1},                 // the distinct first page wins over even
        {plain, true, true, false, 1, std::nullopt, 1},   // asked for but missing: none
        {all, false, true, true, 1, 1, 0},                // no distinct first page
        {all, true, false, true, 4, 3, 2},                // an even page
        {plain, false, false, true, 4, 1, 2},             // even without an even story: the default
        {all, false, false, false, 4, 1, 0},              // no even and odd pages
        {all, false, false, true, 5, 1, 0},               // an odd page
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.number) + (c.first ? " first" : ""));
        const auto got = choose_header(c.set, c.set, c.title_page, c.first, c.even_odd, c.number);
        EXPECT_EQ(got.header, c.shown);
        EXPECT_EQ(got.footer, c.shown);
        EXPECT_EQ(got.kind, c.kind);
    }
}

TEST(HeadersFooters, ExtentsOfTheStories) {
    round_page::Env e;
    const auto tall = e.doc.add_part(PartKind::Header, hf_blocks(3));  // 36 pt
    const auto short_ = e.doc.add_part(PartKind::Header, hf_blocks(1)); // 12 pt
    const auto foot = e.doc.add_part(PartKind::Footer, hf_blocks(2));  // 24 pt
    LayoutCache cache;
    fields::FieldCtx ctx;
    ctx.document = std::shared_ptr<const scribola_doc::Document>(std::shared_ptr<const scribola_doc::Document>(), &e.doc);
    ctx.cache = &cache;
    const SectionProps s = round_page::small_page(); // header and footer distance 36, margins 50
    EXPECT_FLOAT_EQ(header_bottom(ctx, s, std::nullopt, false), 50);
    EXPECT_FLOAT_EQ(header_bottom(ctx, s, 999, false), 50);
    EXPECT_FLOAT_EQ(header_bottom(ctx, s, short_, false), 50);
    EXPECT_FLOAT_EQ(header_bottom(ctx, s, tall, false), 72);
    EXPECT_FLOAT_EQ(footer_top(ctx, s, foot), 200 - 36 - 24);
    EXPECT_EQ(footer_top(ctx, s, std::nullopt), std::numeric_limits<float>::max());
    // Page-count fields in a footer never ask for another pass.
    ctx.record_page_count = 1;
    const auto counting = e.doc.add_part(PartKind::Footer, hf_blocks(0, "NUMPAGES"));
    footer_top(ctx, s, counting);
    EXPECT_EQ(ctx.uses_page_count, 0);
    EXPECT_EQ(ctx.record_page_count, 1);
}

TEST(HeadersFooters, PagesShowTheirStoriesAndTheBodyLeavesThemRoom) {
    round_page::Env e;
    const auto first = e.doc.add_part(PartKind::Header, hf_blocks(0, "PAGE"));
    const auto plain = e.doc.add_part(PartKind::Header, hf_blocks(3));
    const auto even = e.doc.add_part(PartKind::Header, hf_blocks(1));
    const auto foot = e.doc.add_part(PartKind::Footer, hf_blocks(0, "NUMPAGES"));
    e.doc.settings.mut().even_odd_headers = true;
    for (int i = 0; i < 4; ++i) e.add(round_page::para(6));
    SectionProps s = round_page::small_page();
    s.title_page = true;
    s.headers = {plain, first, even};
    s.footers.default_ = foot;
    e.doc.last_section = s;
    const auto d = e.run();
    ASSERT_GE(d.pages.size(), 4u);
    // The tall default header (36 pt from 36) pushes the body down to 72 on
    // the pages that show it; the others keep the top margin. The footer
    // (12 pt at 36 from the foot) ends the body at 152, so the margin holds.
    for (std::size_t i = 0; i < d.pages.size(); ++i) {
        SCOPED_TRACE(i);
        const auto &pg = d.pages[i];
        const std::uint8_t kind = i == 0 ? 1 : pg.number % 2 == 0 ? 2 : 0;
        EXPECT_EQ(pg.header_kind, kind);
        EXPECT_EQ(pg.header_story, kind == 1 ? first : kind == 2 ? even : plain);
        EXPECT_EQ(pg.footer_story, kind == 1 ? std::nullopt : std::optional<std::uint32_t>(foot));
        EXPECT_FLOAT_EQ(hf_first_line_y(pg.header), 36);
        if (kind != 1) {
            EXPECT_EQ(hf_field_text(pg.footer), std::to_string(d.pages.size()));
            EXPECT_FLOAT_EQ(hf_first_line_y(pg.footer), 200 - 36 - 12);
        }
    }
    EXPECT_EQ(hf_field_text(d.pages[0].header), "1");
    // Only the first page keeps the top margin: every other page opens below
    // a 36 pt header (even pages show the 12 pt one, but the body tops of a
    // section follow its default header).
    EXPECT_FLOAT_EQ(d.pages[0].body.y, 50);
    EXPECT_FLOAT_EQ(d.pages[1].body.y, 72);
    EXPECT_FLOAT_EQ(d.pages[2].body.y, 72);
}

TEST(HeadersFooters, LaterSectionsInheritAndRestartTheirNumbers) {
    round_page::Env e;
    const auto head = e.doc.add_part(PartKind::Header, hf_blocks(0, "PAGE"));
    const auto foot = e.doc.add_part(PartKind::Footer, hf_blocks(0, "SECTIONPAGES"));
    e.add(round_page::para(10));
    SectionProps one = round_page::small_page();
    one.headers.default_ = head;
    e.end_section(one);
    e.add(round_page::para(3));
    SectionProps two = round_page::small_page();
    two.footers.default_ = foot;
    two.page_num_start = 5;
    e.doc.last_section = two;
    const auto d = e.run();
    ASSERT_EQ(d.pages.size(), 3u);
    for (const auto &pg : d.pages) EXPECT_EQ(pg.header_story, head);
    EXPECT_FALSE(d.pages[0].footer_story);
    EXPECT_EQ(d.pages[2].footer_story, foot);
    EXPECT_EQ(hf_field_text(d.pages[1].header), "2");
    EXPECT_EQ(hf_field_text(d.pages[2].header), "5");
    EXPECT_EQ(hf_field_text(d.pages[2].footer), "1");
}

// A header and footer inherited from a section of another text width keep
// their percentage-wide tables at the width they were made for; a section
// of the same width, or one naming the story itself, sizes them afresh.
TEST(HeadersFooters, InheritedStoriesKeepTheirTablesAtTheWidthTheyWereMadeFor) {
    auto half_table = [] {
        scribola_doc::Table t = scribola_doc::Table::new_(1, 1, 100);
        t.grid = {100};
        t.props.width_pct = 50;
        t.props.cell_margins = std::array<float, 4>{0, 0, 0, 0};
        t.rows[0].cells[0].blocks = Blocks{BlockRef(Block(round_page::para(0, "a")))};
        Blocks b;
        b.push_back(BlockRef(Block(std::move(t))));
        return b;
    };
    auto table_width = [](const std::vector<Placed> &items) {
        for (const auto &it : items)
            if (const auto *b = std::get_if<Placed::TableBox>(&it.v)) return b->w;
        return -1.0f;
    };
    struct Case {
        const char *name;
        float second_page_w;
        bool own; // the second section names the stories itself
        float width;
    } cases[] = {
        {"inherited, wider", 300, false, 50},
        {"inherited, same width", 200, false, 50},
        {"named again, wider", 300, true, 100},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        round_page::Env e;
        const auto head = e.doc.add_part(PartKind::Header, half_table());
        const auto foot = e.doc.add_part(PartKind::Footer, half_table());
        e.add(round_page::para(1));
        SectionProps one = round_page::small_page();
        one.headers.default_ = head;
        one.footers.default_ = foot;
        e.end_section(one);
        e.add(round_page::para(1));
        SectionProps two = round_page::small_page();
        two.page_w = c.second_page_w;
        if (c.own) two.headers.default_ = head, two.footers.default_ = foot;
        e.doc.last_section = two;
        const auto d = e.run();
        ASSERT_EQ(d.pages.size(), 2u);
        EXPECT_FLOAT_EQ(table_width(d.pages[0].header), 50);
        EXPECT_FLOAT_EQ(table_width(d.pages[1].header), c.width);
        EXPECT_FLOAT_EQ(table_width(d.pages[1].footer), c.width);
    }
}

TEST(HeadersFooters, AContinuousSectionsFirstPageIsWhereItStarts) {
    round_page::Env e;
    const auto first = e.doc.add_part(PartKind::Header, hf_blocks(1));
    const auto plain = e.doc.add_part(PartKind::Header, hf_blocks(1));
    e.add(round_page::para(4));
    SectionProps one = round_page::small_page();
    one.headers = {plain, first, std::nullopt};
    one.title_page = true;
    e.end_section(one);
    e.add(round_page::para(10));
    SectionProps two = one;
    two.start = scribola_doc::section::SectionStart::Continuous;
    e.doc.last_section = two;
    const auto d = e.run();
    ASSERT_EQ(d.pages.size(), 2u);
    EXPECT_EQ(d.pages[0].header_story, first);
    // The second section starts on the first page; the page it opens shows
    // the default header.
    EXPECT_EQ(d.pages[1].section, 1u);
    EXPECT_EQ(d.pages[1].header_story, plain);
    EXPECT_EQ(d.pages[1].header_kind, 0);
}

TEST(HeadersFooters, StylerefInAHeaderReadsThePage) {
    round_page::Env e;
    const auto head = e.doc.add_part(PartKind::Header, hf_blocks(0, "STYLEREF Heading1"));
    auto heading = [](const std::string &word) {
        Paragraph p = round_page::para(0, word);
        p.props.style = "Heading1";
        return p;
    };
    e.add(heading("Alpha"));
    e.add(round_page::para(7));
    e.add(heading("Beta"));
    e.add(round_page::para(7));
    SectionProps s = round_page::small_page();
    s.headers.default_ = head;
    e.doc.last_section = s;
    const auto d = e.run();
    ASSERT_EQ(d.pages.size(), 2u);
    EXPECT_EQ(hf_field_text(d.pages[0].header), "Alpha");
    EXPECT_EQ(hf_field_text(d.pages[1].header), "Beta");
}

TEST(HeadersFooters, PagerefInAFooterShowsTheBookmarksPage) {
    // The field's name is found as field evaluation finds it: after any
    // white space, a no-break space included. In the last row a paragraph
    // of twelve lines over two pages holds two bookmarks: the first is found
    // on page 1, the second, on line 11, still waits for page 2.
    struct Case {
        const char *instr;
        int before, lines;                                   // paragraphs of 8 lines before; the marked one's lines
        std::vector<std::pair<std::size_t, const char *>> marks; // inserted in this order
        std::size_t pages;
        const char *shown;
    } cases[] = {
        {"PAGEREF there \\h", 2, 2, {{25, "there"}}, 3, "3"},
        {"\u00A0PAGEREF there \\h", 2, 2, {{25, "there"}}, 3, "3"},
        {"\tpageref there", 2, 2, {{25, "there"}}, 3, "3"},
        {"PAGEREF second \\h", 0, 12, {{200, "second"}, {0, "first"}}, 2, "2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.instr);
        round_page::Env e;
        const auto foot = e.doc.add_part(PartKind::Footer, hf_blocks(0, c.instr));
        for (int i = 0; i < c.before; ++i) e.add(round_page::para(8));
        Paragraph marked = round_page::para(c.lines);
        for (const auto &[at, name] : c.marks)
            (void)marked.insert_object(at, scribola_doc::InlineObject(scribola_doc::InlineObject::BookmarkStart{name}),
                                       round_page::chars());
        e.add(std::move(marked));
        SectionProps s = round_page::small_page();
        s.footers.default_ = foot;
        e.doc.last_section = s;
        const auto d = e.run();
        ASSERT_EQ(d.pages.size(), c.pages);
        for (const auto &pg : d.pages) EXPECT_EQ(hf_field_text(pg.footer), c.shown);
    }
}

TEST(HeadersFooters, AHeadersEquationsAreNumberedOnTheirOwn) {
    // The body's numbered equations do not move the header's on, nor does
    // one page's header move the next page's.
    auto numbered = [] {
        scribola_doc::math::MNode::EqArr arr;
        arr.rows = {{scribola_doc::math::MNode::run("x#")}};
        scribola_doc::InlineObject::Equation eq;
        eq.display = true;
        eq.math = scribola_doc::math::Math{};
        eq.math->nodes = {scribola_doc::math::MNode(arr)};
        Paragraph p = round_page::para(0);
        EXPECT_TRUE(p.insert_object(0, scribola_doc::InlineObject(eq), round_page::chars()));
        return p;
    };
    round_page::Env e;
    const auto head = e.doc.add_part(PartKind::Header, Blocks{BlockRef(Block(numbered()))});
    e.add(numbered()).add(numbered()).add(round_page::para(12));
    SectionProps s = round_page::small_page();
    s.headers.default_ = head;
    e.doc.last_section = s;
    const auto d = e.run();
    ASSERT_EQ(d.pages.size(), 2u);
    for (const auto &pg : d.pages) {
        std::string shown;
        for (const auto &item : pg.header)
            if (const auto *l = std::get_if<Placed::Lines>(&item.v))
                for (const auto &[at, m] : l->layout->equations)
                    for (const auto &it : m->items)
                        if (const auto *g = std::get_if<scribola_layout::math::MItem::Glyphs>(&it.v)) shown += g->text;
        EXPECT_NE(shown.find("(1)"), std::string::npos) << shown;
    }
}

TEST(HeadersFooters, ABookmarkBelongsToTheLineHoldingIt) {
    auto L = std::make_shared<para::ParaLayout>();
    // Lines [0, 10), [10, 20) ended by a break reaching to 22, [20, 30).
    for (auto [a, b, ending] : {std::tuple(0, 10, 0), std::tuple(10, 22, 1), std::tuple(20, 30, 0)}) {
        para::Line line;
        line.start_offset = std::uint64_t(a), line.end_offset = std::uint64_t(b), line.ending = std::uint8_t(ending);
        L->lines.push_back(line);
    }
    struct Case {
        std::size_t offset;
        std::uint64_t first, end;
        bool recorded;
    };
    const Case cases[] = {
        {0, 0, 1, true},   // the very start: the first line
        {21, 1, 2, true},  // before the break line's end: on it
        {25, 1, 2, false}, // past it: the next line
        {25, 2, 3, true},
        {5, 1, 3, false},  // its line is not the item's
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.offset);
        std::map<std::string, std::pair<std::uint32_t, scribola_doc::NumFormat>> out;
        pageflow::BookmarkEnv env{L.get(), c.first, c.end, 7, scribola_doc::NumFormat::Decimal, &out};
        pageflow::PendingMark m{"m", c.offset, std::nullopt};
        EXPECT_EQ(!pageflow::resolve_bookmark(env, m), c.recorded);
        EXPECT_EQ(out.count("m"), c.recorded ? 1u : 0u);
    }
}

TEST(HeadersFooters, TextWrapsAroundAFootersFloats) {
    // A picture and a text box (whose text the footer shows in it) wrap alike.
    for (const bool box : {false, true}) {
        SCOPED_TRACE(box ? "text box" : "picture");
        round_page::Env e;
        Blocks story = hf_blocks(1);
        Paragraph p = *story[0]->para();
        scribola_doc::para::Float place;
        place.wrap = scribola_doc::para::WrapMode::Square;
        place.h_rel = scribola_doc::wrap::RelativeFrom::Page, place.x = 50;
        place.v_rel = scribola_doc::wrap::RelativeFrom::Page, place.y = 118;
        std::optional<std::uint32_t> box_story;
        if (box) {
            Blocks text;
            text.push_back(BlockRef(Block(round_page::para(1))));
            box_story = e.doc.add_part(PartKind::TextBox, text);
            scribola_doc::InlineObject::Shape shape;
            shape.w = 40, shape.h = 30;
            shape.story = box_story;
            shape.float_ = place;
            (void)p.insert_object(0, scribola_doc::InlineObject(shape), round_page::chars());
        } else {
            scribola_doc::InlineObject::Image logo;
            logo.media = "media/logo.png";
            logo.w = 40, logo.h = 30;
            logo.float_ = place;
            (void)p.insert_object(0, scribola_doc::InlineObject(logo), round_page::chars());
        }
        story = Blocks{};
        story.push_back(BlockRef(Block(std::move(p))));
        const auto foot = e.doc.add_part(PartKind::Footer, story);
        e.add(round_page::para(6));
        SectionProps s = round_page::small_page();
        s.footers.default_ = foot;
        e.doc.last_section = s;
        const auto d = e.run();
        // The object (118 to 148 on the page, 50 to 90 across) narrows the
        // lines beside it; those above it keep the column.
        const auto &l = round_page::stretch(d, 0);
        ASSERT_GE(l.layout->lines.size(), 6u);
        EXPECT_FLOAT_EQ(l.layout->lines[0].x_start, 0);
        EXPECT_GE(l.layout->lines.back().x_start, 40 - 0.01f);
        // The footer shows the object where it is anchored, a box with its text.
        bool shown = false, text = false;
        for (const auto &it : d.pages[0].footer) {
            if (const auto *o = std::get_if<Placed::Object>(&it.v)) shown = o->x == 50 && o->y == 118;
            if (const auto *t = std::get_if<Placed::Lines>(&it.v); t && box_story)
                text = text || t->story == scribola_doc::StoryRef::part(*box_story);
        }
        EXPECT_TRUE(shown);
        EXPECT_EQ(text, box);
    }
}

// A table starts below a footer's floating object that reaches up into the
// body where the table would stand.
TEST(HeadersFooters, TablesGoBelowAFootersFloats) {
    round_page::Env e;
    Paragraph p = *hf_blocks(1)[0]->para();
    scribola_doc::InlineObject::Image logo;
    logo.media = "media/logo.png";
    logo.w = 40, logo.h = 30;
    logo.float_.wrap = scribola_doc::para::WrapMode::Square;
    logo.float_.h_rel = scribola_doc::wrap::RelativeFrom::Page, logo.float_.x = 50;
    logo.float_.v_rel = scribola_doc::wrap::RelativeFrom::Page, logo.float_.y = 40;
    (void)p.insert_object(0, scribola_doc::InlineObject(logo), round_page::chars());
    const auto foot = e.doc.add_part(PartKind::Footer, Blocks{BlockRef(Block(std::move(p)))});
    scribola_doc::Table t = scribola_doc::Table::new_(1, 1, 100);
    t.rows[0].cells[0].blocks = Blocks{BlockRef(Block(round_page::para(1)))};
    e.doc.body.push_back(BlockRef(Block(std::move(t))));
    e.add(round_page::para(0, "end"));
    SectionProps s = round_page::small_page();
    s.footers.default_ = foot;
    e.doc.last_section = s;
    const auto d = e.run();
    std::optional<float> top;
    for (const auto &it : d.pages.at(0).items)
        if (const auto *b = std::get_if<Placed::TableBox>(&it.v); b && !top) top = b->y;
    ASSERT_TRUE(top);
    EXPECT_GE(*top, 40 + 30 - 0.01f);
}

// The balloon view takes only the body's deletions into the margin: a
// header shows its deleted text where it stands.
TEST(HeadersFooters, BalloonsHideDeletionsInTheBodyOnly) {
    round_page::Env e;
    auto &revs = e.doc.revisions.mut();
    revs.resize(1);
    revs[0].author = "Ana";
    revs[0].kind = scribola_doc::Revision::Kind::Delete;
    auto with_deletion = [] {
        Paragraph p = round_page::para(0, "aabb");
        (void)p.format(0, 2, [](scribola_doc::CharProps &c) { c.del = 0u; });
        return p;
    };
    Blocks header;
    header.push_back(BlockRef(Block(with_deletion())));
    const auto head = e.doc.add_part(PartKind::Header, header);
    e.add(with_deletion());
    SectionProps one = round_page::small_page();
    one.headers.default_ = head;
    e.doc.last_section = one;
    auto hidden_in = [](const std::vector<Placed> &items, bool body) {
        for (const auto &it : items)
            if (const auto *l = std::get_if<Placed::Lines>(&it.v); l && l->layout && l->story.is_body == body)
                return !l->layout->hidden.empty();
        ADD_FAILURE() << "no lines";
        return false;
    };
    for (const bool balloons : {false, true}) {
        e.options.revision_balloons = balloons;
        const auto d = e.run();
        EXPECT_EQ(hidden_in(d.pages[0].items, true), balloons) << "the body, balloons " << balloons;
        EXPECT_FALSE(hidden_in(d.pages[0].header, false)) << "the header, balloons " << balloons;
    }
    e.options.hide_deleted = true;
    EXPECT_TRUE(hidden_in(e.run().pages[0].header, false)) << "hidden deletions hide everywhere";
}
