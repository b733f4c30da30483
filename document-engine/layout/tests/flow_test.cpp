/*
 * Lays out small documents built in memory and compares positions, heights and cache counts with
 * numbers worked out by hand. A FlowEnv ties one document, one layout cache and one field context
 * together; paragraphs and tables go through flow_blocks, and the flat list of placed items that
 * comes back is searched by variant type for lines, objects, rules, fills and table boxes. Other
 * tests call the cache, contour_for, inline_box_heights or has_list_label directly. The cache
 * lives as long as its environment, so a test that edits a paragraph it has already flowed gives
 * it a new rev before flowing it again.
 */
#include "layout_fonts.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_doc/numbering.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_layout/cache.hpp"
#include "scribola_layout/fields.hpp"
#include "scribola_layout/flow.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace scribola_layout;
using scribola_doc::Block;
using scribola_doc::BlockRef;
using scribola_doc::Blocks;
using scribola_doc::CharProps;
using scribola_doc::InlineObject;
using scribola_doc::Paragraph;
using scribola_doc::StoryRef;

namespace {

// ctx keeps the address of the cache member, so an environment has to stay where it was
// constructed: a copy's ctx would still point at the first one's cache. The document is shared
// with ctx, which is why settings changed through e.doc take effect in the next flow.
struct FlowEnv {
    std::shared_ptr<scribola_doc::Document> doc;
    LayoutCache cache;
    fields::FieldCtx ctx;
    FlowEnv() {
        // Fonts are chosen before any layout runs, since line heights and wrap points depend on
        // their metrics.
        layout_fonts::use_test_fonts();
        doc = std::make_shared<scribola_doc::Document>(scribola_doc::Document::new_());
        ctx.document = doc;
        ctx.cache = &cache;
    }
    // Flows the paragraphs as body text outside any table cell, at table depth 0 and with a
    // default anchor area. Tests that need a cell, a box, a table or a certain depth call
    // flow_blocks themselves.
    BlockFlow flow(const std::vector<Paragraph> &paras, float width = 300) {
        Blocks b;
        // The block gets a copy of the paragraph, rev included, so flowing the same paragraph
        // twice can hit the cache.
        for (const auto &p : paras) b.push_back(BlockRef(Block(p)));
        return flow_blocks(ctx, StoryRef::body(), b, {}, false, width, nullptr, 0, {});
    }
};

Paragraph flow_para(const std::string &text, float before = 0, float after = 0, bool contextual = false) {
    CharProps c;
    c.font = "Liberation Sans";
    c.size = 12;
    Paragraph p = Paragraph::with_text(text, c);
    // The mark gets the text's properties too, so an empty paragraph still has a 12 pt font to
    // build its runs from.
    p.mark = c;
    // Both spacings are set even when they are 0, which lets a test dereference space_after
    // without checking it.
    p.props.space_before = before, p.props.space_after = after;
    p.props.contextual_spacing = contextual;
    return p;
}

// The pointers lead into f.placed, so the flow must outlive the result. The order is that of the
// placed items, and the text of table cells is found here along with that of plain paragraphs.
std::vector<const Placed::Lines *> lines_of(const BlockFlow &f) {
    std::vector<const Placed::Lines *> v;
    for (const auto &it : f.placed)
        if (const auto *l = std::get_if<Placed::Lines>(&it.v)) v.push_back(l);
    return v;
}

// Distance from the bottom of the first paragraph's lines to the top of the second's, whatever
// spacing rule produced it. Items 0 and 1 are read without a check, so the flow must hold at least
// two paragraphs with lines.
float gap(const BlockFlow &f) {
    auto ls = lines_of(f);
    return ls[1]->y - (ls[0]->y + ls[0]->layout->height);
}

// The record of the one floating picture a paragraph gets, flowed in a box
// 300 wide.
std::optional<Placed::Object> flowed_float(FlowEnv &e, Paragraph p, const InlineObject::Image &img) {
    // An object stands in the text as U+FFFC, which takes three bytes in UTF-8. The last run
    // therefore grows by 3, and text, run length and object list have to be extended together.
    p.text += "\xEF\xBF\xBC";
    p.runs.back().len += 3;
    p.objects.push_back(InlineObject(img));
    Blocks b{BlockRef(Block(p))};
    // The anchor area has a null page, so page-relative placement has nothing to go by and the 300
    // wide box is the reference.
    const auto f = flow_blocks(e.ctx, StoryRef::part(3), b, {}, false, 300, nullptr, 0, AnchorArea{nullptr, 0, 0, 0, 2});
    // Stays empty when no object was placed, which callers turn into a failure with ASSERT_TRUE.
    // With several objects the last one would win.
    std::optional<Placed::Object> rec;
    for (const auto &it : f.placed)
        if (const auto *o = std::get_if<Placed::Object>(&it.v)) rec = *o;
    return rec;
}

} // namespace

