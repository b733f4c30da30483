// Floating objects on the small pages of round metrics: where they are
// anchored, how the text wraps around them, what their text boxes show and
// the records the page keeps of them and of the objects in its lines.
#include "round_page.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_doc/math.hpp"
#include "scribola_doc/object_helpers.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_doc/section.hpp"
#include "scribola_layout/display.hpp"
#include "scribola_layout/flow.hpp"
#include "scribola_layout/hit.hpp"
#include "scribola_layout/page.hpp"
#include "../src/floats/floats_para.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace scribola_layout;
using scribola_doc::Block;
using scribola_doc::BlockRef;
using scribola_doc::Blocks;
using scribola_doc::InlineObject;
using scribola_doc::Paragraph;
using scribola_doc::PartKind;
using scribola_doc::Pos;
using scribola_doc::SectionProps;
using scribola_doc::StoryRef;
using scribola_doc::para::Float;
using scribola_doc::para::FloatAlign;
using scribola_doc::para::WrapMode;
using RF = scribola_doc::wrap::RelativeFrom;

namespace {

InlineObject float_picture(float w, float h, WrapMode wrap) {
    InlineObject::Image im;
    im.media = "media/none.png";
    im.w = w, im.h = h;
    im.float_.wrap = wrap;
    return InlineObject(im);
}

// A chain of `n` linked text boxes, the first holding the paragraph: their
// ids in chain order.
std::vector<std::uint32_t> box_chain(scribola_doc::Document &doc, Paragraph text, std::size_t n) {
    Blocks story;
    story.push_back(BlockRef(Block(std::move(text))));
    std::vector<std::uint32_t> ids{doc.add_part(PartKind::TextBox, story)};
    while (ids.size() < n) {
        ids.push_back(doc.add_part(PartKind::TextBox, Blocks{}));
        doc.parts[ids[ids.size() - 2]].next = ids.back();
    }
    return ids;
}

InlineObject float_shape(float w, float h, WrapMode wrap, std::optional<std::uint32_t> story = std::nullopt) {
    InlineObject::Shape s;
    s.w = w, s.h = h;
    s.story = story;
    s.float_.wrap = wrap;
    return InlineObject(s);
}

// Against the page at (x, y).
InlineObject at_page(InlineObject o, float x, float y) {
    auto *f = scribola_doc::para::placement_of(o);
    f->h_rel = RF::Page, f->v_rel = RF::Page, f->x = x, f->y = y;
    return o;
}

// The page without the records of objects their lines hold.
Page without_line_records(Page page) {
    for (auto *list : {&page.items, &page.header, &page.footer})
        std::erase_if(*list, [](const Placed &p) { return p.line_held(); });
    return page;
}

std::vector<const Placed::Object *> objects_on(const Page &page) {
    std::vector<const Placed::Object *> out;
    for (const auto &it : page.items)
        if (const auto *o = std::get_if<Placed::Object>(&it.v)) out.push_back(o);
    return out;
}

} // namespace

