// Fragments: copying ranges, plain paragraphs from text, collecting pieces,
// text boxes that travel along, the text of a fragment and the media store.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "scribola_doc/fragment.hpp"
#include "support.hpp"

using namespace scribola_doc;
using support::at;
using support::text_para;

namespace {

// A table shows up as "<table>", so one list of strings pins the number, order and kind of the
// blocks.
std::vector<std::string> texts(const Fragment& f) {
    std::vector<std::string> out;
    for (const Block& b : f.blocks)
        out.push_back(b.para() ? b.para()->text : "<table>");
    return out;
}

Fragment frag_of(std::initializer_list<std::string_view> paras) {
    Fragment f;
    for (auto t : paras)
        f.blocks.emplace_back(text_para(t));
    return f;
}

// Sets nothing but the story id. The box content lives in the parts map under that id, and a test
// that wants it has to add the part itself.
InlineObject text_box_shape(std::uint32_t story) {
    InlineObject::Shape s;
    s.story = story;
    return s;
}

// The text size is read again for the second insertion because the object takes up a three-byte
// U+FFFC in the text. With "a" and "b" around it the paragraph is 5 bytes long.
Paragraph with_object(std::string_view before, InlineObject obj, std::string_view after) {
    Paragraph p = text_para(before);
    (void)p.insert_object(p.text.size(), std::move(obj), {});
    (void)p.insert_text(p.text.size(), after, {});
    return p;
}

} // namespace

// Returns before a line feed or at the end of the text vanish, so "a\r\n\r\nb" gives "a", "" and
// "b". A final line feed still opens an empty last paragraph, and empty text gives one empty
// paragraph instead of no block. Tabs and form feeds do not split.
TEST(FragmentFromText, SplitsAtLineFeedsAndDropsTrailingReturns) {
    struct Case {
        std::string_view text;
        std::vector<std::string> paras;
    } cases[] = {
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n", {"a", ""}},
        {"", {""}},
        {"a\r\r", {"a"}},
        {"x\ty\fz", {"x\ty\fz"}},
        {"o\xEF\xBF\xBCk", {"ok"}}, // object placeholders have no object to stand for
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        Fragment f = Fragment::from_text(c.text);
        EXPECT_EQ(texts(f), c.paras) << c.text;
        EXPECT_TRUE(f.parts.empty());
    }
}

TEST(CopyRange, CutsTheEndsAndKeepsTheSectionBreakOnlyWhenTheEndIsAtTheParagraphEnd) {
    Document d = support::doc_of({"hello", "next"});
    SectionProps sec;
    sec.page_w = 500;
    d.body[0].make_mut().para()->section = sec;

    Fragment inner = d.copy_range(at({0}, 4), at({0}, 2)); // either order
    EXPECT_EQ(texts(inner), std::vector<std::string>{"ll"});
    EXPECT_FALSE(inner.blocks[0].para()->section);

    // Offset 5 is the size of "hello", so this copy reaches the paragraph end and takes the
    // section along, unlike the one above that stops at 4.
    Fragment to_end = d.copy_range(at({0}, 2), at({0}, 5));
    EXPECT_EQ(texts(to_end), std::vector<std::string>{"llo"});
    ASSERT_TRUE(to_end.blocks[0].para()->section);
    EXPECT_EQ(to_end.blocks[0].para()->section->page_w, 500);

    // Equal ends still give one empty paragraph, which differs from the fragment without blocks
    // that malformed ends give.
    Fragment empty = d.copy_range(at({1}, 2), at({1}, 2));
    EXPECT_EQ(texts(empty), std::vector<std::string>{""});
}

TEST(CopyRange, SpansOfOneBlockListCopyTablesWholeAndCutTheOuterParagraphs) {
    Blocks b{para_block(text_para("abcdef")), table_block(support::table({{"x", "y"}})),
             para_block(text_para("middle")), para_block(text_para("end"))};
    Document d = support::doc(std::move(b));
    // The start keeps "def" from offset 3 on. The end at offset 0 takes no text from "end" but
    // still adds its paragraph, hence the empty last entry.
    Fragment f = d.copy_range(at({0}, 3), at({3}, 0));
    EXPECT_EQ(texts(f), (std::vector<std::string>{"def", "<table>", "middle", ""}));
    EXPECT_EQ(*f.blocks[1].table(), *d.body[1]->table());
}

