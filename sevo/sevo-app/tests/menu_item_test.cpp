// Menu entries drawn by the app inside the kit's menus, and the presence dot
// they may lead with.
#include "sevo_app/ui/shared/menu_item.hpp"
#include "sevo_app/ui/shared/status_dot.hpp"
#include "sevo_app/ui/shared/style.hpp"

#include "core_kit/theme.hpp"

#include <kit/kit.hpp>
#include <kit/menu.hpp>
#include <gui/headless.hpp>

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

namespace sui = sevo_app::ui;
using sevo_app::views::Icon;

// A root view whose content is a callback run at every render, so each test can supply its own
// element tree. Items start at the left edge, which keeps a child at its own width, and the 10
// padding keeps it off the window's corner; tests therefore measure against an entry's bounds, not
// the window's.
struct Page {
    std::function<gui::AnyElement(gui::Window&, gui::App&)> body;
    gui::AnyElement render(gui::Window& w, gui::Context<Page>& cx) {
        return gui::div().id("page").size_full().flex_col().items_start().p(10).child(
            body(w, cx.app));
    }
};

// Holds the test application. The kit is initialised and the icon source installed before a test
// opens its first window, so menus and icons can be drawn from the first frame.
struct Fixture {
    gui::TestApp t;
    Fixture() {
        kit::init(t.app());
        t.app().set_asset_source(&sevo_app::assets::Icons::source);
    }
    // SCALE and RAIL are globals that outlive a test. Putting them back here also covers a test
    // that returns early on a failed ASSERT, so the next test still starts at scale 100 and the
    // plain theme.
    ~Fixture() {
        core_kit::SCALE = 100;
        core_kit::RAIL = {};
    }
    // The callback is copied into the window's builder and from there into Page. Whatever it
    // captures by reference must live as long as the window still renders.
    gui::TestWindow open(std::function<gui::AnyElement(gui::Window&, gui::App&)> body) {
        return t.open_window<Page>({600, 500},
                                   [body](gui::Window&, gui::Context<Page>&) { return Page{body}; });
    }
};

// The painted texts and where they lie.
std::map<std::string, gui::Bounds> texts(gui::TestWindow& w) {
    // Keyed by the text itself: a string painted twice keeps the later position, and one that was
    // not painted has no entry. Check with count() first, since operator[] would add an empty
    // rectangle and compare against that.
    std::map<std::string, gui::Bounds> out;
    for (auto& p : w.window().scene().primitives)
        if (auto* t = std::get_if<gui::TextPrim>(&p.kind))
            if (t->layout)
                out[t->layout->text] = gui::Bounds{t->origin, t->layout->size};
    return out;
}

// Gives null when the element is not a plain gui::Div, so callers assert the result before reading
// it. The pointer is borrowed and the element must stay alive while it is used.
gui::Div* as_div(const gui::AnyElement& e) {
    return dynamic_cast<gui::Div*>(e.get());
}

