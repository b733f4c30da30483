// The shared looks read back from laid-out frames: lengths at two UI scales,
// colours in every kind of theme, and the states of clickable rows.
#include "sevo_app/ui/incall/incall.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/window/hint.hpp"

#include "core_kit/theme.hpp"

#include <kit/kit.hpp>
#include <gui/headless.hpp>

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>

namespace {

namespace style = sevo_app::ui::style;
using sevo_app::views::Icon;

// The root view of each test window. It calls body again on each render instead of keeping a built
// element, so looks made inside body read the current scale and theme whenever the window is drawn
// again.
struct Sheet {
    std::function<gui::AnyElement(gui::App&)> body;
    gui::AnyElement render(gui::Window&, gui::Context<Sheet>& cx) {
        return gui::div().id("sheet").size_full().flex_col().items_start().gap(8).p(8).child(
            body(cx.app));
    }
};

// Resets the two globals the looks read, whatever a test set.
struct Globals {
    // As the base of Fixture this runs after the fixture's own members are gone, so the globals
    // stay as the test set them until the app is destroyed. It also runs when an ASSERT leaves the
    // test early, so a failed case can't pass its scale or theme on to the next.
    ~Globals() {
        core_kit::SCALE = 100;
        core_kit::RAIL = {};
    }
};

struct Fixture : Globals {
    gui::TestApp t;
    Fixture() {
        // The kit is set up and the icon source is in place before a test can open a window,
        // because several looks under test draw icons.
        kit::init(t.app());
        t.app().set_asset_source(&sevo_app::assets::Icons::source);
    }
    // The body is copied into the root view's factory and from there into the Sheet. Locals that a
    // body captures by reference must therefore outlive the window's last draw.
    gui::TestWindow open(std::function<gui::AnyElement(gui::App&)> body) {
        return t.open_window<Sheet>(
            {900, 900}, [body](gui::Window&, gui::Context<Sheet>&) { return Sheet{body}; });
    }
    // Draws the window again after the globals changed.
    void redraw(gui::TestWindow& w) {
        // Writing the globals doesn't touch the window, so it is marked for drawing by hand. The
        // queue is then run dry, so that a following find() reads the new frame.
        w.window().refresh();
        t.run_until_parked();
    }
};

// The theme's colour for a design colour, worked out from the mapping tables
// rather than through the looks' own helper.
gui::Hsla expected(std::uint32_t design, float alpha = 1) {
    // Alpha is cut down to a whole step of 255 to match a colour kept in bytes: 0.7 * 255 is about
    // 178.5, so the result is 178 / 255, about 0.698, and not 0.7. With the default of 1 it stays
    // exactly 1.
    gui::Hsla c = gui::rgb(core_kit::theme_colour(design));
    c.a = std::floor(alpha * 255) / 255;
    return c;
}

::testing::AssertionResult same(gui::Hsla a, gui::Hsla b) {
    // The tolerance absorbs float rounding in the colour conversion but is far below one byte step
    // of 1/255, about 0.0039, so an alpha that is one step off still fails. Hue is compared as a
    // plain number, so 0 and 1 count as different.
    auto near = [](float x, float y) { return std::fabs(x - y) < 1e-4f; };
    if (near(a.h, b.h) && near(a.s, b.s) && near(a.l, b.l) && near(a.a, b.a))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << a.h << ", " << a.s << ", " << a.l << ", " << a.a << ") vs (" << b.h << ", "
           << b.s << ", " << b.l << ", " << b.a << ")";
}

// One sample of each look, with the ids the tests search for. The tab's label goes into an outer
// div with the id "tab", through which its text and height are read. "row-box" is a plain child
// without a text size of its own, so the size read there is the one the row hands down.
gui::AnyElement gallery(gui::App& app) {
    return gui::div()
        .flex_col()
        .items_start()
        .gap(8)
        .child(style::primary_button("primary", "Uložit"))
        .child(style::secondary_button("secondary").label("Zrušit"))
        .child(style::link_button("link", Icon::Link, "Odkaz"))
        .child(style::pill("pill", Icon::Bell, "Upozornění"))
        .child(style::filter_tab("on", "Všichni", true, app))
        .child(style::segment("off", "Zmeškané", false, app))
        .child(style::more_button("more", app))
        .child(style::clickable("row").child(gui::div().id("row-box").child("Řádek")))
        .child(style::rail_row("rail", false).child("Kanál"))
        .child(style::rail_row("rail-on", true).child("Vybraný"))
        .child(gui::div().id("tab").child(style::tab_label(gui::ElementId("tab-soubory"), "Soubory", true)));
}

TEST(Style, LengthsFollowTheScale) {
    struct Case {
        const char* id;
        float (*read)(const gui::Inspected&);
        // The expected values at scale 100 and 150. Most grow by half, as 12 to 18 or 999 to
        // 1498.5, but the border widths stay at 1 in both columns: a hairline is not scaled.
        float at_100, at_150;
    } cases[] = {
        {"primary", [](const gui::Inspected& i) { return i.style.padding.left.value; }, 12, 18},
        {"primary", [](const gui::Inspected& i) { return i.style.padding.right.value; }, 12, 18},
        {"secondary", [](const gui::Inspected& i) { return i.style.padding.left.value; }, 12, 18},
        {"on", [](const gui::Inspected& i) { return i.bounds.size.height; }, 28, 42},
        {"on", [](const gui::Inspected& i) { return i.style.padding.right.value; }, 12, 18},
        {"off", [](const gui::Inspected& i) { return i.style.border_widths.left; }, 1, 1},
        {"off", [](const gui::Inspected& i) { return i.style.border_widths.bottom; }, 1, 1},
        {"on", [](const gui::Inspected& i) { return i.style.corner_radii.top_left; }, 999, 1498.5},
        {"pill", [](const gui::Inspected& i) { return i.style.corner_radii.bottom_right; }, 999,
         1498.5},
        {"rail", [](const gui::Inspected& i) { return i.style.corner_radii.top_right; }, 8, 12},
        {"row", [](const gui::Inspected& i) { return i.style.corner_radii.top_left; }, 0, 0},
        {"row", [](const gui::Inspected& i) { return i.style.padding.top.value; }, 0, 0},
        {"row-box", [](const gui::Inspected& i) { return i.text_style.size; }, 14, 21},
    };
    for (std::uint32_t scale : {100u, 150u}) {
        Fixture f;
        // The scale is set before the window opens, so the first layout already uses it. Each
        // scale gets a fresh fixture, whose end puts the scale back to 100.
        core_kit::SCALE = scale;
        auto w = f.open(gallery);
        for (const Case& c : cases) {
            TEST_ROW(cases, c);
            auto found = w.find(c.id);
            ASSERT_TRUE(found) << c.id;
            EXPECT_FLOAT_EQ(c.read(*found), scale == 100 ? c.at_100 : c.at_150)
                << c.id << " at " << scale;
        }
        // Round chips: the radius always exceeds half the height.
        for (const char* id : {"on", "off", "pill"})
            EXPECT_GT(w.find(id)->style.corner_radii.top_left, w.bounds(id).size.height / 2) << id;
        // The tab's label: its box's text size, seen in the tab's height.
        EXPECT_EQ(w.text("tab"), "Soubory");
        // Only a lower bound: the line has to be taller than its text size, 14 or 14 * 1.5 = 21.
        // The exact size is checked on the label's box in the next test.
        EXPECT_GT(w.bounds("tab").size.height, scale == 100 ? 14 : 21);
    }
}

// Opens the kit's tab to show the label box the helper put into it.
struct OpenTab : kit::Tab {
    // Takes over the finished tab by move, so the helper's result is examined as it was returned.
    // The using line below makes build callable from the test.
    explicit OpenTab(kit::Tab tab) : kit::Tab(std::move(tab)) {}
    using kit::Tab::build;
};

// The label's box sets only its text size; the weight, selected or not, is
// the kit tab's own.
TEST(Style, TabLabelLeavesTheLookToTheKitTab) {
    for (std::uint32_t scale : {100u, 150u}) {
        Fixture f;
        core_kit::SCALE = scale;
        // The window shows an empty div. It is opened only because build needs a window and an
        // app; the tab itself is never laid out in it.
        auto w = f.open([](gui::App&) { return gui::AnyElement(gui::div()); });
        for (bool selected : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "selected " << selected << " at " << scale);
            OpenTab tab(style::tab_label(gui::ElementId("tab-soubory"), "Soubory", selected));
            gui::AnyElement built = tab.build(w.window(), f.t.app());
            // The built element is opened by type: the shell has to be a Div with exactly one
            // child, and that child the label's Div. These steps are ASSERTs because the later
            // lines dereference the pointers and index the children.
            auto* shell = dynamic_cast<gui::Div*>(built.get());
            ASSERT_TRUE(shell);
            ASSERT_EQ(shell->child_elements().size(), 1u);
            auto* label = dynamic_cast<gui::Div*>(shell->child_elements()[0].get());
            ASSERT_TRUE(label);
            // An unset weight is what lets the kit's choice reach the text. A value here, even the
            // normal weight, would override the kit's own for a selected tab.
            EXPECT_FALSE(label->style().text.weight);
            ASSERT_TRUE(label->style().text.size);
            EXPECT_FLOAT_EQ(label->style().text.size->value, 14.0f * float(scale) / 100);
            EXPECT_EQ(label->child_elements().size(), 1u);
        }
    }
}

