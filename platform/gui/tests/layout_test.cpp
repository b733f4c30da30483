// Flex layout: each case builds a small tree and checks where its parts land.
#include "gui/headless.hpp"
#include "layout.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace gui;

namespace {

// A view that renders whatever the test gives it.
struct LayoutTree {
    // Runs on every render, so a test can change data that its closure refers to between frames
    // and the next draw shows the change. The frame-by-frame test below depends on that.
    std::function<AnyElement()> build;
    AnyElement render(Window &, Context<LayoutTree> &) { return build(); }
};

// The id is what the tests look a box up by. It sets no size, so an axis the caller leaves alone
// is sized by stretching, flexing or content.
Div box(const char *id) {
    return div().id(id).bg(rgb(0xCCCCCC));
}

// `tree` is a function because the elements are built while the window renders. `expect` gives x,
// y, width and height in window coordinates and may leave out boxes: the wrapping case names a, c
// and d but not b.
struct LayoutCase {
    const char *name;
    std::function<AnyElement()> tree;
    std::vector<std::pair<const char *, Bounds>> expect;
};

} // namespace

// The expected numbers are compared exactly, so a new case should use sizes whose shares come out
// exactly in floats, as 400 split 1:3 does.
TEST(Layout, FlexCases) {
    std::vector<LayoutCase> cases = {
        {"grow fills the rest",
         [] {
             // The free space is 400 - 100 = 300 and b alone grows, so it takes it all. Neither
             // box has a height, so both stretch to the row's 50.
             return AnyElement(
                 div().flex_row().w(400).h(50).child(box("a").w(100)).child(box("b").flex_grow()));
         },
         {{"a", bounds(0, 0, 100, 50)}, {"b", bounds(100, 0, 300, 50)}}},
        {"grow shares by factor",
         [] {
             // Both boxes are empty and start from a width of 0, so all 400 is shared over 1 + 3
             // parts of 100: a gets 100 and b 300.
             return AnyElement(div()
                                   .flex_row()
                                   .w(400)
                                   .h(10)
                                   .child(box("a").flex_grow(1))
                                   .child(box("b").flex_grow(3)));
         },
         {{"a", bounds(0, 0, 100, 10)}, {"b", bounds(100, 0, 300, 10)}}},
        {"shrink by basis",
         [] {
             // The basis of b replaces its width of 100, so the row holds 300 + 300 and overflows
             // by 200. Equal bases and shrink factors take 100 from each. Had b started from its
             // width, 300 + 100 would fit exactly and nothing would shrink.
             return AnyElement(div()
                                   .flex_row()
                                   .w(400)
                                   .h(10)
                                   .child(box("a").w(300))
                                   .child(box("b").w(100).flex_basis(px(300))));
         },
         {{"a", bounds(0, 0, 200, 10)}, {"b", bounds(200, 0, 200, 10)}}},
        {"max limits growth",
         [] {
             // After c, 300 is left, an even share of 150 for a and b. The maximum stops a at 50,
             // and the 100 it could not take must go back to b, giving 250, instead of staying
             // empty before c.
             return AnyElement(div()
                                   .flex_row()
                                   .w(400)
                                   .h(10)
                                   .child(box("a").flex_grow().max_w(50))
                                   .child(box("b").flex_grow())
                                   .child(box("c").w(100)));
         },
         {{"a", bounds(0, 0, 50, 10)},
          {"b", bounds(50, 0, 250, 10)},
          {"c", bounds(300, 0, 100, 10)}}},
        {"min limits shrinking",
         [] {
             // The row overflows by 60, so an even split would leave both at 50. The minimum holds
             // d at 70, and e has to give up the remainder: 100 - 70 = 30.
             return AnyElement(div()
                                   .flex_row()
                                   .w(100)
                                   .h(10)
                                   .child(box("d").w(80).min_w(70))
                                   .child(box("e").w(80)));
         },
         {{"d", bounds(0, 0, 70, 10)}, {"e", bounds(70, 0, 30, 10)}}},
        {"text keeps a fixed item from shrinking below it",
         [] {
             // The unbreakable word gives f an automatic minimum, capped by its own width of 80.
             // So f does not shrink and g absorbs the whole overflow of 60, from 80 down to 20.
             // The left edge of g at 80 shows where f ended.
             return AnyElement(
                 div()
                     .flex_row()
                     .w(100)
                     .h(30)
                     .child(box("f").w(80).whitespace_nowrap().child("Dlouhé_slovo_bez_mezer"))
                     .child(box("g").w(80)));
         },
         {{"g", bounds(80, 0, 20, 30)}}},
        {"justify between and gap",
         [] {
             // The boxes use 150 of 300, and the other 150 is split over the two spaces between
             // them, 75 each: b starts at 50 + 75 = 125 and c at 175 + 75 = 250.
             return AnyElement(div()
                                   .flex_row()
                                   .justify_between()
                                   .w(300)
                                   .h(10)
                                   .child(box("a").w(50))
                                   .child(box("b").w(50))
                                   .child(box("c").w(50)));
         },
         {{"a", bounds(0, 0, 50, 10)},
          {"b", bounds(125, 0, 50, 10)},
          {"c", bounds(250, 0, 50, 10)}}},
        {"justify center and end",
         [] {
             // The inner rows have no width and are stretched to the column's 100. Centring leaves
             // (100 - 20) / 2 = 40 before a; aligning to the end leaves 80 before b, whose row
             // lies below the first at y = 10.
             return AnyElement(
                 div()
                     .flex_col()
                     .w(100)
                     .child(div().flex_row().justify_center().h(10).child(box("a").w(20)))
                     .child(div().flex_row().justify_end().h(10).child(box("b").w(20))));
         },
         {{"a", bounds(40, 0, 20, 10)}, {"b", bounds(80, 10, 20, 10)}}},
        {"align items center and self end",
         [] {
             // These alignments act across the row, so x just runs on from 0 to 20. The row
             // centres a at (100 - 20) / 2 = 40, while the setting on b itself wins over the row's
             // and puts it at 100 - 20 = 80.
             return AnyElement(div()
                                   .flex_row()
                                   .items_center()
                                   .w(100)
                                   .h(100)
                                   .child(box("a").size(20))
                                   .child(box("b").size(20).self_end()));
         },
         {{"a", bounds(0, 40, 20, 20)}, {"b", bounds(20, 80, 20, 20)}}},
        {"stretch across by default",
         [] { return AnyElement(div().flex_row().w(100).h(60).child(box("a").w(10))); },
         {{"a", bounds(0, 0, 10, 60)}}},
        {"wrap into lines with gaps",
         [] {
             // Three boxes and two gaps need exactly 3 * 100 + 2 * 10 = 320, so c must still fit
             // on the first line and d must wrap. The second line starts at 20 + 10 = 30. The
             // height of 50 is just two lines and their gap, so no spare height is left to spread
             // between the lines.
             Div d = div().flex_row().flex_wrap().gap(10).w(320).h(50);
             for (const char *id : {"a", "b", "c", "d"})
                 d.add_child(box(id).w(100).h(20));
             return AnyElement(std::move(d));
         },
         {{"a", bounds(0, 0, 100, 20)},
          {"c", bounds(220, 0, 100, 20)},
          {"d", bounds(0, 30, 100, 20)}}},
        {"padding, border and negative margins",
         [] {
             // Border and padding lie inside the width of 200: content starts at 2 + 10 = 12 and
             // is 200 - 24 = 176 wide. The negative margins move a to (8, 7) and let it stretch 4
             // wider, to 180. The next box starts from a's moved bottom edge: 27 + 6 = 33.
             return AnyElement(div()
                                   .flex_col()
                                   .w(200)
                                   .p(10)
                                   .border(2)
                                   .child(box("a").h(20).mt(-5).ml(-4))
                                   .child(box("b").h(20).mt(6)));
         },
         {{"a", bounds(8, 7, 180, 20)}, {"b", bounds(12, 33, 176, 20)}}},
        {"auto margins centre",
         [] { return AnyElement(div().flex_row().w(200).h(10).child(box("a").w(50).mx_auto())); },
         {{"a", bounds(75, 0, 50, 10)}}},
        {"absolute with insets and fractions",
         [] {
             // The padding of 20 puts the positioned parent at y = 20, which shows that insets
             // count from that parent and not from the window. For a, the width is 0.25 * 200 =
             // 50, x = 200 - 10 - 50 = 140 and y = 20 + 100 - 5 - 20 = 95. For b, left and right
             // together give the full width, and the negative top lifts it to y = 10.
             return AnyElement(div().pt(20).child(
                 div()
                     .relative_position()
                     .w(200)
                     .h(100)
                     .child(box("a").absolute().right(10).bottom(5).w(relative(0.25f)).h(20))
                     .child(box("b").absolute().left(0).right(0).top(-10).h(10))));
         },
         {{"a", bounds(140, 95, 50, 20)}, {"b", bounds(0, 10, 200, 10)}}},
        {"hidden children take no space",
         [] {
             // If a still took its 30, b would start at x = 30 instead of 0.
             return AnyElement(div()
                                   .flex_row()
                                   .w(100)
                                   .h(10)
                                   .child(box("a").w(30).hidden())
                                   .child(box("b").w(30)));
         },
         {{"b", bounds(0, 0, 30, 10)}}},
        {"column fractions and reverse",
         [] {
             // A reversed column is filled from the bottom: a takes half of 200 and covers 100 to
             // 200, then b takes a quarter and covers 50 to 100. The top 50 stay empty.
             return AnyElement(div()
                                   .flex_col_reverse()
                                   .w(10)
                                   .h(200)
                                   .child(box("a").h(relative(0.5f)))
                                   .child(box("b").h(percent(25))));
         },
         {{"a", bounds(0, 100, 10, 100)}, {"b", bounds(0, 50, 10, 50)}}},
        {"content sizes the container",
         [] {
             // The size of c comes from its content: 3 + 10 + 5 + 20 + 3 = 41 wide and 3 + 20 + 3
             // = 26 high. Aligning at the start keeps the outer row from stretching that height.
             return AnyElement(div().flex_row().items_start().child(div()
                                                                        .id("c")
                                                                        .flex_row()
                                                                        .gap(5)
                                                                        .p(3)
                                                                        .child(box("a").size(10))
                                                                        .child(box("b").size(20))));
         },
         {{"c", bounds(0, 0, 41, 26)}, {"b", bounds(18, 3, 20, 20)}}},
        {"empty boxes are their padding, border and limits",
         [] {
             // With no content, p is twice its padding and border: 2 * (4 + 1) = 10. The minimum
             // raises m from 0 to 20, the maximum cuts x from 50 to 30, and s stays 12 because its
             // padding counts inside its size. The x positions 0, 10, 30 and 60 add up the final
             // widths, not the requested ones.
             return AnyElement(div()
                                   .flex_row()
                                   .items_start()
                                   .child(box("p").p(4).border(1))
                                   .child(box("m").min_w(20).h(5))
                                   .child(box("x").w(50).max_w(30).h(3))
                                   .child(box("s").flex_col().size(12).p(2)));
         },
         {{"p", bounds(0, 0, 10, 10)},
          {"m", bounds(10, 0, 20, 5)},
          {"x", bounds(30, 0, 30, 3)},
          {"s", bounds(60, 0, 12, 12)}}},
        // The column's height is unknown while the row measures it and known when it is
        // placed: fractions below must follow the final size, not a remembered measurement.
        {"fractions follow a size known only when placed",
         [] {
             // The column gets all 300 by flexing and 100 by stretching, so the fractions inside
             // must come out as 150 and 50.
             return AnyElement(
                 div().flex_row().w(300).h(100).child(
                     div().id("col").flex_col().flex_1().child(
                         div().id("half").h(relative(0.5f)).w(relative(0.5f)))));
         },
         {{"col", bounds(0, 0, 300, 100)}, {"half", bounds(0, 0, 150, 50)}}},
        // Measured at the content's height and placed at that same height, which only then
        // counts as definite: what resolves against it must be laid out again.
        {"fractions below a column placed at the height it measured",
         [] {
             // While mid is measured its height is unknown, so pct adds nothing and mid comes to
             // 40. Once placed, pct resolves to 0.5 * 40 = 20 and sticks out below mid, from 40 to
             // 60. Without flex_none the two would have to shrink to fit into 40.
             return AnyElement(div().flex_col().w(100).h(200).child(
                 div()
                     .id("mid")
                     .flex_col()
                     .child(box("fixed").h(40).flex_none())
                     .child(box("pct").h(relative(0.5f)).flex_none())));
         },
         {{"mid", bounds(0, 0, 100, 40)},
          {"fixed", bounds(0, 0, 100, 40)},
          {"pct", bounds(0, 40, 100, 20)}}},
        {"fractions below a row placed at the height it measured",
         [] {
             // The row's height of 30 comes from tall. Then half resolves against it, 0.5 * 30 =
             // 15, and the row does not change its height in return.
             return AnyElement(div().flex_col().w(100).h(200).child(
                 div()
                     .id("row")
                     .flex_row()
                     .child(box("tall").w(10).h(30))
                     .child(box("half").w(10).h(relative(0.5f)))));
         },
         {{"row", bounds(0, 0, 100, 30)}, {"half", bounds(10, 0, 10, 15)}}},
        {"a fractional gap in a column placed at the height it measured",
         [] {
             // The gap counts as 0 while the height is unknown, so mid measures 20 + 20 = 40.
             // Placed, the gap is 0.25 * 40 = 10, which moves second to y = 30 and 10 past mid's
             // bottom. With flex_none the items keep their 20 instead of making room for the gap.
             return AnyElement(div().flex_col().w(100).h(200).child(
                 div()
                     .id("mid")
                     .flex_col()
                     .gap(relative(0.25f))
                     .child(box("first").h(20).flex_none())
                     .child(box("second").h(20).flex_none())));
         },
         {{"mid", bounds(0, 0, 100, 40)}, {"second", bounds(0, 30, 100, 20)}}},
        // Placed taller than measured: the items flex again in the final height.
        {"a column grown past the height it measured",
         [] {
             // Measured, mid is 40 high and has nothing to share out. Grown to 200 it has 160
             // free, all of which goes to fill.
             return AnyElement(div().flex_col().w(100).h(200).child(
                 div()
                     .id("mid")
                     .flex_col()
                     .flex_grow()
                     .child(box("fixed").h(40))
                     .child(box("fill").flex_grow())));
         },
         {{"mid", bounds(0, 0, 100, 200)}, {"fill", bounds(0, 40, 100, 160)}}},
        {"a row stretched past the height it measured",
         [] {
             // The inner row measures 30 because of tall, and the outer row stretches it to 80. A
             // box without a height must follow the 80, not the measured 30.
             return AnyElement(div().flex_row().w(100).h(80).child(
                 div()
                     .id("row")
                     .flex_row()
                     .child(box("tall").w(10).h(30))
                     .child(box("stretched").w(10))));
         },
         {{"row", bounds(0, 0, 20, 80)}, {"stretched", bounds(10, 0, 10, 80)}}},
        // A wrapping column breaks its lines at the height it is given, not the one it measured.
        {"a wrapping column stretched shorter than it measured",
         [] {
             // With no limit on its height the column measures 60, one line of two boxes.
             // Stretched to 50 it cannot hold 30 + 30, so two moves to a second line at x = 10.
             // The expected width of 20 covers both lines.
             return AnyElement(div().flex_row().w(200).h(50).child(
                 div()
                     .id("col")
                     .flex_col()
                     .flex_wrap()
                     .child(box("one").w(10).h(30))
                     .child(box("two").w(10).h(30))));
         },
         {{"col", bounds(0, 0, 20, 50)}, {"two", bounds(10, 0, 10, 30)}}},
    };
    for (auto &c : cases) {
        // A new app for each case, so no layout or text state carries over from the case before.
        TestApp t;
        auto w = t.open_window<LayoutTree>({500, 400},
                                     [&](Window &, Context<LayoutTree> &) { return LayoutTree{c.tree}; });
        for (auto &[id, expected] : c.expect) {
            auto found = w.find(id);
            // A missing id ends the whole test here, as the lookup's result is dereferenced below,
            // and later cases do not run. A wrong position is just recorded and the loop goes on.
            ASSERT_TRUE(found) << c.name << ": no " << id;
            EXPECT_EQ(found->bounds, expected)
                << c.name << ": " << id << " at " << found->bounds.origin.x << ","
                << found->bounds.origin.y << " " << found->bounds.size.width << "x"
                << found->bounds.size.height;
        }
    }
}