TEST(MenuItem, EntriesInAKitMenu) {
    Fixture f;
    std::vector<std::string> chosen;
    // The text is copied into the handler because the handler runs long after pick has returned;
    // the list is captured by reference so that all entries report to the same one.
    auto pick = [&](std::string what) {
        return [&chosen, what](gui::Window&, gui::App&) { chosen.push_back(what); };
    };
    auto w = f.open([&](gui::Window&, gui::App&) {
        return gui::AnyElement(
            kit::DropdownMenu("msg")
                .trigger(kit::Button("msg-button").label("Zpráva"))
                .menu([&](kit::PopupMenu& m, gui::Window&, gui::App&) {
                    // Sets the handler and appends, so the order of the calls fixes the ids:
                    // "link" is msg-menu-item-0, "plain" 1, "status" 2 and "delete" 3.
                    auto add = [&](kit::MenuItem item, std::string what) {
                        item.handler = pick(what);
                        m.items.push_back(std::move(item));
                    };
                    add(sui::menu_item(sui::icon_mark(Icon::Link, 0x1D1C1D), "Odkaz na zprávu",
                                       0x1D1C1D, std::nullopt, true),
                        "link");
                    add(sui::menu_item_owned(sui::NO_MARK, "Bez značky", "Ctrl+K"), "plain");
                    add(sui::menu_item(sui::status_mark(3), "Nerušit", 0x1D1C1D, std::nullopt,
                                       true),
                        "status");
                    add(sui::menu_item(sui::icon_mark(Icon::Trash, 0xA44B35), "Smazat", 0xA44B35,
                                       std::nullopt, true),
                        "delete");
                }));
    });
    ASSERT_TRUE(w.click("msg-button"));
    EXPECT_EQ(w.text("msg-menu-item-1"), "Bez značkyCtrl+K");

    // Every label starts at the same place, with or without a mark.
    auto at = texts(w);
    ASSERT_TRUE(at.count("Odkaz na zprávu") && at.count("Bez značky") && at.count("Nerušit"));
    EXPECT_FLOAT_EQ(at["Bez značky"].left(), at["Odkaz na zprávu"].left());
    EXPECT_FLOAT_EQ(at["Nerušit"].left(), at["Odkaz na zprávu"].left());
    // The hint sits at the right end: the row's own padding from the entry's edge.
    gui::Bounds entry = w.bounds("msg-menu-item-1");
    EXPECT_NEAR(at["Ctrl+K"].right(), entry.right() - 6 - 4, 1.5);

    // The icons are the app's, tinted with the mark's colour.
    int icons = 0;
    for (auto& p : w.window().scene().primitives)
        if (auto* svg = std::get_if<gui::SvgPrim>(&p.kind))
            if (svg->path == "icons/trash.svg") {
                ++icons;
                // The expected tint is the mark's 0xA44B35 taken byte by byte: 164, 75 and 53,
                // each over 255.
                EXPECT_EQ(svg->color,
                          gui::to_hsla(gui::Rgba{0xA4 / 255.f, 0x4B / 255.f, 0x35 / 255.f, 1}));
                EXPECT_FLOAT_EQ(svg->bounds.size.width, 16);
            }
    // The checks in the loop run only when a matching icon is painted, so this count is what fails
    // when there is none. It also catches one painted twice.
    EXPECT_EQ(icons, 1);

    // Comparing the whole list shows that this click ran one handler, once, and that opening the
    // menu ran none.
    ASSERT_TRUE(w.click("msg-menu-item-3"));
    EXPECT_EQ(chosen, std::vector<std::string>{"delete"});
}

TEST(MenuItem, RowAtTheScaleWithItsCursorAndHint) {
    Fixture f;
    // Set before the window opens, so its first layout already uses this scale.
    core_kit::SCALE = 125;
    auto w = f.open([](gui::Window& win, gui::App& app) {
        return gui::AnyElement(
            gui::div()
                .id("entry")
                .w(gui::px(300))
                .child(sui::menu_item(sui::NO_MARK, "Kopírovat", 0x616061, std::nullopt, false)
                           .custom(win, app)));
    });
    // At 125 percent 40 is 32 scaled up; the offset below is likewise 4 + 16 + 10 = 30 scaled to
    // 37.5.
    EXPECT_FLOAT_EQ(w.bounds("entry").size.height, 40);
    // 5 padding, a 20-pixel slot for the missing mark and a 12.5 gap.
    EXPECT_FLOAT_EQ(texts(w)["Kopírovat"].left() - w.bounds("entry").left(), 37.5f);

    gui::Window& win = w.window();
    gui::App& app = f.t.app();
    // No hint and an empty hint are separate cases: the first gives a row of two children, the
    // second adds a third, empty box. A disabled row keeps the arrow cursor.
    struct Case {
        std::optional<std::string> hint;
        bool enabled;
        std::size_t children;
        gui::CursorStyle cursor;
        std::uint8_t contrast;
    } cases[] = {{std::nullopt, true, 2, gui::CursorStyle::PointingHand, 0},
                 {std::string(), true, 3, gui::CursorStyle::PointingHand, 0},
                 {std::string("Ctrl+C"), false, 3, gui::CursorStyle::Arrow, 0},
                 {std::string("Ctrl+C"), true, 3, gui::CursorStyle::PointingHand, 1}};
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        // Stays set until this row's checks are done, so that the row and the expected colours are
        // made under the same contrast.
        core_kit::RAIL[3] = c.contrast;
        gui::AnyElement row =
            sui::menu_item(sui::NO_MARK, "Kopírovat", 0x616061, c.hint, c.enabled).custom(win, app);
        // Borrowed from row, which has to stay in scope for the checks below.
        gui::Div* d = as_div(row);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->child_elements().size(), c.children) << "an empty hint keeps its box";
        EXPECT_EQ(d->style().cursor, c.cursor);
        EXPECT_EQ(d->style().text.color, sui::style::c(0x616061));
        // The hint in the theme's own grey, whatever the label's colour.
        if (c.hint) {
            // The hint is the last child only where one was given; without it back() would be a
            // different part of the row.
            gui::Div* hint = as_div(d->child_elements().back());
            ASSERT_TRUE(hint);
            EXPECT_EQ(hint->style().text.color, sui::style::c(0x615F61));
        }
        core_kit::RAIL = {};
    }
}

