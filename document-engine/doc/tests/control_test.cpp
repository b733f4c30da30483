#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "support.hpp"

using namespace scribola_doc;
using control::ControlLock;
using support::at;
using support::text_para;

TEST(Controls, RangesAcrossParagraphsAndText) {
    // "a[b" / "c#" / "d]e": one control over three paragraphs.
    Document d = support::doc({para_block(support::marked("a[b")), para_block(support::marked("c#")),
                          para_block(support::marked("d]e"))});
    auto ranges = d.control_ranges(StoryRef::body());
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].start, at({0}, 1));
    EXPECT_EQ(ranges[0].end, at({2}, 1));
    EXPECT_EQ(d.control_text(ranges[0]), "b\ncF\nd");
}

TEST(Controls, NestingAndControlAt) {
    // a [ b [ c ] d ] e, markers at 1, 5, 9, 13.
    Document d = support::doc({para_block(support::marked("a[b[c]d]e"))});
    auto ranges = d.control_ranges(StoryRef::body());
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0].start.off, 5u); // the inner one closes first
    EXPECT_EQ(ranges[0].depth, 1u);
    EXPECT_EQ(ranges[1].depth, 0u);
    struct Case {
        std::size_t off;
        std::optional<std::size_t> start;
    };
    const Case cases[] = {{1, std::nullopt}, {4, 1}, {8, 5}, {9, 5}, {12, 1}, {13, 1},
                          {16, std::nullopt}};
    for (auto &c : cases) {
        TEST_ROW(cases, c);
        auto r = d.control_at(at({0}, c.off));
        ASSERT_EQ(r.has_value(), c.start.has_value()) << c.off;
        if (r) {
            EXPECT_EQ(r->start.off, *c.start) << c.off;
        }
    }
}

// A paragraph inside a control need not hold a marker: the control is found
// from where it starts, in an earlier paragraph or a table before it.
TEST(Controls, ControlAtFromAnUnmarkedParagraph) {
    Table t = support::table({{"x"}});
    Paragraph cell_start = support::marked("[y");
    t.rows[0].cells[0].blocks = {para_block(cell_start)};
    Document d = support::doc({para_block(text_para("before")), para_block(support::marked("a[b")),
                               para_block(text_para("inside")), para_block(support::marked("c]d")),
                               para_block(text_para("after")), table_block(t),
                               para_block(text_para("tail"))});
    struct Case {
        std::uint32_t block;
        bool found;
    };
    for (const Case c : {Case{0, false}, Case{2, true}, Case{4, false}, Case{6, false}}) {
        auto r = d.control_at(at({c.block}, 2));
        ASSERT_EQ(r.has_value(), c.found) << c.block;
        if (r) {
            EXPECT_EQ(r->start, at({1}, 1));
        }
    }
}

TEST(Controls, TableLevelControlsPairButMakeNoRange) {
    Table t = support::table({{"x"}});
    t.controls.open.push_back(ContentControl{});
    t.controls.close = 1;
    Document d = support::doc({table_block(t), para_block(text_para(""))});
    auto events = control::control_events(d.body);
    EXPECT_EQ(events.size(), 2u);
    EXPECT_TRUE(d.control_ranges(StoryRef::body()).empty());
    EXPECT_FALSE(d.control_at(at({0, 0, 0, 0}, 0)));

    Table many = support::table({{"x"}});
    many.controls.close = 20000;
    EXPECT_EQ(control::control_events({table_block(many)}).size(), 10000u);
}

TEST(Controls, PairingReportsUnmatchedSorted) {
    using control::ControlEvent;
    std::vector<ControlEvent> ev = {
        {ControlEvent::Kind::End, 0, 0, nullptr},
        {ControlEvent::Kind::Start, 1, 0, nullptr},
        {ControlEvent::Kind::Start, 2, 0, nullptr},
        {ControlEvent::Kind::End, 3, 0, nullptr},
    };
    auto p = control::pair_events(ev);
    ASSERT_EQ(p.pairs.size(), 1u);
    EXPECT_EQ(p.pairs[0].start, 2u);
    EXPECT_EQ(p.pairs[0].end, 3u);
    EXPECT_EQ(p.pairs[0].depth, 1u);
    EXPECT_EQ(p.unmatched, (std::vector<std::size_t>{0, 1}));
}

