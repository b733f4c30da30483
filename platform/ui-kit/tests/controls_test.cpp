/*
 * Drives buttons, toggles and tabs in a test window by mouse and keyboard, then checks handler
 * effects, computed styles and sizes. The values shown by the toggles and the tab bar live in the
 * test: a handler stores the new value and asks for a refresh, and the closure that builds the
 * window reads it again. Input steps within a test build on one another, since a click also moves
 * the focus that later keys act on, so their order matters.
 */
#include "support.hpp"
#include "kit/controls.hpp"

#include <gtest/gtest.h>

using namespace kit;
using support::Fixture;

namespace {
UI_ACTION(SendMessage, "test::SendMessage", "Send");
}

// The counts add up through the test: one click, then Enter and Space make 3, and Tab with Enter
// makes 4.
TEST(Button, ClicksKeysAndDisabled) {
    Fixture f;
    int clicks = 0, off_clicks = 0;
    auto w = f.open([&](gui::Window&, gui::App&) {
        return gui::AnyElement(gui::div()
                                  .flex_row()
                                  .gap(8)
                                  .child(Button("ok").label("Odeslat").primary().on_click(
                                      [&](gui::Window&, gui::App&) { ++clicks; }))
                                  .child(Button("off").label("Ne").disabled().on_click(
                                      [&](gui::Window&, gui::App&) { ++off_clicks; })));
    });
    EXPECT_EQ(w.text("ok"), "Odeslat");
    EXPECT_TRUE(w.click("ok"));
    EXPECT_EQ(clicks, 1);
    // The click focused it: Enter and Space press it again.
    w.keystrokes("enter space");
    EXPECT_EQ(clicks, 3);
    // True although the button is disabled: the result tells that the element was there to click,
    // not that a handler ran.
    EXPECT_TRUE(w.click("off"));
    EXPECT_EQ(off_clicks, 0);
    // A disabled button is not a tab stop: Tab cycles back to the first.
    w.keystrokes("tab enter");
    EXPECT_EQ(off_clicks, 0);
    EXPECT_EQ(clicks, 4);
}

TEST(Button, VariantsAndSizes) {
    Fixture f;
    auto w = f.open([&](gui::Window&, gui::App&) {
        return gui::AnyElement(gui::div()
                                  .flex_row()
                                  .items_start()
                                  .gap(8)
                                  .child(Button("xs").label("A").size(ButtonSize::XSmall))
                                  .child(Button("sm").label("A").size(ButtonSize::Small))
                                  .child(Button("md").label("A").primary())
                                  .child(Button("ghost").label("A").ghost())
                                  .child(Button("sel").label("A").selected())
                                  .child(Button("icon").icon("star")));
    });
    // The third button sets no size, so this also places the default height above the small one.
    EXPECT_LT(w.bounds("xs").size.height, w.bounds("sm").size.height);
    EXPECT_LT(w.bounds("sm").size.height, w.bounds("md").size.height);
    // With an icon and no label the button is square.
    EXPECT_FLOAT_EQ(w.bounds("icon").size.width, w.bounds("icon").size.height);
    // Expected colours come from the active theme and not from fixed numbers, so a change of the
    // theme leaves the test valid.
    auto& c = colors(f.t.app());
    EXPECT_EQ(w.find("md")->style.background->color, col(c.primary_button.background));
    // A ghost button does have a background, but a transparent one, so reading its colour here is
    // valid.
    EXPECT_TRUE(w.find("ghost")->style.background->color.transparent());
    EXPECT_EQ(w.find("sel")->style.background->color, col(c.list_active));
}