// The fixed line height of 20 turns each box's height into a line count, whatever the font's own
// metrics are. The same text goes into all four boxes, so they differ just in width and in how
// they cut.
TEST(Layout, TextWrapsToItsContainerAndTruncates) {
    TestApp t;
    std::string long_text =
        "Tohle je dlouhá zpráva, která se do úzkého sloupce nevejde na jeden řádek.";
    auto w = t.open_window<LayoutTree>({500, 400}, [&](Window &, Context<LayoutTree> &) {
        return LayoutTree{[long_text] {
            return AnyElement(
                div()
                    .flex_col()
                    .text_size(14)
                    .line_height(20)
                    .child(div().id("one").w(1000).child(long_text))
                    .child(div().id("wrapped").w(120).child(long_text))
                    .child(div().id("cut").w(120).truncate().child(long_text))
                    .child(div().id("clamped").w(120).line_clamp(2).child(long_text)));
        }};
    });
    EXPECT_EQ(w.bounds("one").size.height, 20);
    float wrapped = w.bounds("wrapped").size.height;
    // At least three lines. Where the lines break depends on the font, so the exact number is left
    // open; the remainder check below makes sure that it is a whole number of lines.
    EXPECT_GE(wrapped, 60);
    EXPECT_EQ(std::fmod(wrapped, 20.f), 0);
    EXPECT_EQ(w.bounds("cut").size.height, 20);
    EXPECT_EQ(w.bounds("clamped").size.height, 40);
}

