// Elements through the headless harness: state styles, scrolling, lists,
// floating elements, animations, tooltips, drag and drop, painting.
#include "gui/headless.hpp"

#include <core_telemetry/filter.hpp>
#include <core_telemetry/pipeline.hpp>

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>

using namespace gui;
using namespace std::chrono_literals;

namespace {

struct Tree {
    std::function<AnyElement(Window &, App &)> build;
    AnyElement render(Window &w, Context<Tree> &cx) { return build(w, cx.app); }
};

TestWindow open(TestApp &t, Size size, std::function<AnyElement(Window &, App &)> build) {
    return t.open_window<Tree>(size, [build](Window &, Context<Tree> &) { return Tree{build}; });
}

uint32_t red(uint32_t px) {
    return (px >> 16) & 0xFF;
}
uint32_t green(uint32_t px) {
    return (px >> 8) & 0xFF;
}
uint32_t blue(uint32_t px) {
    return px & 0xFF;
}

} // namespace

TEST(Elements, HoverAndGroupHoverStylesFollowThePointer) {
    TestApp t;
    auto w = open(t, {200, 100}, [](Window &, App &) {
        return AnyElement(
            div()
                .id("row")
                .group("row")
                .flex_row()
                .w(200)
                .h(40)
                .hover([](StyleEdit &s) { s.bg(rgb(0xFF0000)); })
                .child(div().id("name").w(50).h(40).group_hover(
                    "row", [](StyleEdit &s) { s.text_color(rgb(0x00FF00)); }))
                .child(
                    div().id("more").w(20).h(20).bg(rgb(0x0000FF)).visible_on_group_hover("row")));
    });
    w.mouse_move({150, 80});
    EXPECT_FALSE(w.find("row")->style.background);
    EXPECT_FALSE(w.find("more")); // hidden until the row is hovered
    w.mouse_move({150, 20});
    ASSERT_TRUE(w.find("row")->style.background);
    EXPECT_EQ(w.find("row")->style.background->color, rgb(0xFF0000));
    EXPECT_EQ(w.find("name")->style.text.color, std::optional<Hsla>(rgb(0x00FF00)));
    EXPECT_TRUE(w.find("more"));
    EXPECT_EQ(red(w.render().at(150, 20)), 0xFFu);
    w.mouse_move({150, 80});
    EXPECT_FALSE(w.find("row")->style.background);
}

TEST(Elements, RowsSharingAGroupNameEachAnswerForTheirOwnChildren) {
    TestApp t;
    auto w = open(t, {200, 100}, [](Window &, App &) {
        Div list = div().flex_col().w(200);
        for (int i = 0; i < 2; ++i)
            list.add_child(
                div()
                    .group("row")
                    .h(40)
                    .child(div().id(ElementId("more", i)).w(20).h(20).visible_on_group_hover("row"))
                    // Drawn above everything, later, yet still the row's.
                    .child(deferred(anchored().child(div()
                                                         .id(ElementId("bar", i))
                                                         .w(20)
                                                         .h(10)
                                                         .visible_on_group_hover("row")))));
        return AnyElement(std::move(list));
    });
    w.mouse_move({150, 20});
    EXPECT_TRUE(w.find("more-0"));
    EXPECT_TRUE(w.find("bar-0"));
    EXPECT_FALSE(w.find("more-1"));
    EXPECT_FALSE(w.find("bar-1"));
    w.mouse_move({150, 60});
    EXPECT_FALSE(w.find("more-0"));
    EXPECT_FALSE(w.find("bar-0"));
    EXPECT_TRUE(w.find("more-1"));
    EXPECT_TRUE(w.find("bar-1"));
}

TEST(Elements, ScrollContainerScrollsByWheelAndHandle) {
    TestApp t;
    ScrollHandle handle;
    auto w = open(t, {200, 100}, [handle](Window &, App &) {
        Div list =
            div().id("list").flex_col().w(200).h(100).overflow_y_scroll().track_scroll(handle);
        for (int i = 0; i < 10; ++i)
            list.add_child(
                div().id(ElementId("item", i)).h(30).flex_none().child("Položka " +
                                                                       std::to_string(i)));
        return AnyElement(std::move(list));
    });
    EXPECT_EQ(handle.max_offset().y, 200);
    EXPECT_EQ(w.bounds("item-1").origin.y, 30);
    w.scroll({100, 50}, {0, -45});
    EXPECT_EQ(handle.offset().y, -45);
    EXPECT_EQ(w.bounds("item-2").origin.y, 15);
    w.scroll({100, 50}, {0, -10}, ScrollDelta::Unit::Lines); // clamped at the end
    EXPECT_EQ(handle.offset().y, -200);
    EXPECT_TRUE(handle.at_bottom());
    handle.scroll_to_item(0);
    w.window().refresh();
    t.run_until_parked();
    EXPECT_EQ(handle.offset().y, 0);
    handle.scroll_to_bottom();
    w.window().refresh();
    t.run_until_parked();
    EXPECT_EQ(w.bounds("item-9").bottom(), 100);
}

// Wheel events go to the innermost scroll view under the pointer; one at its
// end passes them on to the view around it.
TEST(Elements, WheelScrollsTheInnermostViewThatCanMove) {
    TestApp t;
    ScrollHandle outer, inner;
    auto w = open(t, {200, 100}, [outer, inner](Window &, App &) {
        Div in = div().id("inner").h(60).flex_none().overflow_y_scroll().track_scroll(inner);
        for (int i = 0; i < 4; ++i)
            in.add_child(div().h(30).flex_none().child("Řádek " + std::to_string(i)));
        return AnyElement(div()
                              .id("outer")
                              .flex_col()
                              .size_full()
                              .overflow_y_scroll()
                              .track_scroll(outer)
                              .child(std::move(in))
                              .child(div().h(200).flex_none()));
    });
    ASSERT_EQ(inner.max_offset().y, 60);
    ASSERT_EQ(outer.max_offset().y, 160);
    w.scroll({100, 30}, {0, -40});
    EXPECT_EQ(inner.offset().y, -40);
    EXPECT_EQ(outer.offset().y, 0);
    w.scroll({100, 30}, {0, -40}); // the inner view reaches its end and keeps the rest
    EXPECT_EQ(inner.offset().y, -60);
    EXPECT_EQ(outer.offset().y, 0);
    w.scroll({100, 30}, {0, -40}); // now the outer one moves
    EXPECT_EQ(outer.offset().y, -40);
    w.scroll({100, 80}, {0, 1}, ScrollDelta::Unit::Lines);
    EXPECT_EQ(outer.offset().y, -40 + w.window().line_height());
    w.scroll({100, 80}, {0, 10}, ScrollDelta::Unit::Lines);
    EXPECT_EQ(outer.offset().y, 0);
}