TEST(Button, TooltipShowsTheActionsKey) {
    Fixture f;
    f.t.app().register_action<SendMessage>();
    // The tooltip finds its key through this binding; "secondary" is written as Ctrl in the
    // expected text.
    f.t.app().bind_keys({gui::KeyBinding::make<SendMessage>("secondary-enter")});
    // Without an action the label stands alone, with no trailing spaces.
    EXPECT_EQ(tooltip_text(f.t.app(), "Odeslat", nullptr), "Odeslat");
    // The temporary action lives until the end of the whole statement, so the raw pointer stays
    // valid during the call.
    EXPECT_EQ(tooltip_text(f.t.app(), "Odeslat", std::make_unique<SendMessage>().get()),
              "Odeslat  Ctrl+Enter");

    auto w = f.open([&](gui::Window&, gui::App&) {
        return gui::AnyElement(Button("send").icon("send").tooltip("Odeslat", SendMessage()));
    });
    w.mouse_move(w.bounds("send").center());
    // The tooltip appears after a delay, so the pointer has to rest first; the test moves the
    // clock instead of waiting.
    f.t.advance_clock(std::chrono::seconds(2));
    auto root = w.find("root");
    ASSERT_TRUE(root);
    bool shown = false;
    for (auto& i : w.window().inspected())
        shown |= i.text.find("Ctrl+Enter") != std::string::npos;
    // The tooltip has no id of its own; its text reaches the painted scene.
    for (auto& p : w.window().scene().primitives)
        if (auto* t = std::get_if<gui::TextPrim>(&p.kind))
            if (t->layout && t->layout->text == "Odeslat  Ctrl+Enter")
                shown = true;
    EXPECT_TRUE(shown);
}

TEST(Toggles, SwitchAndCheckboxByMouseAndKeys) {
    Fixture f;
    // The two start in opposite states, so switching on and switching off are both seen as a first
    // change.
    bool on = false, ticked = true;
    auto w = f.open([&](gui::Window&, gui::App&) {
        return gui::AnyElement(gui::div()
                                  .flex_col()
                                  .gap(8)
                                  .child(Switch("sw")
                                             .label("Tmavý režim")
                                             .checked(on)
                                             .on_change([&](bool v, gui::Window& w, gui::App&) {
                                                 // The switch shows what checked() was given at the
                                                 // last build; storing the value without the refresh
                                                 // would leave the old state on screen.
                                                 on = v;
                                                 w.refresh();
                                             }))
                                  .child(Checkbox("cb")
                                             .label("Zapamatovat")
                                             .checked(ticked)
                                             .on_change([&](bool v, gui::Window& w, gui::App&) {
                                                 ticked = v;
                                                 w.refresh();
                                             }))
                                  .child(Checkbox("dis").label("Nelze").disabled().on_change(
                                      [&](bool, gui::Window&, gui::App&) { ADD_FAILURE(); })));
    });
    // Kept from before the click, to be compared with the track colour once the switch is on.
    gui::Hsla off_track = w.find("sw-track")->style.background->color;
    EXPECT_TRUE(w.click("sw"));
    EXPECT_TRUE(on);
    EXPECT_NE(w.find("sw-track")->style.background->color, off_track);
    // The click has focused the switch, so Space turns it off again.
    w.keystrokes("space");
    EXPECT_FALSE(on);
    w.keystrokes("tab space"); // to the checkbox
    EXPECT_FALSE(ticked);
    // Focus is still on the checkbox, where Enter works like Space and ticks it again.
    w.keystrokes("enter");
    EXPECT_TRUE(ticked);
    // The check is in the handler of this disabled checkbox, which fails the test if it runs at
    // all.
    EXPECT_TRUE(w.click("dis"));
    EXPECT_EQ(w.text("cb"), "Zapamatovat");
}

TEST(TabBar, ClickAndArrows) {
    Fixture f;
    // The bar is given its selection at every build; clicks and arrow keys both change it through
    // the one handler below.
    std::size_t selected = 0;
    auto w = f.open([&](gui::Window&, gui::App&) {
        return gui::AnyElement(TabBar("tabs")
                                  .tabs({"Pošta", "Kalendář", "Soubory"})
                                  .selected(selected)
                                  .on_click([&](std::size_t i, gui::Window& w, gui::App&) {
                                      selected = i;
                                      w.refresh();
                                  }));
    });
    EXPECT_EQ(w.text("tabs-tab-1"), "Kalendář");
    EXPECT_TRUE(w.click("tabs-tab-2"));
    EXPECT_EQ(selected, 2u);
    // The selected tab is marked by a heavier weight, which shows that the bar was rebuilt with
    // the new index.
    EXPECT_EQ(w.find("tabs-tab-2")->style.text.weight, 600.f);
    w.keystrokes("right"); // wraps to the first
    EXPECT_EQ(selected, 0u);
    // From the first tab, left wraps to the last, 2, and a second left gives 1.
    w.keystrokes("left left");
    EXPECT_EQ(selected, 1u);
}