TEST(BlockFlow, SpacingBetweenParagraphs) {
    FlowEnv e;
    // A flow of no blocks is valid and has no height.
    EXPECT_EQ(e.flow({}).height, 0);
    struct Case {
        const char *name;
        Paragraph a, b;
        float gap;
    };
    // Normally the larger of the two spacings wins: max(12, 6) = 12. A contextual paragraph gives
    // up its own side, so with after 4 and before 10 and only the first contextual, the 4 comes
    // off the 10 and 6 remain.
    const std::vector<Case> cases = {
        {"the larger of after and before", flow_para("a", 0, 12), flow_para("b", 6, 0), 12},
        {"before larger", flow_para("a", 0, 6), flow_para("b", 20, 0), 20},
        {"both contextual, same style", flow_para("a", 0, 12, true), flow_para("b", 6, 0, true), 0},
        {"only the first contextual", flow_para("a", 0, 4, true), flow_para("b", 10, 0, false), 6},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        auto f = e.flow({c.a, c.b});
        ASSERT_EQ(lines_of(f).size(), 2u) << c.name;
        // The gap shows the spacing after collapsing. last_top, checked next, is not collapsed: in
        // the third row the gap is 0, yet last_top lies 12 below the first paragraph's lines.
        EXPECT_NEAR(gap(f), c.gap, 0.001) << c.name;
        // The last block starts where the first one's space after ends.
        EXPECT_FLOAT_EQ(f.last_top, lines_of(f)[0]->y + lines_of(f)[0]->layout->height + *c.a.props.space_after);
    }
    // Laid out once through the cache: a second flow hits.
    const auto misses = e.cache.misses;
    e.flow({cases[0].a, cases[0].b});
    // The copies carry the same revs, width and context as in the first row's flow, so both
    // paragraphs must come from the cache and the count of misses stands still.
    EXPECT_EQ(e.cache.misses, misses);
}

TEST(BlockFlow, SpacingFollowsTheDocumentsSettingsAndLists) {
    {
        FlowEnv e;
        e.doc->settings.mut().sum_paragraph_spacing = true;
        // With summing on, both spacings count in full: 12 + 6 = 18 instead of the larger one, 12.
        EXPECT_NEAR(gap(e.flow({flow_para("a", 0, 12), flow_para("b", 6, 0)})), 18, 0.001);
    }
    {
        // Older documents that allow the space of one style in tables keep
        // contextual spacing off inside cells, not outside them.
        FlowEnv e;
        auto &st = e.doc->settings.mut();
        st.allow_space_of_same_style_in_table = true;
        st.compat_mode = 14;
        Blocks b;
        for (const auto &p : {flow_para("a", 0, 12, true), flow_para("b", 6, 0, true)}) b.push_back(BlockRef(Block(p)));
        // The argument true marks the flow as the inside of a table cell. Contextual spacing is
        // off there, so the usual rule applies again and gives max(12, 6) = 12.
        EXPECT_NEAR(gap(flow_blocks(e.ctx, StoryRef::body(), b, {}, true, 300, nullptr, 0, {})), 12, 0.001);
        EXPECT_NEAR(gap(e.flow({flow_para("a", 0, 12, true), flow_para("b", 6, 0, true)})), 0, 0.001);
    }
    {
        // Two list items with automatic spacing have no gap between them.
        FlowEnv e;
        const auto list = e.doc->numbering.mut().try_add_list(scribola_doc::numbering::ListKind(
            scribola_doc::numbering::ListKind::Bullet));
        ASSERT_TRUE(list.ok());
        std::vector<Paragraph> items;
        for (const char *t : {"a", "b"}) {
            Paragraph p = flow_para(t, 14, 14);
            p.props.numbering = scribola_doc::props::NumRef{list.value(), 0};
            // The explicit 14 pt before and after stay set beside the flags. A gap of 0 shows that
            // the automatic spacing overrides them between items of one list.
            p.props.space_before_auto = p.props.space_after_auto = true;
            items.push_back(std::move(p));
        }
        EXPECT_NEAR(gap(e.flow(items)), 0, 0.001);
    }
}

TEST(BlockFlow, TextWrapsBesideAFloatingPicture) {
    FlowEnv e;
    // The replacement covers all 400 characters, so only the 60 repeats of the word remain: 360
    // bytes, enough for lines both beside and below the picture.
    Paragraph p = flow_para(std::string(400, 'x').replace(0, 400, [] {
        std::string s;
        for (int i = 0; i < 60; ++i) s += "slovo ";
        return s;
    }()));
    InlineObject::Image img;
    img.w = 100, img.h = 60;
    img.float_.wrap = scribola_doc::para::WrapMode::Square;
    img.float_.h_align = scribola_doc::para::FloatAlign::Start;
    // Measured from the paragraph with no offset, the picture starts at the top of the flow, so
    // its bottom edge equals its height of 60.
    img.float_.v_rel = scribola_doc::para::RelativeFrom::Paragraph;
    p.text += "\xEF\xBF\xBC";
    p.runs.back().len += 3;
    p.objects.push_back(InlineObject(img));
    auto f = e.flow({p});
    auto ls = lines_of(f);
    // A paragraph is one placed item even when its lines differ in where they start; the wrap is
    // visible only in the x_start of the single lines.
    ASSERT_EQ(ls.size(), 1u);
    const auto &L = *ls[0]->layout;
    ASSERT_GT(L.lines.size(), 4u);
    EXPECT_GE(L.lines[0].x_start, 100);           // beside the picture
    EXPECT_EQ(L.lines.back().x_start, 0);          // below it
    EXPECT_FLOAT_EQ(f.floats_bottom, 60);
    // The lowest point is the picture's own, turned, without its distance.
    p.objects.back().as<InlineObject::Image>()->float_.dist_bottom = 10;
    // The cache tells versions of a paragraph apart by rev. After an edit in place the rev has to
    // change, or the next flow could be answered with the old layout.
    p.rev = scribola_doc::para::next_rev();
    EXPECT_FLOAT_EQ(e.flow({p}).floats_bottom, 60);
    p.objects.back().as<InlineObject::Image>()->float_.rot = 90;
    p.rev = scribola_doc::para::next_rev();
    // Turned by 90 degrees about its centre at y = 30, the 100 by 60 picture becomes 100 tall and
    // reaches 30 + 50 = 80. The distance of 10 below it is not added.
    EXPECT_NEAR(e.flow({p}).floats_bottom, 80, 0.01);
    // Obstacles wholly above the origin are left out.
    std::vector<FlowObstacle> obs = {{0, 0, 10, 10}, {0, 5, 10, 10}};
    // With the origin at y = 10, the first obstacle spans 0 to 10, only touches the origin and is
    // dropped. The second spans 5 to 15 and stays, with its top moved to 5 - 10 = -5.
    EXPECT_EQ(local_obstacles(obs, 0, 10).size(), 1u);
    EXPECT_EQ(local_obstacles(obs, 0, 10)[0].top, -5);
}

