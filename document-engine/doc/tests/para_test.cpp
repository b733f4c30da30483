/*
 * Checks how a Paragraph keeps its UTF-8 text, formatting runs, inline objects and revision stamp
 * in step through inserting, deleting, splitting, appending and formatting. Offsets are bytes and
 * must fall on character boundaries. Each inline object takes a three-byte placeholder in the
 * text, so text and object list have to change together. In the edits checked for it, the stamp
 * changes only when the content does. The last tests cover the objects themselves: finding them by
 * offset, group layout and alternative text.
 */
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "support.hpp"

using namespace scribola_doc;
using support::bold;
using support::text_para;

namespace {

// Holds both kinds of property: SplitOff expects the link and its style to be dropped at the end
// of a hyperlink, and the italic to be kept.
CharProps link_props() {
    CharProps c;
    c.link = "https://example.org";
    c.style = "Hyperlink";
    c.italic = true;
    return c;
}

// Run tiling: lengths add up, no empty run, no equal neighbours.
void expect_tiled(const Paragraph &p) {
    std::size_t sum = 0;
    for (std::size_t i = 0; i < p.runs.size(); ++i) {
        EXPECT_GT(p.runs[i].len, 0u);
        if (i) {
            EXPECT_FALSE(p.runs[i].props == p.runs[i - 1].props);
        }
        sum += p.runs[i].len;
    }
    EXPECT_EQ(sum, p.text.size());
}

} // namespace

TEST(Paragraph, StampsAreFreshAndKeptByCopies) {
    Paragraph a;
    Paragraph b;
    EXPECT_NE(a.rev, 0u);
    EXPECT_GT(b.rev, a.rev);
    Paragraph c = a;
    EXPECT_EQ(c.rev, a.rev);
    // Equality leaves the stamp out.
    EXPECT_EQ(text_para("x"), text_para("x"));
}