// Page Up and Down, Home and End that nothing took scroll a view: the one
// holding the focus, else the one under the pointer, else the largest; a key
// that an element takes does not scroll.
TEST(Elements, ScrollingKeysMoveTheViewAroundTheFocusOrThePointer) {
    TestApp t;
    ScrollHandle left, right;
    FocusHandle in_left, taker, list_focus;
    auto w = open(t, {300, 100}, [=](Window &, App &) {
        Div l = div().id("left").w(100).h_full().flex_col().overflow_y_scroll().track_scroll(left);
        l.add_child(div().id("field").h(30).flex_none().track_focus(in_left));
        l.add_child(div()
                        .id("taker")
                        .h(30)
                        .flex_none()
                        .track_focus(taker)
                        .on_key_down([](const KeyDownEvent &e, DispatchPhase, Window &w, App &) {
                            if (e.keystroke.key == "pagedown")
                                w.stop_propagation();
                        }));
        for (int i = 0; i < 10; ++i)
            l.add_child(div().h(30).flex_none());
        return AnyElement(
            div()
                .flex_row()
                .size_full()
                .child(std::move(l))
                .child(div().w(150).h_full().track_focus(list_focus).child(
                    uniform_list("right", 100,
                                 [](std::size_t begin, std::size_t end, Window &, App &) {
                                     std::vector<AnyElement> rows;
                                     for (std::size_t i = begin; i < end; ++i)
                                         rows.push_back(div().h(20).child(std::to_string(i)));
                                     return rows;
                                 })
                        .track_scroll(right)
                        .size_full()))
                .child(div().id("plain").flex_1().h_full()));
    });
    const float page = 100 - w.window().line_height();
    ASSERT_GT(page, 0);

    // Nothing focused, the pointer over the list.
    w.mouse_move({150, 50});
    w.keystrokes("pagedown");
    EXPECT_FLOAT_EQ(right.offset().y, -page);
    w.keystrokes("pagedown pageup");
    EXPECT_FLOAT_EQ(right.offset().y, -page);
    w.keystrokes("end");
    EXPECT_EQ(right.offset().y, -right.max_offset().y);
    EXPECT_EQ(w.bounds("right").size.height, 100);
    w.keystrokes("home");
    EXPECT_EQ(right.offset().y, 0);
    w.keystrokes("pageup"); // already at the top
    EXPECT_EQ(right.offset().y, 0);
    EXPECT_EQ(left.offset().y, 0);

    // The focus inside the left view wins over the pointer.
    w.window().focus(in_left);
    w.keystrokes("pagedown");
    EXPECT_FLOAT_EQ(left.offset().y, -page);
    EXPECT_EQ(right.offset().y, 0);
    w.keystrokes("end");
    EXPECT_EQ(left.offset().y, -left.max_offset().y);
    w.keystrokes("home");

    // An element that takes the key keeps it.
    w.window().focus(taker);
    w.keystrokes("pagedown");
    EXPECT_EQ(left.offset().y, 0);
    w.keystrokes("ctrl-pagedown"); // with a modifier it is no scrolling key
    EXPECT_EQ(left.offset().y, 0);

    // Neither: the largest view (the list) moves.
    w.window().blur();
    w.mouse_move({250, 50});
    w.keystrokes("end");
    EXPECT_EQ(right.offset().y, -right.max_offset().y);
    EXPECT_EQ(left.offset().y, 0);

    // A focused element with a view of its own (a list) moves that one,
    // wherever the pointer is.
    w.window().focus(list_focus);
    w.mouse_move({50, 50});
    w.keystrokes("home");
    EXPECT_EQ(right.offset().y, 0);
    w.keystrokes("pagedown");
    EXPECT_FLOAT_EQ(right.offset().y, -page);
    EXPECT_EQ(left.offset().y, 0);
}

// A scroll container without handlers of its own gets its state on the way;
// its text style must end with it, not reach what is drawn after it (here a
// deferred sibling, which takes the text style in force where it stands).
TEST(Elements, ScrollContainerTextStyleStaysInside) {
    TestApp t;
    auto w = open(t, {200, 100}, [](Window &, App &) {
        return AnyElement(
            div()
                .flex_col()
                .w(200)
                .h(100)
                .child(div().id("list").h(40).overflow_y_scroll().text_color(rgb(0xFF0000)).child(
                    "Uvnitř"))
                .child(div().h(40).child(deferred(anchored().position({0, 50}).child(
                    div().id("after").h(40).child("Venku"))))));
    });
    auto img = w.render();
    Bounds after = w.bounds("after");
    int reddish = 0, inked = 0;
    for (int y = int(after.origin.y); y < int(after.bottom()); ++y)
        for (int x = 0; x < 120; ++x) {
            uint32_t px = img.at(x, y);
            if (red(px) < 200 || green(px) < 200)
                ++inked;
            if (red(px) > 150 && green(px) < 100)
                ++reddish;
        }
    EXPECT_GT(inked, 0) << "the sibling's text was drawn";
    EXPECT_EQ(reddish, 0) << "the sibling took the scroll container's text colour";
}

// The text style pushed at a depth lands where the frame before pushed another: each frame
// must see its own family and features, also where the frame before set one that this
// frame leaves to the parent (nothing set: the default font, no features).
TEST(Elements, TextStylesPushedAtOneDepthFollowEachFrame) {
    struct Step {
        const char *family, *features; // nothing: not set
        std::string seen_family, seen_features;
    };
    const std::string plain = TextStyle{}.font.family;
    const Step steps[] = {{"DejaVu Serif", "tnum", "DejaVu Serif", "tnum"},
                          {nullptr, nullptr, plain, ""},
                          {"DejaVu Sans Mono", nullptr, "DejaVu Sans Mono", ""},
                          {nullptr, "liga=0", plain, "liga=0"},
                          {"DejaVu Serif", nullptr, "DejaVu Serif", ""}};
    TestApp t;
    auto at = std::make_shared<std::size_t>(0);
    auto w = open(t, {200, 100}, [at, &steps](Window &, App &) {
        const Step &s = steps[*at];
        // A weight keeps the style pushed when neither is set.
        Div font = div().font_weight(700);
        if (s.family)
            font = std::move(font).font_family(s.family);
        if (s.features)
            font = std::move(font).font_features(s.features);
        return AnyElement(
            div().child(std::move(font).child(div().id("inner").child("Písmo"))));
    });
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        *at = i;
        w.draw();
        auto inner = w.find("inner");
        ASSERT_TRUE(inner) << "step " << i;
        EXPECT_EQ(inner->text_style.font.family, steps[i].seen_family) << "step " << i;
        EXPECT_EQ(inner->text_style.font.features, steps[i].seen_features) << "step " << i;
    }
}

TEST(Elements, UniformListBuildsOnlyVisibleRowsAndFollowsTheEnd) {
    TestApp t;
    ScrollHandle handle;
    std::size_t count = 1000;
    std::size_t built = 0;
    auto w = open(t, {200, 100}, [&, handle](Window &, App &) {
        return AnyElement(
            uniform_list(
                "rows", count,
                [&](std::size_t begin, std::size_t end, Window &, App &) {
                    std::vector<AnyElement> rows;
                    for (std::size_t i = begin; i < end; ++i, ++built)
                        rows.push_back(
                            div().id(ElementId("row", int64_t(i))).h(20).child(std::to_string(i)));
                    return rows;
                })
                .track_scroll(handle)
                .follow_end()
                .size_full());
    });
    EXPECT_LT(built, 20u);
    EXPECT_EQ(w.bounds("row-4").origin.y, 80);
    EXPECT_FALSE(w.find("row-10"));
    handle.scroll_to_item(500);
    w.window().refresh();
    t.run_until_parked();
    EXPECT_EQ(w.bounds("row-500").bottom(), 100);
    handle.scroll_to_bottom();
    w.window().refresh();
    t.run_until_parked();
    EXPECT_EQ(w.bounds("row-999").bottom(), 100);
    count = 1001; // a new row arrives at the end: the list stays there
    w.window().refresh();
    t.run_until_parked();
    EXPECT_EQ(w.bounds("row-1000").bottom(), 100);
}