TEST(CopyRange, EndsInDifferentBlockListsGiveOnlyParagraphsWithoutSectionBreaks) {
    Blocks b{para_block(text_para("body")), table_block(support::table({{"c1", "c2"}})),
             para_block(text_para("after"))};
    Document d = support::doc(std::move(b));
    SectionProps sec;
    d.body[0].make_mut().para()->section = sec;
    // The path {1, 0, 1, 0} reads as block 1, row 0, cell 1, block 0. With the ends in different
    // lists no table is copied: the paragraphs of its cells come out flat, and offset 1 cuts "c2"
    // down to "c".
    Fragment f = d.copy_range(at({0}, 2), at({1, 0, 1, 0}, 1));
    EXPECT_EQ(texts(f), (std::vector<std::string>{"dy", "c1", "c"}));
    for (const Block& blk : f.blocks)
        EXPECT_FALSE(blk.para()->section);
}

TEST(CopyRange, MalformedOrForeignEndsGiveEmptyFragments) {
    Document d = support::doc_of({"one", "two"});
    // The three refusals are ends in two different stories, a path that leads to no paragraph, and
    // a story id the document does not have.
    EXPECT_TRUE(d.copy_range(at({0}, 0), at({0}, 1, StoryRef::part(9))).blocks.empty());
    EXPECT_TRUE(d.copy_range(at({0, 5, 5, 0}, 0), at({0, 5, 5, 1}, 1)).blocks.empty());
    EXPECT_TRUE(
        d.copy_range(at({0}, 0, StoryRef::part(4)), at({0}, 1, StoryRef::part(4))).blocks.empty());
    // Offsets past the text are capped; an offset inside a character leaves that cut out.
    Document u = support::doc_of({"h\xC3\xA9llo"});
    // The é fills bytes 1 and 2, so offset 3 starts at the first l. Offset 2 lies inside the é,
    // and the paragraph is then copied from its beginning.
    EXPECT_EQ(texts(u.copy_range(at({0}, 3), at({0}, 99))), std::vector<std::string>{"llo"});
    EXPECT_EQ(texts(u.copy_range(at({0}, 2), at({0}, 99))),
              std::vector<std::string>{"h\xC3\xA9llo"});
}

TEST(CopyRange, BalancesContentControlsCutInHalf) {
    Document d = support::doc(Blocks{para_block(support::marked("ab[cd]ef"))});
    // The start marker is an object with a three-byte placeholder, so the text runs a at 0, b at
    // 1, the marker at 2 to 4 and c at 5. The range 1 to 6 holds the start marker without its end,
    // and the copy has to drop it to stay balanced.
    Fragment f = d.copy_range(at({0}, 1), at({0}, 6)); // from "b" into the control
    ASSERT_EQ(f.blocks.size(), 1u);
    EXPECT_FALSE(f.blocks[0].para()->has_control_marker());
    EXPECT_EQ(f.blocks[0].para()->text, "bc");
}

TEST(CopyRange, TakesAlongTheTextBoxesItsShapesReach) {
    Document d = support::doc(Blocks{para_block(with_object("a", text_box_shape(1), "b"))});
    // Box 1 holds a shape with box 2, which points back at box 1; part 3 is a header.
    d.parts[1] = Part{PartKind::TextBox, Blocks{para_block(with_object("", text_box_shape(2), ""))}};
    d.parts[2] = Part{PartKind::TextBox, Blocks{para_block(with_object("", text_box_shape(1), ""))}};
    d.parts[3] = Part{PartKind::Header, Blocks{para_block(text_para("h"))}};
    d.parts[4] = Part{PartKind::TextBox, Blocks{para_block(text_para("unrelated"))}};
    Fragment f = d.copy_range(at({0}, 0), at({0}, 5));
    // Box 1 is reached from the paragraph and box 2 through box 1. The way back from 2 to 1 must
    // not loop, and box 4 stays behind because no shape leads to it.
    ASSERT_EQ(f.parts.size(), 2u);
    EXPECT_EQ(f.parts.at(1), d.parts.at(1));
    EXPECT_EQ(f.parts.at(2), d.parts.at(2));

    // A shape that names a header does not bring it.
    d.body[0].make_mut().para()->objects[0] = text_box_shape(3);
    EXPECT_TRUE(d.body_fragment().parts.empty());
}

