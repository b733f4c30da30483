/*
 * Checks how field start and end markers pair into ranges, how unpaired ones are reported and
 * removed, and how a story becomes plain text and a word count. Most field tests build paragraphs
 * from a short spec with fpara and compare the ranges as strings through listed. Offsets are
 * bytes, and a marker takes the three bytes of its U+FFFC, so in "a{b" the "b" is at 4. Several
 * tests also compare block handles, to show that an edit leaves the blocks it has no need to touch
 * shared.
 */
#include "scribola_doc/complex_fields.hpp"
#include "scribola_doc/text_stats.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "support.hpp"

using namespace scribola_doc;
using support::at;

namespace {

// Paragraph text where '{' is a field start (code "F<n>", n counting from 1
// in the paragraph), '}' a field end and '!' a locked field start.
Paragraph fpara(std::string_view spec) {
    Paragraph p;
    int n = 0;
    for (char c : spec) {
        // Taken afresh for each character, because the insert before it has moved the end by one
        // byte or by three.
        const std::size_t end = p.text.size();
        if (c == '{' || c == '!') {
            InlineObject::FieldStart fs;
            // Locked starts take a number too, so the '!' in "{e!x}}" becomes F2.
            fs.instr = "F" + std::to_string(++n);
            fs.locked = c == '!';
            EXPECT_TRUE(p.insert_object(end, fs, {}));
        } else if (c == '}') {
            EXPECT_TRUE(p.insert_object(end, InlineObject::FieldEnd{}, {}));
        } else {
            EXPECT_TRUE(p.insert_text(end, std::string(1, c), {}));
        }
    }
    return p;
}

// The ranges as "instr path/off-path/off depth".
std::vector<std::string> listed(const Document& d, StoryRef s = StoryRef::body()) {
    std::vector<std::string> out;
    for (const auto& r : d.field_ranges(s))
        out.push_back(r.instr + (r.locked ? "L " : " ") + r.start.path.text() + "@" +
                      std::to_string(r.start.off) + "-" + r.end.path.text() + "@" +
                      std::to_string(r.end.off) + " " + std::to_string(r.depth));
    return out;
}

} // namespace

TEST(ComplexFields, RangesAcrossParagraphsNestedAndSorted) {
    Document d = support::doc({para_block(fpara("a{b")), para_block(fpara("c}d{e!x}}"))});
    // Numbering restarts in each paragraph, which is why two ranges are called F1. A range runs
    // from the start of one marker to the start of the other: in the second paragraph they sit at
    // 1, 5, 9, 13 and 16. The outer range comes first although the inner one closes first, so the
    // order is that of the starts.
    EXPECT_EQ(listed(d), (std::vector<std::string>{"F1 0@1-1@1 0", "F1 1@5-1@16 0",
                                                   "F2L 1@9-1@13 1"}));
    EXPECT_FALSE(d.has_unbalanced_field_ranges());
    EXPECT_TRUE(d.field_ranges(StoryRef::part(77)).empty());
}

TEST(ComplexFields, StraysPerListAndCellsPairOnTheirOwn) {
    Table t = support::table({{"x"}});
    // In the cell, the leading end is at 0, the start at 4 and its end at 8. The body's open start
    // must not be closed by that leading end; it pairs with the one after the table, at block 2.
    t.rows[0].cells[0].blocks = {para_block(fpara("}a{b}"))};
    Document d = support::doc({para_block(fpara("{a")), table_block(t), para_block(fpara("}{"))});
    auto scan = fields::scan_story(StoryRef::body(), d.body);
    ASSERT_EQ(scan.ranges.size(), 2u);
    EXPECT_EQ(scan.ranges[0].start, at({0}, 0));
    EXPECT_EQ(scan.ranges[0].end, at({2}, 0));
    EXPECT_EQ(scan.ranges[1].start, at({1, 0, 0, 0}, 4));
    // The cell's leading end is a stray of its own list; the body's last
    // start is never closed.
    EXPECT_EQ(scan.strays, (std::vector<fields::StrayMarker>{{Path{1, 0, 0, 0}, 0}, {Path{2}, 3}}));
    EXPECT_TRUE(d.has_unbalanced_field_ranges());

    // A start whose end lies in a cell gives two strays.
    Table t2 = support::table({{"x"}});
    t2.rows[0].cells[0].blocks = {para_block(fpara("a}"))};
    Document e = support::doc({para_block(fpara("{")), table_block(t2)});
    EXPECT_TRUE(e.field_ranges(StoryRef::body()).empty());
    EXPECT_EQ(fields::scan_story(StoryRef::body(), e.body).strays.size(), 2u);
}