TEST(BlockFlow, FloatingPicturesInABoxGoByTheirAnchors) {
    // A note's flow has no page: the picture's place comes from the box, the
    // paragraph's position before its space before, and its alignments.
    using scribola_doc::para::FloatAlign;
    using RF = scribola_doc::para::RelativeFrom;
    struct Case {
        const char *name;
        std::optional<FloatAlign> align;
        RF v_rel;
        float x, y;
    };
    // The picture is 100 wide with offsets (30, 5), in a paragraph with 20 of space before. An
    // alignment replaces the x offset, so outside gives 300 - 100 = 200. Against the paragraph y
    // stays 5, but against the line the space before counts and y is 25.
    const Case cases[] = {
        {"by offsets against the paragraph", std::nullopt, RF::Paragraph, 30, 5},
        {"inside without a page is left", FloatAlign::Inside, RF::Paragraph, 0, 5},
        {"outside without a page is right", FloatAlign::Outside, RF::Paragraph, 300 - 100, 5},
        {"against the line from the text's top", std::nullopt, RF::Line, 30, 20 + 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FlowEnv e;
        Paragraph p = flow_para("text", 20, 0);
        InlineObject::Image img;
        img.w = 100, img.h = 60;
        img.float_.wrap = scribola_doc::para::WrapMode::Square;
        img.float_.h_align = c.align;
        img.float_.v_rel = c.v_rel;
        img.float_.x = 30, img.float_.y = 5;
        const auto rec = flowed_float(e, p, img);
        ASSERT_TRUE(rec);
        EXPECT_NEAR(rec->x, c.x, 0.01);
        EXPECT_NEAR(rec->y, c.y, 0.01);
    }
}

// The record of a floating object in a box keeps the object's wrap, behind
// and in front of the text included.
TEST(BlockFlow, RecordsOfFloatingObjectsKeepTheirWrap) {
    using scribola_doc::para::WrapMode;
    for (const auto wrap : {WrapMode::Square, WrapMode::TopAndBottom, WrapMode::BehindText, WrapMode::InFrontOfText}) {
        SCOPED_TRACE(int(wrap));
        FlowEnv e;
        Paragraph p = flow_para("text");
        InlineObject::Image img;
        img.w = 100, img.h = 60;
        img.float_.wrap = wrap;
        const auto rec = flowed_float(e, p, img);
        ASSERT_TRUE(rec);
        // The record keeps the wrap as the enum's number in one byte, so the order of the WrapMode
        // values is part of what a record means.
        EXPECT_EQ(rec->wrap_text, std::uint8_t(wrap));
    }
}

// A text box takes the table depth of the flow it stands in: its text is one
// level deeper, so a table in it is left out where tables nest no deeper.
TEST(BlockFlow, TextBoxesCarryTheirFlowsTableDepth) {
    struct Case {
        std::uint32_t depth;
        bool table;
    } cases[] = {{0, true}, {7, true}, {8, false}};
    // From depth 7 the box's text is at 8 and its table is still placed; from depth 8 it would be
    // at 9 and the table is dropped. The two rows pin the limit from both sides.
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        FlowEnv e;
        scribola_doc::Table t = scribola_doc::Table::new_(1, 1, 60);
        t.rows[0].cells[0].blocks = Blocks{BlockRef(Block(flow_para("cell")))};
        // The table is moved into a part of its own; the shape refers to it only through the id
        // returned here.
        const auto box = e.doc->add_part(scribola_doc::PartKind::TextBox, Blocks{BlockRef(Block(std::move(t)))});
        InlineObject::Shape s;
        s.w = 100, s.h = 60, s.story = box;
        s.float_.wrap = scribola_doc::para::WrapMode::InFrontOfText;
        Paragraph p = flow_para("text");
        p.text += "\xEF\xBF\xBC";
        p.runs.back().len += 3;
        p.objects.push_back(InlineObject(s));
        Blocks b{BlockRef(Block(p))};
        const auto f = flow_blocks(e.ctx, StoryRef::part(3), b, {}, true, 300, nullptr, c.depth,
                                   AnchorArea{nullptr, 0, 0, 0, 2});
        bool table = false;
        // Tables are told apart by their story, so only one that belongs to the box's own part
        // counts.
        for (const auto &it : f.placed)
            if (const auto *tb = std::get_if<Placed::TableBox>(&it.v)) table = table || tb->story == StoryRef::part(box);
        EXPECT_EQ(table, c.table);
    }
}