TEST(Style, ColoursFollowTheTheme) {
    struct Theme {
        const char* name;
        std::array<std::uint8_t, 4> flags;
    } themes[] = {{"light", {0, 0, 0, 0}},
                  {"dark", {0, 1, 0, 0}},
                  {"palette", {0, 0, 4, 0}},
                  {"high contrast", {0, 0, 0, 1}}};
    for (std::uint32_t scale : {100u, 150u}) {
        Fixture f;
        core_kit::SCALE = scale;
        auto w = f.open(gallery);
        // Filled on the first pass of the theme loop and read on the later ones. It starts afresh
        // for each scale.
        gui::Hsla light_text{};
        for (const Theme& theme : themes) {
            // The same window, drawn again: nothing else is needed for the change.
            core_kit::RAIL = theme.flags;
            f.redraw(w);
            SCOPED_TRACE(::testing::Message() << theme.name << " at " << scale);
            const gui::Hsla clear = gui::transparent_black();

            auto on = w.find("on");
            // The accent fill, text and border mark the selected chip, and each is compared with
            // the mapped colour of the current theme, not with the raw design value.
            EXPECT_TRUE(same(on->style.background->color, expected(0xEDF2E1)));
            EXPECT_TRUE(same(on->style.text.color.value(), expected(0x5F7434)));
            EXPECT_TRUE(same(on->style.border_color, expected(0x5F7434)));
            EXPECT_EQ(on->style.text.weight, 600.f);

            auto off = w.find("off");
            // Compared exactly, without the tolerance: an unselected chip has a fully transparent
            // fill. The pointer must not be on the chip here, or the hover fill would be read
            // instead.
            EXPECT_EQ(off->style.background->color, clear);
            EXPECT_TRUE(same(off->style.text.color.value(), expected(0x1D1C1D)));
            EXPECT_TRUE(same(off->style.border_color, expected(0xE6E6E4)));
            EXPECT_FALSE(off->style.text.weight) << "the kit's weight stays";

            EXPECT_TRUE(same(w.find("secondary")->style.border_color, expected(0xE6E6E4)));
            EXPECT_TRUE(same(w.find("more")->style.text.color.value(), expected(0x615F61)));
            EXPECT_TRUE(same(w.find("row")->style.text.color.value(), expected(0x1D1C1D)));
            EXPECT_EQ(w.find("rail")->style.background->color, clear);
            EXPECT_TRUE(same(w.find("rail-on")->style.background->color, expected(0xFDFDFC)));

            // Hovering shows the faint fill on chips and rail rows.
            for (const char* id : {"off", "rail", "rail-on", "more"}) {
                // The pointer goes to the middle of each element before its style is read, so
                // find() returns the hovered look. "rail-on" is in the list too: its selected fill
                // gives way to the hover fill.
                w.mouse_move(w.bounds(id).center());
                EXPECT_TRUE(same(w.find(id)->style.background->color, expected(0xE6E6E4, 0.7f)))
                    << id;
            }
            // The selected chip is the exception and keeps its accent fill under the pointer.
            w.mouse_move(w.bounds("on").center());
            EXPECT_TRUE(same(w.find("on")->style.background->color, expected(0xEDF2E1)));
            // Parks the pointer near the bottom right corner, away from the left-aligned samples,
            // so the next theme's checks start with nothing hovered.
            w.mouse_move({890, 890});

            // Guards against a mapping that ignores the theme. The checks above would still pass
            // then, because expected() reads the same tables, but the text colour would equal the
            // light one.
            if (theme.flags == std::array<std::uint8_t, 4>{})
                light_text = *w.find("row")->style.text.color;
            else
                EXPECT_FALSE(same(*w.find("row")->style.text.color, light_text))
                    << "the theme's own text colour";
        }
    }
}