// The record of what a frame painted names each text that leaves its
// element's box, and none that keeps to it: cut with "…", clipped, placed
// out of its parent's flow or floated above the window.
TEST(Elements, TheRecordOfAFrameNamesATextOutsideItsBox) {
    const std::string name(300, 'x');
    struct Case {
        const char *what;
        std::function<Div(Div)> box; // the 60-px box the text stands in
        bool outside;
    };
    const Case cases[] = {
        {"a line that does not wrap", [](Div d) { return d.whitespace_nowrap(); }, true},
        {"a word that cannot wrap", [](Div d) { return d; }, true},
        {"a word broken to its line", [](Div d) { return d.break_long_words(); }, false},
        {"a line cut with an ellipsis", [](Div d) { return d.truncate(); }, false},
        {"a line its box cuts through a letter",
         [](Div d) { return d.whitespace_nowrap().overflow_hidden(); }, true},
        {"a line of a view that scrolls across",
         [](Div d) { return d.whitespace_nowrap().overflow_x_scroll(); }, false},
    };
    for (const Case &c : cases) {
        TestApp t;
        auto w = open(t, {400, 100}, [&](Window &, App &) {
            return AnyElement(div().id("root").size_full().flex_col().child(
                c.box(div().id("box").w(60)).child(AnyElement(name))));
        });
        w.window().set_recording(true);
        w.draw();
        const auto out = texts_outside_boxes(w.window().drawn());
        EXPECT_EQ(out.size(), c.outside ? 1u : 0u) << c.what;
        if (!out.empty()) {
            EXPECT_EQ(out[0].path, "root > box") << c.what;
        }
        EXPECT_GT(w.window().drawn().layout_nodes, 0u) << c.what;
    }
    TestApp t;
    auto w = open(t, {400, 100}, [&](Window &, App &) {
        return AnyElement(
            div()
                .size_full()
                .child(div().w(60).h(20).child(
                    div().absolute().left(40).top(0).whitespace_nowrap().child(AnyElement(name))))
                .child(div().w(60).h(20).child(
                    deferred(anchored().child(div().whitespace_nowrap().child(AnyElement(name)))))));
    });
    w.window().set_recording(true);
    w.draw();
    EXPECT_EQ(w.window().drawn().texts.size(), 2u);
    for (const auto &o : texts_outside_boxes(w.window().drawn()))
        ADD_FAILURE() << describe(o);
}

// A text of many lines is drawn by the lines its clip shows: what shows is what the same
// lines drawn alone show, and nothing outside them.
TEST(Elements, ATextOfManyLinesShowsTheLinesInItsClip) {
    std::string all, shown;
    for (int i = 0; i < 200; ++i) {
        const std::string line = "Řádek " + std::to_string(i) + (i % 3 ? " a" : " ještě");
        all += (i ? "\n" : "") + line;
        if (i >= 120 && i < 125)
            shown += (i > 120 ? "\n" : "") + line;
    }
    auto draw = [](const std::string &text, float up) {
        TestApp t;
        auto w = open(t, {200, 100}, [&](Window &, App &) {
            return AnyElement(div().size_full().bg(rgb(0xFFFFFF)).overflow_hidden().child(
                div().mt(-up).line_height(20).text_size(14).child(AnyElement(text))));
        });
        return w.render();
    };
    const RenderedImage a = draw(all, 120 * 20), b = draw(shown, 0);
    ASSERT_EQ(a.pixels.size(), b.pixels.size());
    EXPECT_TRUE(a.pixels == b.pixels) << "the clipped lines are drawn otherwise";
    EXPECT_NE(std::count(b.pixels.begin(), b.pixels.end(), b.at(199, 99)), long(b.pixels.size()))
        << "nothing drawn";
}

TEST(Elements, FloatingElementsDrawAboveAndTakeThePointer) {
    TestApp t;
    int below_clicks = 0, popup_clicks = 0, outside = 0;
    auto w = open(t, {300, 200}, [&](Window &, App &) {
        return AnyElement(
            div()
                .size_full()
                .child(div()
                           .id("below")
                           .w(300)
                           .h(100)
                           .bg(rgb(0x0000FF))
                           .on_click([&](const ClickEvent &, Window &, App &) { ++below_clicks; }))
                .child(div().id("anchor").absolute().left(250).top(10).size(10).child(
                    deferred(anchored().child(
                        div()
                            .id("popup")
                            .w(100)
                            .h(50)
                            .bg(rgb(0xFF0000))
                            .on_click([&](const ClickEvent &, Window &, App &) { ++popup_clicks; })
                            .on_mouse_down_out(
                                [&](const MouseDownEvent &, Window &, App &) { ++outside; }))))));
    });
    // The popup would leave the window on the right: it is moved inside.
    EXPECT_EQ(w.bounds("popup"), bounds(200, 10, 100, 50));
    EXPECT_EQ(red(w.render().at(250, 30)), 0xFFu);
    w.click(Point{250, 30});
    EXPECT_EQ(popup_clicks, 1);
    EXPECT_EQ(below_clicks, 0);
    EXPECT_EQ(outside, 0);
    w.click(Point{50, 50});
    EXPECT_EQ(below_clicks, 1);
    EXPECT_EQ(outside, 1);
}

// What a floating layer (a dialog) floats in turn (its menu) draws above
// it, though its own priority is lower; a second layer over the first
// covers both.
TEST(Elements, WhatALayerFloatsDrawsAboveIt) {
    TestApp t;
    bool second = false;
    auto w = open(t, {300, 200}, [&](Window &, App &) {
        auto layer = [](const char *id, uint32_t colour, AnyElement inside, int priority) {
            return AnyElement(deferred(
                anchored().position({0, 0}).child(
                    div().id(id).w(300).h(200).bg(rgb(colour)).occlude().child(std::move(inside))),
                priority));
        };
        AnyElement menu(div().id("menu-anchor").absolute().left(20).top(20).child(
            deferred(anchored().child(div().id("menu").w(100).h(50).bg(rgb(0xFF0000))), 100)));
        auto root = div().size_full().child(layer("dialog", 0x0000FF, std::move(menu), 200));
        if (second)
            root.child(layer("above", 0x00FF00, AnyElement(div()), 201));
        return AnyElement(std::move(root));
    });
    ASSERT_TRUE(w.find("menu"));
    EXPECT_EQ(red(w.render().at(60, 40)), 0xFFu) << "the dialog's menu is drawn under the dialog";
    EXPECT_EQ(blue(w.render().at(200, 150)), 0xFFu);
    second = true;
    w.window().refresh();
    t.run_until_parked();
    EXPECT_EQ(green(w.render().at(60, 40)), 0xFFu);
}

// A tooltip shows for what the pointer is over as drawn: not for an owner
// that a floating layer covers; a press, or a menu opening from the owner,
// hides it until the pointer leaves the owner.
TEST(Elements, TooltipGoesWhenItsOwnerIsCoveredPressedOrLeft) {
    TestApp t;
    bool covered = false;
    auto w = open(t, {300, 200}, [&](Window &, App &) {
        auto root = div().size_full().child(
            div().id("button").w(80).h(30).bg(rgb(0xEEEEEE)).tooltip("Další možnosti"));
        if (covered)
            root.child(deferred(anchored().position({0, 0}).child(
                div().id("dialog").w(300).h(200).bg(rgb(0x0000FF)).occlude())));
        return AnyElement(std::move(root));
    });
    auto hover_long = [&](Point p) {
        w.mouse_move(p);
        t.advance_clock(600ms);
        w.draw();
        return w.find("tooltip").has_value();
    };
    ASSERT_TRUE(hover_long({40, 15}));
    w.mouse_down({40, 15});
    w.draw();
    EXPECT_FALSE(w.find("tooltip")) << "a press leaves the tooltip up";
    w.mouse_up({40, 15});
    EXPECT_FALSE(hover_long({45, 15})) << "it came back over the same owner";
    w.mouse_move({200, 150});
    EXPECT_TRUE(hover_long({40, 15})) << "left and entered again, it shows";
    // The pointer goes out of the window over the owner: the tooltip goes
    // with the frame that follows, not with the next move inside.
    w.mouse_leave();
    t.run_until_parked();
    EXPECT_FALSE(w.find("tooltip"));
    EXPECT_TRUE(hover_long({40, 15}));
    w.window().dismiss_tooltip(); // as a menu opening does
    w.draw();
    EXPECT_FALSE(w.find("tooltip"));

    w.mouse_move({200, 150});
    covered = true;
    w.window().refresh();
    t.run_until_parked();
    EXPECT_FALSE(hover_long({40, 15})) << "the tooltip of a covered owner shows over the dialog";
}