TEST(BlockFlow, ObstaclesOfFloatingObjects) {
    using scribola_doc::para::WrapMode;
    // One Float serves all rows and the polygon check after them, so a field keeps its last value
    // until it is set again.
    scribola_doc::para::Float f;
    struct Case {
        scribola_doc::para::WrapMode wrap;
        float rot;
        std::uint8_t no_beside;
        float x, y, w, h;
    };
    // no_beside is 0 where text may run beside the object, 1 where it may not, and 2 where the
    // object is no obstacle at all. The box (10, 20, 100, 50) grows by 5 at each side, 2 above and
    // 3 below. Turned by 90 degrees about its centre (60, 45) it is 50 by 100 from (35, -5), and
    // the distances are added after the turn, giving (30, -7, 60, 105).
    const std::vector<Case> cases = {
        {WrapMode::Inline, 0, 2, 0, 0, 0, 0},
        {WrapMode::BehindText, 0, 2, 0, 0, 0, 0},
        {WrapMode::Square, 0, 0, 10 - 5, 20 - 2, 100 + 10, 50 + 2 + 3},
        {WrapMode::Square, 90, 0, 35 - 5, -5 - 2, 50 + 10, 100 + 5},
        {WrapMode::TopAndBottom, 0, 1, 5, 18, 110, 55},
        {WrapMode::Tight, NAN, 0, 5, 18, 110, 55}, // no polygon: the box
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        f.wrap = c.wrap, f.rot = c.rot, f.dist = 5, f.dist_top = 2, f.dist_bottom = 3;
        auto o = contour_for(10, 20, 100, 50, f, {});
        SCOPED_TRACE(std::string(scribola_doc::wrap::wrap_mode_names[std::size_t(c.wrap)]) + " " +
                     std::to_string(c.rot));
        EXPECT_EQ(o.no_beside, c.no_beside);
        // An object that is no obstacle has no meaningful box, so its geometry is not compared.
        if (c.no_beside == 2) continue;
        EXPECT_NEAR(o.x, c.x, 1e-3);
        EXPECT_NEAR(o.y, c.y, 1e-3);
        EXPECT_NEAR(o.w, c.w, 1e-3);
        EXPECT_NEAR(o.h, c.h, 1e-3);
        EXPECT_FALSE(o.contour);
    }
    // A tight wrap with a polygon: scaled, flipped into the box, distances clamped.
    f.wrap = WrapMode::Tight, f.rot = 0, f.flip_h = true, f.dist = 2000, f.dist_top = -1, f.dist_bottom = NAN;
    // The points are fractions of the box and cover only its left half. Flipped, they cover the
    // right half, x from 10 + 50 = 60 to 110.
    const std::vector<std::pair<float, float>> tri = {{0, 0}, {0.5f, 1}, {0, 1}};
    auto o = contour_for(10, 20, 100, 50, f, tri);
    ASSERT_TRUE(o.contour);
    // The side distance of 2000 is cut to 1584 and added on both sides, so x is 60 - 1584 and the
    // width 50 + 2 * 1584. The negative distance above counts as 0, which leaves y at 20.
    EXPECT_EQ(o.contour->dist, 1584);
    EXPECT_FLOAT_EQ(o.x, 60 - 1584);
    EXPECT_FLOAT_EQ(o.y, 20);
    EXPECT_FLOAT_EQ(o.w, 50 + 2 * 1584);
}

TEST(BlockFlow, BordersShadingAndGroups) {
    FlowEnv e;
    scribola_doc::props::Border line{scribola_doc::props::BorderStyle::Single, 1, std::nullopt, 2};
    scribola_doc::props::Borders box{line, line, line, line, std::nullopt, std::nullopt};
    Paragraph a = flow_para("a"), b = flow_para("b");
    a.props.borders = box, b.props.borders = box;
    a.props.shading = scribola_doc::props::Rgb{200, 200, 200};
    auto count = [](const BlockFlow &f) {
        int rules = 0, fills = 0;
        for (const auto &it : f.placed) {
            // holds_alternative yields a bool, which adds 1 for a match and 0 otherwise.
            rules += std::holds_alternative<Placed::Rule>(it.v);
            fills += std::holds_alternative<Placed::Fill>(it.v);
        }
        return std::pair{rules, fills};
    };
    // One box around both: a top rule on the first, a bottom rule on the second, sides on each.
    EXPECT_EQ(count(e.flow({a, b})), (std::pair{6, 1}));
    b.props.indent_right = 10; // different indents: two boxes
    b.rev = scribola_doc::para::next_rev();
    // Two boxes draw four rules each, 8 in all, against 6 when the paragraphs shared one. There is
    // still one fill because only the first paragraph is shaded.
    EXPECT_EQ(count(e.flow({a, b})), (std::pair{8, 1}));
    // Items move as a whole.
    Placed r{Placed::Rule{std::nullopt, 1, 0, 0, {0, 0}, {5, 5}}};
    // Both ends of a rule shift by the same amount, here (5, 5) to (6, 7).
    r.offset(1, 2);
    EXPECT_EQ(std::get<Placed::Rule>(r.v).to, (std::pair<float, float>{6, 7}));
}