TEST(Floats, AnchorPositions) {
    SectionProps s; // 612 x 792, margins 72
    AnchorArea page{&s, 0, 0, 1, 0};
    AnchorArea even{&s, 0, 0, 0, 0};
    AnchorArea none{nullptr, 0, 0, 0, 2};
    auto at = [](RF h_rel, std::optional<FloatAlign> align, float x = 0) {
        Float f;
        f.h_rel = h_rel, f.h_align = align, f.x = x;
        f.v_rel = RF::Page, f.y = 10;
        return f;
    };
    struct Case {
        const char *name;
        AnchorArea area;
        Float f;
        float w;
        std::array<float, 4> want;
    };
    const Case cases[] = {
        {"right of the margin", page, at(RF::Margin, FloatAlign::End), 100, {612 - 72 - 100, 10, 100, 50}},
        {"far offset", page, at(RF::Page, std::nullopt, -40000), 100, {-31680, 10, 100, 50}},
        {"too wide", page, at(RF::Page, std::nullopt), 5000, {0, 10, 4000, 50}},
        {"column", page, at(RF::Column, FloatAlign::Center), 100, {30 + (200 - 100) / 2.0f, 10, 100, 50}},
        {"inside, odd page", page, at(RF::Margin, FloatAlign::Inside), 100, {72, 10, 100, 50}},
        {"inside, even page", even, at(RF::Margin, FloatAlign::Inside), 100, {540 - 100, 10, 100, 50}},
        {"outside, odd page", page, at(RF::Margin, FloatAlign::Outside), 100, {540 - 100, 10, 100, 50}},
        {"no page: inside is left", none, at(RF::Margin, FloatAlign::Inside), 100, {30, 17, 100, 50}},
        {"no page: outside is right", none, at(RF::Margin, FloatAlign::Outside), 100, {130, 17, 100, 50}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The caller's column is 200 wide at x 30; its y is 7.
        const auto got = anchor_position(c.area, c.f, 30, 200, 7, c.w, 50);
        for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(got[k], c.want[k]) << k;
    }
    // Page and margin references from a box's own origin.
    AnchorArea moved{&s, 20, 30, 1, 0};
    const auto got = anchor_position(moved, at(RF::Margin, FloatAlign::Start), 0, 0, 0, 10, 10);
    EXPECT_FLOAT_EQ(got[0], 72 - 20);
    EXPECT_FLOAT_EQ(got[1], 10 - 30);
}

TEST(Floats, WrapsCoverWithinHalfAPoint) {
    FloatInfo old{10, 10, 100, 50, nullptr, 0, 0, 0};
    auto moved = [&](float dx, float dy, float dw, float dh) {
        FloatInfo n = old;
        n.x += dx, n.y += dy, n.w += dw, n.h += dh;
        return n;
    };
    EXPECT_TRUE(wrap_covers(old, old));
    EXPECT_TRUE(wrap_covers(old, moved(0.4f, 0.4f, -0.4f, -0.4f)));
    EXPECT_TRUE(wrap_covers(old, moved(5, 5, -10, -10)));
    EXPECT_FALSE(wrap_covers(old, moved(0, 1, 0, 0)));
    FloatInfo other_side = old;
    other_side.side = 1;
    EXPECT_FALSE(wrap_covers(old, other_side));
    FloatInfo top_bottom = old;
    top_bottom.no_beside = 1;
    EXPECT_FALSE(wrap_covers(old, top_bottom));
    EXPECT_TRUE(wrap_covers(top_bottom, other_side));
    // A table's wrap never stands for an object's in the same place.
    FloatInfo table = old;
    table.table = true;
    EXPECT_FALSE(wrap_covers(old, table));
    EXPECT_FALSE(wrap_covers(table, old));
    EXPECT_TRUE(wrap_covers(table, table));
}

TEST(Floats, TextWrapsAroundTheFloatsOfItsPage) {
    struct Case {
        const char *name;
        WrapMode wrap;
        float first_y;       // the first line's top
        bool narrow;         // the first line runs beside the picture
        bool record_first;   // the record stands before the text
    };
    const Case cases[] = {
        {"square", WrapMode::Square, 50, true, false},
        {"top and bottom", WrapMode::TopAndBottom, 74, false, false},
        {"behind the text", WrapMode::BehindText, 50, false, true},
        {"in front of the text", WrapMode::InFrontOfText, 50, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        round_page::Env e;
        Paragraph p = round_page::para(4);
        (void)p.insert_object(0, float_picture(40, 24, c.wrap), round_page::chars());
        e.add(std::move(p));
        const auto d = e.run();
        const auto objs = objects_on(d.pages[0]);
        ASSERT_EQ(objs.size(), 1u);
        const std::array<float, 4> rect{objs[0]->x, objs[0]->y, objs[0]->w, objs[0]->h};
        EXPECT_EQ(rect, (std::array<float, 4>{50, 50, 40, 24}));
        const auto &l = round_page::stretch(d, 0);
        EXPECT_FLOAT_EQ(l.y, c.first_y);
        const auto &lines = l.layout->lines;
        ASSERT_GE(lines.size(), 3u);
        // Beside the picture two words fit in the 60 pt left; below it four.
        const auto bytes = [&](std::size_t i) { return lines[i].end_offset - lines[i].start_offset; };
        if (c.narrow) {
            EXPECT_GE(lines[0].x_start, 40 - 0.01f);
            EXPECT_LT(bytes(0), bytes(lines.size() - 1));
        } else {
            EXPECT_FLOAT_EQ(lines[0].x_start, 0);
        }
        std::size_t record = 0, text = 0;
        for (std::size_t i = 0; i < d.pages[0].items.size(); ++i) {
            if (std::holds_alternative<Placed::Object>(d.pages[0].items[i].v)) record = i;
            if (std::holds_alternative<Placed::Lines>(d.pages[0].items[i].v) && !text) text = i;
        }
        EXPECT_EQ(record < text, c.record_first);
    }
}

TEST(Floats, AChainOfTextBoxesSharesItsText) {
    round_page::Env e;
    const auto chain = box_chain(e.doc, round_page::para(5), 3);
    const auto a = chain[0], b = chain[1], c = chain[2];
    for (auto id : chain) e.doc.parts[id].inset = std::array<std::uint32_t, 4>{0, 0, 0, 0};
    Paragraph p = round_page::para(1);
    for (int k = 0; k < 3; ++k) {
        InlineObject::Shape s;
        s.w = 100, s.h = 36; // three lines
        s.story = std::vector<std::uint32_t>{a, b, c}[std::size_t(k)];
        s.float_.wrap = WrapMode::InFrontOfText;
        s.float_.h_rel = RF::Page, s.float_.v_rel = RF::Page;
        s.float_.y = 40.0f * float(k);
        (void)p.insert_object(0, InlineObject(s), round_page::chars());
    }
    e.add(std::move(p));
    const auto d = e.run();
    // (box, first line, end line) of the chain's text.
    std::vector<std::tuple<int, std::uint64_t, std::uint64_t>> shown;
    for (const auto &it : d.pages[0].items)
        if (const auto *l = std::get_if<Placed::Lines>(&it.v); l && l->story == StoryRef::part(a))
            shown.emplace_back(int(l->y / 40), l->first, l->end);
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::tuple<int, std::uint64_t, std::uint64_t>>{{0, 0, 3}, {1, 3, 5}}));
    for (const auto *o : objects_on(d.pages[0])) {
        EXPECT_TRUE(o->text_box);
        EXPECT_EQ(o->story_id, a);
    }
    // Boxes linked in a loop form no chain: each shows its own story, the
    // first as much as fits.
    e.doc.parts[c].next = a;
    const auto looped = e.run();
    std::size_t parts = 0;
    for (const auto &it : looped.pages[0].items)
        if (const auto *l = std::get_if<Placed::Lines>(&it.v); l && l->story == StoryRef::part(a)) ++parts;
    EXPECT_EQ(parts, 1u);
}

// The chain's text laid out at each box's width is one text: its numbered
// equation counts once.
TEST(Floats, AChainLaidOutAtTwoWidthsNumbersItsEquationsOnce) {
    round_page::Env e;
    scribola_doc::math::MNode::EqArr arr;
    arr.rows = {{scribola_doc::math::MNode::run("x#")}};
    InlineObject::Equation numbered;
    numbered.display = true;
    numbered.math = scribola_doc::math::Math{};
    numbered.math->nodes = {scribola_doc::math::MNode(arr)};
    Paragraph eq = round_page::para(0);
    ASSERT_TRUE(eq.insert_object(0, InlineObject(numbered), round_page::chars()));
    Blocks story{BlockRef(Block(std::move(eq))), BlockRef(Block(round_page::para(3)))};
    const auto a = e.doc.add_part(PartKind::TextBox, story), b = e.doc.add_part(PartKind::TextBox, Blocks{});
    e.doc.parts[a].next = b;
    // The first box holds less than the text: the rest goes on in the second.
    Paragraph anchors = round_page::para(1);
    for (auto [id, w, h] : {std::tuple{a, 100.0f, 20.0f}, std::tuple{b, 200.0f, 100.0f}})
        ASSERT_TRUE(anchors.insert_object(0, float_shape(w, h, WrapMode::InFrontOfText, id), round_page::chars()));
    e.add(std::move(anchors));
    fields::FieldCtx ctx;
    ctx.document = std::make_shared<const scribola_doc::Document>(e.doc);
    ctx.cache = &e.cache;
    const auto items = floats::text_box_items(ctx, b, 0, 0, 200, 100);
    EXPECT_FALSE(items.empty());
    EXPECT_EQ(ctx.equation_number, 1u);
}