TEST(ComplexFields, BalancingRemovesStraysFromEveryStoryOnly) {
    Document d = support::doc({para_block(fpara("}a}{b}c{")), para_block(fpara("ok"))});
    const std::uint32_t header = d.add_part(PartKind::Header, {para_block(fpara("h{"))});
    const BlockRef kept = d.body[1];
    // Three strays are in the body, namely the end at 0, the end after "a" and the last start; the
    // fourth is the header's start.
    EXPECT_EQ(d.balance_field_ranges(), 4u);
    EXPECT_FALSE(d.has_unbalanced_field_ranges());
    EXPECT_EQ(support::shown(support::body_para(d, 0)), "a|b|c");
    // The pair around "b" survives with its code, and its offsets are those of the text left over:
    // "a" at 0, the start at 1, "b" at 4, the end at 5.
    EXPECT_EQ(listed(d), (std::vector<std::string>{"F1 0@1-0@5 0"}));
    EXPECT_EQ(support::shown(*d.parts.at(header).blocks[0]->para()), "h");
    // A paragraph without strays keeps its very handle, so balancing does not copy what it has no
    // reason to change.
    EXPECT_TRUE(d.body[1].same(kept));
    EXPECT_EQ(d.balance_field_ranges(), 0u);
}

TEST(ComplexFields, TooDeepTablesAreInvisible) {
    // Sixteen levels of tables are still scanned and the seventeenth is not. The innermost cell
    // holds one pair and one stray, so a single text tests both sides of the limit.
    for (std::size_t levels : {16u, 17u}) {
        Table deep = support::nested(levels, "x");
        Table* inner = &deep;
        while (inner->rows[0].cells[0].blocks[0]->is_table())
            inner = inner->rows[0].cells[0].blocks[0].make_mut().table();
        inner->rows[0].cells[0].blocks = {para_block(fpara("{a}}"))};
        Document d = support::doc({table_block(deep)});
        const bool seen = levels == 16;
        EXPECT_EQ(d.field_ranges(StoryRef::body()).size(), seen ? 1u : 0u) << levels;
        // At 17 levels the stray is still in the text, yet it is not reported, and balancing
        // removes nothing. The scan and the removal must share the same limit, or a document could
        // stay unbalanced after balancing.
        EXPECT_EQ(d.has_unbalanced_field_ranges(), seen) << levels;
        EXPECT_EQ(d.balance_field_ranges(), seen ? 1u : 0u) << levels;
    }
}

TEST(ComplexFields, PastFieldEnds) {
    Document d = support::doc({para_block(fpara("{{{a}}}b")), table_block(support::table({{"x"}}))});
    // Three starts fill 0 to 9, "a" is at 9 and the ends are at 10, 13 and 16. From 10 the
    // position moves past all three to 19, while from 9 it stays, as a letter comes next.
    EXPECT_EQ(d.past_field_ends(at({0}, 10)), at({0}, 19));
    EXPECT_EQ(d.past_field_ends(at({0}, 9)), at({0}, 9));
    EXPECT_EQ(d.past_field_ends(at({0}, 19)), at({0}, 19));
    // A position in a table block, or in a block that does not exist, comes back unchanged.
    EXPECT_EQ(d.past_field_ends(at({1}, 0)), at({1}, 0));
    EXPECT_EQ(d.past_field_ends(at({5}, 0)), at({5}, 0));
}

// A word is a run between white space that holds at least one letter or number. A dash alone
// therefore counts nothing, while "one,two" is one word. No-break spaces and object characters
// separate words too, and Japanese text is split at its spaces only.
TEST(TextStats, CountWords) {
    struct Case {
        const char* text;
        std::size_t want;
    } cases[] = {
        {"one - two", 2}, {"one,two", 1},   {"", 0},          {"   ", 0},
        {"a\u00A0b", 2},  {"a\uFFFCb", 2},  {"-- ! ?", 0},     {"x 42 \u0663", 3},
        {"Ⅻ ½", 2},       {"日本語 テキスト", 2}, {"\u3000a\u2029b\t", 2},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(count_words(c.text), c.want) << c.text;
    }
}

// Long ASCII text is counted 64 bytes at a time: words and runs of signs that
// cross those blocks' edges, blocks with other characters, and the bytes that
// are neither white space nor letters.
TEST(TextStats, CountWordsAcrossBlocks) {
    std::string repeated;
    for (int i = 0; i < 200; ++i)
        repeated += "ab, ";
    // With 63 spaces in front, "a" ends the first block and "b" opens the second, yet they are one
    // word. In "w", 200 dashes and "x" the run already counted must not count again at the "x";
    // with a space after the "w", whole blocks of dashes must be remembered as an open run until
    // the "x" makes it a word.
    struct Case {
        std::string text;
        std::size_t want;
    } cases[] = {
        {std::string(63, ' ') + "ab cd", 2},
        {std::string(64, 'a') + "b", 1},
        {std::string(128, 'Q'), 1},
        {"w" + std::string(200, '-') + "x", 1},
        {"w " + std::string(200, '-') + "x", 2},
        {std::string(70, '.') + "\u00e9t\u00e9 " + std::string(70, 'z'), 2},
        {std::string(60, ' ') + "ab\u00A0cd" + std::string(60, '\t') + "9", 3},
        {std::string(100, '\x01') + "a\x7f" + std::string(100, 'b') + "\x1f" + "c", 1},
        {repeated, 200},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(count_words(c.text), c.want) << c.text;
    }
}