TEST(ParagraphCache, SharesALayoutUntilAnInputChanges) {
    FlowEnv e;
    Paragraph p = flow_para("Jedna věta, která se zalomí do několika řádků, když je sloupec úzký.");
    Paragraph other = flow_para("Soused");
    auto a = e.cache.para(e.ctx, p, nullptr, {}, std::nullopt, 120);
    auto b = e.cache.para(e.ctx, p, nullptr, {}, std::nullopt, 120);
    // Comparing the pointers shows that a hit hands out the very same layout object. Holders share
    // it and must treat it as read-only.
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(e.cache.hits, 1u);
    EXPECT_EQ(e.cache.misses, 1u);
    EXPECT_GT(a->lines.size(), 1u);
    // Typing in the paragraph lays it out again; its neighbour still hits.
    auto n1 = e.cache.para(e.ctx, other, nullptr, {}, std::nullopt, 120);
    // The word being typed is tied to its paragraph by rev, so only that paragraph's lookup
    // changes and the neighbour's entry stays valid.
    e.ctx.view.typing_word = {{p.rev, {0, 5}}};
    const auto misses_before = e.cache.misses;
    e.cache.para(e.ctx, p, nullptr, {}, std::nullopt, 120);
    EXPECT_EQ(e.cache.misses, misses_before + 1);
    EXPECT_EQ(e.cache.para(e.ctx, other, nullptr, {}, std::nullopt, 120).get(), n1.get());
    // Another width misses; clearing empties the map but keeps the counts.
    EXPECT_NE(e.cache.para(e.ctx, p, nullptr, {}, std::nullopt, 200)->lines.size(), 0u);
    const auto misses = e.cache.misses;
    e.cache.clear();
    EXPECT_TRUE(e.cache.paras.empty());
    EXPECT_EQ(e.cache.misses, misses);
    // clear() drops the layouts in paras but leaves the used record alone, just as it leaves the
    // counts.
    EXPECT_FALSE(e.cache.used.empty());
}

TEST(ParagraphCache, TextBoxesThatSizeToTheirTextAreMeasured) {
    FlowEnv e;
    auto &doc = *e.doc;
    scribola_doc::Blocks story;
    story.push_back(BlockRef(Block(flow_para("Text v rámečku, který roste s textem a zalomí se."))));
    // add_part hands out the id, then the whole entry is overwritten with a part that carries the
    // direction and the auto_fit flag. The id stays valid for the shapes that refer to it.
    auto add_box = [&](std::string vert, bool auto_fit) {
        scribola_doc::Part part;
        part.kind = scribola_doc::PartKind::TextBox;
        part.blocks = story;
        part.vert = std::move(vert);
        part.auto_fit = auto_fit;
        const auto id = doc.add_part(scribola_doc::PartKind::TextBox, story);
        doc.parts[id] = part;
        return id;
    };
    // Only the first of these qualifies for measuring: the second has vertical text and the third
    // does not size to its text.
    const auto fits = add_box("horz", true), vertical = add_box("vert", true), fixed = add_box("horz", false);
    const auto chained = add_box("horz", true), chain_head = add_box("horz", true);
    // A box that another text box names as its next takes overflowing text from a chain, so its
    // own height is not measured.
    doc.parts[chain_head].next = chained;
    // A box that only a header names as its next is in no chain of boxes.
    const auto named = add_box("horz", true);
    const auto header = doc.add_part(scribola_doc::PartKind::Header, story);
    doc.parts[header].next = named;
    Paragraph p = flow_para("");
    for (auto id : {fits, vertical, fixed, chained, named}) {
        InlineObject::Shape s;
        s.w = 80, s.h = 0, s.story = id;
        p.objects.push_back(InlineObject(s));
        p.text += "\xEF\xBF\xBC";
    }
    // The runs are rebuilt once all five objects are in: one run over 5 * 3 = 15 bytes, carrying
    // the mark's properties. Run lengths must add up to the text's length.
    p.runs = {{p.text.size(), p.mark}};
    auto heights = inline_box_heights(e.ctx, p);
    // Of the five boxes only those at object index 0 (fits) and 4 (named) give a height. Each
    // entry pairs the object's index with its height, so boxes that are passed over leave gaps in
    // the indexes.
    ASSERT_EQ(heights.size(), 2u);
    EXPECT_EQ(heights[0].first, 0u);
    // Insets of 3.6 above and below around several lines of text.
    EXPECT_GT(heights[0].second, 7.2f + 2 * 12);
    EXPECT_EQ(heights[1], std::make_pair(std::uint64_t(4), heights[0].second));
    // Measuring enters a box and must leave it again; an entry left on the stack would keep that
    // box from being measured later.
    EXPECT_TRUE(e.ctx.boxes.stack.empty());
    // The answers are remembered for the pass, measured or not.
    EXPECT_EQ(e.ctx.box_heights.size(), 5u);
    EXPECT_EQ(inline_box_heights(e.ctx, p), heights);
    // A box inside itself is not measured again within its own layout.
    e.ctx.box_heights.clear();
    // The remembered heights had to be cleared first, or the old answer would be returned without
    // a look at the stack. With fits entered, index 0 is passed over and 4 is still measured,
    // which ends the recursion of a box that contains itself.
    e.ctx.boxes.enter(fits);
    heights = inline_box_heights(e.ctx, p);
    ASSERT_EQ(heights.size(), 1u);
    EXPECT_EQ(heights[0].first, 4u);
}