// Each row is checked under both contrasts. Kind 9 gets the colour of kind 0, and an offline dot
// takes the ring of kind 5 whatever its own kind: kind 2 turns from red to grey.
TEST(StatusDot, ColoursRingsAndBar) {
    struct Case {
        sui::StatusKind kind;
        bool online;
        std::uint32_t colour;
        bool ring;
    } cases[] = {
        {0, true, 0x74D13C, false}, {1, true, 0xF0B73A, false}, {2, true, 0xD13438, false},
        {3, true, 0xD13438, false}, {4, true, 0xF0B73A, false}, {5, true, 0x8D8474, true},
        {6, true, 0xD13438, false}, {9, true, 0x74D13C, false}, {2, false, 0x8D8474, true},
    };
    for (std::uint8_t contrast : {0, 1}) {
        core_kit::RAIL[3] = contrast;
        for (const Case& c : cases) {
            TEST_ROW(cases, c);
            gui::Div dot = sui::status_dot(c.kind, c.online, 10);
            const gui::Style& st = dot.style();
            SCOPED_TRACE(::testing::Message()
                         << int(c.kind) << " online " << c.online << " contrast " << int(contrast));
            EXPECT_EQ(st.grow, 0.f);
            EXPECT_EQ(st.shrink, 0.f);
            // Half of the size 10, the least radius that makes the square a full circle.
            EXPECT_GE(st.corner_radii.top_left, 5.f);
            if (c.ring) {
                // A ringed dot carries its colour in the border; its middle is filled with white,
                // or black under contrast.
                EXPECT_EQ(st.background->color, gui::rgb(contrast ? 0x000000 : 0xFFFFFF));
                EXPECT_EQ(st.border_widths.left, 2.f);
                EXPECT_EQ(st.border_color, sui::style::c(c.colour));
            } else {
                EXPECT_EQ(st.background->color, sui::style::c(c.colour));
                EXPECT_EQ(st.border_widths.left, 0.f);
            }
            // The bar belongs to kind 3 alone: kinds 2 and 6 share its red but have no child.
            EXPECT_EQ(dot.child_elements().size(), c.kind == 3 && c.online ? 1u : 0u);
        }
    }
    // This test has no Fixture to restore the theme, so it does so itself.
    core_kit::RAIL = {};
}

// Dot and bar are both odd or both even, which leaves whole pixels on either side: a 15 dot with a
// 9 by 3 bar has 3 left and right and 6 above and below. At size 1 the bar fills the dot.
TEST(StatusDot, BarKeepsTheDotsParity) {
    struct Case {
        float size;
        std::uint32_t scale;
        float dot, bar_w, bar_h;
    } cases[] = {
        {10, 100, 10, 6, 2}, {8, 100, 8, 4, 2},    {9, 100, 9, 5, 1},
        {10, 150, 15, 9, 3}, {22, 100, 22, 12, 4}, {1, 100, 1, 1, 1},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        // The scale is needed only while the dot is built, 10 at 150 giving 15. It is put back
        // before the first ASSERT, which could leave the test early.
        core_kit::SCALE = c.scale;
        gui::Div dot = sui::status_dot(3, true, c.size);
        core_kit::SCALE = 100;
        EXPECT_EQ(dot.style().width, gui::px(c.dot)) << c.size;
        ASSERT_EQ(dot.child_elements().size(), 1u);
        gui::Div* bar = as_div(dot.child_elements()[0]);
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->style().width, gui::px(c.bar_w)) << c.size << " at " << c.scale;
        EXPECT_EQ(bar->style().height, gui::px(c.bar_h)) << c.size << " at " << c.scale;
        EXPECT_EQ(bar->style().background->color, gui::rgb(0xFFFFFF));
    }
}

} // namespace