TEST(Style, ItemStatesAndCursor) {
    Fixture f;
    // The column is held to 300 pixels so that the long text in "plain" has to wrap. The four rows
    // differ in what is set on them: nothing, a pointing cursor, a second text colour, and the
    // rail look.
    auto w = f.open([](gui::App&) {
        return gui::AnyElement(
            gui::div()
                .flex_col()
                .items_start()
                .w(gui::px(300))
                .child(style::clickable("plain").child(
                    gui::div()
                        .id("plain-box")
                        .child("Dlouhý text, který se musí zalomit, protože "
                               "se do řádku nevejde celý najednou.")))
                .child(style::check_row("pointed").pointing().child("Zaškrtnout"))
                .child(style::clickable_b("second").second_text(style::c(0xA44B35)).child("Smazat"))
                .child(style::rail_row("rail", false).child("Kanál")));
    });
    struct Case {
        const char* id;
        gui::CursorStyle cursor;
        std::uint32_t text;
    } cases[] = {{"plain", gui::CursorStyle::Arrow, 0x1D1C1D},
                 {"pointed", gui::CursorStyle::PointingHand, 0x1D1C1D},
                 {"second", gui::CursorStyle::PointingHand, 0xA44B35},
                 {"rail", gui::CursorStyle::PointingHand, 0x1D1C1D}};
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        // Cursor, text colour and fill are all read while the row is hovered, so the colour given
        // through second_text is checked in that state.
        w.mouse_move(w.bounds(c.id).center());
        auto hovered = w.find(c.id);
        EXPECT_EQ(hovered->style.cursor, c.cursor) << c.id;
        EXPECT_TRUE(same(hovered->style.text.color.value(), expected(c.text))) << c.id;
        // Rail rows are left out because they do have a hover fill, which the theme test checks.
        if (std::string(c.id) != "rail") {
            EXPECT_EQ(hovered->style.background->color, gui::transparent_black())
                << c.id << ": no hover fill unless one is set";
        }
    }
    // The content box fills the shell and wraps its text.
    gui::Bounds shell = w.bounds("plain"), box = w.bounds("plain-box");
    EXPECT_FLOAT_EQ(box.size.width, shell.size.width - 2); // inside the kit's hairline border
    // Two lines of 14 pixels at a line height of 1.618 come to about 45.3. A single line is about
    // 22.7, so a shell that failed to grow with its text would not pass.
    EXPECT_GT(shell.size.height, 2 * 14 * 1.618f) << "two or more lines, and the shell grows";
}