// A truncated line that fits its box has nothing to cut: it is shaped once, for its one line,
// and paints as the same text untruncated does. One that runs right to left keeps the layout
// of its width, which sets it against the box's right edge; one too long is cut.
TEST(Layout, ATruncatedLineThatFitsIsItsOneLine) {
    TestApp t;
    const std::string label = "Doručená pošta", hebrew = "שלום עולם";
    const std::string long_text = "Tohle je dlouhá zpráva, která se do úzkého sloupce nevejde.";
    // As a list's rows lay their labels out: the row asks the label its widths first.
    auto row = [](const char *id, float width, const std::string &text, bool truncate) {
        // The label starts from nothing and grows to the row's width, so its box is the full 300
        // or 120 however short its text is. The right-to-left check needs that: in a box as wide
        // as its text, left and right alignment would look the same.
        Div label = div().id(id).flex_1().child(text);
        if (truncate)
            label = std::move(label).truncate();
        return div().flex_row().w(width).child(std::move(label));
    };
    // The counter runs on for the life of the text system, so the test compares a difference. It
    // is read before the window opens, so that shaping done while opening is counted too.
    const uint64_t shaped = t.app().text_system().stats().shaped;
    auto w = t.open_window<LayoutTree>({400, 100}, [&](Window &, Context<LayoutTree> &) {
        return LayoutTree{[=] {
            return AnyElement(div()
                                  .flex_col()
                                  .text_size(14)
                                  .line_height(20)
                                  .text_color(rgb(0x000000))
                                  .bg(rgb(0xFFFFFF))
                                  .child(row("plain", 300, label, false))
                                  .child(row("fits", 300, label, true))
                                  .child(row("rtl", 300, hebrew, true))
                                  .child(row("cut", 120, long_text, true)));
        }};
    });
    // Another frame of the same tree before the count is checked. Opening and drawing together may
    // shape no more than 1 + 1 + 2 + 2 = 6 times, so a repeated frame must not shape the labels
    // again.
    w.draw();
    // plain, fits: one layout each; rtl and cut: their one line and the layout of their width.
    EXPECT_EQ(t.app().text_system().stats().shaped - shaped, 6u);
    const RenderedImage img = w.render();
    // Finds the leftmost and rightmost dark column in one 20-high row, reading one image pixel per
    // layout unit. Text is black on white, so testing a single colour byte against the middle
    // value is enough. The rows are stacked in the order they were added: plain at 0, fits at 20,
    // rtl at 40 and cut at 60. A row without ink gives -1 for both.
    auto ink = [&](int top, int x0, int x1) {
        int first = -1, last = -1;
        for (int y = top; y < top + 20; ++y)
            for (int x = x0; x < x1; ++x)
                if ((img.at(x, y) & 0xFF) < 0x80) {
                    // The start value -1 means nothing found yet. Passed to min it would win over
                    // every real column, so the first hit has to replace it.
                    first = first < 0 ? x : std::min(first, x);
                    last = std::max(last, x);
                }
        return std::pair{first, last};
    };
    // Compares the plain row, y 0 to 19, with the fitting one 20 below it, pixel by pixel.
    // Gathering the result in one flag gives a single failure instead of one for each of the 6000
    // pixels.
    bool same = true;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 300; ++x)
            same = same && img.at(x, y) == img.at(x, y + 20);
    EXPECT_TRUE(same) << "the truncated line that fits paints otherwise than the plain one";
    // The text is far shorter than 300, so set against the right edge its ink begins in the right
    // half, while set against the left edge it would begin near 0.
    EXPECT_GT(ink(40, 0, 300).first, 150) << "the right-to-left line left its box's right edge";
    EXPECT_GE(ink(60, 0, 120).second, 100) << "the long line was not cut at its box";
}