// A box holding a table is as tall as the table's cells, the cell margin
// below the last line included.
TEST(ParagraphCache, TextBoxesThatSizeToATableTakeItsCellMargins) {
    FlowEnv e;
    auto &doc = *e.doc;
    const auto height_with_margin = [&](float below) {
        scribola_doc::Table t = scribola_doc::Table::new_(1, 1, 60);
        // Borders and the table style are removed so that only the text and the margin below it
        // can change the height.
        t.props.borders.reset();
        t.props.style.reset();
        // The third value is the margin below; the other three stay 0.
        t.props.cell_margins = std::array<float, 4>{0, 0, below, 0};
        t.rows[0].cells[0].props.borders.reset();
        t.rows[0].cells[0].blocks = Blocks{BlockRef(Block(flow_para("Text")))};
        scribola_doc::Blocks story{BlockRef(Block(std::move(t)))};
        const auto id = doc.add_part(scribola_doc::PartKind::TextBox, story);
        // Without this flag the box would keep its own size and no height would be returned.
        doc.parts[id].auto_fit = true;
        InlineObject::Shape s;
        s.w = 80, s.h = 0, s.story = id;
        Paragraph p = flow_para("");
        p.objects.push_back(InlineObject(s));
        p.text = "\xEF\xBF\xBC";
        p.runs = {{p.text.size(), p.mark}};
        const auto heights = inline_box_heights(e.ctx, p);
        // A box that was not measured comes back as -1, which fails the check against 7.2.
        return heights.size() == 1 ? heights[0].second : -1.0f;
    };
    const float plain = height_with_margin(0), margin = height_with_margin(10);
    EXPECT_GT(plain, 7.2f);
    // Both boxes hold the same text, so font metrics and insets cancel out and exactly the margin
    // of 10 is left.
    EXPECT_NEAR(margin - plain, 10, 1e-3);
}

TEST(ParagraphCache, ListLevelsWithoutNumberShowNoLabel) {
    scribola_doc::Document doc = scribola_doc::Document::new_();
    // Definition 7 has a numbered level 0 and a level 1 whose format is None. Instance 3, added
    // next, points to it by that id.
    doc.numbering.mut().abstracts.push_back({7, {{1, scribola_doc::NumFormat::Decimal, "%1."},
                                           {1, scribola_doc::NumFormat::None, ""}}});
    doc.numbering.mut().nums.push_back({3, 7});
    Paragraph p;
    EXPECT_FALSE(has_list_label(doc, p));
    // A reference names the instance first and the level second: instance 3, level 0.
    p.props.numbering = scribola_doc::props::NumRef{3, 0};
    EXPECT_TRUE(has_list_label(doc, p));
    p.props.numbering = scribola_doc::props::NumRef{3, 1};
    EXPECT_FALSE(has_list_label(doc, p));
    p.props.numbering = scribola_doc::props::NumRef{0, 0};
    EXPECT_FALSE(has_list_label(doc, p));
    // No instance 9 was added. An unknown instance gives no label instead of an error.
    p.props.numbering = scribola_doc::props::NumRef{9, 0};
    EXPECT_FALSE(has_list_label(doc, p));
    // An instance that replaces a level decides by its own replacement.
    scribola_doc::Numbering::Num replaced{4, 7};
    // Instance 4 shares definition 7 but swaps the two levels' formats, so both answers are the
    // reverse of those for instance 3.
    replaced.level_overrides = {{0, {1, scribola_doc::NumFormat::None, ""}},
                                {1, {1, scribola_doc::NumFormat::Decimal, "%2."}}};
    doc.numbering.mut().nums.push_back(replaced);
    p.props.numbering = scribola_doc::props::NumRef{4, 0};
    EXPECT_FALSE(has_list_label(doc, p));
    p.props.numbering = scribola_doc::props::NumRef{4, 1};
    EXPECT_TRUE(has_list_label(doc, p));
}

TEST(BlockFlow, FramedParagraphsFloatBesideTheText) {
    FlowEnv e;
    Paragraph framed = flow_para("Rámeček");
    scribola_doc::props::TextFrame fr;
    fr.wrap = "around";
    framed.props.frame = fr;
    // The indents have opposite signs on purpose: the 10 widens the frame, while the -5 must not
    // narrow it.
    framed.props.indent_left = 10, framed.props.indent_right = -5;
    std::string words;
    for (int i = 0; i < 40; ++i) words += "slovo ";
    auto f = e.flow({framed, flow_para(words)});
    auto ls = lines_of(f);
    ASSERT_EQ(ls.size(), 2u);
    // The frame is as wide as its widest line plus the positive indents.
    const auto &fl = *ls[0]->layout;
    // Width of the first line, measured from the position of offset 0 to that of the line's end.
    const float line = *fl.x_of(0, fl.lines[0].end_offset) - *fl.x_of(0, 0);
    EXPECT_NEAR(ls[0]->y, 0, 1e-3);
    // The text after it starts at the top, beside the frame.
    EXPECT_NEAR(ls[1]->y, 0, 1e-3);
    // The frame takes up the line's width plus 10, and the neighbouring text begins right where it
    // ends. Had the -5 counted, the text would start 5 further left.
    EXPECT_NEAR(ls[1]->layout->lines[0].x_start, line + 10, 0.05);
    EXPECT_GT(f.floats_bottom, 0);
    // Too wide a frame is 1584 wide.
    fr.w = 5000;
    framed.props.frame = fr;
    framed.rev = scribola_doc::para::next_rev();
    // The flow is 2000 wide, so it is the limit of 1584 and not the column that bounds the frame.
    auto wide = e.flow({framed}, 2000);
    EXPECT_EQ(lines_of(wide)[0]->layout->lines[0].x_end, 1584 + 5); // the right indent is -5
}