TEST(Style, ButtonsClickAndCallTool) {
    Fixture f;
    int calls = 0;
    bool active = false;
    // The body captures active by reference and reads it on each render. The callback flips it and
    // asks for a refresh, and that redraw is what brings the new state into the button.
    auto w = f.open([&](gui::App&) {
        return gui::AnyElement(style::call_tool_button("mic", Icon::Mic, "Mikrofon", "Ztlumit",
                                                      active, [&](gui::Window& win, gui::App&) {
                                                          ++calls;
                                                          active = !active;
                                                          win.refresh();
                                                      }));
    });
    // The visible text is the first of the two strings only; "Ztlumit" does not appear in it.
    EXPECT_EQ(w.text("mic"), "Mikrofon");
    EXPECT_TRUE(same(w.find("mic")->style.text.color.value(), expected(0x1D1C1D)));
    EXPECT_TRUE(w.click("mic"));
    // The click only requests the redraw. Without running the queue here the colour below could
    // still come from the frame before it.
    f.t.run_until_parked();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(same(w.find("mic")->style.text.color.value(), expected(0x5F7434)));
}

TEST(Style, RiseInFadesAndRises) {
    Fixture f;
    core_kit::SCALE = 150;
    auto w = f.open([](gui::App&) {
        // The last argument is the distance to rise in unscaled pixels: 6 at scale 150 gives the 9
        // used in the margin check below.
        return gui::AnyElement(style::rise_in(gui::div().id("said").child("Řečeno"), "said-in", 6));
    });
    struct Step {
        int ms;
        // The times are added up, so the steps look at 0, 70, 140 and 340 ms. Halfway through the
        // 140 ms the opacity is 1 - 0.5^5 = 0.96875, which leaves a top margin of 0.03125 * 9,
        // about 0.28. The last step shows that the end state holds.
        float opacity;
    } steps[] = {{0, 0}, {70, 1 - std::pow(0.5f, 5.f)}, {70, 1}, {200, 1}};
    for (const Step& s : steps) {
        f.t.advance_clock(std::chrono::milliseconds(s.ms));
        // The style is read from a drawn frame, so each clock step needs a draw before find() can
        // show the new opacity.
        w.draw();
        auto said = w.find("said");
        EXPECT_NEAR(said->style.opacity, s.opacity, 1e-4) << s.ms;
        EXPECT_NEAR(said->style.margin.top.value, (1 - s.opacity) * 9, 1e-3) << s.ms;
    }
}

} // namespace