// A row's hover toolbar floats over the row above, inside the scrolling list
// it belongs to: clipped to the list and moved into it (not over the header
// above it or the side panel beside it); the pointer on it is on its own row,
// and a toolbar not shown lets the pointer through to the row it would cover.
TEST(Elements, AToolbarKeptInItsViewBelongsToItsRow) {
    TestApp t;
    auto w = open(t, {300, 200}, [](Window &, App &) {
        auto list = div().id("list").flex_col().w(200).h(160).overflow_y_scroll();
        for (int i = 0; i < 6; ++i) {
            const std::string n = std::to_string(i);
            auto bar = div().id("bar-" + n).w(190).h(24).bg(rgb(0xFF0000)).occlude();
            bar.visible_on_group_hover("row");
            list.child(div()
                           .id("row-" + n)
                           .group("row")
                           .relative_position()
                           .flex_none()
                           .h(40)
                           .bg(rgb(0xFFFFFF))
                           .child(div().absolute().top(-22).right(8).child(
                               deferred(anchored().anchor(Corner::TopRight).child(std::move(bar)), 1)
                                   .in_view())));
        }
        return AnyElement(div()
                              .size_full()
                              .flex_col()
                              .child(div().id("header").w(300).h(40).bg(rgb(0x00FF00)))
                              .child(div().flex_row().child(
                                  div().id("side").w(100).h(160).bg(rgb(0x0000FF)))
                                         .child(std::move(list))));
    });
    w.scroll({200, 100}, {0, -30});
    // Row 1's top is 10 below the list's, its toolbar would stand over the
    // header and 6 px into the side panel.
    ASSERT_EQ(w.bounds("row-1").top(), 50);
    w.mouse_move({250, 60});
    ASSERT_TRUE(w.find("bar-1"));
    EXPECT_GE(w.bounds("bar-1").top(), 40);
    EXPECT_GE(w.bounds("bar-1").left(), 100);
    const RenderedImage shown = w.render();
    EXPECT_EQ(green(shown.at(200, 35)), 0xFFu) << "the toolbar is drawn over the header";
    EXPECT_EQ(blue(shown.at(97, 60)), 0xFFu) << "the toolbar is drawn over the side panel";
    EXPECT_EQ(red(shown.at(200, 45)), 0xFFu);

    // Row 2's toolbar covers the bottom of row 1: moving up onto it keeps row 2.
    w.mouse_move({250, 100});
    ASSERT_TRUE(w.find("bar-2"));
    const Bounds bar = w.bounds("bar-2");
    ASSERT_LT(bar.top(), w.bounds("row-2").top());
    w.mouse_move({250, bar.top() + 4});
    EXPECT_TRUE(w.find("bar-2")) << "the toolbar goes under the pointer";
    EXPECT_FALSE(w.find("bar-1")) << "the row the toolbar covers is hovered";
    // Coming from elsewhere, the pointer there is over row 1.
    w.mouse_move({50, 150});
    EXPECT_FALSE(w.find("bar-2"));
    w.mouse_move({250, bar.top() + 4});
    EXPECT_TRUE(w.find("bar-1"));
    EXPECT_FALSE(w.find("bar-2")) << "a toolbar not shown takes the pointer";

    // Scrolled out of the list, the row shows nothing of its toolbar.
    w.scroll({200, 100}, {0, -40});
    w.mouse_move({250, 45});
    EXPECT_FALSE(w.find("bar-0"));
    EXPECT_EQ(green(w.render().at(200, 35)), 0xFFu);
}

// A toolbar snapped with a margin keeps that far inside the window's edges
// where its view reaches them, and inside the view where it ends before.
TEST(Elements, AToolbarKeepsItsMarginFromTheWindowsEdges) {
    TestApp t;
    auto w = open(t, {300, 200}, [](Window &, App &) {
        auto row = [](std::string n, float width) {
            auto bar = div().id("bar-" + n).w(120).h(24).bg(rgb(0xFF0000)).occlude();
            bar.visible_on_group_hover("row");
            return div()
                .id("row-" + n)
                .group("row")
                .relative_position()
                .flex_none()
                .w(width)
                .h(40)
                .bg(rgb(0xFFFFFF))
                .child(div().absolute().top(-22).right(-6).child(
                    deferred(anchored().anchor(Corner::TopRight).snap_margin(8).child(std::move(bar)), 1)
                        .in_view()));
        };
        return AnyElement(div()
                              .size_full()
                              .flex_col()
                              .child(div().id("wide").flex_col().w(300).h(100).overflow_y_scroll().child(
                                  row("0", 300)).child(row("1", 300)).child(row("2", 300)))
                              .child(div().id("narrow").flex_col().w(250).h(100).overflow_y_scroll().child(
                                  row("3", 250)).child(row("4", 250))));
    });
    // At the window's top and right edges: 8 inside both.
    w.mouse_move({150, 20});
    ASSERT_TRUE(w.find("bar-0"));
    EXPECT_EQ(w.bounds("bar-0").top(), 8);
    EXPECT_EQ(w.bounds("bar-0").right(), 292);
    // A list that ends 50 before the window's edge: inside the list.
    w.mouse_move({150, 160});
    ASSERT_TRUE(w.find("bar-4"));
    EXPECT_EQ(w.bounds("bar-4").right(), 250);
    EXPECT_EQ(w.bounds("bar-4").top(), 140 - 22);
}

TEST(Elements, AnimationsFollowTheClock) {
    TestApp t;
    auto w = open(t, {200, 50}, [](Window &, App &) {
        return AnyElement(with_animation("grow", Animation{200ms, false, {}}, [](float p) {
            return AnyElement(div().id("bar").h(10).w(100 * p));
        }));
    });
    EXPECT_EQ(w.bounds("bar").size.width, 0);
    t.advance_clock(50ms);
    w.draw();
    EXPECT_NEAR(w.bounds("bar").size.width, 25, 0.01);
    t.advance_clock(500ms);
    w.draw();
    EXPECT_EQ(w.bounds("bar").size.width, 100);
    uint64_t frames = w.window().frame_count();
    t.run_until_parked();
    EXPECT_EQ(w.window().frame_count(), frames); // finished: no more frames asked for
}

TEST(Elements, AnAnimationsNextFrameWaitsForTheClock) {
    TestApp t;
    auto w = open(t, {200, 50}, [](Window &, App &) {
        return AnyElement(with_animation("pulse", Animation{1s, true, {}}, [](float p) {
            return AnyElement(div().id("bar").h(10).w(100 * p));
        }));
    });
    const uint64_t frames = w.window().frame_count();
    // Work that comes and goes while the clock stands still draws nothing.
    t.app().defer([](App &) {});
    t.run_until_parked();
    t.run_until_parked();
    EXPECT_EQ(w.window().frame_count(), frames);
    t.advance_clock(16ms);
    EXPECT_EQ(w.window().frame_count(), frames + 1);
    // A change is drawn at once, animation or not.
    w.window().refresh();
    t.run_until_parked();
    EXPECT_EQ(w.window().frame_count(), frames + 2);
}