// Frames drawn one after another (which may take over the frame before's layout) must
// place everything exactly where a first frame of the same tree does.
TEST(Layout, EachFrameMatchesTheSameTreeLaidOutAfresh) {
    // Everything the tree depends on. The steps change it field by field, and a copy of it is
    // enough to build the same tree in another window.
    struct State {
        std::string text = "Krátká zpráva";
        float pad = 4;
        int extra = 0;
        bool hide_tail = false;
        float side = 1;
        float col_w = 200;
        float gap = 0;
        bool baseline = false;
        float size = 14;
    };
    // Reads nothing but the state it is given, so equal states give equal trees. If it took in
    // anything else, the two windows could differ for reasons that have nothing to do with layout
    // reuse.
    auto build = [](const State &s) {
        Div col =
            div().id("col").flex_col().w(s.col_w).p(s.pad).text_size(s.size).line_height(20);
        col.add_child(div().id("msg").child(s.text));
        // An id made of a name and an index is looked up below as "extra-0" and "extra-1". Raising
        // the number of extras in a step past 2 would need more names in that list.
        for (int i = 0; i < s.extra; ++i)
            col.add_child(div().id(ElementId("extra", i)).h(7).bg(rgb(0xCCCCCC)));
        Div tail = box("tail").h(10);
        if (s.hide_tail)
            tail = std::move(tail).hidden();
        col.add_child(std::move(tail));
        Div row = div().flex_row().gap(s.gap);
        row = s.baseline ? std::move(row).items_baseline() : std::move(row).items_start();
        return AnyElement(std::move(row).child(std::move(col)).child(
            box("side").flex_grow(s.side).h(relative(0.1f))));
    };
    // A step edits the state left by the one before and does not start over, so the order of the
    // list matters: inserting or moving a step changes what the later ones test.
    struct Step {
        const char *name;
        std::function<void(State &)> change;
    };
    std::string wraps = "Zpráva, která je na dvě stě pixelů široký sloupec příliš dlouhá";
    // For example, at "column as wide as before" the width is back at 200, but the padding is
    // still 9, two extras are present, the tail is hidden and the gap is 5. The steps that change
    // nothing draw the same tree twice running, which gives the second frame a whole layout it
    // could take over.
    std::vector<Step> steps = {
        {"unchanged", [](State &) {}},
        {"text wraps to more lines", [&](State &s) { s.text = wraps; }},
        {"unchanged after a change", [](State &) {}},
        {"other text, one line again", [](State &s) { s.text = "Jiná zpráva"; }},
        {"padding", [](State &s) { s.pad = 9; }},
        {"a child more", [](State &s) { s.extra = 2; }},
        {"a child hidden", [](State &s) { s.hide_tail = true; }},
        {"grow factor", [](State &s) { s.side = 0; }},
        // Subtrees that stay as they were while what is around them changes.
        {"gap beside an unchanged column", [](State &s) { s.gap = 5; }},
        {"narrower column, same children", [](State &s) { s.col_w = 150; }},
        {"column as wide as before", [](State &s) { s.col_w = 200; }},
        {"text that wraps in the column again", [&](State &s) { s.text = wraps; }},
        {"gap back with the text unchanged", [](State &s) { s.gap = 0; }},
        {"other text of the same length", [](State &s) {
             s.text = "Zpráva, která je na dvě stě pixelů široký sloupec příliš krátká";
         }},
        {"unchanged at the end", [](State &) {}},
        // The column's baseline moves with what is above its first line, and with its text.
        {"aligned on baselines", [](State &s) { s.baseline = true; }},
        {"padding above the first line", [](State &s) { s.pad = 4; }},
        {"unchanged on baselines", [](State &) {}},
        {"a larger text in lines as tall", [](State &s) { s.size = 18; }},
        {"one line again on baselines", [](State &s) { s.text = "Jiná zpráva"; }},
    };
    State state;
    TestApp t;
    auto w = t.open_window<LayoutTree>({500, 400}, [&](Window &, Context<LayoutTree> &) {
        // Refers to the shared state instead of copying it, so this one window sees every step.
        // The state is declared before the window and outlives it.
        return LayoutTree{[&] { return build(state); }};
    });
    for (auto &step : steps) {
        // The state has to change before the draw, and the draw has to come before the comparison;
        // otherwise the long-lived window would be compared while still showing the previous step.
        step.change(state);
        w.draw();
        // An app of its own for each step: its window has no earlier frame, and so gives the
        // reference the long-lived window must match.
        TestApp fresh_app;
        State copy = state;
        auto fresh = fresh_app.open_window<LayoutTree>({500, 400}, [&](Window &, Context<LayoutTree> &) {
            return LayoutTree{[&] { return build(copy); }};
        });
        for (const char *id : {"col", "msg", "extra-0", "extra-1", "tail", "side"}) {
            auto got = w.find(id), want = fresh.find(id);
            // Extras not yet added and a hidden tail may be missing, but then from both windows.
            // Comparing presence first also catches a box that lingers from an earlier frame.
            ASSERT_EQ(got.has_value(), want.has_value()) << step.name << ": " << id;
            if (got) {
                EXPECT_EQ(got->bounds, want->bounds) << step.name << ": " << id;
            }
        }
        // Bounds alone cannot tell two texts of the same size apart, so a reused node still
        // holding the old text would pass the loop above. This catches it.
        EXPECT_EQ(w.text("msg"), state.text) << step.name;
    }
}