TEST(TextStats, PlainTextOfBodyTablesAndMissingParts) {
    Table t = support::table({{"x", "z"}});
    t.rows[0].cells[0].blocks = {para_block(support::text_para("x")), para_block(support::text_para("y"))};
    Document d = support::doc({para_block(support::text_para("abc")), table_block(t),
                               para_block(support::text_para(""))});
    // Blocks are joined by line breaks, cells by tabs and the paragraphs in one cell by spaces.
    // The last line break stands before the empty paragraph, which adds nothing itself.
    EXPECT_EQ(d.plain_text(StoryRef::body()), "abc\nx y\tz\n");
    // A part that does not exist reads as empty text with no words.
    EXPECT_EQ(d.plain_text(StoryRef::part(9)), "");
    EXPECT_EQ(d.story_word_count(StoryRef::part(9)), 0u);
    EXPECT_EQ(d.story_word_count(StoryRef::body()), 4u);
}

TEST(TextStats, ListLabelsCountUnlessBullets) {
    // Three one-word paragraphs give 3. Each number label adds one word, which makes 6, while
    // bullets add none.
    for (auto [kind, want] : {std::pair{numbering::ListKind::Numbered, 6u},
                              std::pair{numbering::ListKind::Bullet, 3u}}) {
        Document d = Document::new_();
        const auto num = *d.numbering.mut().try_add_list(kind);
        Blocks b;
        for (auto w : {"alpha", "beta", "gamma"}) {
            Paragraph p = support::text_para(w);
            p.props.numbering = props::NumRef{num, 0};
            b.push_back(para_block(std::move(p)));
        }
        d.body = b;
        EXPECT_EQ(d.story_word_count(StoryRef::body()), want);
    }
}

// A list label counts through the paragraph's style as through its own
// numbering, each paragraph by its own style.
TEST(TextStats, ListLabelsThroughParagraphStyles) {
    Document d = Document::new_();
    const auto num = *d.numbering.mut().try_add_list(numbering::ListKind::Numbered);
    styles::Style listed;
    listed.id = listed.name = "Listed";
    listed.para.numbering = props::NumRef{num, 0};
    d.styles.mut().upsert(listed);
    Blocks b;
    // The unlisted paragraph stands between two listed ones, so a label carried over from the
    // paragraph before would show: three words and two labels make 5, not 6.
    for (auto [w, style] : {std::pair{"alpha", "Listed"}, std::pair{"beta", "Normal"},
                            std::pair{"gamma", "Listed"}}) {
        Paragraph p = support::text_para(w);
        p.props.style = std::string(style);
        b.push_back(para_block(std::move(p)));
    }
    d.body = b;
    EXPECT_EQ(d.story_word_count(StoryRef::body()), 5u);
}

TEST(TextStats, ObjectsMutAndNormalizeRuns) {
    Paragraph with_field = support::marked("a#b");
    Document d = support::doc({para_block(support::text_para("plain")), para_block(with_field),
                               table_block(support::table({{"x", "y"}}))});
    // This copy shares every block handle with d, so any later write to d has to copy the block
    // first, and a changed handle shows which blocks were written.
    const Document before = d;
    auto is_field = [](const InlineObject& o) { return o.is<InlineObject::Field>(); };
    // A predicate that matches nothing must leave all handles shared; merely looking for objects
    // is not a write.
    d.objects_mut([](const InlineObject&) { return false; }, [](InlineObject&) {});
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(d.body[i].same(before.body[i]));
    const auto rev = support::body_para(d, 1).rev;
    d.objects_mut(is_field, [](InlineObject& o) { o.as<InlineObject::Field>()->result = "G"; });
    EXPECT_TRUE(d.body[0].same(before.body[0]));
    EXPECT_TRUE(d.body[2].same(before.body[2]));
    EXPECT_EQ(support::body_para(d, 1).objects[0].as<InlineObject::Field>()->result, "G");
    // The changed paragraph gets a new rev, so anything that remembers the old one can tell that
    // the content is different.
    EXPECT_NE(support::body_para(d, 1).rev, rev);
    // The copy taken earlier still has the old result, which shows that the write went to a
    // separate block.
    EXPECT_EQ(support::body_para(before, 1).objects[0].as<InlineObject::Field>()->result, "F");

    Document n = before;
    n.normalize_runs();
    // Here every block gets a new handle, the table included, even though the content stays equal
    // by value. Code that compares handles will take them all as changed.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_FALSE(n.body[i].same(before.body[i]));
    EXPECT_EQ(n.body, before.body);
}