TEST(Paragraph, InsertText) {
    struct Case {
        const char *name;
        std::string text;
        std::size_t at;
        std::string insert;
        std::string want;
        std::size_t inserted;
        bool fails;
    };
    // The placeholder is the three bytes EF BF BC. It is dropped from inserted text, since no
    // object would stand behind it. The literal is written in two parts because "b" is a hex digit
    // and would be read into the escape.
    const Case cases[] = {
        {"middle", "hello", 2, "abc", "heabcllo", 3, false},
        {"drops the placeholder", "", 0,
         "a\xEF\xBF\xBC"
         "b",
         "ab", 2, false},
        {"only a placeholder", "x", 0, "\xEF\xBF\xBC", "x", 0, false},
        {"inside a character", "\xC3\xA9", 1, "a", "\xC3\xA9", 0, true},
        {"past the end", "ab", 3, "a", "ab", 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Paragraph p = text_para(c.text);
        auto before = p.rev;
        auto r = p.insert_text(c.at, c.insert, {});
        ASSERT_EQ(r.ok(), !c.fails);
        EXPECT_EQ(p.text, c.want);
        if (c.fails) {
            EXPECT_EQ(r.error().text(), "offset " + std::to_string(c.at) +
                                            " is not a character boundary in the paragraph");
        } else {
            EXPECT_EQ(*r, c.inserted);
        }
        // Inserting nothing but a placeholder succeeds with 0 bytes, and like a failed call it
        // must leave the stamp alone.
        EXPECT_EQ(p.rev != before, !c.fails && c.inserted > 0);
        expect_tiled(p);
    }
}

TEST(Paragraph, InsertAtRunBoundaryMergesWithEqualNeighbour) {
    Paragraph p = text_para("ab", bold());
    ASSERT_TRUE(p.insert_text(2, "cd", {}));
    // Offset 2 lies between bold "ab" and plain "cd". The plain "x" joins the right run, so the
    // lengths become 2 and 3, not 2, 1 and 2.
    ASSERT_TRUE(p.insert_text(2, "x", {}));
    ASSERT_EQ(p.runs.size(), 2u);
    EXPECT_EQ(p.runs[0].len, 2u);
    EXPECT_EQ(p.runs[1].len, 3u);
    EXPECT_EQ(p.props_at(2), bold()); // the left run wins at a boundary
    EXPECT_EQ(p.props_at(0), bold());
    EXPECT_EQ(text_para("").props_at(0), CharProps{});
}

// Typing in the run's own properties lengthens that run; other insertions,
// and run lists that are not tidy, go the long way and come out tidy.
TEST(Paragraph, InsertKeepsRunsTidy) {
    struct Case {
        const char* name;
        std::vector<scribola_doc::Run> runs; // over "abcdef"
        std::size_t at;
        CharProps props;
        std::vector<std::size_t> want; // run lengths after inserting "xy"
    };
    const CharProps plain{};
    const Case cases[] = {
        {"inside a run, same props", {{3, plain}, {3, bold()}}, 4, bold(), {3, 5}},
        {"end of a run, same props", {{3, plain}, {3, bold()}}, 3, plain, {5, 3}},
        {"start, same props", {{3, bold()}, {3, plain}}, 0, bold(), {5, 3}},
        {"end of a run, next run's props", {{3, plain}, {3, bold()}}, 3, bold(), {3, 5}},
        {"other props split the run", {{6, plain}}, 2, bold(), {2, 2, 4}},
        {"equal neighbours are merged", {{3, plain}, {3, plain}}, 1, plain, {8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Paragraph p = text_para("abcdef");
        // The runs are set directly so that the last row can start with two equal neighbours,
        // which insert_text then has to merge.
        p.runs = c.runs;
        ASSERT_TRUE(p.insert_text(c.at, "xy", c.props));
        std::vector<std::size_t> lens;
        for (const auto& r : p.runs)
            lens.push_back(r.len);
        EXPECT_EQ(lens, c.want);
        // Looks between "x" and "y", inside the new text. At c.at itself the run on the left would
        // answer, because the left run wins at a boundary.
        EXPECT_EQ(p.props_at(c.at + 1), c.props);
        expect_tiled(p);
    }
}

// A copy of a long paragraph holds its text exactly; one keystroke into it
// must not leave it holding twice its text (an undo step keeps the old block).
TEST(Paragraph, TypingGrowsTheTextModestly) {
    const Paragraph original = text_para(std::string(960, 'a'));
    Paragraph p = original;
    ASSERT_TRUE(p.insert_text(480, "b", {}));
    EXPECT_EQ(p.text, std::string(480, 'a') + "b" + std::string(480, 'a'));
    // The text is 961 bytes long, so the capacity must stay below 1201. Growth by doubling would
    // give about 1920.
    EXPECT_LT(p.text.capacity(), p.text.size() * 5 / 4);
}

TEST(Paragraph, DeleteWholeTextMovesFirstRunToMarkKeepingRevisionMarks) {
    Paragraph p = text_para("ab", bold());
    ASSERT_TRUE(p.insert_text(2, "cd", {}));
    p.mark = CharProps{};
    p.mark.ins = 7;
    // The two ends of the range may come in either order. With the text gone, the mark takes the
    // bold of the first run, so new typing can go on in it, but keeps its own ins value of 7.
    ASSERT_TRUE(p.delete_(4, 0));
    EXPECT_TRUE(p.text.empty());
    EXPECT_TRUE(p.runs.empty());
    EXPECT_EQ(p.mark.bold, true);
    EXPECT_EQ(p.mark.ins, 7u);
}

TEST(Paragraph, DeleteRemovesObjectsInRangeAndRefusesBadOffsets) {
    Paragraph p = support::marked("a#b#c");
    ASSERT_EQ(p.objects.size(), 2u);
    // The bytes are "a" at 0, a placeholder at 1 to 3, "b" at 4, a placeholder at 5 to 7 and "c"
    // at 8. The range 1 to 5 therefore takes the first object and "b".
    ASSERT_TRUE(p.delete_(1, 5)); // a, first field, b
    EXPECT_EQ(support::shown(p), "a|c");
    EXPECT_EQ(p.objects.size(), 1u);
    auto rev = p.rev;
    EXPECT_FALSE(p.delete_(2, 1)); // 2 is inside the placeholder
    EXPECT_EQ(p.rev, rev);
    // An empty range is a success that changes nothing, unlike the refused call above.
    EXPECT_TRUE(p.delete_(1, 1));
    EXPECT_EQ(p.rev, rev);
}

TEST(Paragraph, DeleteExceptSparesListedObjects) {
    Paragraph p = support::marked("0123456789#234567#90123");
    auto offs = p.object_offsets();
    ASSERT_EQ(offs, (std::vector<std::size_t>{10, 19}));
    // Offset 4 holds a digit, not an object, so listing it spares nothing. What stays is "01"
    // before the range, the two objects at 10 and 19, and "23" from offset 25 on.
    ASSERT_TRUE(p.delete_except(2, 25, {10, 19, 4}));
    EXPECT_EQ(support::shown(p), "01||23");
    EXPECT_EQ(p.objects.size(), 2u);
}

TEST(Paragraph, SplitOff) {
    SectionProps sec;
    sec.page_w = 100;
    {
        SCOPED_TRACE("at 0");
        Paragraph p = text_para("abc", bold());
        p.mark.italic = true;
        p.section = sec;
        // Everything moves to the returned paragraph, the section included, while both keep the
        // same mark. The emptied one is stamped last, so its stamp is the higher.
        auto r = p.split_off(0);
        ASSERT_TRUE(r);
        EXPECT_TRUE(p.text.empty() && p.runs.empty() && !p.section);
        EXPECT_EQ(r->text, "abc");
        EXPECT_EQ(r->mark, p.mark);
        EXPECT_TRUE(r->section);
        EXPECT_GT(p.rev, r->rev);
    }
    {
        SCOPED_TRACE("at the end of a hyperlink");
        Paragraph p = text_para("ab", link_props());
        // The new paragraph is empty, so its formatting lives in the mark alone. Text typed there
        // must not continue the link.
        auto r = p.split_off(2);
        ASSERT_TRUE(r);
        EXPECT_TRUE(r->text.empty());
        EXPECT_FALSE(r->mark.link);
        EXPECT_FALSE(r->mark.style);
        EXPECT_EQ(r->mark.italic, true);
    }
    {
        SCOPED_TRACE("inside a run, with objects");
        Paragraph p = support::marked("a#b#c");
        // Offset 4 is just behind the first placeholder, so that object stays and the second goes
        // with the tail.
        auto r = p.split_off(4);
        ASSERT_TRUE(r);
        EXPECT_EQ(support::shown(p), "a|");
        EXPECT_EQ(support::shown(*r), "b|c");
        EXPECT_EQ(p.objects.size(), 1u);
        EXPECT_EQ(r->objects.size(), 1u);
        expect_tiled(p);
        expect_tiled(*r);
    }
    Paragraph p = text_para("\xC3\xA9");
    EXPECT_FALSE(p.split_off(1));
    EXPECT_EQ(p.text, "\xC3\xA9");
}

TEST(Paragraph, AppendTakesTheOtherSectionOnlyWhenItHasOne) {
    SectionProps mine, theirs;
    mine.page_w = 1;
    theirs.page_w = 2;
    Paragraph a = text_para("a");
    a.section = mine;
    a.append(text_para("b"));
    EXPECT_EQ(a.section->page_w, 1);
    Paragraph b = text_para("b", bold());
    b.section = theirs;
    a.append(std::move(b));
    EXPECT_EQ(a.section->page_w, 2);
    EXPECT_EQ(a.text, "abb");
    // The plain "a" and "b" merged into one run; the bold "b" is the second.
    EXPECT_EQ(a.runs.size(), 2u);
}

TEST(Paragraph, Format) {
    Paragraph p = text_para("hello");
    auto rev = p.rev;
    // An empty range succeeds without a new stamp. The next call gives its ends in reverse and
    // covers bytes 1 to 3, which cuts "hello" into runs of 1, 3 and 1.
    ASSERT_TRUE(p.format(2, 2, [](CharProps &c) { c.bold = true; }));
    EXPECT_EQ(p.rev, rev);
    ASSERT_TRUE(p.format(4, 1, [](CharProps &c) { c.bold = true; }));
    ASSERT_EQ(p.runs.size(), 3u);
    EXPECT_EQ(p.runs[1].len, 3u);
    EXPECT_EQ(p.runs[1].props.bold, true);
    EXPECT_FALSE(p.mark.bold);
    // Applying a value a run already has leaves one run.
    Paragraph q = text_para("abc", bold());
    ASSERT_TRUE(q.format(0, 3, [](CharProps &c) { c.bold = true; }));
    EXPECT_EQ(q.runs.size(), 1u);
    EXPECT_FALSE(p.format(0, 9, [](CharProps &) {}));
}

TEST(Paragraph, NormalizeRepairsRuns) {
    Paragraph p = text_para("abcd");
    // The lengths add up to 10 over 4 bytes of text. The first run keeps 2, the second is cut from
    // 5 to 2, and the third is dropped.
    p.runs = {scribola_doc::Run{2, bold()}, scribola_doc::Run{5, {}}, scribola_doc::Run{3, bold()}};
    p.normalize();
    ASSERT_EQ(p.runs.size(), 2u);
    EXPECT_EQ(p.runs[1].len, 2u);
    Paragraph q = text_para("");
    // Setting the text directly leaves it without runs, so normalize has to cover it with one that
    // takes the mark's properties.
    q.text = "xy";
    q.mark = bold();
    q.normalize();
    ASSERT_EQ(q.runs.size(), 1u);
    EXPECT_EQ(q.runs[0].props, bold());
}

TEST(InlineObjects, InsertAndFind) {
    Paragraph p = text_para("ab");
    ASSERT_TRUE(p.insert_object(0, InlineObject::BookmarkStart{"x"}, {}));
    // The first placeholder made the text 5 bytes long, so 5 is now its end. Objects are found
    // only at the first byte of their placeholder: 1 and 2 are inside it and 3 is "a".
    ASSERT_TRUE(p.insert_object(5, InlineObject::BookmarkEnd{"x"}, {}));
    EXPECT_EQ(p.text.size(), 8u);
    EXPECT_EQ(p.object_offsets(), (std::vector<std::size_t>{0, 5}));
    EXPECT_TRUE(p.object_at(0)->is<InlineObject::BookmarkStart>());
    EXPECT_TRUE(p.object_at(5)->is<InlineObject::BookmarkEnd>());
    EXPECT_EQ(p.object_at(1), nullptr);
    EXPECT_EQ(p.object_at(2), nullptr);
    EXPECT_EQ(p.object_at(3), nullptr);
    EXPECT_FALSE(p.insert_object(9, InlineObject::FieldEnd{}, {}));
    EXPECT_EQ(p.objects.size(), 2u);
}

TEST(InlineObjects, ObjectOperations) {
    InlineObject::Group g;
    g.ch_w = 100;
    g.ch_h = 50;
    InlineObject::Shape s7;
    s7.story = 7;
    s7.w = 40;
    s7.h = 10;
    g.children = {{50, 25, s7}, {0, 0, InlineObject::Shape{}}, {0, 0, InlineObject::Image{}}};
    InlineObject group = g;
    EXPECT_EQ(group.text_boxes(), std::vector<std::uint32_t>{7});
    EXPECT_EQ(group.text_box_slots().size(), 2u);
    // The group's 100 by 50 inner space is drawn at 200 by 100, a scale of 2 both ways. The first
    // child's x is 10 + 50 * 2 = 110 and its width 40 * 2 = 80.
    auto rects = group.group_rects(10, 20, 200, 100);
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_FLOAT_EQ(rects[0].x, 110);
    EXPECT_FLOAT_EQ(rects[0].y, 70);
    EXPECT_FLOAT_EQ(rects[0].w, 80);
    EXPECT_FLOAT_EQ(rects[0].h, 20);
    g.ch_w = 0;
    // With no inner width there is nothing to divide by, so the x of 50 is taken unscaled.
    EXPECT_FLOAT_EQ(InlineObject(g).group_rects(0, 0, 200, 100)[0].x, 50);
    // A group inside a group is a member with a box of its own.
    InlineObject::Group inner;
    inner.w = 30;
    inner.h = 20;
    g.ch_w = 100;
    g.children.push_back({10, 5, inner});
    // The rectangles point to their objects, so the group needs a name that outlives them. A
    // temporary would leave obj dangling in the last check.
    const InlineObject outer = g;
    auto nested = outer.group_rects(0, 0, 200, 100);
    ASSERT_EQ(nested.size(), 4u);
    EXPECT_FLOAT_EQ(nested[3].x, 20);
    EXPECT_FLOAT_EQ(nested[3].w, 60);
    EXPECT_FLOAT_EQ(nested[3].h, 40);
    EXPECT_TRUE(nested[3].obj->is<InlineObject::Group>());

    InlineObject img = InlineObject::Image{};
    // Text over the limit is cut to 10000 characters and still counts as set.
    EXPECT_TRUE(img.set_alt_text(std::string(10001, 'a')));
    EXPECT_EQ(img.as<InlineObject::Image>()->alt.size(), 10000u);
    InlineObject field = InlineObject::Field{};
    EXPECT_FALSE(field.set_alt_text("x"));
    EXPECT_FALSE(InlineObject(InlineObject::BookmarkStart{}).is_decorative());
    EXPECT_EQ(InlineObject::note_separator(false).as<InlineObject::Opaque>()->xml,
              "<w:r><w:separator/></w:r>");
    EXPECT_EQ(para::ruby_align_from_ooxml("rightVertical"), para::RubyAlign::RightVertical);
    // Names must match in case as well.
    EXPECT_FALSE(para::ruby_align_from_ooxml("Center"));
    EXPECT_EQ(para::ptab_base_from_ooxml("margin"), para::PTabBase::Margin);
}