TEST(Button, CustomPressedShadowAndOverrides) {
    Fixture f;
    // Four clearly different colours, so a mix-up between background, text, hover and pressed
    // cannot pass unnoticed.
    const gui::Hsla back{0.3f, 0.5f, 0.9f, 1}, text{0.3f, 0.5f, 0.3f, 1}, over{0, 0, 0.8f, 1},
        down{0, 0, 0.6f, 1};
    auto w = f.open([&](gui::Window&, gui::App&) {
        // Built as a named variable because its overrides are assigned one by one; it is then
        // moved into the row below.
        Button shell("shell");
        shell.overrides().pad_left = 0;
        shell.overrides().pad_right = 0;
        shell.overrides().auto_height = true;
        shell.overrides().radius = 0;
        shell.overrides().line_height = gui::relative(2);
        shell.overrides().cursor = gui::CursorStyle::Arrow;
        return gui::AnyElement(
            gui::div()
                .flex_row()
                .items_start()
                .gap(8)
                .child(Button("custom")
                           .label("A")
                           .custom({back, text, over, down, true})
                           .on_click([](gui::Window&, gui::App&) {}))
                .child(Button("plain")
                           .label("A")
                           .custom({back, text, over})
                           .on_click([](gui::Window&, gui::App&) {}))
                .child(std::move(shell).child(
                    gui::div().id("inner").w(gui::px(120)).h(gui::px(50)).child("Obsah"))));
    });
    auto custom = w.find("custom");
    EXPECT_EQ(custom->style.background->color, back);
    EXPECT_EQ(custom->style.text.color, text);
    // The last value given to custom() asks for the shadow; "plain" leaves it out, along with the
    // pressed colour, and gets none.
    EXPECT_EQ(custom->style.shadows.size(), 1u);
    EXPECT_TRUE(w.find("plain")->style.shadows.empty());

    // Hover, then press: the pressed colour; without one the hover colour stays.
    for (auto [id, pressed] : {std::pair{"custom", down}, std::pair{"plain", over}}) {
        // Ends with the button released, so the next round does not start in the middle of a
        // press.
        gui::Point at = w.bounds(id).center();
        w.mouse_move(at);
        EXPECT_EQ(w.find(id)->style.background->color, over) << id;
        w.mouse_down(at);
        // The press must be drawn before the style is looked up, or the colour from before it
        // could be read.
        w.draw();
        EXPECT_EQ(w.find(id)->style.background->color, pressed) << id;
        w.mouse_up(at);
    }

    // The shell grows to its content rather than being a square icon button.
    auto shell = w.find("shell");
    // With the side padding set to 0, the width is the content's 120 plus one pixel of border on
    // each side; the automatic height gives 50 + 2 likewise.
    EXPECT_FLOAT_EQ(shell->bounds.size.width, 120 + 2); // the kit's 1-px border
    EXPECT_FLOAT_EQ(shell->bounds.size.height, 50 + 2);
    EXPECT_EQ(shell->style.cursor, gui::CursorStyle::Arrow);
    EXPECT_EQ(shell->style.corner_radii.top_left, 0.f);
    EXPECT_EQ(shell->style.text.line_height, gui::relative(2));
}

// The tab has no label here; its text comes from the child, and a click on the child must count as
// one click on the tab.
TEST(Tab, HoldsChildren) {
    Fixture f;
    int clicks = 0;
    auto w = f.open([&](gui::Window&, gui::App&) {
        return gui::AnyElement(gui::div().flex_row().child(
            Tab("t")
                .selected()
                .on_click([&](gui::Window&, gui::App&) { ++clicks; })
                .child(gui::div().id("t-box").text_size(20).child("Soubory"))));
    });
    EXPECT_EQ(w.text("t"), "Soubory");
    EXPECT_EQ(w.find("t")->style.text.weight, 600.f);
    EXPECT_TRUE(w.click("t-box"));
    EXPECT_EQ(clicks, 1);
}
