#include "rt_layout_fixtures.hpp"

#include "richtext_model/mention.hpp"
#include "core_base/text.hpp"

#include <memory>

namespace {

using namespace richtext::layout;
using namespace rtl;
using sd::Pos;

Pos at(std::vector<std::uint32_t> path, std::size_t off) {
    return {sd::StoryRef::body(), sd::Path(std::move(path)), off};
}

sd::Paragraph with_object(std::string before, sd::InlineObject obj, std::string after) {
    auto p = para(before + after);
    EXPECT_TRUE(p.insert_object(before.size(), std::move(obj), {}).ok());
    return p;
}

sd::InlineObject mention(std::string name) {
    sd::InlineObject::Field f;
    f.instr = richtext_model::mention::mention_instr("id");
    f.result = "@" + name;
    return sd::InlineObject(f);
}

TEST(Positions, OffsetMappings) {
    auto p = with_object("ab", mention("Jana"), "cd"); // shown "ab@Jana" + "cd"
    auto r = lay_out(doc_of({sd::para_block(p)}), 400);
    const Shown &s = *r.paras[0].shown;
    ASSERT_EQ(s.text, "ab@Janacd");
    struct Case {
        std::size_t doc, shown;
    };
    for (Case c : {Case{0, 0}, Case{2, 2}, Case{3, 7}, Case{4, 7}, Case{5, 7}, Case{6, 8},
                   Case{7, 9}, Case{99, 9}})
        EXPECT_EQ(to_shown(s, c.doc), c.shown) << "doc " << c.doc;
    // Inside the mention's text: the nearer side, the middle going after it.
    struct Back {
        std::size_t shown, doc;
    };
    for (Back c : {Back{2, 2}, Back{3, 2}, Back{4, 2}, Back{5, 5}, Back{6, 5}, Back{7, 5},
                   Back{8, 6}, Back{9, 7}})
        EXPECT_EQ(to_doc(s, c.shown), c.doc) << "shown " << c.shown;
    EXPECT_EQ(to_doc(Shown{}, 3), 0u);
    EXPECT_EQ(to_shown(Shown{}, 3), 0u);
}

TEST(Positions, CaretPoints) {
    EXPECT_EQ(caret_point({}, at({0}, 0)).height, 16) << "an empty editor";
    auto pic = with_object("a", sd::InlineObject(sd::InlineObject::Image{"p.png", 30, 30}), "b");
    auto d = doc_of({P("first"), P(""), sd::para_block(pic), P("wrap me here please", {}, {}),
                     P("end\n")});
    float W = width_of("wrap me ", 16) + 2;
    auto r = lay_out(d, W);
    const auto &paras = r.paras;

    // An empty paragraph has one row without fragments: the caret takes the
    // paragraph's default metrics on that row's baseline.
    auto empty = caret_point(paras, at({1}, 0));
    const auto &row0 = (*paras[1].rows)[0];
    EXPECT_EQ(empty.x, paras[1].text_x);
    EXPECT_EQ(empty.y, paras[1].top + row0.baseline - paras[1].ascent);
    EXPECT_EQ(empty.height, paras[1].caret_height);
    EXPECT_EQ(row0.height, paras[1].line_height);

    // Before and after a picture, and inside its object character.
    auto before = caret_point(paras, at({2}, 1)), after = caret_point(paras, at({2}, 4)),
         inside = caret_point(paras, at({2}, 2));
    EXPECT_NEAR(after.x - before.x, 40, 0.01f) << "30 pt is 40 px";
    EXPECT_EQ(inside.x, after.x);
    EXPECT_EQ(before.height, 40);

    // The end of a wrapped row stands at the start of the next.
    const auto &rows = *paras[3].rows;
    ASSERT_GE(rows.size(), 2u);
    auto wrapped = caret_point(paras, at({3}, rows[1].start));
    EXPECT_EQ(wrapped.x, paras[3].text_x);
    EXPECT_GE(wrapped.y, paras[3].top + rows[1].y);

    // After a trailing line break the caret is on the empty last row.
    auto last = caret_point(paras, at({4}, 4));
    const auto &end_rows = *paras[4].rows;
    ASSERT_EQ(end_rows.size(), 2u);
    EXPECT_EQ(last.x, paras[4].text_x);
    EXPECT_GE(last.y, paras[4].top + end_rows[1].y);

    // A path that is not laid out falls back to the last paragraph.
    auto lost = caret_point(paras, at({9}, 0));
    EXPECT_EQ(lost.y, caret_point(paras, at({4}, 0)).y);
    EXPECT_FALSE(row_span(paras, at({9}, 0)));
    auto span = row_span(paras, at({3}, rows[1].start));
    ASSERT_TRUE(span);
    EXPECT_EQ(span->first, paras[3].top + rows[1].y);
    EXPECT_EQ(span->second - span->first, rows[1].height);
}

TEST(Positions, HitTesting) {
    auto p = with_object("ab ", mention("Jana"), " cd");
    auto t = table_of({{"left cell", "right cell"}}, {1, 1});
    auto d = doc_of({sd::para_block(p), sd::table_block(t), P("last")});
    auto r = lay_out(d, 400);
    const auto &paras = r.paras;

    // The halves of a mention: left of its middle before it, from the middle after it.
    const ParaLayout &m = paras[0];
    const auto &row = (*m.rows)[0];
    auto x_of = [&](std::size_t shown) {
        return m.text_x + row.caret_at(shown, m.ascent, m.caret_height).x;
    };
    float mid_y = m.top + 5;
    EXPECT_EQ(pos_at_point(paras, x_of(4), mid_y).off, 3u) << "on '@J': before the mention";
    EXPECT_EQ(pos_at_point(paras, x_of(7), mid_y).off, 6u) << "on 'na': after it";

    // Above the first paragraph, below the last.
    EXPECT_EQ(pos_at_point(paras, 0, -50), at({0}, 0));
    EXPECT_EQ(pos_at_point(paras, 1000, r.height + 100), at({2}, 4));

    // Cells side by side: a point left of a cell's text within 6 px stays in it.
    const ParaLayout &right = paras[2];
    ASSERT_EQ(right.path, (BlockPath{1, 0, 1, 0}));
    float y = right.top + 2;
    EXPECT_EQ(pos_at_point(paras, right.left - 5, y).path.ix, right.path);
    EXPECT_EQ(pos_at_point(paras, right.left - 20, y).path.ix, paras[1].path);
}

TEST(Positions, RoundTripsOverAWrappedParagraph) {
    const std::string before = "Příliš žluťoučký kůň ";
    auto p = with_object(before, mention("Eva"), " úpěl ďábelské ódy a pak šel dál");
    auto d = doc_of({P("před"), sd::para_block(p), P("za")});
    auto r = lay_out(d, 150);
    const auto &text = p.text;
    ASSERT_GT(r.paras[1].rows->size(), 2u);
    for (std::size_t off = 0; off <= text.size(); ++off) {
        if (off < text.size() && core_base::text::utf8_continuation(text[off]))
            continue;
        if (off > before.size() && off < before.size() + 3)
            continue; // inside the mention's object character
        auto c = caret_point(r.paras, at({1}, off));
        auto back = pos_at_point(r.paras, c.x, c.y + c.height / 2);
        EXPECT_EQ(back, at({1}, off)) << "offset " << off;
    }
}

TEST(Positions, ObjectBoxes) {
    auto p = with_object("ab", sd::InlineObject(sd::InlineObject::Image{"p.png", 30, 15}), "");
    auto r = lay_out(doc_of({P("x"), sd::para_block(p)}), 400);
    const ParaLayout &L = r.paras[1];
    const auto &row = (*L.rows)[0];
    ASSERT_EQ(row.frags.size(), 2u);
    EXPECT_FALSE(object_box(L, row, row.frags[0]));
    auto box = object_box(L, row, row.frags[1]);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->pos, at({1}, 2));
    EXPECT_EQ(box->w, 40);
    EXPECT_EQ(box->h, 20);
    EXPECT_EQ(box->y + box->h, L.top + row.y + row.baseline) << "it stands on the baseline";
    auto caret = caret_point(r.paras, at({1}, 2));
    EXPECT_EQ(box->x, caret.x);