// The empty last paragraph is where the next piece goes: appending "y" to "x", "" gives "x", "y",
// "" with no gap between them. A piece that already ends in an empty paragraph gains no second
// one, and a piece without blocks changes nothing.
TEST(AppendPiece, EachPieceEndsInABreakAndTheWholeInOneEmptyParagraph) {
    Fragment f;
    f.append_piece(frag_of({"x"}));
    EXPECT_EQ(texts(f), (std::vector<std::string>{"x", ""}));
    f.append_piece(frag_of({"y"}));
    EXPECT_EQ(texts(f), (std::vector<std::string>{"x", "y", ""}));
    f.append_piece(Fragment{});
    EXPECT_EQ(texts(f), (std::vector<std::string>{"x", "y", ""}));

    Fragment g;
    g.append_piece(frag_of({"x"}));
    g.append_piece(frag_of({"p", "q", ""}));
    EXPECT_EQ(texts(g), (std::vector<std::string>{"x", "p", "q", ""}));
}

TEST(AppendPiece, RenumbersThePieceTextBoxesAfterTheReceiversGreatestId) {
    Fragment f = frag_of({"a", ""});
    f.parts[3] = Part{PartKind::TextBox, Blocks{para_block(text_para("three"))}};
    f.parts[7] = Part{PartKind::TextBox, Blocks{para_block(text_para("seven"))}};

    Fragment piece;
    piece.blocks.emplace_back(with_object("s", text_box_shape(1), ""));
    piece.parts[1] = Part{PartKind::TextBox, Blocks{para_block(text_para("one"))}};
    // The greatest id is 7, so box 1 becomes 8 even though 1 and 4 are free here. The shape in the
    // pasted paragraph has to be rewritten to 8 as well, or it would show a story that is not its
    // own.
    f.append_piece(std::move(piece));

    ASSERT_EQ(f.parts.size(), 3u);
    EXPECT_EQ(f.parts.at(8).blocks[0]->para()->text, "one");
    const auto* shape = f.blocks[1].para()->objects[0].as<InlineObject::Shape>();
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->story, 8u);
    EXPECT_EQ(texts(f), (std::vector<std::string>{"a", "s\xEF\xBF\xBC", ""}));

    // Only one id is left above the greatest: the second box is dropped.
    Fragment full = frag_of({"a"});
    // The first box of the piece gets UINT32_MAX. Another step would wrap round to 0, so the total
    // stays at two parts.
    full.parts[UINT32_MAX - 1] = Part{PartKind::TextBox, {}};
    Fragment two;
    two.blocks.emplace_back(text_para("b"));
    two.parts[1] = Part{PartKind::TextBox, {}};
    two.parts[2] = Part{PartKind::TextBox, {}};
    full.append_piece(std::move(two));
    EXPECT_EQ(full.parts.size(), 2u);
    EXPECT_TRUE(full.parts.count(UINT32_MAX));
}