TEST(Floats, TextBoxChainIndexIsBuiltOnce) {
    round_page::Env e;
    floats::TextBoxChainIndex none;
    const auto lone = box_chain(e.doc, round_page::para(1), 1);
    floats::text_box_chain_index(none, e.doc);
    EXPECT_TRUE(none.built);
    EXPECT_TRUE(none.chains.empty() && none.places.empty());

    const auto three = box_chain(e.doc, round_page::para(2), 3);
    const auto two = box_chain(e.doc, round_page::para(1), 2);
    floats::TextBoxChainIndex index;
    floats::text_box_chain_index(index, e.doc);
    ASSERT_EQ(index.chains, e.doc.text_box_chains());
    ASSERT_EQ(index.chains.size(), 2u);
    EXPECT_EQ(index.places.size(), 5u);
    EXPECT_FALSE(index.places.count(lone[0]));
    for (const auto &chain : {three, two})
        for (std::size_t i = 0; i < chain.size(); ++i) {
            const auto it = index.places.find(chain[i]);
            ASSERT_NE(it, index.places.end());
            EXPECT_EQ(index.chains[it->second.first], chain);
            EXPECT_EQ(it->second.second, i);
        }
    // Built: a later change of the links waits for the next pass's index.
    e.doc.parts[three[2]].next = three[0];
    floats::text_box_chain_index(index, e.doc);
    EXPECT_EQ(index.chains.size(), 2u);
    EXPECT_EQ(index.places.size(), 5u);
}

TEST(Floats, HostileValuesStillLayOut) {
    round_page::Env e;
    Blocks story;
    story.push_back(BlockRef(Block(round_page::para(3))));
    const auto self = e.doc.add_part(PartKind::TextBox, story);
    e.doc.parts[self].next = self; // a box linked to itself
    e.doc.parts[self].inset = std::array<std::uint32_t, 4>{UINT32_MAX, UINT32_MAX, UINT32_MAX, UINT32_MAX};
    const auto note = e.doc.add_part(PartKind::Footnote, story);
    Paragraph p = round_page::para(4);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (const auto &[w, h, x, y, wrap] : {std::tuple(nan, 10.0f, 0.0f, 0.0f, WrapMode::Square),
                                           std::tuple(1e30f, -5.0f, inf, -inf, WrapMode::Tight),
                                           std::tuple(50.0f, 50.0f, -40000.0f, 40000.0f, WrapMode::TopAndBottom)}) {
        InlineObject::Shape s;
        s.w = w, s.h = h;
        s.story = self;
        s.float_.wrap = wrap, s.float_.x = x, s.float_.y = y, s.float_.dist = 5000, s.float_.rot = nan;
        (void)p.insert_object(0, InlineObject(s), round_page::chars());
    }
    InlineObject::Shape wrong; // names a story that is no text box
    wrong.w = wrong.h = 20, wrong.story = note, wrong.float_.wrap = WrapMode::Square;
    (void)p.insert_object(0, InlineObject(wrong), round_page::chars());
    e.add(std::move(p));
    const auto d = e.run();
    ASSERT_FALSE(d.pages.empty());
    for (const auto &pg : d.pages)
        for (const auto &it : pg.items)
            if (const auto *o = std::get_if<Placed::Object>(&it.v)) {
                EXPECT_TRUE(std::isfinite(o->x) && std::isfinite(o->y));
                EXPECT_GE(o->w, 0);
                EXPECT_LE(o->w, 4000);
                EXPECT_GE(o->x, -31680 - 4000);
                EXPECT_LE(o->y, 31680 + 200);
                if (o->w == 20) { // the shape naming a footnote
                    EXPECT_FALSE(o->text_box);
                }
            }
}

TEST(Floats, OnceFinalAFloatNeverStartsAboveItsParagraph) {
    round_page::Env e;
    e.add(round_page::para(2));
    Paragraph p = round_page::para(2);
    InlineObject pic = float_picture(40, 20, WrapMode::Square);
    // In the margin beside the text, so the text above does not wrap round it.
    pic.as<InlineObject::Image>()->float_.y = -30;
    pic.as<InlineObject::Image>()->float_.h_rel = RF::Page;
    (void)p.insert_object(0, std::move(pic), round_page::chars());
    e.add(std::move(p));
    PageCounts counts;
    counts.sections = {1};
    // While places may still move, the offset holds: 74 - 30.
    const auto free = e.run();
    ASSERT_EQ(objects_on(free.pages[0]).size(), 1u);
    EXPECT_FLOAT_EQ(objects_on(free.pages[0])[0]->y, 74 - 30);
    // Final places: the float starts at the paragraph's top.
    auto final = std::get<PassDone>(layout_pass(e.doc, e.cache, e.options, {}, counts, false, {}, false)).layout;
    ASSERT_EQ(objects_on(final.pages[0]).size(), 1u);
    EXPECT_FLOAT_EQ(objects_on(final.pages[0])[0]->y, 74);
}