TEST(Elements, TooltipAppearsAfterHoveringAWhile) {
    TestApp t;
    auto w = open(t, {300, 200}, [](Window &, App &) {
        return AnyElement(div().size_full().child(
            div().id("button").w(80).h(30).bg(rgb(0xEEEEEE)).tooltip("Další možnosti")));
    });
    w.mouse_move({40, 15});
    t.advance_clock(300ms);
    EXPECT_FALSE(w.find("tooltip"));
    t.advance_clock(300ms);
    ASSERT_TRUE(w.find("tooltip"));
    EXPECT_EQ(w.text("tooltip"), "Další možnosti");
    w.mouse_move({200, 150});
    EXPECT_FALSE(w.find("tooltip"));
}

// Near the window's bottom-right corner, what floats above stays whole inside
// the window: a tooltip goes above the pointer and to its left, and a panel
// drawn above the rest moves up and left, where a click reaches it.
TEST(Elements, FloatingElementsNearTheCornerStayInsideTheWindow) {
    TestApp t;
    bool panel = false;
    int panel_clicks = 0;
    auto w = open(t, {300, 200}, [&](Window &, App &) {
        auto root = div().size_full().child(
            div().id("corner").absolute().left(270).top(170).size(30).tooltip(
                "Nápověda, která se do rohu nevejde"));
        if (panel)
            root.child(div().absolute().left(250).top(150).size(1).child(deferred(
                div()
                    .id("panel")
                    .w(120)
                    .h(90)
                    .bg(rgb(0xFF0000))
                    .on_click([&](const ClickEvent &, Window &, App &) { ++panel_clicks; }))));
        return AnyElement(std::move(root));
    });
    auto inside = [&](std::string_view id) {
        Bounds b = w.bounds(id);
        return b.left() >= 0 && b.top() >= 0 && b.right() <= 300 && b.bottom() <= 200;
    };
    const Point pointer{285, 190};
    w.mouse_move(pointer);
    t.advance_clock(600ms);
    ASSERT_TRUE(w.find("tooltip"));
    EXPECT_TRUE(inside("tooltip"))
        << w.bounds("tooltip").left() << "," << w.bounds("tooltip").top();
    EXPECT_LE(w.bounds("tooltip").bottom(), pointer.y);

    w.mouse_move({10, 10});
    panel = true;
    w.draw();
    EXPECT_EQ(w.bounds("panel"), bounds(180, 110, 120, 90));
    EXPECT_EQ(red(w.render().at(290, 195)), 0xFFu);
    w.click(Point{290, 195});
    EXPECT_EQ(panel_clicks, 1);
}

TEST(Elements, DragAndDropOfTypedPayloadsAndFiles) {
    struct Meeting {
        int id;
    };
    TestApp t;
    std::vector<int> dropped;
    std::vector<Point> moves;
    std::vector<std::filesystem::path> files;
    auto w = open(t, {300, 200}, [&](Window &, App &) {
        return AnyElement(
            div()
                .size_full()
                .flex_row()
                .on_drop<ExternalPaths>(
                    [&](const ExternalPaths &p, Window &, App &) { files = p.paths; })
                .child(div()
                           .id("source")
                           .w(100)
                           .h(100)
                           .bg(rgb(0xCCCCCC))
                           .on_drag<Meeting>(Meeting{7},
                                             [](const Meeting &, Window &, App &) {
                                                 return AnyElement(
                                                     div().id("preview").w(40).h(20).bg(
                                                         rgb(0x1D1C1D)));
                                             }))
                .child(div()
                           .id("target")
                           .w(100)
                           .h(100)
                           .drag_over<Meeting>([](StyleEdit &s) { s.bg(rgb(0x00FF00)); })
                           .on_drag_move<Meeting>([&](const Meeting &, Point p, Window &, App &) {
                               moves.push_back(p);
                           })
                           .on_drop<Meeting>([&](const Meeting &m, Window &, App &) {
                               dropped.push_back(m.id);
                           })));
    });
    w.mouse_move({50, 50});
    w.mouse_down({50, 50});
    w.mouse_move({150, 50}, MouseButton::Left);
    EXPECT_TRUE(w.find("preview"));
    EXPECT_EQ(w.find("target")->style.background->color, rgb(0x00FF00));
    EXPECT_FALSE(moves.empty());
    w.mouse_up({150, 50});
    EXPECT_EQ(dropped, std::vector<int>{7});
    EXPECT_FALSE(w.find("preview")); // the preview is gone with the drag

    // Dropped on an element that takes no meetings: nothing happens.
    w.drag({50, 50}, {250, 50});
    EXPECT_EQ(dropped.size(), 1u);

    w.drop_files({"/tmp/a.txt", "/tmp/b.png"}, {250, 150});
    EXPECT_EQ(files.size(), 2u);
}

// A preview as large as its source sits under the pointer all the way; the
// drop still reaches the element below it.
TEST(Elements, DropThroughAPreviewUnderThePointer) {
    struct Card {
        int id;
    };
    TestApp t;
    std::vector<int> dropped;
    auto w = open(t, {300, 100}, [&](Window &, App &) {
        auto card = [](const char *id) { return div().id(id).w(100).h(100).bg(rgb(0xCCCCCC)); };
        return AnyElement(
            div()
                .flex_row()
                .child(card("source").on_drag<Card>(Card{3}, [](const Card &, Window &, App &) {
                    return AnyElement(div().id("preview").w(100).h(100).bg(rgb(0x1D1C1D)));
                }))
                .child(card("target").on_drop<Card>(
                    [&](const Card &c, Window &, App &) { dropped.push_back(c.id); })));
    });
    w.drag({50, 50}, {150, 50});
    EXPECT_EQ(dropped, std::vector<int>{3});
}

TEST(Painting, QuadsBordersPathsAndMasks) {
    TestApp t;
    auto w = open(t, {100, 100}, [](Window &, App &) {
        return AnyElement(
            div()
                .size_full()
                .child(div()
                           .absolute()
                           .left(0)
                           .top(0)
                           .size(40)
                           .bg(rgb(0x00FF00))
                           .border(4)
                           .border_color(rgb(0x0000FF)))
                .child(div().absolute().left(50).top(0).size(40).rounded(20).bg(rgb(0xFF0000)))
                .child(div().absolute().left(0).top(50).size(20).overflow_hidden().child(
                    div().size(40).bg(rgb(0x000000))))
                .child(canvas([](Bounds, Window &, App &) { return std::shared_ptr<void>(); },
                              [](Bounds, std::shared_ptr<void>, Window &w, App &) {
                                  Path tri;
                                  tri.triangle({{60, 60}}, {{99, 60}}, {{60, 99}});
                                  w.paint_path(tri, rgb(0xFF00FF));
                              })
                           .absolute()
                           .left(0)
                           .top(0)
                           .size_full()));
    });
    auto img = w.render();
    EXPECT_EQ(img.at(2, 2), 0xFF0000FFu);   // border
    EXPECT_EQ(img.at(20, 20), 0xFF00FF00u); // fill
    EXPECT_EQ(img.at(70, 20), 0xFFFF0000u); // inside the circle
    EXPECT_EQ(img.at(51, 1), 0xFFFFFFFFu);  // the rounded corner is not painted
    EXPECT_EQ(img.at(10, 60), 0xFF000000u); // the child within the clip
    EXPECT_EQ(img.at(30, 60), 0xFFFFFFFFu); // and clipped beyond it
    EXPECT_EQ(img.at(65, 65), 0xFFFF00FFu); // the triangle
    EXPECT_EQ(img.at(95, 95), 0xFFFFFFFFu);

    // Named for this process: another run of the tests may be writing its own.
    auto png = std::filesystem::temp_directory_path() /
               ("ui-element-test-" + std::to_string(::getpid()) + ".png");
    EXPECT_TRUE(w.save_png(png));
    EXPECT_GT(std::filesystem::file_size(png), 100u);
    std::filesystem::remove(png);
}

