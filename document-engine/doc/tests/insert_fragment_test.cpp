// Pasting fragments: inline and block pastes, the nesting room of tables and
// the text boxes that get stories of their own.
#include <gtest/gtest.h>

#include "scribola_doc/fragment.hpp"
#include "support.hpp"

using namespace scribola_doc;
using support::at;
using support::text_para;

namespace {

// Top-level blocks joined by " | ", a table shown as "T".
std::string body_text(const Document& d) {
    std::string out;
    for (std::size_t i = 0; i < d.body.size(); ++i) {
        if (i)
            out += " | ";
        out += d.body[i]->para() ? d.body[i]->para()->text : "T";
    }
    return out;
}

// Leaves the alignment unset unless one is given, which matters where a paste asks whether a
// paragraph has properties of its own.
Block para_of(std::string_view text, std::optional<props::Align> align = std::nullopt) {
    Paragraph p = text_para(text);
    p.props.align = align;
    return p;
}

InlineObject box_shape(std::uint32_t story) {
    InlineObject::Shape s;
    s.story = story;
    return s;
}

// The objects stand in the order of the ids, so slot i of slots_of() belongs to the i-th id passed
// here.
Paragraph with_boxes(std::initializer_list<std::uint32_t> stories) {
    Paragraph p = text_para("s");
    for (std::uint32_t id : stories)
        (void)p.insert_object(p.text.size(), box_shape(id), {});
    return p;
}

// Reads the result of as() without a check, so the paragraph may hold no object other than shapes.
std::vector<std::optional<std::uint32_t>> slots_of(const Paragraph& p) {
    std::vector<std::optional<std::uint32_t>> out;
    for (const InlineObject& o : p.objects)
        out.push_back(o.as<InlineObject::Shape>()->story);
    return out;
}

} // namespace