TEST(Controls, TypingPosGoesInsideBlockControls) {
    Document d = support::doc({para_block(support::marked("[[ab]]", true)), para_block(support::marked("a[b]"))});
    struct Case {
        Pos in;
        std::size_t want;
    };
    const Case cases[] = {
        {at({0}, 0), 6}, {at({0}, 3), 6}, {at({0}, 14), 8}, {at({1}, 8), 8}, {at({1}, 0), 0}};
    for (auto &c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(d.typing_pos(c.in).off, c.want) << c.in.off;
    }
}

TEST(Controls, FillableCountAndWritableAccess) {
    auto with_lock = [](ControlLock l) {
        Paragraph p = text_para("");
        (void)p.insert_object(0, support::control_start(false, l), {});
        (void)p.insert_object(3, support::control_end(), {});
        return para_block(p);
    };
    Document d =
        support::doc({with_lock(ControlLock::SdtLocked), with_lock(ControlLock::ContentLocked),
                 with_lock(ControlLock::SdtContentLocked), with_lock(ControlLock::Unlocked)});
    EXPECT_EQ(d.fillable_controls(), 2u);

    auto rev = support::body_para(d, 0).rev;
    EXPECT_EQ(d.control_mut(at({0}, 3)), nullptr);
    EXPECT_NE(support::body_para(d, 0).rev, rev);
    ContentControl *c = d.control_mut(at({0}, 0));
    ASSERT_NE(c, nullptr);
    c->tag = "changed";
    EXPECT_EQ(d.control_ranges(StoryRef::body())[0].control.tag, "changed");
}

TEST(Controls, BalanceRemovesOrphans) {
    {
        Blocks b = {para_block(support::marked("a[b")), para_block(support::marked("c[d]"))};
        control::balance_blocks(b);
        EXPECT_EQ(support::shown(*b[0]->para()), "ab");
        EXPECT_EQ(support::shown(*b[1]->para()), "c|d|");
    }
    {
        Table t = support::table({{"x"}});
        ContentControl one, two;
        one.tag = "one";
        two.tag = "two";
        t.controls.open = {one, two};
        Blocks b = {table_block(t)};
        control::balance_blocks(b);
        EXPECT_TRUE(b[0]->table()->controls.open.empty());
    }
    {
        Blocks b = {para_block(support::marked("[a]"))};
        const Block *before = b[0].get();
        control::balance_blocks(b);
        EXPECT_EQ(b[0].get(), before);
    }
}

// Stories found free of controls are remembered by their chunks: an edit that
// adds markers, to the document or to a copy sharing its chunks, is still seen.
TEST(Controls, MarkersAddedAfterACleanLookAreFound) {
    Blocks blocks;
    for (int i = 0; i < 200; ++i)
        blocks.push_back(support::para_block(support::text_para("plain text")));
    Document d = support::doc(std::move(blocks));
    const Pos in150 = support::at({150}, 4);
    EXPECT_FALSE(d.control_at(in150));
    EXPECT_TRUE(d.control_ranges(StoryRef::body()).empty());
    Document copy = d;
    for (Document* x : {&d, &copy}) {
        auto p = x->para_mut(StoryRef::body(), Path{150});
        ASSERT_TRUE(p.ok());
        (void)p.value()->insert_object(0, support::control_start(), {});
        (void)p.value()->insert_object(p.value()->text.size(), support::control_end(), {});
        EXPECT_EQ(x->control_ranges(StoryRef::body()).size(), 1u);
        EXPECT_TRUE(x->control_at(support::at({150}, 7)));
    }
    // The untouched chunks of the first look are still answered as clean.
    Document other = support::doc({support::para_block(support::text_para("x"))});
    EXPECT_FALSE(other.control_at(support::at({0}, 0)));
}