namespace {

// Where the first baseline of the text in box `id` lies in the window.
float text_baseline(TestApp &t, const TestWindow &w, const char *id) {
    // Lays the box's text out again, apart from the tree, and adds its first baseline to the box's
    // top. No width is given to that layout, and padding or a border on the box is not added, so
    // it suits boxes that hold nothing but their text. A missing box is reported with EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    auto found = w.find(id);
    EXPECT_TRUE(found) << "no " << id;
    if (!found)
        return 0;
    TextStyle ts = found->text_style;
    // Applies the box's own text settings over the style found for it, so that a size set on the
    // box itself, such as text_size(20), counts in the layout.
    ts.refine(found->style.text, 16);
    TextLayoutParams p;
    p.font_size = ts.size;
    p.line_height = ts.line_height_px(16);
    auto layout = t.app().text_system().layout(found->text, {ts.run(found->text.size())}, p);
    return found->bounds.top() + layout->first_baseline;
}

// The view keeps its own copy of the function, so callers can pass a temporary lambda. Whatever
// that lambda captures by reference must still live as long as the window renders.
TestWindow open_tree(TestApp &t, std::function<AnyElement()> tree) {
    return t.open_window<LayoutTree>(
        {500, 400}, [tree](Window &, Context<LayoutTree> &) { return LayoutTree{tree}; });
}

// One even picture with four bytes to a pixel. The width is widened before multiplying, so the
// product is not worked out in 32 bits.
std::shared_ptr<const ImageData> picture(uint32_t w, uint32_t h) {
    auto data = std::make_shared<ImageData>();
    data->width = w;
    data->height = h;
    data->pixels.assign(std::size_t(w) * h * 4, 0x80);
    return data;
}

} // namespace