    // A row starting inside an object's shown text stands before the object,
    // one at its end after it; without pieces every row maps to 0.
    auto shown = std::make_shared<Shown>();
    shown->text = "abcde@Jana!f";
    shown->pieces = {Piece{PieceKind::Text, {}, 0, 0, {0, 5}, {0, 5}, {0, 5}},
                     Piece{PieceKind::Object, {}, 0, 0, {5, 8}, {5, 11}, {5, 11}},
                     Piece{PieceKind::Text, {}, 0, 0, {8, 9}, {11, 12}, {11, 12}}};
    ParaLayout hand;
    hand.path = {0};
    hand.shown = shown;
    struct Case {
        std::size_t start, doc;
    };
    for (Case c : {Case{5, 5}, Case{9, 5}, Case{10, 5}, Case{11, 8}}) {
        richtext::rows::Row placed;
        placed.frags = {richtext::rows::PictureFrag{"p.png", 4, 4, c.start, c.start + 3, 0}};
        auto mapped = object_box(hand, placed, placed.frags[0]);
        ASSERT_TRUE(mapped) << "row at " << c.start;
        EXPECT_EQ(mapped->pos, at({0}, c.doc)) << "row at " << c.start;
    }
    hand.shown = std::make_shared<Shown>();
    richtext::rows::Row placed;
    placed.frags = {richtext::rows::PictureFrag{"p.png", 4, 4, 7, 10, 0}};
    EXPECT_EQ(object_box(hand, placed, placed.frags[0])->pos, at({0}, 0));
}

} // namespace