// "hello" is cut at offset 2 into "he" and "llo". A pasted paragraph at either end joins the half
// beside it, while a table cannot join, so that half stays a paragraph of its own. The returned
// position is the end of the pasted content: "abc" ends at 2 + 3 = 5 in block 0, and after a final
// table it is the start of "llo".
TEST(InsertFragment, PlacesParagraphsAndTablesBetweenTheHalves) {
    struct Case {
        const char* name;
        std::vector<Block> blocks;
        const char* body;
        Pos end;
    };
    const Block table = support::table({{"t"}});
    const std::vector<Case> cases = {
        {"one paragraph inline", {para_of("abc")}, "heabcllo | next", at({0}, 5)},
        {"two paragraphs", {para_of("x"), para_of("y")}, "hex | yllo | next", at({1}, 1)},
        {"a middle block",
         {para_of("x"), para_of("m"), para_of("y")},
         "hex | m | yllo | next",
         at({2}, 1)},
        {"a table alone", {table}, "he | T | llo | next", at({2}, 0)},
        {"paragraph then table", {para_of("x"), table}, "hex | T | llo | next", at({2}, 0)},
        {"table then paragraph", {table, para_of("y")}, "he | T | yllo | next", at({2}, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document d = support::doc_of({"hello", "next"});
        Fragment f;
        f.blocks = c.blocks;
        auto r = d.insert_fragment(at({0}, 2), f);
        ASSERT_TRUE(r) << r.error().text();
        EXPECT_EQ(body_text(d), c.body);
        EXPECT_EQ(*r, c.end);
    }
}

TEST(InsertFragment, TargetKeepsItsPropertiesMarkAndSectionBreak) {
    Document d = support::doc(Blocks{para_block(text_para("hello"))});
    Paragraph& target = *d.body[0].make_mut().para();
    target.props.align = props::Align::Center;
    target.mark.bold = true;
    target.section = SectionProps{};

    // Copied before the first paste, so that the two-paragraph paste below starts from the same
    // untouched target.
    Document inline_doc = d;
    Fragment one;
    Paragraph f = text_para("abc");
    f.props.align = props::Align::Right;
    f.section = SectionProps{};
    one.blocks.emplace_back(f);
    ASSERT_TRUE(inline_doc.insert_fragment(at({0}, 2), one));
    const Paragraph& joined = *inline_doc.body[0]->para();
    // An inline paste brings text into the target paragraph; the Right alignment of the pasted one
    // is not taken over.
    EXPECT_EQ(joined.props.align, props::Align::Center);
    EXPECT_EQ(joined.mark.bold, true);
    EXPECT_TRUE(joined.section);
    ASSERT_EQ(inline_doc.body.size(), 1u);

    // Two paragraphs: the first half keeps its own, the last takes y's
    // properties and mark with the target's section break.
    Fragment two;
    two.blocks = {para_of("x", props::Align::Right), para_of("y", props::Align::Justify)};
    two.blocks[1].para()->mark.italic = true;
    ASSERT_TRUE(d.insert_fragment(at({0}, 2), two));
    const Paragraph& first = *d.body[0]->para();
    const Paragraph& last = *d.body[1]->para();
    EXPECT_EQ(first.props.align, props::Align::Center);
    // The break moves to the last paragraph because that one now ends where the target ended. Left
    // on the first half as well, it would end a section in the middle of the pasted text.
    EXPECT_FALSE(first.section);
    EXPECT_EQ(last.text, "yllo");
    EXPECT_EQ(last.props.align, props::Align::Justify);
    EXPECT_EQ(last.mark.italic, true);
    EXPECT_FALSE(last.mark.bold);
    EXPECT_TRUE(last.section);

    // A first half without properties of its own takes the first pasted paragraph's.
    Document plain = support::doc_of({"hello"});
    ASSERT_TRUE(plain.insert_fragment(at({0}, 2), two));
    EXPECT_EQ(plain.body[0]->para()->props.align, props::Align::Right);
}

TEST(InsertFragment, EmptyFragmentsAndErrors) {
    Document d =
        support::doc(Blocks{table_block(support::table({{"a"}})), para_block(text_para("hé"))});
    const Document before = d;
    // An empty fragment succeeds before the position is looked at: {9, 9} leads nowhere in this
    // document, yet it comes back unchanged.
    auto r = d.insert_fragment(at({9, 9}, 4), Fragment{});
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, at({9, 9}, 4));

    Fragment f;
    f.blocks = {para_of("x")};
    struct Case {
        Pos pos;
        const char* error;
    };
    // Block 0 is a table and block 7 does not exist. "hé" has 3 bytes, so offset 2 falls inside
    // the é and 9 lies past the end. Unlike copy_range, a paste does not cap its offset but
    // refuses it.
    for (const Case& c :
         std::vector<Case>{{at({0}, 0), "no paragraph at 0"},
                           {at({7}, 0), "no paragraph at 7"},
                           {at({1}, 2), "offset 2 is not a character boundary in the paragraph"},
                           {at({1}, 9), "offset 9 is not a character boundary in the paragraph"}}) {
        auto e = d.insert_fragment(c.pos, f);
        ASSERT_FALSE(e);
        EXPECT_EQ(e.error().text(), c.error);
    }
    // A refused paste must leave the body as it was, so the checks have to come before the
    // paragraph is split.
    EXPECT_EQ(d.body, before.body);
}

TEST(InsertFragment, TablesShrinkToTheNestingRoomOfTheTarget) {
    // The target paragraph lies in the innermost cell of 22 nested tables.
    Document d = support::doc(Blocks{table_block(support::nested(22, "in"))});
    // Starts at body block 0 and adds row 0, cell 0, block 0 for each of the 22 levels, which ends
    // at the innermost paragraph.
    std::vector<std::uint32_t> path{0};
    for (int i = 0; i < 22; ++i)
        path.insert(path.end(), {0, 0, 0});
    Fragment f;
    f.blocks.emplace_back(support::nested(3, "deep"));
    auto r = d.insert_fragment(Pos{StoryRef::body(), Path(path), 1}, f);
    ASSERT_TRUE(r) << r.error().text();
    // Of 24 allowed levels 22 are used, so there is room for 2. The pasted table of depth 3 loses
    // one level, and the total comes to exactly 24.
    EXPECT_EQ(table_depth(d.body[0]->table()->rows), 24u);

    // At level 24 a table becomes its paragraphs, in document order.
    std::vector<Block> out;
    // The second argument is the room left. With 0 the four cells become four paragraphs, and with
    // 2 the nested table below keeps two levels.
    limit_table_nesting(support::table({{"a", "b"}, {"c", "d"}}), 0, out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[3].para()->text, "d");
    out.clear();
    limit_table_nesting(support::nested(3, "x"), 2, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(table_depth(out[0].table()->rows), 2u);
    out.clear();
    Table empty = support::table({{"a"}});
    empty.rows.clear();
    // Without rows there is no paragraph to take out, so nothing is added, not even an empty
    // paragraph.
    limit_table_nesting(empty, 0, out);
    EXPECT_TRUE(out.empty());
}

TEST(InsertFragment, TextBoxesBecomeNewStoriesOfTheDocument) {
    Document d = support::doc_of({"hello"});
    d.parts[1] = Part{PartKind::TextBox, Blocks{para_block(text_para("own box"))}};
    d.parts[2] = Part{PartKind::Header, Blocks{para_block(text_para("header"))}};
    Fragment f;
    // The ids cover four cases: 5 is a box of the fragment, 1 is missing there but is a box of the
    // document, 2 is a header of the document, and 99 is found in neither.
    f.blocks.emplace_back(with_boxes({5, 1, 2, 99}));
    Part chained{PartKind::TextBox, Blocks{para_block(text_para("pasted box"))}};
    chained.next = 6;
    chained.vert = "vert";
    f.parts[5] = chained;

    ASSERT_TRUE(d.insert_fragment(at({0}, 0), f));
    // The second paste goes to the same offset and so lands before the first. The greatest id was
    // 2, the first paste took 3 and 4, the second 5 and 6, which is why slots 0 and 1 hold the
    // higher numbers and slots 4 and 5 the lower.
    ASSERT_TRUE(d.insert_fragment(at({0}, 0), f));
    // Fragment box 5 and the document's own box 1 are copied; a header and an
    // unknown id are cleared.
    const auto first = slots_of(*d.body[0]->para());
    ASSERT_EQ(first.size(), 8u);
    EXPECT_EQ(first[0], 5u);
    EXPECT_EQ(first[1], 6u);
    EXPECT_FALSE(first[2]);
    EXPECT_FALSE(first[3]);
    EXPECT_EQ(first[4], 3u);
    EXPECT_EQ(first[5], 4u);
    const Part& copy = d.parts.at(3);
    EXPECT_EQ(copy.kind, PartKind::TextBox);
    EXPECT_EQ(copy.blocks[0]->para()->text, "pasted box");
    EXPECT_EQ(copy.vert, "vert");
    // The link to story 6 is cleared because that number belongs to the fragment. In the document,
    // 6 is by now the copy of another box.
    EXPECT_FALSE(copy.next);
    EXPECT_EQ(d.parts.at(4).blocks[0]->para()->text, "own box");
}

TEST(InsertFragment, TextBoxCopiesAreBoundedInDepthAndNumber) {
    // Box 1 holds a shape showing box 1 again: a cycle ends after 8 levels.
    Document d = support::doc_of({""});
    Fragment cyc;
    cyc.blocks.emplace_back(with_boxes({1}));
    cyc.parts[1] = Part{PartKind::TextBox, Blocks{para_block(with_boxes({1}))}};
    ASSERT_TRUE(d.insert_fragment(at({0}, 0), cyc));
    EXPECT_EQ(d.parts.size(), 8u);
    // Counts the copies whose shape shows no box. It has to be one, the deepest copy, since the
    // seven above it each show the next.
    std::size_t cleared = 0;
    for (const auto& [id, part] : d.parts)
        cleared += !slots_of(*part.blocks[0]->para())[0];
    EXPECT_EQ(cleared, 1u);

    Document many = support::doc_of({""});
    Fragment wide;
    Paragraph p = text_para("");
    // One shape more than the 4096 copies a paste may make. All show the same box, and still each
    // gets a copy of its own. The shape past the limit has its story cleared, and the paste as a
    // whole succeeds.
    for (int i = 0; i < 4097; ++i)
        (void)p.insert_object(p.text.size(), box_shape(1), {});
    wide.blocks.emplace_back(std::move(p));
    wide.parts[1] = Part{PartKind::TextBox, Blocks{para_block(text_para("b"))}};
    ASSERT_TRUE(many.insert_fragment(at({0}, 0), wide));
    const auto slots = slots_of(*many.body[0]->para());
    EXPECT_EQ(many.parts.size(), 4096u);
    EXPECT_TRUE(slots[4095]);
    EXPECT_FALSE(slots[4096]);
}