TEST(Floats, TextBoxesLayTheirTextOutInsideTheirInsets) {
    struct Case {
        const char *name;
        std::string vert;
        std::optional<std::array<std::uint32_t, 4>> inset;
        float w, h;
        float width; // the layout width
        std::uint8_t direction;
    };
    const Case cases[] = {
        {"default insets", "horz", std::nullopt, 100, 60, 100 - 14.4f, 0},
        {"narrow", "horz", std::nullopt, 20, 60, 12, 0},
        {"vertical", "vert", std::array<std::uint32_t, 4>{0, 12700, 0, 12700}, 50, 200, 198, 1},
        {"upwards", "vert270", std::array<std::uint32_t, 4>{0, 0, 0, 0}, 50, 200, 200, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        round_page::Env e;
        Blocks story;
        story.push_back(BlockRef(Block(round_page::para(1))));
        const auto box = e.doc.add_part(PartKind::TextBox, story);
        e.doc.parts[box].vert = c.vert;
        e.doc.parts[box].inset = c.inset;
        Paragraph p = round_page::para(1);
        InlineObject::Shape s;
        s.w = c.w, s.h = c.h, s.story = box;
        s.float_.wrap = WrapMode::InFrontOfText;
        (void)p.insert_object(0, InlineObject(s), round_page::chars());
        e.add(std::move(p));
        const auto d = e.run();
        const Placed::Lines *text = nullptr;
        for (const auto &it : d.pages[0].items)
            if (const auto *l = std::get_if<Placed::Lines>(&it.v); l && l->story == StoryRef::part(box)) text = l;
        ASSERT_TRUE(text);
        EXPECT_EQ(text->turn, c.direction);
        // The laid-out lines were filled at the content width.
        EXPECT_LE(text->layout->lines.front().positions.back(), c.width + 0.01f);
        // A vertical box holds its four words on one line along its height.
        if (c.direction) {
            EXPECT_GT(text->layout->lines.front().positions.back(), c.w);
        }
    }
}

TEST(Floats, ObjectsStackByTheirZOrder) {
    round_page::Env e;
    // In one paragraph: z 3, then 1, then none (which keeps its place after
    // the highest before it). Told apart by their widths.
    Paragraph p = round_page::para(2);
    std::size_t at = 0;
    for (const auto &[w, z] : {std::pair(10.0f, 3u), std::pair(11.0f, 1u), std::pair(12.0f, 0u)}) {
        auto o = float_picture(w, 10, WrapMode::InFrontOfText);
        scribola_doc::para::placement_of(o)->z = z;
        (void)p.insert_object(at, std::move(o), round_page::chars());
        at += 3; // after the object's character
    }
    e.add(std::move(p));
    // Two paragraphs with a picture behind the text each: the later one is
    // drawn after (over) the earlier one, both before the page's text.
    for (float w : {20.0f, 21.0f}) {
        Paragraph q = round_page::para(1);
        (void)q.insert_object(0, float_picture(w, 10, WrapMode::BehindText), round_page::chars());
        e.add(std::move(q));
    }
    const auto d = e.run();
    std::vector<float> order;
    for (const auto *o : objects_on(d.pages[0])) order.push_back(o->w);
    EXPECT_EQ(order, (std::vector<float>{20, 21, 11, 10, 12}));
}

TEST(Floats, ObjectsStackAcrossTheWholePage) {
    // Pictures told apart by their widths, each anchored in a paragraph of
    // its own: in the body, in a one-cell table of the body or in the header.
    enum Where { Body, Cell, Header };
    struct Pic {
        float w;
        WrapMode wrap;
        std::uint32_t z;
        Where where = Body;
    };
    struct Case {
        const char *name;
        std::vector<Pic> pics;
        // The widths in drawing order: the body's objects behind and in
        // front of its text, then the header's.
        std::vector<float> behind, front, header_behind = {}, header_front = {};
    };
    constexpr auto Front = WrapMode::InFrontOfText, Behind = WrapMode::BehindText;
    const Case cases[] = {
        {"in front, in two paragraphs", {{10, Front, 5}, {11, Front, 2}}, {}, {11, 10}},
        {"behind, in two paragraphs", {{20, Behind, 7}, {21, Behind, 3}}, {21, 20}, {}},
        {"behind the text whatever its z-order", {{10, Front, 1}, {20, Behind, 9}}, {20}, {10}},
        {"square-wrapped among those in front", {{30, WrapMode::Square, 4}, {10, Front, 2}}, {}, {10, 30}},
        {"no z-order: with the highest before it",
         {{10, Front, 6}, {11, Front, 0}, {12, Front, 3}},
         {},
         {12, 10, 11}},
        {"in a table cell", {{10, Front, 8, Cell}, {11, Front, 2}, {20, Behind, 5, Cell}, {21, Behind, 1}}, {21, 20},
         {11, 10}},
        // The header is drawn before the body as a whole: its objects stack
        // among themselves, whatever the body's z-orders.
        {"header against body",
         {{30, Front, 4, Header}, {31, Front, 2, Header}, {32, Behind, 9, Header}, {10, Front, 1}},
         {},
         {10},
         {32},
         {31, 30}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        round_page::Env e;
        Blocks header;
        for (const auto &pic : c.pics) {
            Paragraph p = round_page::para(1);
            auto o = float_picture(pic.w, 10, pic.wrap);
            scribola_doc::para::placement_of(o)->z = pic.z;
            (void)p.insert_object(0, std::move(o), round_page::chars());
            if (pic.where == Header) {
                header.push_back(BlockRef(Block(std::move(p))));
            } else if (pic.where == Cell) {
                auto t = scribola_doc::Table::new_(1, 1, 100);
                t.grid.assign(1, 100);
                t.props.cell_margins = std::array<float, 4>{0, 0, 0, 0};
                t.props.fixed = true;
                t.rows[0].cells[0].blocks = Blocks{BlockRef(Block(std::move(p)))};
                e.doc.body.push_back(BlockRef(Block(std::move(t))));
            } else {
                e.add(std::move(p));
            }
        }
        if (!header.empty()) {
            SectionProps s = round_page::small_page();
            s.headers.default_ = e.doc.add_part(PartKind::Header, header);
            e.doc.last_section = s;
        }
        const auto d = e.run();
        ASSERT_EQ(d.pages.size(), 1u);
        // Behind the text: before every line and cell of the list; in front:
        // after all of them.
        auto check = [](const std::vector<Placed> &items, const std::vector<float> &behind,
                        const std::vector<float> &front) {
            std::vector<float> under, over;
            bool text_seen = false;
            for (const auto &it : items) {
                if (std::holds_alternative<Placed::Lines>(it.v) || std::holds_alternative<Placed::TableBox>(it.v)) {
                    EXPECT_TRUE(over.empty()) << "text drawn over an object in front of it";
                    text_seen = true;
                } else if (const auto *o = std::get_if<Placed::Object>(&it.v)) {
                    (text_seen ? over : under).push_back(o->w);
                }
            }
            EXPECT_EQ(under, behind);
            EXPECT_EQ(over, front);
        };
        check(d.pages[0].items, c.behind, c.front);
        check(d.pages[0].header, c.header_behind, c.header_front);
    }
}

TEST(Floats, ATurnedGroupCarriesItsMembersTextBoxes) {
    round_page::Env e;
    SectionProps wide = round_page::small_page();
    wide.page_w = 300;
    e.doc.last_section = wide;
    Blocks story;
    story.push_back(BlockRef(Block(round_page::para(1))));
    const auto box = e.doc.add_part(PartKind::TextBox, story);
    InlineObject::Shape member;
    member.w = 50, member.h = 50, member.story = box;
    InlineObject::Group g;
    g.w = 100, g.h = 50, g.ch_w = 100, g.ch_h = 50;
    g.children.push_back({0, 0, InlineObject(member)});
    g.float_.wrap = WrapMode::InFrontOfText;
    g.float_.h_rel = RF::Page, g.float_.v_rel = RF::Page;
    g.float_.x = 50, g.float_.y = 50;
    // Unturned the member's box is (50, 50); a quarter turn about the group's
    // centre (100, 75) carries the member's centre (75, 75) to (100, 50).
    for (const auto &[rot, x, y] : {std::tuple(0.0f, 50.0f, 50.0f), std::tuple(90.0f, 75.0f, 25.0f)}) {
        SCOPED_TRACE(rot);
        g.float_.rot = rot;
        Paragraph p = round_page::para(1);
        (void)p.insert_object(0, InlineObject(g), round_page::chars());
        e.doc.body = {};
        e.add(std::move(p));
        const auto d = e.run();
        const Placed::Lines *text = nullptr;
        for (const auto &it : d.pages[0].items)
            if (const auto *l = std::get_if<Placed::Lines>(&it.v); l && l->story == StoryRef::part(box)) text = l;
        ASSERT_TRUE(text);
        EXPECT_NEAR(text->x, x + 7.2f, 0.01f);
        EXPECT_NEAR(text->y, y + 3.6f, 0.01f);
        const auto objs = objects_on(d.pages[0]);
        ASSERT_EQ(objs.size(), 1u);
        EXPECT_TRUE(objs[0]->text_box);
        EXPECT_EQ(objs[0]->story_id, box);
    }
    // A hidden member shows nothing.
    scribola_doc::para::placement_of(g.children[0].obj)->hidden = true;
    Paragraph p = round_page::para(1);
    (void)p.insert_object(0, InlineObject(g), round_page::chars());
    e.doc.body = {};
    e.add(std::move(p));
    const auto d = e.run();
    for (const auto &it : d.pages[0].items)
        if (const auto *l = std::get_if<Placed::Lines>(&it.v)) {
            EXPECT_TRUE(l->story.is_body);
        }
}

TEST(Floats, AContinuedParagraphWrapsAroundTheFloatsWhereItGoesOn) {
    // Two columns of 90 pt (three words a line); the paragraph's square
    // picture stands at the top of the second column, where the paragraph
    // goes on after filling the first.
    round_page::Env e;
    SectionProps s = round_page::small_page();
    s.page_w = 300;
    s.columns.count = 2, s.columns.space = 20;
    e.doc.last_section = s;
    Paragraph p = round_page::para(9);
    auto pic = float_picture(40, 24, WrapMode::Square);
    auto *f = scribola_doc::para::placement_of(pic);
    f->h_rel = RF::Page, f->v_rel = RF::Page, f->x = 160, f->y = 50;
    (void)p.insert_object(0, std::move(pic), round_page::chars());
    e.add(std::move(p));
    const auto d = e.run();
    ASSERT_GE(round_page::stretches(d, 0).size(), 2u);
    const auto &first = round_page::stretch(d, 0, 0), &second = round_page::stretch(d, 0, 1);
    const auto &lines = second.layout->lines;
    const auto bytes = [&](const Placed::Lines &l, std::uint64_t i) {
        return l.layout->lines[i].end_offset - l.layout->lines[i].start_offset;
    };
    // The first column's lines run full; beside the picture two words fit.
    EXPECT_FLOAT_EQ(first.layout->lines[first.first].x_start, 0);
    EXPECT_GE(lines[second.first].x_start, 40 - 0.01f);
    EXPECT_LT(bytes(second, second.first), bytes(first, first.first));
    // Below the picture the lines run full again.
    EXPECT_FLOAT_EQ(lines[second.first + 2].x_start, 0);
}

TEST(Floats, TheReadViewShowsFloatBodiesAtOneSize) {
    round_page::Env e;
    Blocks body;
    for (float size : {8.0f, 20.0f}) {
        auto c = round_page::chars();
        c.size = size;
        Paragraph p = Paragraph::with_text("abcd", c);
        p.mark = c;
        body.push_back(BlockRef(Block(std::move(p))));
    }
    fields::FieldCtx ctx;
    ctx.document = std::shared_ptr<const scribola_doc::Document>(std::shared_ptr<const scribola_doc::Document>(), &e.doc);
    ctx.cache = &e.cache;
    // Four letters of the round font are 0.4 em wide each: 4 x 0.5 x size.
    for (const auto &[view, widths] : {std::pair(ViewPrint, std::vector<float>{16, 40}),
                                        std::pair(ViewRead, std::vector<float>{24, 24})}) {
        SCOPED_TRACE(int(view));
        const auto items = layout_float_body(ctx, StoryRef::part(1), 100, body, view, 0);
        std::vector<float> got;
        for (const auto &it : items)
            if (const auto *l = std::get_if<Placed::Lines>(&it.v)) got.push_back(l->layout->lines[0].positions.back());
        EXPECT_EQ(got, widths);
    }
    // The story itself keeps its sizes.
    EXPECT_EQ(body[0]->para()->runs[0].props.size, 8.0f);
}

TEST(Floats, ATableIsPushedBelowFloatsInAtMost64Rounds) {
    // Seventy pictures of 1 pt across the column, one below the other from
    // the foot of the first paragraph's line (62 pt) on; each push-down round
    // passes one of them, and the rounds stop after 64.
    round_page::Env e;
    Paragraph p = round_page::para(0, "abcd");
    for (int k = 0; k < 70; ++k) {
        auto pic = float_picture(100, 1, WrapMode::Square);
        auto *f = scribola_doc::para::placement_of(pic);
        f->h_rel = RF::Page, f->v_rel = RF::Page, f->x = 50, f->y = 62.0f + float(k);
        (void)p.insert_object(std::size_t(k) * 3, std::move(pic), round_page::chars());
    }
    e.add(std::move(p));
    auto t = scribola_doc::Table::new_(1, 1, 30);
    t.grid.assign(1, 30);
    t.props.cell_margins = std::array<float, 4>{0, 0, 0, 0};
    t.props.fixed = true;
    t.rows[0].cells[0].blocks = Blocks{BlockRef(Block(round_page::para(0, "abcd")))};
    e.doc.body.push_back(BlockRef(Block(std::move(t))));
    const auto d = e.run();
    std::optional<float> top;
    for (const auto &it : d.pages[0].items)
        if (const auto *b = std::get_if<Placed::TableBox>(&it.v); b && b->path.size() == 1) top = b->y;
    ASSERT_TRUE(top);
    EXPECT_FLOAT_EQ(*top, 62 + 64);
}

TEST(Floats, ALayoutAroundWrapsFilledAgainEqualsAFreshOne) {
    round_page::Env e;
    fields::FieldCtx ctx;
    ctx.document = std::shared_ptr<const scribola_doc::Document>(std::shared_ptr<const scribola_doc::Document>(), &e.doc);
    contour::WrapObstacle box;
    box.top = 6, box.bottom = 40, box.left = 0, box.right = 45;
    const std::vector<contour::WrapObstacle> wraps{box};
    Paragraph dropped = round_page::para(6);
    dropped.props.drop_cap = 2;
    Paragraph hidden = round_page::para(6);
    {
        auto veiled = round_page::chars();
        veiled.hidden = true;
        hidden.runs = {{20, round_page::chars()}, {10, veiled}, {hidden.text.size() - 30, round_page::chars()}};
    }
    // Only plain text is filled again from its layout without wraps; the
    // others are laid out anew. Either way the result is the fresh layout's.
    struct Case {
        const char *name;
        Paragraph p;
        bool refilled;
    } cases[] = {
        {"plain", round_page::para(6), true},
        {"a tab", round_page::para(1, "\tabcd abcd abcd abcd"), false},
        {"a dropped capital", dropped, false},
        {"hidden text", hidden, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LayoutCache warm, cold;
        ctx.cache = &warm;
        (void)warm.para(ctx, c.p, nullptr, {}, std::nullopt, 100); // the plain layout first
        const auto again = warm.para(ctx, c.p, nullptr, wraps, std::nullopt, 100);
        ctx.cache = &cold;
        const auto fresh = cold.para(ctx, c.p, nullptr, wraps, std::nullopt, 100);
        ASSERT_EQ(again->lines.size(), fresh->lines.size());
        EXPECT_GE(fresh->lines.front().x_start, 45 - 0.01f); // the wrap narrowed the first line
        for (std::size_t i = 0; i < fresh->lines.size(); ++i) {
            SCOPED_TRACE(i);
            const auto &a = again->lines[i], &b = fresh->lines[i];
            EXPECT_EQ(std::tie(a.start_offset, a.end_offset), std::tie(b.start_offset, b.end_offset));
            EXPECT_EQ(std::tie(a.top, a.x_start, a.x_end), std::tie(b.top, b.x_start, b.x_end));
            EXPECT_EQ(a.positions, b.positions);
        }
        EXPECT_EQ(again->height, fresh->height);
        EXPECT_EQ(again->hidden, fresh->hidden);
        EXPECT_EQ(bool(again->drop_cap), bool(fresh->drop_cap));
        // The layout without wraps is found under the wrapped key.
        para::ParaInput in;
        in.document = ctx.document, in.fields = &ctx, in.wrap = wraps, in.width = 100;
        const Key wrapped = Key::of_para(ctx, c.p, nullptr, wraps, std::nullopt, {}, 100);
        EXPECT_EQ(warm.refill_around(wrapped, in) != nullptr, c.refilled);
    }
    // An empty paragraph whose mark is hidden folds up to nothing; filled
    // again beside a float it must stay folded.
    Paragraph folded = round_page::para(0);
    folded.mark.hidden = true;
    LayoutCache warm, cold;
    ctx.cache = &warm;
    EXPECT_EQ(warm.para(ctx, folded, nullptr, {}, std::nullopt, 100)->height, 0);
    EXPECT_EQ(warm.para(ctx, folded, nullptr, wraps, std::nullopt, 100)->height, 0);
    ctx.cache = &cold;
    EXPECT_EQ(cold.para(ctx, folded, nullptr, wraps, std::nullopt, 100)->height, 0);
}

TEST(Floats, BalancingColumnsKeepsEachObjectBehindTheTextOnce) {
    // A picture behind the text above two columns that are balanced before
    // a continuous section, and one in the columns: every balancing trial
    // takes back only what it placed.
    round_page::Env e;
    SectionProps one = round_page::small_page();
    one.page_w = 300;
    SectionProps two = one;
    two.columns.count = 2, two.columns.space = 20;
    two.start = scribola_doc::section::SectionStart::Continuous;
    Paragraph a = round_page::para(1);
    (void)a.insert_object(0, float_picture(20, 10, WrapMode::BehindText), round_page::chars());
    e.add(std::move(a));
    e.end_section(one);
    Paragraph b = round_page::para(4);
    (void)b.insert_object(0, float_picture(21, 10, WrapMode::BehindText), round_page::chars());
    e.add(std::move(b));
    e.end_section(two);
    e.add(round_page::para(1));
    SectionProps last = one;
    last.start = scribola_doc::section::SectionStart::Continuous;
    e.doc.last_section = last;
    const auto d = e.run();
    std::vector<float> order;
    for (const auto *o : objects_on(d.pages[0])) order.push_back(o->w);
    EXPECT_EQ(order, (std::vector<float>{20, 21}));
}

TEST(Floats, AParagraphTriedInAnotherColumnLeavesNoFloatBehind) {
    // Two columns of 90 pt (three words a line, eight lines). The second
    // paragraph's first line alone would fit in the first column, so after a
    // try there it goes to the second; its picture stands at the top of the
    // page in the paragraph's column.
    round_page::Env e;
    SectionProps s = round_page::small_page();
    s.page_w = 300;
    s.columns.count = 2, s.columns.space = 20;
    e.doc.last_section = s;
    e.add(round_page::para(5, " abcd")); // seven lines
    Paragraph p = round_page::para(2);
    p.props.widow_control = true;
    auto pic = float_picture(40, 24, WrapMode::Square);
    auto *f = scribola_doc::para::placement_of(pic);
    f->h_rel = RF::Column, f->h_align = FloatAlign::Start, f->v_rel = RF::Page, f->y = 50;
    (void)p.insert_object(0, std::move(pic), round_page::chars());
    e.add(std::move(p));
    const auto d = e.run();
    ASSERT_EQ(d.pages.size(), 1u);
    const auto objs = objects_on(d.pages[0]);
    ASSERT_EQ(objs.size(), 1u);
    EXPECT_FLOAT_EQ(objs[0]->x, 160);
    EXPECT_FLOAT_EQ(objs[0]->y, 50);
    // Where the paragraph was only tried, nothing keeps the first column's
    // text away from the top.
    const auto &first = round_page::stretch(d, 0);
    EXPECT_FLOAT_EQ(first.y, 50);
    for (auto i = first.first; i < first.end; ++i) EXPECT_FLOAT_EQ(first.layout->lines[i].x_start, 0) << i;
    EXPECT_EQ(round_page::stretches(d, 1).size(), 1u);
}

TEST(Floats, AFloatBelowItsAnchorLeavesNoHoleWhereItsAnchorWas) {
    // The third paragraph's picture stands at the top of the page, above its
    // anchor; the next pass flows the page's text below it, so the second
    // paragraph, whose own picture hangs from its first line, moves down.
    round_page::Env e;
    e.add(round_page::para(2));
    Paragraph p = round_page::para(1);
    (void)p.insert_object(0, float_picture(40, 24, WrapMode::Square), round_page::chars());
    e.add(std::move(p));
    Paragraph q = round_page::para(1);
    auto top = float_picture(100, 24, WrapMode::TopAndBottom);
    auto *f = scribola_doc::para::placement_of(top);
    f->h_rel = RF::Margin, f->h_align = FloatAlign::Start, f->v_rel = RF::Page, f->y = 50;
    (void)q.insert_object(0, std::move(top), round_page::chars());
    e.add(std::move(q));
    const auto d = e.run();
    ASSERT_EQ(d.pages.size(), 1u);
    const auto &first = round_page::stretch(d, 0), &second = round_page::stretch(d, 1);
    EXPECT_FLOAT_EQ(first.y, 74);
    // The first paragraph's lines run full: nothing stands beside them.
    for (auto i = first.first; i < first.end; ++i) EXPECT_FLOAT_EQ(first.layout->lines[i].x_start, 0) << i;
    // The picture hangs from where its paragraph is now.
    const Placed::Object *pic = nullptr;
    for (const auto *o : objects_on(d.pages[0]))
        if (o->w == 40) pic = o;
    ASSERT_NE(pic, nullptr);
    EXPECT_FLOAT_EQ(pic->y, second.y);
    EXPECT_FLOAT_EQ(second.y, 98);
}

TEST(Floats, AChainGoingOnOnALaterPageShowsThatPagesFields) {
    // A chain of two boxes of three lines each, the first on page 1, the
    // second on page 2; the chain's last line ends with a PAGE field.
    round_page::Env e;
    Paragraph text = round_page::para(5);
    scribola_doc::InlineObject::Field page;
    page.instr = "PAGE", page.result = "?";
    text.text += "\xEF\xBF\xBC";
    text.runs.back().len += 3;
    text.objects.push_back(InlineObject(page));
    Blocks story;
    story.push_back(BlockRef(Block(std::move(text))));
    const auto a = e.doc.add_part(PartKind::TextBox, story);
    const auto b = e.doc.add_part(PartKind::TextBox, Blocks{});
    for (auto id : {a, b}) e.doc.parts[id].inset = std::array<std::uint32_t, 4>{0, 0, 0, 0};
    e.doc.parts[a].next = b;
    for (auto id : {a, b}) {
        Paragraph p = round_page::para(id == a ? 8 : 1);
        InlineObject::Shape s;
        s.w = 100, s.h = 36;
        s.story = id;
        s.float_.wrap = WrapMode::InFrontOfText;
        s.float_.h_rel = RF::Page, s.float_.v_rel = RF::Page;
        (void)p.insert_object(0, InlineObject(s), round_page::chars());
        e.add(std::move(p));
    }
    const auto d = e.run();
    ASSERT_GE(d.pages.size(), 2u);
    std::vector<std::string> shown;
    for (const auto &pg : d.pages)
        for (const auto &it : pg.items)
            if (const auto *l = std::get_if<Placed::Lines>(&it.v); l && l->story == StoryRef::part(a) && l->layout)
                for (const auto &t : l->layout->inline_texts)
                    if (l->end == l->layout->lines.size()) shown.push_back(t.text);
    EXPECT_EQ(shown, (std::vector<std::string>{"2"}));
}

TEST(Floats, EveryPlacedObjectHasItsRecord) {
    round_page::Env e;
    const auto chain = box_chain(e.doc, round_page::para(1), 2);
    const auto head = chain[0], tail = chain[1];
    const auto own = e.doc.add_part(PartKind::TextBox, Blocks{});

    auto turned = at_page(float_shape(30, 40, WrapMode::Square), 20, 120);
    auto *tf = scribola_doc::para::placement_of(turned);
    tf->rot = -90, tf->flip_h = true, tf->flip_v = true;
    // In document order: in its line a picture and a shape with a text box
    // of its own, then a turned and mirrored square-wrapped shape, a picture
    // behind the text and the second box of a chain.
    const std::vector<InlineObject> objects = {
        float_picture(20, 10, WrapMode::Inline),
        float_shape(20, 10, WrapMode::Inline, own),
        turned,
        at_page(float_picture(10, 10, WrapMode::BehindText), 0, 0),
        at_page(float_shape(40, 30, WrapMode::InFrontOfText, tail), 120, 120),
    };
    e.add(round_page::para(1));
    // The second paragraph comes after 6 pt of space: its objects are
    // anchored above that space.
    Paragraph p = round_page::para(0, "ab", 6);
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) ASSERT_TRUE(p.insert_object(0, *it, round_page::chars()));
    const auto offsets = p.object_offsets();
    ASSERT_EQ(offsets.size(), objects.size());
    e.add(std::move(p));
    const auto d = e.run();
    ASSERT_EQ(d.pages.size(), 1u);
    const auto &lines = round_page::stretch(d, 1);
    const auto &first = lines.layout->lines[0];
    const float baseline = lines.y + first.baseline - first.top;
    const float anchor_y = lines.y - 6;
    EXPECT_FLOAT_EQ(anchor_y, 62); // under the first paragraph's line

    struct Case {
        const char *name;
        std::size_t object;
        Rect rect;
        float rot;
        bool flip_h, flip_v;
        std::optional<std::uint32_t> text_box;
        WrapMode wrap;
    };
    const Case cases[] = {
        {"a picture in its line", 0, {50, baseline - 10, 20, 10}, 0, false, false, std::nullopt, WrapMode::Inline},
        {"a text box in its line", 1, {70, baseline - 10, 20, 10}, 0, false, false, own, WrapMode::Inline},
        {"a turned, mirrored square wrap", 2, {20, 120, 30, 40}, 270, true, true, std::nullopt, WrapMode::Square},
        {"behind the text", 3, {0, 0, 10, 10}, 0, false, false, std::nullopt, WrapMode::BehindText},
        {"a box of a chain shows the chain's first story", 4, {120, 120, 40, 30}, 0, false, false, head,
         WrapMode::InFrontOfText},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto at = d.object(Pos{StoryRef::body(), scribola_doc::Path::top(1), offsets[c.object]}, 0);
        ASSERT_TRUE(at);
        EXPECT_EQ(at->path, (Path{1}));
        EXPECT_TRUE(at->story.is_body);
        EXPECT_EQ(at->page, 0u);
        EXPECT_EQ(at->offset, offsets[c.object]);
        EXPECT_FLOAT_EQ(at->rect.x, c.rect.x);
        EXPECT_FLOAT_EQ(at->rect.y, c.rect.y);
        EXPECT_FLOAT_EQ(at->rect.width, c.rect.width);
        EXPECT_FLOAT_EQ(at->rect.height, c.rect.height);
        EXPECT_FLOAT_EQ(at->rotation, c.rot);
        EXPECT_EQ(at->flip_h, c.flip_h);
        EXPECT_EQ(at->flip_v, c.flip_v);
        EXPECT_EQ(at->text_box, c.text_box);
        EXPECT_EQ(at->flag, std::uint8_t(c.wrap));
        EXPECT_FLOAT_EQ(at->anchor.first, 50);
        EXPECT_FLOAT_EQ(at->anchor.second, anchor_y);
    }
    // One record each, the one behind the text ahead of the page's text.
    std::size_t records = 0;
    std::optional<std::size_t> behind, text_at;
    for (std::size_t i = 0; i < d.pages[0].items.size(); ++i) {
        const auto &v = d.pages[0].items[i].v;
        if (const auto *o = std::get_if<Placed::Object>(&v); o && o->story.is_body) {
            ++records;
            if (o->wrap_text == std::uint8_t(WrapMode::BehindText)) behind = i;
        }
        if (const auto *l = std::get_if<Placed::Lines>(&v); l && l->story.is_body && !text_at) text_at = i;
    }
    EXPECT_EQ(records, objects.size());
    ASSERT_TRUE(behind && text_at);
    EXPECT_LT(*behind, *text_at);

    // The records of objects in lines draw nothing: the page draws the same
    // without them.
    const display::DisplayOptions shown;
    EXPECT_EQ(display::page_display(e.doc, d.pages[0], shown),
              display::page_display(e.doc, without_line_records(d.pages[0]), shown));
}

TEST(Floats, ObjectsInABoxAreAnchoredWhereTheirParagraphIsOnThePage) {
    // A text box whose second paragraph, after 6 pt of space, holds a turned
    // picture 5 pt below its paragraph and one in its line.
    round_page::Env e;
    auto below = float_picture(10, 10, WrapMode::InFrontOfText);
    auto *f = scribola_doc::para::placement_of(below);
    f->h_rel = RF::Column, f->v_rel = RF::Paragraph, f->x = 3, f->y = 5, f->rot = -90;
    Paragraph inner = round_page::para(0, "ab", 6);
    ASSERT_TRUE(inner.insert_object(0, float_picture(10, 10, WrapMode::Inline), round_page::chars()));
    ASSERT_TRUE(inner.insert_object(0, below, round_page::chars()));
    const auto offsets = inner.object_offsets();
    Blocks story;
    story.push_back(BlockRef(Block(round_page::para(1))));
    story.push_back(BlockRef(Block(std::move(inner))));
    const auto box = e.doc.add_part(PartKind::TextBox, story);
    e.doc.parts[box].inset = std::array<std::uint32_t, 4>{0, 0, 0, 0};
    Paragraph p = round_page::para(1);
    ASSERT_TRUE(p.insert_object(0, at_page(float_shape(100, 60, WrapMode::InFrontOfText, box), 40, 30), round_page::chars()));
    e.add(std::move(p));
    const auto d = e.run();
    ASSERT_FALSE(d.pages.empty());
    // The box's second paragraph starts 12 pt down the box, at (40, 42).
    for (const auto offset : offsets) {
        SCOPED_TRACE(offset);
        const auto at = d.object(Pos{StoryRef::part(box), scribola_doc::Path::top(1), offset}, 0);
        ASSERT_TRUE(at);
        EXPECT_FLOAT_EQ(at->anchor.first, 40);
        EXPECT_FLOAT_EQ(at->anchor.second, 42);
    }
    const auto floating = d.object(Pos{StoryRef::part(box), scribola_doc::Path::top(1), offsets[0]}, 0);
    ASSERT_TRUE(floating);
    EXPECT_FLOAT_EQ(floating->rect.x - floating->anchor.first, 3);
    EXPECT_FLOAT_EQ(floating->rect.y - floating->anchor.second, 5);
    EXPECT_FLOAT_EQ(floating->rotation, 270);
}

TEST(Floats, AFloatInHiddenTextLeavesTheBodyPageAlone) {
    // A square-wrapped picture in a hidden run: the text wraps beside it and
    // the page holds its record only while hidden text is shown.
    for (const bool show : {false, true}) {
        SCOPED_TRACE(show);
        round_page::Env e;
        e.options.show_hidden = show;
        Paragraph p = round_page::para(4);
        auto hidden = round_page::chars();
        hidden.hidden = true;
        ASSERT_TRUE(p.insert_object(0, float_picture(40, 24, WrapMode::Square), hidden));
        e.add(std::move(p));
        const auto d = e.run();
        EXPECT_EQ(objects_on(d.pages[0]).size(), show ? 1u : 0u);
        const auto &lines = round_page::stretch(d, 0).layout->lines;
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0].x_start >= 40 - 0.01f, show);
    }
}