// Texts of two sizes stand on one baseline, and pictures (a box, an image) on it with their
// bottom margin edge; the row is as tall as the most any item reaches above the baseline and
// the most any reaches below it.
TEST(LayoutBaseline, TextsAndPicturesMeetOnTheFirstBaseline) {
    TestApp t;
    // The outer column leaves the row at the height of its content; the height check at the end
    // depends on that.
    auto w = open_tree(t, [] {
        return AnyElement(div().flex_col().child(
            div()
                .id("row")
                .flex_row()
                .items_baseline()
                .gap(4)
                .child(div().id("big").text_size(20).child("20"))
                .child(div().id("small").text_size(12).child("Po"))
                .child(box("pic").w(19).h(19).mb(3))
                .child(div().id("img").child(img(picture(30, 30)).w(30).h(30)))));
    });
    const float base = text_baseline(t, w, "big");
    // Baselines are sums of font metrics in floats, so they are compared with a small tolerance
    // and not exactly.
    EXPECT_NEAR(text_baseline(t, w, "small"), base, 0.01f);
    EXPECT_NEAR(w.bounds("pic").bottom() + 3, base, 0.01f);
    EXPECT_NEAR(w.bounds("img").bottom(), base, 0.01f);
    // Above the baseline: the image reaches farthest; below it: the larger text.
    const Bounds row = w.bounds("row"), big = w.bounds("big");
    EXPECT_EQ(w.bounds("img").top(), row.top());
    // The image reaches 30 above the baseline, more than the box with its margin, 19 + 3 = 22.
    // Below the baseline the larger text reaches farthest, by its bottom minus the baseline. The
    // tallest single item would give too small a height.
    EXPECT_NEAR(row.size.height, 30 + (big.bottom() - base), 0.01f);
    EXPECT_NEAR(big.bottom(), row.bottom(), 0.01f);
}