TEST(BlockFlow, TablesFloatByTheirPlacementOrStartBelowObstacles) {
    auto cell_table = [](float width) {
        scribola_doc::Table t = scribola_doc::Table::new_(1, 1, width);
        t.rows[0].cells[0].blocks = {BlockRef(Block(flow_para("v tabulce")))};
        return t;
    };
    struct Case {
        const char *name;
        std::uint32_t compat;
        float x;      // offset
        float want_x; // of the table in the flow
    };
    // The older mode moves the table left by the cell margin of 5.4, so an offset of 40 lands at
    // 34.6. An offset of 40000 is cut to 31680.
    const Case cases[] = {
        {"by its offset", 15, 40, 40},
        {"older documents shift by the first cell's margin", 14, 40, 40 - 5.4f},
        {"the offset is bounded", 15, 40000, 31680},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FlowEnv e;
        e.doc->settings.mut().compat_mode = c.compat;
        auto t = cell_table(100);
        scribola_doc::table::TableFloat tf;
        tf.x = c.x, tf.y = 10;
        t.props.float_ = tf;
        Blocks b{BlockRef(Block(t)), BlockRef(Block(flow_para("potom")))};
        const auto f = flow_blocks(e.ctx, StoryRef::body(), b, {}, false, 300, nullptr, 0, {});
        ASSERT_EQ(f.float_tables.size(), 1u);
        // Each entry of float_tables holds x and y first and the height at index 3.
        EXPECT_NEAR(f.float_tables[0][0], c.want_x, 0.01);
        EXPECT_NEAR(f.float_tables[0][1], 10, 0.01);
        // The paragraph after it starts at the top: a floating table takes no room.
        EXPECT_NEAR(lines_of(f).back()->y, 0, 0.01);
    }
    {
        // Without a page a y alignment against the text aligns on the flow's
        // y with no room: centred or at its foot, the table rises above it.
        using scribola_doc::wrap::FloatAlign;
        std::vector<std::array<float, 4>> placed;
        // Start has to come first: its y and height are what the other two alignments are measured
        // against.
        for (const auto align : {FloatAlign::Start, FloatAlign::Center, FloatAlign::End}) {
            FlowEnv e;
            auto t = cell_table(100);
            scribola_doc::table::TableFloat tf;
            tf.v_align = align;
            t.props.float_ = tf;
            Blocks b{BlockRef(Block(flow_para("nad"))), BlockRef(Block(t))};
            const auto f = flow_blocks(e.ctx, StoryRef::body(), b, {}, false, 300, nullptr, 0, {});
            ASSERT_EQ(f.float_tables.size(), 1u);
            placed.push_back(f.float_tables[0]);
        }
        const float top = placed[0][1], h = placed[0][3];
        EXPECT_GT(top, 0);
        EXPECT_GT(h, 0);
        EXPECT_NEAR(placed[1][1], top - h / 2, 0.01);
        // Aligned on a band with no height, the table's foot sits on the flow's y, so it rises by
        // its full height; centred, it rises by half of that.
        EXPECT_NEAR(placed[2][1], top - h, 0.01);
    }
    // An inline table starts below a frame that reaches into its band.
    FlowEnv e;
    Paragraph framed = flow_para("r");
    scribola_doc::props::TextFrame fr;
    // The exact height makes the frame 40 tall whatever its text needs, which gives the check
    // below a fixed number.
    fr.w = 100, fr.h = 40, fr.h_exact = true;
    framed.props.frame = fr;
    // The table is as wide as the whole flow, so it cannot stand beside the 100 wide frame and has
    // to move below it.
    Blocks b{BlockRef(Block(framed)), BlockRef(Block(cell_table(300)))};
    const auto f = flow_blocks(e.ctx, StoryRef::body(), b, {}, false, 300, nullptr, 0, {});
    const auto ls = lines_of(f);
    ASSERT_EQ(ls.size(), 2u);
    EXPECT_GE(ls[1]->y, 40 - 0.01);
}

TEST(BlockFlow, FramesAnchorToTheirColumnMarginOrPage) {
    // A box at (72, 100) on a Letter page with 72 pt margins; a 100 pt frame.
    FlowEnv e;
    scribola_doc::section::SectionProps page;
    // The box's own position, 72 across and 100 down, is what page and margin positions are
    // converted with.
    const AnchorArea area{&page, 72, 100, 1, 0};
    struct Case {
        const char *name, *h_anchor, *x_align, *v_anchor, *y_align;
        float x, y; // of the frame in the box
    };
    // Results are relative to the box, so its origin is subtracted. Right of the page: 612 - 100 -
    // 72 = 440. Centred between the margins: 72 + (468 - 100) / 2 - 72 = 184. The top of the page
    // lies 100 above the box, hence -100.
    const Case cases[] = {
        {"right of its column", "text", "right", "text", "", 300 - 100, 0},
        {"right of the page", "page", "right", "text", "", 612 - 100 - 72, 0},
        {"centred on the margins", "margin", "center", "text", "", 72 + (468 - 100) / 2.0f - 72, 0},
        {"at the top of the page", "text", "", "page", "top", 0, -100},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Paragraph framed = flow_para("r");
        scribola_doc::props::TextFrame fr;
        fr.w = 100;
        fr.h_anchor = c.h_anchor, fr.v_anchor = c.v_anchor;
        // An empty string in the table means no alignment, so the field is left unset.
        if (*c.x_align) fr.x_align = std::string(c.x_align);
        if (*c.y_align) fr.y_align = std::string(c.y_align);
        framed.props.frame = fr;
        Blocks b{BlockRef(Block(framed))};
        const auto f = flow_blocks(e.ctx, StoryRef::part(7), b, {}, false, 300, nullptr, 0, area);
        const auto ls = lines_of(f);
        ASSERT_EQ(ls.size(), 1u);
        EXPECT_NEAR(ls[0]->x, c.x, 0.01);
        EXPECT_NEAR(ls[0]->y, c.y, 0.01);
    }
}