namespace {

// The hint box: padded even around no text, dark in the usual themes and
// white with black text in high contrast.
TEST(Hint, APaddedRoundedBoxInTheThemesColours) {
    struct Case {
        std::uint32_t scale;
        std::uint8_t contrast;
        std::uint32_t box, text;
    };
    // The third case turns on the fourth theme byte, the same one that the high contrast row of
    // the colour test sets.
    for (const Case& c : {Case{100, 0, 0x1D1C1D, 0xFFFFFF}, Case{150, 0, 0x1D1C1D, 0xFFFFFF},
                          Case{100, 1, 0xFFFFFF, 0x000000}}) {
        SCOPED_TRACE(::testing::Message() << c.scale << " " << int(c.contrast));
        Fixture f;
        core_kit::SCALE = c.scale;
        core_kit::RAIL[3] = c.contrast;
        // The hint is created once, after the globals are set, and the body only shows it. A
        // redraw therefore reuses the same entity instead of making a new one.
        auto hint = f.t.app().new_entity<sevo_app::ui::Hint>(
            [](gui::Context<sevo_app::ui::Hint>&) { return sevo_app::ui::Hint(""); });
        auto w = f.open([hint](gui::App&) { return gui::view(hint); });
        w.draw();
        const float k = float(c.scale) / 100;
        const auto box = w.find("hint");
        ASSERT_TRUE(box);
        // With empty text the width is padding alone: 16 at scale 100 and 24 at scale 150. The
        // height has only a lower bound, 8 * k.
        EXPECT_FLOAT_EQ(w.bounds("hint").size.width, 16 * k);
        EXPECT_GT(w.bounds("hint").size.height, 8 * k);
        EXPECT_FLOAT_EQ(box->style.corner_radii.top_left, 8 * k);
        // Compared with the literal colours, not through expected(), so the table's values are the
        // final ones on screen.
        EXPECT_TRUE(same(box->style.background->color, gui::rgb(c.box)));
        EXPECT_TRUE(same(box->style.text.color.value(), gui::rgb(c.text)));
    }
}

} // namespace