// A container's baseline is its first in-flow child's that has one, where that child stands:
// through padding and borders, past a leading picture, and for one item aligned on its own.
TEST(LayoutBaseline, AContainerHasItsFirstTextsBaseline) {
    TestApp t;
    // In the first column the text starts 6 + 2 = 8 below the column's top, and the larger second
    // text must not count. In the second group the icon has no text, so the baseline comes from
    // the label, at the place where centring puts it.
    auto w = open_tree(t, [] {
        return AnyElement(
            div()
                .flex_row()
                .items_start()
                .child(div()
                           .flex_row()
                           .items_baseline()
                           .child(div()
                                      .flex_col()
                                      .p(6)
                                      .border(2)
                                      .child(div().id("first").text_size(12).child("první"))
                                      .child(div().text_size(28).child("druhý")))
                           .child(div()
                                      .flex_row()
                                      .items_center()
                                      .gap(4)
                                      .child(box("icon").w(11).h(11))
                                      .child(div().id("label").text_size(12).child("hovor")))
                           .child(div().id("plain").text_size(20).child("Z")))
                .child(div().id("own").self_baseline().text_size(16).child("vlastní"))
                .child(box("top").w(5).h(5)));
    });
    const float base = text_baseline(t, w, "plain");
    EXPECT_NEAR(text_baseline(t, w, "first"), base, 0.01f);
    EXPECT_NEAR(text_baseline(t, w, "label"), base, 0.01f);
    // Alone in its group, aligned on its baseline it stands at the start, as the box beside it.
    EXPECT_EQ(w.bounds("own").top(), 0);
    EXPECT_EQ(w.bounds("top").top(), 0);
}

// A wrapping row aligns each line on a baseline of its own, each line as tall as its items
// reach above and below it.
TEST(LayoutBaseline, EachWrappedLineHasItsOwnBaseline) {
    TestApp t;
    auto item = [](const char *id, float size) {
        return div().id(id).w(100).text_size(size).child("Úterý");
    };
    // Two items of 100 fit into 220 and a third does not, so a and b form the first line, c and d
    // the second. The large text comes first in one line and last in the other, so the result
    // cannot hang on the order.
    auto w = open_tree(t, [&] {
        return AnyElement(div().flex_col().child(div()
                                                     .flex_row()
                                                     .flex_wrap()
                                                     .items_baseline()
                                                     .w(220)
                                                     .child(item("a", 20))
                                                     .child(item("b", 12))
                                                     .child(item("c", 12))
                                                     .child(item("d", 28))));
    });
    EXPECT_NEAR(text_baseline(t, w, "a"), text_baseline(t, w, "b"), 0.01f);
    EXPECT_NEAR(text_baseline(t, w, "c"), text_baseline(t, w, "d"), 0.01f);
    const Bounds a = w.bounds("a"), b = w.bounds("b"), c = w.bounds("c"), d = w.bounds("d");
    EXPECT_EQ(a.top(), 0);
    // The first line ends at the lower of its two bottoms. The larger d reaches highest above the
    // second baseline and so touches the top of its line, while c has to move down to meet it.
    const float first_line = std::max(a.bottom(), b.bottom());
    EXPECT_NEAR(d.top(), first_line, 0.01f);
    EXPECT_GT(c.top(), d.top());
}