TEST(BlockFlow, AFloatingObjectGoesWithItsHiddenOrDeletedRun) {
    // "a￼b" whose middle run holds a square-wrapped picture, then a paragraph
    // that runs beside the picture only while it is shown.
    enum class Mark { Hidden, Deleted, Moved };
    struct Case {
        const char *name;
        Mark mark;
        bool show_hidden, hide_deletions, hide_moves;
        bool shown;
    };
    // In the rows for deletions and moves the two hide flags have opposite values, so a view that
    // consulted the wrong flag would fail. Hidden text is shown in those rows, which keeps it out
    // of the result.
    const Case cases[] = {
        {"hidden text not shown", Mark::Hidden, false, false, false, false},
        {"hidden text shown", Mark::Hidden, true, false, false, true},
        {"a deletion the view hides", Mark::Deleted, true, true, false, false},
        {"a deletion the view shows", Mark::Deleted, true, false, true, true},
        {"a move the view hides", Mark::Moved, true, false, true, false},
        {"a move the view shows", Mark::Moved, true, true, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FlowEnv e;
        e.doc->revisions.mut().push_back(scribola_doc::Revision{scribola_doc::Revision::Kind::Delete, "A", "", {}});
        // The last field is what sets this revision apart: deletions that carry it follow
        // hide_moves, the one above follows hide_deletions.
        e.doc->revisions.mut().push_back(scribola_doc::Revision{scribola_doc::Revision::Kind::Delete, "A", "", "m"});
        Paragraph p = flow_para("ab");
        InlineObject::Image img;
        img.w = 100, img.h = 60;
        img.float_.wrap = scribola_doc::para::WrapMode::Square;
        img.float_.h_align = scribola_doc::para::FloatAlign::Start;
        img.float_.v_rel = scribola_doc::para::RelativeFrom::Paragraph;
        CharProps run = p.runs[0].props;
        // del is an index into the document's revisions: 0 is the plain deletion, 1 the moved one.
        if (c.mark == Mark::Hidden) run.hidden = true;
        else run.del = c.mark == Mark::Moved ? 1u : 0u;
        ASSERT_TRUE(p.insert_object(1, InlineObject(img), run));
        // Inserting at byte 1 splits the run over "ab" in two and puts the object's own run
        // between them, so only the object is hidden or deleted.
        ASSERT_EQ(p.runs.size(), 3u);
        e.ctx.view.show_hidden = c.show_hidden;
        e.ctx.hide_deletions = c.hide_deletions, e.ctx.hide_moves = c.hide_moves;
        const auto f = e.flow({p, flow_para("beside or below")});
        const auto records = std::count_if(f.placed.begin(), f.placed.end(), [](const Placed &it) {
            return std::holds_alternative<Placed::Object>(it.v);
        });
        EXPECT_EQ(records, c.shown ? 1 : 0);
        const auto ls = lines_of(f);
        ASSERT_EQ(ls.size(), 2u);
        // The first paragraph is a single short line, so the second starts within the picture's 60
        // pt of height. It begins at 100 or beyond while the picture is shown and further left
        // once it is gone.
        EXPECT_EQ(ls[1]->layout->lines[0].x_start >= 100, c.shown);
        EXPECT_EQ(f.floats_bottom > 0, c.shown);
    }
}

TEST(BlockFlow, AFramedParagraphDrawsItsTopAndBottomBorders) {
    FlowEnv e;
    Paragraph framed = flow_para("Rámeček");
    scribola_doc::props::TextFrame fr;
    fr.wrap = "around";
    fr.w = 100;
    framed.props.frame = fr;
    const scribola_doc::props::Border line{scribola_doc::props::BorderStyle::Single, 1, std::nullopt, 2};
    // Only the first and third sides, top and bottom, have a line, so no side rules are drawn.
    framed.props.borders = scribola_doc::props::Borders{line, std::nullopt, line, std::nullopt, std::nullopt, std::nullopt};
    const auto f = e.flow({framed});
    const auto ls = lines_of(f);
    ASSERT_EQ(ls.size(), 1u);
    // The lines start below the top band (1 + 2); a rule runs across the
    // frame above them and one below them.
    EXPECT_FLOAT_EQ(ls[0]->y, 3);
    const float lines_bottom = ls[0]->y + ls[0]->layout->lines[0].height;
    std::vector<float> across;
    for (const auto &it : f.placed)
        if (const auto *r = std::get_if<Placed::Rule>(&it.v); r && r->from.second == r->to.second) {
            // The rule spans the frame's full width of 100, not just that of the text.
            EXPECT_FLOAT_EQ(r->to.first - r->from.first, 100);
            across.push_back(r->from.second);
        }
    ASSERT_EQ(across.size(), 2u);
    // A rule is placed by its centre: 1 wide from the top edge, it lies at 0.5. Below the text
    // come 2 of space and then half the line, hence 2.5 under the last line.
    EXPECT_FLOAT_EQ(across[0], 0.5f);
    EXPECT_FLOAT_EQ(across[1], lines_bottom + 2.5f);
}