TEST(Painting, IconsTakeTheTextColourAndImagesNeverGrow) {
    TestApp t;
    t.app().set_asset_source([](std::string_view path) -> std::optional<std::string> {
        if (path != "icons/square.svg")
            return std::nullopt;
        return std::string(
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect width="10" height="10" fill="black"/></svg>)");
    });
    auto picture = std::make_shared<ImageData>();
    picture->width = 10;
    picture->height = 5;
    picture->pixels.assign(10 * 5 * 4, 0);
    for (std::size_t i = 0; i < 50; ++i)
        picture->pixels[i * 4 + 2] = 255, picture->pixels[i * 4 + 3] = 255; // blue
    std::shared_ptr<const ImageData> shown = picture;
    auto w = open(t, {100, 100}, [&](Window &, App &) {
        return AnyElement(div()
                              .size_full()
                              .flex_col()
                              .items_start()
                              .text_color(rgb(0xFF0000))
                              .child(svg().path("icons/square.svg").size(20))
                              .child(div().id("frame").size(60).child(img(shown).size_full()))
                              .child(div().size(20).child(img(shown).size_full().scale_up())));
    });
    auto px = w.render();
    EXPECT_EQ(px.at(10, 10), 0xFFFF0000u);
    // The 10 x 5 picture stays 10 x 5, centred in its 60 x 60 box.
    EXPECT_EQ(blue(px.at(30, 50)), 0xFFu);
    EXPECT_EQ(px.at(20, 50), 0xFFFFFFFFu);
    EXPECT_EQ(green(px.at(30, 50)), 0u);
    // Asked to, it fills its 20 x 20 box: 20 x 10, centred.
    EXPECT_EQ(blue(px.at(1, 86)), 0xFFu);
    EXPECT_EQ(blue(px.at(18, 94)), 0xFFu);
    EXPECT_EQ(px.at(10, 82), 0xFFFFFFFFu);
}

TEST(Elements, StateKeptByIdAndNextFrameCallbacks) {
    struct Clicks {
        int n = 0;
    };
    TestApp t;
    bool show = true;
    int next_frame = 0;
    auto w = open(t, {200, 100}, [&](Window &win, App &) {
        Div root = div().size_full();
        if (show) {
            int n = 0;
            {
                // The counter lives under the element's id while it is drawn every frame.
                win.push_element_key(ElementId("counter"), 0);
                n = ++win.element_state<Clicks>().n;
                win.pop_element_key();
            }
            root.add_child(div().id("counter").child(std::to_string(n)));
        }
        return AnyElement(std::move(root));
    });
    w.draw();
    w.draw();
    EXPECT_EQ(w.text("counter"), "3");
    show = false;
    w.draw();
    show = true;
    w.draw();
    EXPECT_EQ(w.text("counter"), "1"); // a frame without it dropped its state

    w.window().on_next_frame([&](Window &, App &) { ++next_frame; });
    EXPECT_EQ(next_frame, 0);
    w.draw();
    EXPECT_EQ(next_frame, 1);
}

// Enough states to make the table grow while some are dropped and others made in the same
// frames: each keeps counting while it is asked for, and starts again after a frame without it.
TEST(Elements, ManyStatesKeptWhileAskedForAndDroppedAfterAFrameWithout) {
    struct Count {
        int n = 0;
    };
    TestApp t;
    int shown = 300;      // states 0 .. shown-1 are asked for
    int skip_even = 0;    // while set, the even ones are not
    std::vector<int> seen(2000, 0);
    auto w = open(t, {100, 100}, [&](Window &win, App &) {
        for (int i = 0; i < shown; ++i) {
            if (skip_even && i % 2 == 0)
                continue;
            win.push_element_key(ElementId("n", i), 0);
            seen[std::size_t(i)] = ++win.element_state<Count>().n;
            win.pop_element_key();
        }
        return AnyElement(div().size_full());
    });
    w.draw(); // the window drew once when it opened
    w.draw();
    for (int i : {0, 1, 150, 299})
        EXPECT_EQ(seen[std::size_t(i)], 3) << i;
    shown = 2000; // grows the table several times over
    skip_even = 1;
    w.draw();
    EXPECT_EQ(seen[1], 4);
    EXPECT_EQ(seen[299], 4);
    EXPECT_EQ(seen[301], 1);
    EXPECT_EQ(seen[1999], 1);
    skip_even = 0;
    w.draw();
    EXPECT_EQ(seen[0], 1) << "dropped in the frame without it";
    EXPECT_EQ(seen[298], 1);
    EXPECT_EQ(seen[1], 5);
    EXPECT_EQ(seen[1999], 2);
    EXPECT_EQ(seen[1998], 1);
}

// Views that go from step to step and back, in two windows drawn in turn, each step with
// states of its own: a step's states live while it is drawn and start afresh when it comes
// back, whatever the other window dropped in between.
TEST(Elements, StatesOfStepsThatComeAndGoInTwoWindows) {
    struct Count {
        int n = 0;
    };
    TestApp t;
    struct Steps {
        int step = 0, states = 0;
        std::vector<int> seen;
    };
    auto window_of = [&](Steps &s) {
        return open(t, {100, 100}, [&s](Window &win, App &) {
            s.seen.assign(std::size_t(s.states), 0);
            for (int i = 0; i < s.states; ++i) {
                win.push_element_key(ElementId("step", s.step * 1000 + i), 0);
                s.seen[std::size_t(i)] = ++win.element_state<Count>().n;
                win.pop_element_key();
            }
            return AnyElement(div().size_full());
        });
    };
    Steps a{0, 10, {}}, b{0, 100, {}};
    auto wa = window_of(a);
    auto wb = window_of(b);
    for (int round = 1; round <= 4; ++round) {
        // Each step drawn twice: its states count on; then the other step.
        for (Steps *s : {&a, &b})
            s->step = round % 2;
        wa.draw();
        wb.draw();
        wa.draw();
        wb.draw();
        for (const Steps *s : {&a, &b})
            for (int i : {0, s->states - 1})
                EXPECT_EQ(s->seen[std::size_t(i)], 2) << "round " << round << " state " << i;
    }
}

#include "render.hpp"

TEST(Painting, ReplacedPicturesReleaseTheRenderersCopy) {
    RenderCache cache;
    auto make = [] {
        auto d = std::make_shared<ImageData>();
        d->width = d->height = 2;
        d->pixels.assign(16, 255);
        return std::shared_ptr<const ImageData>(d);
    };
    auto first = make();
    EXPECT_NE(cache.image(first), nullptr);
    EXPECT_EQ(cache.image(first), cache.image(first));
    auto second = make();
    cache.image(second);
    EXPECT_EQ(cache.image_count(), 2u);
    first.reset();
    cache.sweep();
    EXPECT_EQ(cache.image_count(), 1u);
}