TEST(FragmentText, PlainAndClipboardTextOfParagraphsTablesAndObjects) {
    Fragment f = frag_of({"abc", "def"});
    EXPECT_EQ(f.plain_text(), "abc\ndef");
    EXPECT_EQ(f.clipboard_text(), "abc\ndef");

    Table t = support::table({{"a", "b"}, {"c", "d"}});
    t.rows[0].cells[1].blocks.push_back(para_block(text_para("b2")));
    Fragment g;
    g.blocks.emplace_back(std::move(t));
    g.blocks.emplace_back(with_object("n=", InlineObject::Field{"PAGE", "12"}, "."));
    // Cells are joined by tabs, rows and blocks by line feeds, and the paragraphs inside one cell
    // by a space. A field contributes its result "12" and not its instruction "PAGE".
    EXPECT_EQ(g.plain_text(), "a\tb b2\nc\td\nn=12.");

    // A symbol-font run: the clipboard shows the symbol, the plain text keeps the code.
    CharProps sym;
    sym.font = "Symbol";
    Fragment s;
    // The font decides the mapping: the code U+F061 stands for position 0x61 of the Symbol font,
    // which shows an alpha.
    s.blocks.emplace_back(text_para("\xEF\x81\xA1\xC2\xAD", sym)); // U+F061, soft hyphen
    EXPECT_EQ(s.plain_text(), "\xEF\x81\xA1\xC2\xAD");
    EXPECT_EQ(s.clipboard_text(), "\xCE\xB1\xC2\xAD"); // alpha, soft hyphen unchanged
}

// The text sits in the innermost cell, so finding "in" shows whether the walk got that deep. The
// limit bounds the recursion; 16 levels are read through and 18 are not.
TEST(FragmentText, TablesNestedPastSixteenLevelsGiveEmptyCells) {
    Fragment shallow, deep;
    shallow.blocks.emplace_back(support::nested(16, "in"));
    deep.blocks.emplace_back(support::nested(18, "in"));
    EXPECT_NE(shallow.plain_text().find("in"), std::string::npos);
    EXPECT_EQ(deep.plain_text().find("in"), std::string::npos);
}

// An equation counts as sole when nothing but white space stands around it. A letter beside it, a
// second equation, another kind of object or an empty fragment gives no result. The bool in the
// pair is the flag the equation was built with.
TEST(FragmentText, SoleEquation) {
    InlineObject::Equation eq{"x^2", true, std::nullopt};
    auto one = [&](std::string_view before, std::string_view after) {
        Fragment f;
        f.blocks.emplace_back(with_object(before, eq, after));
        return f;
    };
    EXPECT_EQ(one(" ", "\t").sole_equation(), (std::pair<std::string, bool>{"x^2", true}));
    EXPECT_FALSE(one(" a", "").sole_equation());
    Fragment two = one("", "");
    two.blocks.emplace_back(with_object("", eq, ""));
    EXPECT_FALSE(two.sole_equation());
    EXPECT_FALSE(Fragment{}.sole_equation());
    Fragment field;
    field.blocks.emplace_back(with_object("", InlineObject::Field{"PAGE", "1"}, ""));
    EXPECT_FALSE(field.sole_equation());
}

// The paragraphs of a and b are built separately, so equality cannot lean on their rev stamps. The
// parts count too, even when no shape shows them.
TEST(FragmentEquality, ComparesContentNotStamps) {
    Fragment a = frag_of({"same"}), b = frag_of({"same"});
    EXPECT_EQ(a, b);
    b.parts[1] = Part{PartKind::TextBox, {}};
    EXPECT_NE(a, b);
    Fragment c = frag_of({"other"});
    EXPECT_NE(a, c);
}

TEST(AddMedia, ReusesEqualBytesAndPicksTheNextFreeName) {
    Document d = Document::new_();
    const std::string first = d.add_media({1, 2, 3}, "png");
    EXPECT_EQ(first, "image1.png");
    // The bytes alone decide about reuse: the stored name comes back with its png ending although
    // jpg was asked for.
    EXPECT_EQ(d.add_media({1, 2, 3}, "jpg"), "image1.png");
    EXPECT_EQ(d.add_media({4}, "png"), "image2.png");

    Document e = Document::new_();
    // With image2 present and image1 free, the next name is image3, so the gap below is not
    // filled.
    e.media["image2.png"] = Bytes(std::vector<std::uint8_t>{9});
    EXPECT_EQ(e.add_media({8}, "png"), "image3.png");
}