// In a column, aligning on the baseline places items at the start, as items_start does.
TEST(LayoutBaseline, InAColumnBaselineIsStart) {
    // Builds the same tree for both alignments, so any difference in bounds comes from the
    // alignment alone. The items differ in size and one has side margins, so an alignment by
    // baseline would show.
    auto column = [](bool baseline) {
        Div col = div().id("col").flex_col().w(200).p(3);
        col = baseline ? std::move(col).items_baseline() : std::move(col).items_start();
        return AnyElement(std::move(col)
                              .child(div().id("big").text_size(20).child("20"))
                              .child(div().id("small").mx(5).text_size(12).child("Po"))
                              .child(box("pic").w(19).h(19)));
    };
    TestApp t;
    auto baseline = open_tree(t, [&] { return column(true); });
    auto start = open_tree(t, [&] { return column(false); });
    for (const char *id : {"col", "big", "small", "pic"})
        EXPECT_EQ(baseline.bounds(id), start.bounds(id)) << id;
}

// The baseline is part of what a measured node answers: a frame whose nodes answer their
// sizes as before but a baseline otherwise is laid out anew, not taken over. Rows aligned
// otherwise never ask for baselines.
TEST(LayoutBaseline, AFrameTakesNoChangedBaselineOver) {
    // Stands in for a node's content: the test sets the baseline it reports, and `asked` counts
    // how often the engine wanted it.
    struct Leaf {
        float baseline;
        int asked = 0;
    };
    Leaf a{10}, b{20};
    // The same size whatever space is offered, so between frames nothing but the baseline can
    // differ. A check that compared sizes alone would take the old frame over.
    auto size = [](void *, std::optional<float>, std::optional<float>, float, float) {
        return Size{40, 30};
    };
    auto baseline = [](void *leaf, float, std::optional<float>) -> std::optional<float> {
        Leaf &l = *static_cast<Leaf *>(leaf);
        ++l.asked;
        return l.baseline;
    };
    Style row, leaf;
    row.display = Display::Flex;
    row.align_items = Align::Baseline;
    LayoutEngine engine;
    // Lays one frame out from the beginning: clears the engine, adds the leaves before the row,
    // which needs their ids, computes, and returns both tops and the row's height. Passing the
    // same engine again makes the call a following frame; passing a new one makes it a first
    // frame.
    auto frame = [&](LayoutEngine &e) {
        e.clear();
        LayoutId ids[2] = {e.add_measured(&leaf, LayoutEngine::Measurer{size, &a, baseline}),
                           e.add_measured(&leaf, LayoutEngine::Measurer{size, &b, baseline})};
        LayoutId root = e.add(&row, ids, 2);
        e.compute(root, {200, 100}, 16, {}, true, false);
        return std::vector<float>{e.bounds(ids[0]).top(), e.bounds(ids[1]).top(),
                                  e.bounds(root).size.height};
    };
    // The row's baseline is the larger, 20, so a moves down by 10 and b stays at 0. The height is
    // 10 + 30 = 40. The repeated call checks that an unchanged frame gives the same answer.
    EXPECT_EQ(frame(engine), (std::vector<float>{10, 0, 40}));
    EXPECT_EQ(frame(engine), (std::vector<float>{10, 0, 40}));
    a.baseline = 25;
    // Now a has the larger baseline, 25, so b moves down by 5 and the row is 5 + 30 = 35 high.
    // Keeping the old layout would still give 10, 0 and 40.
    EXPECT_EQ(frame(engine), (std::vector<float>{0, 5, 35}));
    EXPECT_EQ(frame(engine), (std::vector<float>{0, 5, 35}));
    // Both leaves are 30 high, so aligned at the end they fill the row and stand at 0, whatever
    // their baselines are.
    row.align_items = Align::End;
    EXPECT_EQ(frame(engine), (std::vector<float>{0, 0, 30}));
    // The counts start again from zero and the engine is new, so there is no earlier frame to take
    // answers from. A total of zero then means that this layout did without baselines altogether.
    a.asked = b.asked = 0;
    LayoutEngine fresh;
    EXPECT_EQ(frame(fresh), (std::vector<float>{0, 0, 30}));
    EXPECT_EQ(a.asked + b.asked, 0);
}