// A video's pictures follow one another at one size: the surface of the one
// let go carries the next, with the next one's pixels (premultiplied where
// not opaque), and a surface no picture takes is gone after one scene.
TEST(Painting, ReplacedPicturesOfOneSizeShareASurface) {
    RenderCache cache;
    auto make = [](std::uint32_t w, std::uint8_t blue, std::uint8_t alpha) {
        auto d = std::make_shared<ImageData>();
        d->width = w;
        d->height = 2;
        d->format = ImageData::Format::Bgra8;
        for (std::uint32_t i = 0; i < w * 2; ++i)
            d->pixels.insert(d->pixels.end(), {blue, 0, 0, alpha});
        return std::shared_ptr<const ImageData>(d);
    };
    auto pixel = [](cairo_surface_t *s) {
        cairo_surface_flush(s);
        return *reinterpret_cast<const std::uint32_t *>(cairo_image_surface_get_data(s));
    };
    auto first = make(4, 200, 255);
    cairo_surface_t *kept = cache.image(first);
    EXPECT_EQ(pixel(kept), 0xFF0000C8u);
    first.reset();
    cache.sweep();
    auto second = make(4, 100, 128);
    ASSERT_EQ(cache.image(second), kept);
    EXPECT_EQ(pixel(kept), 0x80000032u) << "100 at half opacity, premultiplied";
    EXPECT_EQ(cache.image_count(), 1u);
    // Another size gets a surface of its own.
    second.reset();
    cache.sweep();
    auto wider = make(6, 10, 255);
    cairo_surface_t *own = cache.image(wider);
    EXPECT_EQ(cairo_image_surface_get_width(own), 6);
    EXPECT_EQ(pixel(own), 0xFF00000Au);
    cache.sweep(); // the 4-wide spare goes unused through a scene
    wider.reset();
    cache.sweep();
    auto again = make(4, 1, 255);
    EXPECT_EQ(cairo_image_surface_get_width(cache.image(again)), 4);
    EXPECT_EQ(cache.image_count(), 1u);
}

// A dashed border leaves gaps along each side where a solid one is whole,
// and draws nothing inside the box.
TEST(Painting, DashedBordersHaveGaps) {
    auto paint = [](BorderStyle style) {
        cairo_surface_t *target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 60, 30);
        cairo_t *cr = cairo_create(target);
        Quad q = outline(Bounds{{5, 5}, {50, 20}}, to_hsla(Rgba{0, 0, 0, 1}), 2);
        q.border_style = style;
        Scene scene;
        scene.primitives.push_back(Primitive{q, Bounds{{0, 0}, {60, 30}}});
        RenderCache cache;
        render_scene(scene, cr, cache);
        cairo_destroy(cr);
        cairo_surface_flush(target);
        const int stride = cairo_image_surface_get_stride(target);
        const unsigned char *data = cairo_image_surface_get_data(target);
        auto alpha = [&](int x, int y) { return int(data[y * stride + x * 4 + 3]); };
        int inked = 0, bare = 0;
        for (int x = 10; x < 50; ++x) // the middle of the top side
            (alpha(x, 6) > 128 ? inked : bare) += 1;
        const int inside = alpha(30, 15);
        cairo_surface_destroy(target);
        return std::array<int, 3>{inked, bare, inside};
    };
    const auto solid = paint(BorderStyle::Solid), dashed = paint(BorderStyle::Dashed);
    EXPECT_EQ(solid[1], 0);
    EXPECT_GT(dashed[0], 10);
    EXPECT_GT(dashed[1], 10);
    EXPECT_EQ(dashed[2], 0);
}

// The style reaches the painted quad, and a change of it alone repaints.
TEST(Painting, TheBorderStyleReachesTheScene) {
    TestApp t;
    bool dashed = false;
    auto w = open(t, Size{100, 100}, [&](Window &, App &) {
        auto d = div().id("box").size(px(40)).border(1).border_color(to_hsla(Rgba{0, 0, 0, 1}));
        if (dashed)
            d.border_dashed();
        return AnyElement(std::move(d));
    });
    auto style_drawn = [&] {
        for (const Primitive &p : w.window().scene().primitives)
            if (const auto *q = std::get_if<Quad>(&p.kind))
                return q->border_style;
        return BorderStyle::Solid;
    };
    w.draw();
    EXPECT_EQ(style_drawn(), BorderStyle::Solid);
    dashed = true;
    w.window().refresh();
    w.draw();
    EXPECT_EQ(style_drawn(), BorderStyle::Dashed);
}

// A small solid circle is copied from a disc drawn once; what lands on the
// target must be the circle cairo would fill there, on a plain target and on
// one of two pixels per point, at any sub-pixel place.
TEST(Painting, SmallCirclesLookAsFilledOnes) {
    for (double scale : {1.0, 2.0}) {
        const int size = int(40 * scale);
        auto paint = [&](bool direct) {
            cairo_surface_t *target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
            cairo_surface_set_device_scale(target, scale, scale);
            cairo_t *cr = cairo_create(target);
            const Bounds at{{7.3f, 11.6f}, {10, 10}};
            if (direct) {
                cairo_arc(cr, at.left() + 5, at.top() + 5, 5, 0, 6.283185307179586);
                cairo_set_source_rgba(cr, 0.2, 0.4, 0.6, 1);
                cairo_fill(cr);
            } else {
                Quad q = fill(at, to_hsla(Rgba{0.2f, 0.4f, 0.6f, 1}));
                q.radii = {5, 5, 5, 5};
                Scene scene;
                scene.primitives.push_back(Primitive{q, Bounds{{0, 0}, {40, 40}}});
                RenderCache cache;
                render_scene(scene, cr, cache);
            }
            cairo_destroy(cr);
            cairo_surface_flush(target);
            std::vector<std::uint8_t> bytes(cairo_image_surface_get_data(target),
                                            cairo_image_surface_get_data(target) +
                                                cairo_image_surface_get_stride(target) * size);
            cairo_surface_destroy(target);
            return bytes;
        };
        const auto want = paint(true), got = paint(false);
        ASSERT_EQ(want.size(), got.size());
        int worst = 0, inked = 0;
        for (std::size_t i = 0; i < want.size(); ++i) {
            worst = std::max(worst, std::abs(int(want[i]) - int(got[i])));
            inked += got[i] != 0;
        }
        EXPECT_GT(inked, 0) << scale;
        // Edges differ by the quarter-pixel rounding of the place at most.
        EXPECT_LE(worst, 80) << "scale " << scale;
    }
}

TEST(Windows, ActivationAndAppearanceAreObserved) {
    TestApp t;
    auto w = open(t, {100, 100}, [](Window &, App &) { return AnyElement(div()); });
    std::vector<bool> activations;
    auto sub = t.app().observe_window_activation(
        w.id(), [&](bool active, App &) { activations.push_back(active); });
    w.window().set_active(false);
    w.window().set_active(true);
    EXPECT_EQ(activations, (std::vector<bool>{false, true}));
    EXPECT_EQ(t.app().active_window(), std::optional<WindowId>(w.id()));

    std::vector<Appearance> seen;
    auto look = t.app().observe_appearance([&](Appearance a, App &) { seen.push_back(a); });
    t.app().set_appearance(Appearance::Dark);
    t.app().set_appearance(Appearance::Dark);
    EXPECT_EQ(seen, std::vector<Appearance>{Appearance::Dark});
    EXPECT_TRUE(w.window().dirty());
}

// Warnings logged on the test's thread.
struct Warnings : core_telemetry::pipeline::Layer {
    std::shared_ptr<std::vector<std::string>> seen = std::make_shared<std::vector<std::string>>();
    void on_event(const core_telemetry::pipeline::Event &e) override {
        std::string line(e.message);
        for (auto &f : e.fields)
            line += " " + std::string(f.name) + "=" + std::string(f.value.text());
        seen->push_back(line);
    }
};

