/*
 * Renders one small view in a test window, checks where a child lands, then clicks its button and
 * checks that the label follows the count. The count lives in the view; the click handler changes
 * it through a weak handle, and render formats it into the label.
 */
#include "ui/headless.hpp"

#include <gtest/gtest.h>

using namespace ui;

struct Hello {
    int clicks = 0;
    Div render(Window&, Context<Hello>& cx) {
        // The click handler runs after render has returned, so it captures this handle by value;
        // being weak, it does not keep the view alive.
        auto self = cx.weak_entity();
        return div()
            .id("root")
            .size_full()
            .flex_col()
            .gap(8)
            .p(16)
            .bg(rgb(0xF4F4F2))
            .child(div()
                       .id("card")
                       .flex_row()
                       .items_center()
                       .gap(12)
                       .p(12)
                       .rounded(10)
                       .bg(white())
                       .border(1)
                       .border_color(rgb(0xE6E6E4))
                       .shadow({rgba(0x00000033), {0, 2}, 8, 0})
                       .child(div().id("avatar").size(40).rounded_full().bg_gradient({135, rgb(0x5F7434), 0, rgb(0xB6D07A), 1}))
                       .child(div()
                                  .id("lines")
                                  .flex_col()
                                  .flex_1()
                                  .child(div().id("name").font_weight(700).child("Jana Nováková"))
                                  .child(div().id("msg").text_color(rgb(0x616061)).child("Ahoj, posílám podklady k poradě."))))
            .child(div()
                       .id("button")
                       .px_(12)
                       .py(6)
                       .rounded(6)
                       .bg(rgb(0x5F7434))
                       .text_color(white())
                       .hover([](StyleEdit& s) { s.bg(rgb(0x3F5414)); })
                       .child("Kliknout " + std::to_string(clicks))
                       .on_click([self](const ClickEvent&, Window&, App& app) {
                           (void)self.update(app, [](Hello& h, Context<Hello>& cx) {
                               ++h.clicks;
                               // The label was formatted from the old count, so the view must
                               // render again before its text can change.
                               cx.notify();
                           });
                       }));
    }
};

TEST(Smoke, RendersAndClicks) {
    TestApp t;
    auto w = t.open_window<Hello>({400, 200}, [](Window&, Context<Hello>&) { return Hello{}; });
    auto card = w.find("card");
    ASSERT_TRUE(card);
    // The root's padding of 16 puts its first child at (16, 16); the gap of 8 applies only between
    // children.
    EXPECT_EQ(card->bounds.origin, (Point{16, 16}));
    EXPECT_EQ(w.text("button"), "Kliknout 0");
    EXPECT_TRUE(w.click("button"));
    EXPECT_EQ(w.text("button"), "Kliknout 1");
    w.save_png("/tmp/ui_smoke.png");
}