TEST(Windows, OnlyWebMailAndOwnLinksAreOpened) {
    namespace ct = core_telemetry;
    auto layer = std::make_unique<Warnings>();
    auto seen = layer->seen;
    std::vector<std::unique_ptr<ct::pipeline::Layer>> layers;
    layers.push_back(std::move(layer));
    auto pipeline = std::make_shared<ct::pipeline::Pipeline>(
        std::make_shared<ct::filter::Reloadable>(*ct::filter::Filter::parse("warn")),
        std::move(layers));
    ct::pipeline::ScopedDefault scope(pipeline);

    TestApp t;
    struct Case {
        const char *url;
        bool opened;
    } cases[] = {
        {"https://example.org", true},  {"HTTP://EXAMPLE.ORG", true},
        {"mailto:a@example.org", true}, {"sevo://join/1", true},
        {"Sevo:call/2", true},          {"file:///etc/passwd", false},
        {"javascript:alert(1)", false}, {"smb://host/share", false},
        {" https://x.org", false},      {"sevox://a", false},
        {"ftp://example.org", false},   {"no scheme", false},
        {"", false},
    };
    std::vector<std::string> expected;
    std::size_t refused = 0;
    for (auto &c : cases) {
        TEST_ROW(cases, c);
        t.app().open_url(c.url);
        EXPECT_EQ(App::may_open_url(c.url), c.opened) << c.url;
        if (c.opened)
            expected.push_back(c.url);
        else
            ++refused;
    }
    EXPECT_EQ(t.platform().opened_urls, expected);
    // Each refusal is a warning that names the scheme, never the rest of the link.
    ASSERT_EQ(seen->size(), refused);
    EXPECT_EQ(seen->front(), "refused to open a link of a kind not allowed scheme=file");
}

TEST(Painting, PicturesDecodeFromBytes) {
    // A 3 x 2 PNG, half transparent red, made with cairo.
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 3, 2);
    cairo_t *cr = cairo_create(s);
    cairo_set_source_rgba(cr, 1, 0, 0, 0.5);
    cairo_paint(cr);
    cairo_destroy(cr);
    std::string png;
    cairo_surface_write_to_png_stream(
        s,
        [](void *out, const unsigned char *data, unsigned int len) {
            static_cast<std::string *>(out)->append(reinterpret_cast<const char *>(data), len);
            return CAIRO_STATUS_SUCCESS;
        },
        &png);
    cairo_surface_destroy(s);

    auto image = decode_image(png);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 3u);
    EXPECT_EQ(image->height, 2u);
    EXPECT_EQ(image->format, ImageData::Format::Rgba8);
    EXPECT_EQ(image->pixels[0], 255); // straight alpha: full red at half opacity
    EXPECT_NEAR(image->pixels[3], 128, 1);
    EXPECT_FALSE(decode_image("not a picture"));
    EXPECT_FALSE(decode_image(""));
}

TEST(Elements, ModifierChangesAndOutsideReleasesReachListeners) {
    TestApp t;
    std::vector<bool> shift;
    int released_outside = 0;
    auto w = open(t, {100, 100}, [&](Window &, App &) {
        return AnyElement(
            div()
                .size_full()
                .on_modifiers_changed([&](const ModifiersChangedEvent &e, Window &, App &) {
                    shift.push_back(e.modifiers.shift);
                })
                .child(
                    div()
                        .id("stage")
                        .size(40)
                        .bg(rgb(0xEEEEEE))
                        .on_mouse_up_out(MouseButton::Left, [&](const MouseUpEvent &, Window &,
                                                                App &) { ++released_outside; })));
    });
    w.window().dispatch_modifiers_changed({Modifiers{false, false, true, false}});
    w.window().dispatch_modifiers_changed({Modifiers{}});
    EXPECT_EQ(shift, (std::vector<bool>{true, false}));
    w.mouse_down({20, 20});
    w.mouse_up({80, 80});
    EXPECT_EQ(released_outside, 1);
    w.mouse_down({20, 20});
    w.mouse_up({20, 20});
    EXPECT_EQ(released_outside, 1);
}

namespace {
UI_ACTION(Redraw, "test::Redraw", nullptr);
} // namespace

// A handler that draws the window again runs in the middle of a dispatch: the handlers
// after it, of the frame the dispatch began with, still run, and the next event reaches
// the new frame's. Each new frame is built while the one before is being dispatched.
TEST(Elements, HandlersAfterOneThatRedrawsStillRun) {
    TestApp t;
    int version = 0;
    std::vector<std::string> log;
    FocusHandle focus;
    auto w = open(t, {100, 100}, [&](Window &, App &) {
        const int v = version;
        auto note = [&log, v](const char *what) { log.push_back(what + std::to_string(v)); };
        return AnyElement(
            div()
                .id("outer")
                .size_full()
                .key_context("Outer")
                .on_action<Redraw>([note](const Redraw &, Window &, App &) { note("outer"); })
                .on_mouse_up(MouseButton::Left,
                             [note](const MouseUpEvent &, Window &, App &) { note("up"); })
                .child(div()
                           .id("button")
                           .size(40)
                           .track_focus(focus)
                           .capture_action<Redraw>([note, &version](const Action &, DispatchPhase p,
                                                                    Window &w, App &) {
                               if (p != DispatchPhase::Capture)
                                   return;
                               note("button");
                               ++version;
                               w.draw();
                           })
                           .on_click([note, &version](const ClickEvent &, Window &w, App &) {
                               note("click");
                               ++version;
                               w.draw();
                           })));
    });
    w.click({20, 20});
    EXPECT_EQ(log, (std::vector<std::string>{"click0", "up0"}));
    log.clear();
    w.click({20, 20});
    EXPECT_EQ(log, (std::vector<std::string>{"click1", "up1"}));
    log.clear();
    w.window().focus(focus);
    w.draw();
    // The inner capture handler redraws; the outer bubble handler of the same frame follows.
    EXPECT_TRUE(w.window().dispatch_action(Redraw{}));
    EXPECT_EQ(log, (std::vector<std::string>{"button2", "outer2"}));
    log.clear();
    EXPECT_TRUE(w.window().dispatch_action(Redraw{}));
    EXPECT_EQ(log, (std::vector<std::string>{"button3", "outer3"}));
}

// A div handed to an element becomes the element's own block; a div moved out of such an
// element (or into it) takes the parts along and leaves the other empty.
TEST(Elements, ADivInsideAnElementMovesItsPartsOutAndIn) {
    auto built = [] {
        return div().id("box").size(30).bg(rgb(0xFF0000)).hover([](StyleEdit &s) {
            s.bg(rgb(0x00FF00));
        }).child(div().size(10)).child("text");
    };
    AnyElement element(built());
    Div *held = dynamic_cast<Div *>(element.get());
    ASSERT_TRUE(held);
    EXPECT_EQ(held->child_elements().size(), 2u);
    ASSERT_TRUE(held->element_id());
    EXPECT_EQ(held->element_id()->name, "box");

    Div out = std::move(*held);
    EXPECT_EQ(out.child_elements().size(), 2u);
    EXPECT_EQ(out.style().width, px(30));
    EXPECT_TRUE(held->child_elements().empty());
    EXPECT_FALSE(held->element_id());

    *held = built().w(px(40));
    EXPECT_EQ(held->style().width, px(40));
    EXPECT_EQ(held->child_elements().size(), 2u);
    AnyElement from_held(std::move(*held));
    EXPECT_EQ(dynamic_cast<Div *>(from_held.get())->style().width, px(40));
    EXPECT_TRUE(held->child_elements().empty());

    // The moved-out one becomes an element again, with all it held.
    AnyElement again(std::move(out));
    Div *again_held = dynamic_cast<Div *>(again.get());
    ASSERT_TRUE(again_held);
    EXPECT_EQ(again_held->child_elements().size(), 2u);
    EXPECT_EQ(again_held->style().width, px(30));
}
