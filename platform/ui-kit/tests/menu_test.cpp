/*
 * Drives dropdowns, submenus, context menus, popovers, split buttons and dialogs through a
 * gui::TestWindow, and checks the pure geometry of place_popup without one. A test opens a view
 * through Fixture, acts with clicks, keystrokes or the test clock, then looks elements up by id
 * and compares bounds, text, focus or pixels. Ids follow from the control and a position: item
 * numbers start at 0 and count headings and separators, submenus add "-sub-1", and dialogs are
 * numbered by their place in the stack. View callbacks write into fixture members or captured
 * locals, which are declared before the window so that they outlive it.
 */
#include "support.hpp"
#include "kit/input.hpp"
#include "kit/menu.hpp"

#include <gtest/gtest.h>

using namespace kit;
using support::Fixture;

namespace {

// MenuFixture handles this action on the app, ActionsGoToTheTarget on an element. Both register it
// on their own app before a menu names it.
UI_ACTION(Archive, "test::Archive", "Archive");

// A dropdown with every kind of entry and a context-menu area.
struct MenuFixture : Fixture {
    // Tags of the chosen entries in order. The app-wide Archive handler adds "action" here too, so
    // a single list shows whether a choice ran a plain handler or dispatched an action.
    std::vector<std::string> chosen;
    // Filled by the dropdown alone; the context menu in the same view has no on_open_change.
    std::vector<bool> open_changes;
    // Counts runs of the menu builder, not draws of the window. Both menus of the view raise it.
    int builds = 0;
    // Declared last on purpose: the view captures this, so the members above must exist before
    // make() opens the window and must still exist while it is destroyed.
    gui::TestWindow w;

    MenuFixture() : w(make()) {}

    // The returned closure keeps the fixture's address, so a MenuFixture must stay where it was
    // built while its window lives. The view calls builder() whenever it is drawn, but builds
    // rises when a menu runs the closure.
    MenuBuilder builder() {
        return [this](PopupMenu& m, gui::Window&, gui::App&) {
            ++builds;
            // The handlers outlive this call, so s is copied into each one. The submenu's closure
            // copies pick itself for the same reason: it runs later, when the submenu opens and
            // this local is gone.
            auto pick = [this](std::string s) {
                return [this, s](gui::Window&, gui::App&) { chosen.push_back(s); };
            };
            // Calls such as icon, hint, disabled and checked apply to the entry added just before
            // them, so their place in the chain matters. The resulting numbers are heading 0,
            // Odpovědět 1, Přeposlat 2, separator 3, Důležité 4, the submenu 5 and Archivovat 6;
            // adding or moving a line shifts the ids used in the tests below.
            m.heading("Zpráva")
                .entry("Odpovědět", pick("reply"))
                .icon("reply")
                .hint("R")
                .entry("Přeposlat", pick("forward"))
                .disabled()
                .separator()
                .entry("Důležité", pick("flag"))
                .checked()
                .submenu("Přesunout",
                         [pick](PopupMenu& sub, gui::Window&, gui::App&) {
                             sub.entry("Koš", pick("trash")).entry("Archiv", pick("archive"));
                         })
                .entry("Archivovat", Archive());
        };
    }

    // Runs while w is being initialised, so it may use the Fixture base and the members above w,
    // but not w itself.
    gui::TestWindow make() {
        t.app().register_action<Archive>();
        // This binding is where the "E" shown beside Archivovat comes from; that entry sets no
        // hint of its own.
        t.app().bind_keys({gui::KeyBinding::make<Archive>("e")});
        // Handled on the app and not on an element, so the action is recorded without any element
        // of the view listening for it.
        t.app().on_action<Archive>(
            [this](const Archive&, gui::App&) { chosen.push_back("action"); });
        return open([this](gui::Window&, gui::App&) {
            return gui::AnyElement(
                gui::div()
                    .flex_col()
                    .gap(8)
                    .child(DropdownMenu("more")
                               .trigger(Button("more-button").label("Více").chevron())
                               .menu(builder())
                               .on_open_change([this](bool open, gui::Window&, gui::App&) {
                                   open_changes.push_back(open);
                               }))
                    .child(ContextMenu("area")
                               .child(gui::div()
                                          .id("area-body")
                                          .w(gui::px(200))
                                          .h(gui::px(80))
                                          .child("Oblast"))
                               .menu(builder())));
        });
    }
};

} // namespace

TEST(Menu, OpenedAndChosenByMouse) {
    MenuFixture f;
    // A closed menu has no element at all, so find() tells open from closed.
    EXPECT_FALSE(f.w.find("more-menu"));
    EXPECT_TRUE(f.w.click("more-button"));
    ASSERT_TRUE(f.w.find("more-menu"));
    EXPECT_EQ(f.builds, 1);
    // Under the trigger.
    EXPECT_GE(f.w.bounds("more-menu").top(), f.w.bounds("more-button").bottom());
    // text() joins the label and the hint without a space.
    EXPECT_EQ(f.w.text("more-menu-item-1"), "OdpovědětR");
    EXPECT_EQ(f.w.text("more-menu-item-6"), "ArchivovatE"); // the hint is the action's key

    // click() returns true because the entry is there to be pressed, which says nothing about its
    // handler. The empty list on the next line is what proves that the handler did not run.
    EXPECT_TRUE(f.w.click("more-menu-item-2")); // disabled: nothing, the menu stays
    EXPECT_TRUE(f.chosen.empty());
    ASSERT_TRUE(f.w.find("more-menu"));

    // Hovering a submenu opens it beside the entry.
    f.w.mouse_move(f.w.bounds("more-menu-item-5").center());
    // The level is numbered, not the entry: the submenu of item 5 is "sub-1", and its own items
    // start again from 0.
    ASSERT_TRUE(f.w.find("more-menu-sub-1"));
    EXPECT_GE(f.w.bounds("more-menu-sub-1").left(), f.w.bounds("more-menu-item-5").right());
    // Item 1 of the submenu is Archiv, which records "archive". A choice made at this depth closes
    // the whole chain, so the parent menu must be gone as well.
    EXPECT_TRUE(f.w.click("more-menu-sub-1-item-1"));
    EXPECT_EQ(f.chosen, (std::vector<std::string>{"archive"}));
    EXPECT_FALSE(f.w.find("more-menu"));
    // One opening and one closing. Neither the press on the disabled entry nor the submenu's
    // opening was reported as a change.
    EXPECT_EQ(f.open_changes, (std::vector<bool>{true, false}));

    // Built again on every opening; a press outside dismisses it.
    f.w.click("more-button");
    // Exactly one more than after the first opening, so hovering, opening the submenu and pressing
    // entries did not run the builder again.
    EXPECT_EQ(f.builds, 2);
    f.w.click({400, 300});
    EXPECT_FALSE(f.w.find("more-menu"));
}

TEST(Menu, DrivenByKeys) {
    MenuFixture f;
    f.w.click("more-button");
    f.w.keystrokes("escape");
    EXPECT_FALSE(f.w.find("more-menu"));
    // Focus went back to the trigger: Enter opens the menu again.
    f.w.keystrokes("enter");
    ASSERT_TRUE(f.w.find("more-menu"));
    // Down skips the heading, the disabled entry and the separator.
    f.w.keystrokes("down down");
    // The first Down lands on item 1 and the second on item 4, passing 2 and 3. The highlight is
    // read from the style: the current entry has a background set.
    EXPECT_TRUE(f.w.find("more-menu-item-4")->style.background);
    // From item 4 Down reaches 5, the submenu's entry, and Right opens it.
    f.w.keystrokes("down right");
    ASSERT_TRUE(f.w.find("more-menu-sub-1"));
    // Left closes the submenu and leaves the parent open, which the End and Enter below depend on.
    f.w.keystrokes("down left");
    EXPECT_FALSE(f.w.find("more-menu-sub-1"));
    f.w.keystrokes("end enter"); // the last entry dispatches its action
    EXPECT_EQ(f.chosen, (std::vector<std::string>{"action"}));
    // The first Enter goes to the trigger, which got focus back when the menu closed, and reopens
    // the menu. With no entry current yet, Up goes to item 6, and the second Enter dispatches the
    // action again.
    f.w.keystrokes("enter up enter"); // wraps from the top to the last
    EXPECT_EQ(f.chosen, (std::vector<std::string>{"action", "action"}));
    // In a freshly opened menu Down starts at the first entry that can be chosen, item 1, because
    // the heading at 0 is passed over.
    f.w.keystrokes("enter down enter");
    EXPECT_EQ(f.chosen.back(), "reply");
}

TEST(Menu, ContextMenuAtThePointer) {
    MenuFixture f;
    gui::Point at = f.w.bounds("area-body").center();
    f.w.click(at, gui::MouseButton::Right);
    auto menu = f.w.find("context-menu-area");
    ASSERT_TRUE(menu);
    // The menu's corner lies exactly on the pointer, with no gap, as there is room below and to
    // the right of it here.
    EXPECT_EQ(menu->bounds.origin, at);
    f.w.click("context-menu-area-item-4");
    // Item 4 is the checked entry; the check mark does not keep it from being chosen like any
    // other.
    EXPECT_EQ(f.chosen, (std::vector<std::string>{"flag"}));
    EXPECT_FALSE(f.w.find("context-menu-area"));
}

// A right click inside content with a context menu of its own, inside other
// such content, opens the innermost menu alone; its entry closes it.
TEST(Menu, TheInnermostContextMenuOpensAlone) {
    Fixture f;
    std::vector<std::string> chosen;
    // Makes a builder that records which menu was used. name is copied because the builder and its
    // handler run long after menu_of has returned, while chosen is shared by reference.
    auto menu_of = [&](std::string name) {
        return [&chosen, name](PopupMenu& m, gui::Window&, gui::App&) {
            m.entry("Smazat", [&chosen, name](gui::Window&, gui::App&) { chosen.push_back(name); });
        };
    };
    auto w = f.open([&](gui::Window&, gui::App&) {
        return gui::AnyElement(
            ContextMenu("outer")
                .menu(menu_of("outer"))
                .child(gui::div().id("bubble").w(gui::px(300)).h(gui::px(100)).child(
                    ContextMenu("inner")
                        .menu(menu_of("inner"))
                        .child(gui::div().id("text").w(gui::px(200)).h(gui::px(40))))));
    });
    // The point lies inside both areas, so both menus could answer this press.
    w.click(w.bounds("text").center(), gui::MouseButton::Right);
    ASSERT_TRUE(w.find("context-menu-inner"));
    EXPECT_FALSE(w.find("context-menu-outer")) << "the menu around opens too";
    ASSERT_TRUE(w.click("context-menu-inner-item-0"));
    EXPECT_EQ(chosen, (std::vector<std::string>{"inner"}));
    EXPECT_FALSE(w.find("context-menu-inner"));
    EXPECT_FALSE(w.find("context-menu-outer"));
    // Outside the inner content, the outer menu.
    w.click({250, 80}, gui::MouseButton::Right);
    // The point is to the right of and below the 200 by 40 text but still inside the 300 by 100
    // bubble, so the outer area alone is under it.
    EXPECT_TRUE(w.find("context-menu-outer"));
    EXPECT_FALSE(w.find("context-menu-inner"));
}

// The window is 600 high, so the limit of 200 and not the window's edge is what bounds the menu.
TEST(Menu, ScrollsBeyondItsMaximumHeight) {
    Fixture f;
    auto w = f.open(
        [&](gui::Window&, gui::App&) {
            return gui::AnyElement(DropdownMenu("long")
                                      .trigger(Button("long-button").label("Složky"))
                                      .menu([](PopupMenu& m, gui::Window&, gui::App&) {
                                          // There is no heading or separator, so item numbers
                                          // equal i and the last entry is item 39.
                                          for (int i = 0; i < 40; ++i)
                                              m.entry("Složka " + std::to_string(i), Handler{});
                                          m.max_height(200);
                                      }));
        },
        {480, 600});
    w.click("long-button");
    EXPECT_LE(w.bounds("long-menu").size.height, 200.f);
    w.keystrokes("end");
    // The last entry was scrolled into view.
    auto last = w.bounds("long-menu-item-39");
    // Had the list not scrolled, item 39 would lie far below the panel. The half unit allows for
    // rounding of the scroll offset.
    EXPECT_LE(last.bottom(), w.bounds("long-menu").bottom() + 0.5f);
}

// A menu given a width keeps it, however long an entry's label; without one
// it grows from its minimum with the entries, up to its widest when it has one.
TEST(Menu, AGivenWidthHoldsWhateverTheEntries) {
    const std::string longest = "Položka s velmi dlouhým názvem, který se do šířky nevejde";
    // Mode 0 fixes the width at 150, mode 1 sets a minimum of 150 alone, and mode 2 adds a maximum
    // of 200. Mode 1 must end up wider than 200: that shows the long label really needs more room,
    // so the 200 found in mode 2 comes from the cap and not from the label.
    for (const int mode : {0, 1, 2}) {
        const bool fixed = mode == 0;
        // A new fixture and window for every mode, so no open menu or measured width carries over
        // to the next. The window is 800 wide to keep its edge from limiting the growth.
        Fixture f;
        auto w = f.open(
            [&](gui::Window&, gui::App&) {
                return gui::AnyElement(DropdownMenu("sized")
                                           .trigger(Button("sized-button").label("Menu"))
                                           .menu([&](PopupMenu& m, gui::Window&, gui::App&) {
                                               m.entry("Krátká", Handler{});
                                               m.entry(longest, Handler{});
                                               if (fixed)
                                                   m.width(150);
                                               else
                                                   m.min_width(150);
                                               if (mode == 2)
                                                   m.max_width(200);
                                           }));
            },
            {800, 400});
        w.click("sized-button");
        ASSERT_TRUE(w.find("sized-menu")) << mode;
        if (fixed)
            EXPECT_FLOAT_EQ(w.bounds("sized-menu").size.width, 150.f);
        else if (mode == 2)
            EXPECT_FLOAT_EQ(w.bounds("sized-menu").size.width, 200.f);
        else
            EXPECT_GT(w.bounds("sized-menu").size.width, 200.f);
    }
}

// Calls place_popup directly with a window of 400 by 300. A popup goes on the wanted side, flips
// when it doesn't fit there but does on the other, and is then pushed inside the window.
TEST(Menu, PlacementFlipsAndShiftsInward) {
    const gui::Size win{400, 300};
    struct Case {
        const char* what;
        gui::Bounds trigger;
        // The preferred side; the expected point shows whether it was kept.
        PopupSide side;
        gui::Size panel;
        gui::Point expected;
    };
    // Worked through: below a trigger ending at 30, y is 30 + 4 = 34. A trigger at 250 leaves too
    // little room below, so y is 250 - 4 - 120 = 126. With a panel 160 high and a trigger from 130
    // to 150, there is 126 above and 146 below; below wins and 154 is pushed up to 300 - 160 =
    // 140. To the left of a trigger at 250, x is 250 - 4 - 100 = 146.
    for (const auto& c : std::vector<Case>{
             {"room below", {{10, 10}, {50, 20}}, PopupSide::Below, {100, 120}, {10, 34}},
             {"flips above", {{10, 250}, {50, 20}}, PopupSide::Below, {100, 120}, {10, 126}},
             {"shifted in from the right",
              {{350, 10}, {40, 20}},
              PopupSide::Below,
              {100, 120},
              {300, 34}},
             {"no room either way: the larger side, shifted up",
              {{10, 130}, {50, 20}},
              PopupSide::Below,
              {100, 160},
              {10, 140}},
             {"a point near the corner",
              {{390, 290}, {0, 0}},
              PopupSide::Below,
              {100, 120},
              {300, 166}},
             {"room to the right", {{10, 50}, {100, 30}}, PopupSide::Right, {100, 120}, {114, 50}},
             {"flips to the left", {{250, 50}, {100, 30}}, PopupSide::Right, {100, 120}, {146, 50}},
             {"shifted up from the bottom",
              {{10, 250}, {100, 30}},
              PopupSide::Right,
              {100, 120},
              {114, 180}},
             {"taller than the window",
              {{10, 10}, {50, 20}},
              PopupSide::Below,
              {100, 400},
              {10, 0}},
         }) {
        // The last argument is the gap between trigger and panel, counted on whichever side is
        // taken.
        gui::Point p = place_popup(c.trigger, c.panel, win, c.side, 4);
        EXPECT_EQ(p, c.expected) << c.what;
        // The near edges hold for every case: a panel 400 high in a window of 300 would be pushed
        // to -100, but stops at 0 so that its top stays visible.
        EXPECT_GE(p.x, 0) << c.what;
        EXPECT_GE(p.y, 0) << c.what;
        // A panel taller than the window must stick out at the bottom, so the far edges are
        // checked for the others alone.
        if (c.panel.height <= win.height) {
            EXPECT_LE(p.x + c.panel.width, win.width) << c.what;
            EXPECT_LE(p.y + c.panel.height, win.height) << c.what;
        }
    }
}

// Menus near the window's edges: above a trigger at the bottom, a submenu to
// the left of a menu at the right edge, a context menu above the pointer, all
// inside the window.
TEST(Menu, StaysInsideTheWindow) {
    Fixture f;
    // Shared by the dropdown and the context menu. Items 0 to 4 are plain, and the submenu is
    // therefore item 5.
    auto build = [](PopupMenu& m, gui::Window&, gui::App&) {
        for (int i = 0; i < 5; ++i)
            m.entry("Položka " + std::to_string(i), Handler{});
        m.submenu("Další", [](PopupMenu& sub, gui::Window&, gui::App&) {
            sub.entry("Jedna", Handler{}).entry("Dvě", Handler{});
        });
    };
    auto w = f.open([&](gui::Window&, gui::App&) {
        // The area nearly fills the window of 480 by 360 and pushes the button into its bottom
        // right corner. There the menu has no room below and its submenu none to the right.
        return gui::AnyElement(ContextMenu("area").menu(build).child(
            gui::div()
                .id("area-body")
                .w(gui::px(464))
                .h(gui::px(344))
                .flex_col()
                .justify_end()
                .items_end()
                .child(
                    DropdownMenu("low").trigger(Button("low-button").label("Dole")).menu(build))));
    });
    const gui::Bounds window{{0, 0}, {480, 360}};
    // Reads the bounds afresh at each call, so it must be called while the element is shown.
    auto inside = [&](std::string_view id) {
        gui::Bounds b = w.bounds(id);
        return b.left() >= 0 && b.top() >= 0 && b.right() <= window.right() &&
               b.bottom() <= window.bottom();
    };
    w.click("low-button");
    ASSERT_TRUE(w.find("low-menu"));
    // The menu flipped to above its button.
    EXPECT_LE(w.bounds("low-menu").bottom(), w.bounds("low-button").top());
    EXPECT_TRUE(inside("low-menu"));
    w.mouse_move(w.bounds("low-menu-item-5").center());
    ASSERT_TRUE(w.find("low-menu-sub-1"));
    // Compared with the menu's left edge and not the entry's, so the submenu must clear the whole
    // panel.
    EXPECT_LE(w.bounds("low-menu-sub-1").right(), w.bounds("low-menu").left());
    EXPECT_TRUE(inside("low-menu-sub-1"));
    // Escape closes one level at a time: first the submenu, then the menu. The dropdown has to be
    // gone before the right click below.
    w.keystrokes("escape escape");
    EXPECT_FALSE(w.find("low-menu"));

    // With 20 left under the pointer the menu cannot open downwards, so its bottom edge must end
    // at the pointer or higher.
    gui::Point at{20, window.bottom() - 20};
    w.click(at, gui::MouseButton::Right);
    ASSERT_TRUE(w.find("context-menu-area"));
    EXPECT_TRUE(inside("context-menu-area"));
    EXPECT_LE(w.bounds("context-menu-area").bottom(), at.y);
}

TEST(Popover, OpensFocusesAndDismisses) {
    Fixture f;
    // Collects what on_open_change reports, to be compared as a whole at the end.
    std::vector<bool> changes;
    auto w = f.open([&](gui::Window&, gui::App&) {
        return gui::AnyElement(gui::div().flex_col().gap(8).child(
            Popover("pop")
                .trigger(Button("pop-button").label("Filtr"))
                .width(240)
                .content([](gui::Window&, gui::App&) {
                    return gui::AnyElement(gui::div().id("pop-body").child("Obsah"));
                })
                .on_open_change([&](bool v, gui::Window&, gui::App&) { changes.push_back(v); })));
    });
    w.click("pop-button");
    ASSERT_TRUE(w.find("pop-popover"));
    EXPECT_FLOAT_EQ(w.bounds("pop-popover").size.width, 240);
    EXPECT_EQ(w.text("pop-body"), "Obsah");
    w.click("pop-body"); // inside: stays
    EXPECT_TRUE(w.find("pop-popover"));
    w.keystrokes("escape");
    EXPECT_FALSE(w.find("pop-popover"));
    w.keystrokes("enter"); // focus is back on the trigger
    EXPECT_TRUE(w.find("pop-popover"));
    w.click({400, 300});
    EXPECT_FALSE(w.find("pop-popover"));
    // Button, Escape, Enter and the outside press give one report each; the press inside the
    // content gives none.
    EXPECT_EQ(changes, (std::vector<bool>{true, false, true, false}));
}

// Every layer a button opened closes on a second press of that button, and
// the keyboard goes back to where the user was typing, not onto the button:
// a dropdown, a popover of a focusable button, a menu a view opens itself
// under its own button (as a user menu does), and a split button's menu.
TEST(Menu, ASecondPressOfItsButtonClosesItAndGivesTheKeysBack) {
    Fixture f;
    gui::FocusHandle typing;
    // State of the menu that the view runs itself. It is shared with menu_element and must survive
    // redraws, so it lives outside the view function.
    auto own = std::make_shared<MenuStack>();
    // Probe writes the button's bounds here, and open_menu reads them to place the menu. They are
    // known once the button has been drawn, which has happened by the time it can be clicked.
    auto own_button = std::make_shared<gui::Bounds>();
    // What the view wants, as opposed to own->open(), which tells whether the stack already holds
    // a menu. The view function brings the two into line at each draw.
    bool own_open = false;
    int own_clicks = 0;
    const MenuBuilder entries = [](PopupMenu& m, gui::Window&, gui::App&) {
        m.entry("Jedna", [](gui::Window&, gui::App&) {});
    };
    auto w = f.open([&](gui::Window& win, gui::App& app) {
        auto row = gui::div().flex_row().gap(8);
        row.child(gui::div().id("typing").w(gui::px(80)).h(gui::px(20)).track_focus(typing));
        row.child(DropdownMenu("drop").trigger(Button("drop-button").label("Menu")).menu(entries));
        row.child(Popover("pop").trigger(Button("pop-button").icon("smile")).content(
            [](gui::Window&, gui::App&) { return gui::AnyElement(gui::div().id("pop-body").child("Obsah")); }));
        row.child(SplitButton("split").label("Schůzka").menu(entries));
        row.child(Probe(gui::AnyElement(gui::div()
                                            .id("own-button")
                                            .w(gui::px(40))
                                            .h(gui::px(20))
                                            .on_click([&](const gui::ClickEvent&, gui::Window&, gui::App&) {
                                                // A press that reached the button while its menu was
                                                // closing would set own_open again and bring the
                                                // menu straight back; the counter makes such a press
                                                // visible.
                                                ++own_clicks;
                                                own_open = true;
                                            })),
                        own_button));
        auto root = gui::div().size_full().child(std::move(row));
        if (own_open) {
            // The view is drawn many times while the menu is open. Without this check each draw
            // would open the menu anew and lose its current entry and submenus.
            if (!own->open())
                open_menu(*own, entries, *own_button, win, app);
            root.child(menu_element(
                own, "own-menu", [&](bool o, gui::Window&, gui::App&) { own_open = o; }, typing, win,
                app));
        } else {
            // Dismissal just clears own_open through the callback above. Emptying the levels here
            // makes own->open() false, so that the next opening builds a new menu.
            own->levels.clear();
        }
        return gui::AnyElement(std::move(root));
    });
    struct Case {
        const char* button;
        const char* layer;
    };
    // All four share one window, so a layer left open by one case would disturb the next.
    for (const Case& c : {Case{"drop-button", "drop-menu"}, Case{"pop-button", "pop-popover"},
                          Case{"own-button", "own-menu"}, Case{"split-more", "split-menu"}}) {
        // Puts focus back in the field before each case, so the final check tests where this layer
        // returned the keys and not what an earlier one left behind.
        w.window().focus(typing);
        w.draw();
        ASSERT_TRUE(w.click(c.button)) << c.button;
        w.draw();
        ASSERT_TRUE(w.find(c.layer)) << c.button << " opens nothing";
        // The layer must really take focus; otherwise the check after closing would pass without
        // anything having been given back.
        EXPECT_FALSE(w.window().is_focused(typing)) << c.layer << " takes no keys";
        ASSERT_TRUE(w.click(c.button)) << c.button;
        w.draw();
        EXPECT_FALSE(w.find(c.layer)) << "a second press of " << c.button << " leaves " << c.layer << " open";
        EXPECT_TRUE(w.window().is_focused(typing))
            << "after " << c.layer << " the keys are not where the user typed";
    }
    // own-button is pressed twice in the loop, yet its handler ran once: the second press was used
    // up by closing the menu.
    EXPECT_EQ(own_clicks, 1) << "the press that closed the menu reached its button";
}

// A popover whose caller keeps the state: it shows what the caller says,
// and its trigger and a press outside only ask.
TEST(Popover, HeldOpenFollowsItsCaller) {
    Fixture f;
    // open is the caller's state, which the popover is given at every draw. refuse makes the
    // callback ignore a request, so that the request and the state can differ.
    bool open = false, refuse = false;
    auto w = f.open([&](gui::Window&, gui::App&) {
        return gui::AnyElement(gui::div().size_full().child(
            Popover("held")
                .trigger(Button("held-button").label("Menu"))
                .open(open)
                .content([](gui::Window&, gui::App&) {
                    return gui::AnyElement(gui::div().id("held-body").child("Obsah"));
                })
                .on_open_change([&](bool v, gui::Window&, gui::App&) {
                    if (!refuse)
                        open = v;
                })));
    });
    // A plain local changed outside any event tells the window nothing, so the explicit draw is
    // what makes the popover notice it. The same holds where open is cleared at the end.
    open = true;
    w.draw();
    EXPECT_TRUE(w.find("held-popover")) << "opened from outside";
    w.click({400, 300});
    // The outside press went through on_open_change, and the callback wrote false. The popover
    // then vanished because the caller agreed.
    EXPECT_FALSE(open);
    EXPECT_FALSE(w.find("held-popover"));
    refuse = true;
    // The trigger asks for true, the callback drops it and open stays false. The extra draw would
    // reveal a popover that had opened on its own.
    w.click("held-button");
    w.draw();
    EXPECT_FALSE(w.find("held-popover")) << "a wish the caller refuses changes nothing";
    refuse = false;
    w.click("held-button");
    EXPECT_TRUE(w.find("held-popover"));
    open = false;
    w.draw();
    EXPECT_FALSE(w.find("held-popover")) << "closed from outside";
}

// The card alone: the popover's look at its own width, and a press outside
// that calls the dismissal while one inside does not.
TEST(Popover, CardWithoutTriggerIsDismissedByAPressOutside) {
    Fixture f;
    // The callback counts and changes nothing in the view, so the card stays drawn and presses are
    // told apart by the count alone.
    int dismissed = 0;
    auto w = f.open([&](gui::Window& win, gui::App& app) {
        return gui::AnyElement(gui::div().size_full().child(popover_card(
            "card", 300.f, 16, gui::AnyElement(gui::div().id("card-body").child("Obsah")),
            [&](gui::Window&, gui::App&) { ++dismissed; }, win, app)));
    });
    EXPECT_FLOAT_EQ(w.bounds("card").size.width, 300);
    // The content starts at the 16 handed to popover_card plus 1 more from the card itself, so 17
    // from its left edge.
    EXPECT_FLOAT_EQ(w.bounds("card-body").origin.x - w.bounds("card").origin.x, 16 + 1);
    w.click("card-body");
    EXPECT_EQ(dismissed, 0);
    w.click({600, 500});
    EXPECT_EQ(dismissed, 1);
}

TEST(Dialog, LayerAlertAndConfirm) {
    Fixture f;
    int below = 0;
    std::vector<std::string> log;
    auto w = f.open([&](gui::Window&, gui::App&) {
        return gui::AnyElement(
            Button("below").label("Pod").on_click([&](gui::Window&, gui::App&) { ++below; }));
    });
    auto& win = w.window();
    auto& app = f.t.app();
    // Dialogs opened from the test body, outside any event handler, are wrapped in an update and
    // then settled with run_until_parked() before anything is looked up. The handlers below open
    // theirs directly with the window and app they receive.
    app.begin_update();
    confirm(
        win, app, "Smazat zprávu?", "Zprávu nelze obnovit.", "Smazat",
        [&](gui::Window& w2, gui::App& a) {
            log.push_back("deleted");
            alert(w2, a, "Hotovo", "Zpráva byla smazána.",
                  [&](gui::Window&, gui::App&) { log.push_back("ok"); });
        },
        true, [&](gui::Window&, gui::App&) { log.push_back("cancelled"); });
    app.end_update();
    f.t.run_until_parked();
    ASSERT_TRUE(w.find("dialog-0"));
    // The caller names the confirming button; the cancel label is the kit's own.
    EXPECT_EQ(w.text("dialog-0-cancel"), "Zrušit");
    // The true passed to confirm() gives the confirming button the danger colour of the theme.
    EXPECT_EQ(w.find("dialog-0-ok")->style.background->color,
              col(colors(app).danger_button.background));
    // The overlay keeps presses from the window below.
    w.click(w.bounds("below").center());
    EXPECT_EQ(below, 0);

    w.keystrokes("escape");
    // Escape counts as cancelling and runs the last callback. The list holds nothing else, so the
    // press on the overlay before it did not cancel or confirm anything.
    EXPECT_EQ(log, (std::vector<std::string>{"cancelled"}));
    EXPECT_FALSE(w.find("dialog-0"));

    app.begin_update();
    // Leaves out the two last arguments, so this confirmation has no cancel callback and relies on
    // the defaults.
    confirm(win, app, "Smazat?", "", "Smazat", [&](gui::Window& w2, gui::App& a) {
        log.push_back("deleted");
        alert(w2, a, "Hotovo", "Smazáno.", [&](gui::Window&, gui::App&) { log.push_back("ok"); });
    });
    app.end_update();
    f.t.run_until_parked();
    w.click("dialog-0-ok");
    EXPECT_EQ(log.back(), "deleted");
    // The confirmation has left the stack by now, so the alert opened from its handler takes
    // number 0 again. The same id means a different dialog than before the click.
    ASSERT_TRUE(w.find("dialog-0")); // the alert replaced it
    EXPECT_EQ(w.text("dialog-0-ok"), "OK");
    w.keystrokes("enter"); // focus moved into the alert, onto its only button
    EXPECT_EQ(log.back(), "ok");
    // Zero proves that the confirmation was not still waiting underneath the alert.
    EXPECT_EQ(dialog_count(win, app), 0u);

    // A dialog with content, a close button and stacking.
    app.begin_update();
    // In order: title, width, top offset, close button, closing callback and content. The width
    // and the offset are checked below as 400 and 60.
    open_dialog(win, app,
                {"Nastavení", 400, 60, true,
                 [&](gui::Window&, gui::App&) { log.push_back("closed"); },
                 [](gui::Window&, gui::App&) {
                     return gui::AnyElement(gui::div().id("settings").child("Obsah"));
                 }});
    app.end_update();
    f.t.run_until_parked();
    EXPECT_FLOAT_EQ(w.bounds("dialog-0").size.width, 400);
    EXPECT_FLOAT_EQ(w.bounds("dialog-0").top(), 60);
    // Kept now because the element disappears with the dialog; the dialog without a header is
    // measured against it further down.
    const float content_top = w.bounds("settings").top();
    w.click("dialog-0-close");
    EXPECT_EQ(log.back(), "closed");
    EXPECT_FALSE(w.find("settings"));

    // Without a title or a close button the content starts at the top of the card.
    app.begin_update();
    open_dialog(win, app, {"", 400, 60, false, {}, [](gui::Window&, gui::App&) {
                               return gui::AnyElement(gui::div().id("settings").child("Obsah"));
                           }});
    app.end_update();
    f.t.run_until_parked();
    EXPECT_LT(w.bounds("settings").top(), content_top);
    // With no header the content's offset is the scaled inset of 20 plus 1, measured from the top
    // of the card.
    EXPECT_FLOAT_EQ(w.bounds("settings").top(), w.bounds("dialog-0").top() + scaled(20) + 1);
}

// Focus moves into a dialog, Tab goes round its controls only, and closing
// gives focus back to what had it, also with dialogs stacked.
TEST(Dialog, TrapsFocusAndGivesItBack) {
    Fixture f;
    auto name = InputState::create(f.t.app());
    std::vector<std::string> log;
    auto logger = [&](std::string s) {
        return [&log, s](gui::Window&, gui::App&) { log.push_back(s); };
    };
    // Must be declared before outer, whose content captures it by reference and opens it when B is
    // pressed. It has no content, which leaves the close button as its single control.
    DialogOptions inner{"Vnořený", 300, 120, true, {}, {}};
    DialogOptions outer{
        "Dialog", 400, 40, true, {}, [&](gui::Window&, gui::App&) {
            return gui::AnyElement(
                gui::div()
                    .flex_row()
                    .child(Button("d-a").label("A").on_click(logger("a")))
                    .child(Button("d-b").label("B").on_click([&](gui::Window& w, gui::App& a) {
                        log.push_back("b");
                        open_dialog(w, a, inner);
                    })));
        }};
    auto w = f.open([&](gui::Window&, gui::App&) {
        return gui::AnyElement(gui::div()
                                  .flex_col()
                                  .w(gui::px(200))
                                  .child(input(name, "name"))
                                  .child(Button("below").label("Pod").on_click(logger("below"))));
    });
    auto& win = w.window();
    auto& app = f.t.app();
    // Gives the input focus first, so there is something for the dialogs to give back at the end.
    w.click("name");
    app.begin_update();
    open_dialog(win, app, outer);
    app.end_update();
    f.t.run_until_parked();

    // The first control (the close button) has focus; Tab cycles A, B, close, A.
    w.keystrokes("tab enter");
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    // From A the three tabs go to B, close and A again, so Enter logs a second "a". Had focus left
    // the dialog, the button below could have been pressed instead.
    w.keystrokes("tab tab tab enter");
    EXPECT_EQ(log, (std::vector<std::string>{"a", "a"}));
    w.keystrokes("shift-tab shift-tab enter"); // back round: close, then B
    EXPECT_EQ(log.back(), "b");
    ASSERT_EQ(dialog_count(win, app), 2u);
    // The stacked dialog holds focus: its close button is its only stop.
    w.keystrokes("tab tab enter");
    // Two tabs went round to the same close button, and Enter there closed the upper dialog alone.
    EXPECT_EQ(dialog_count(win, app), 1u);
    w.keystrokes("enter"); // B has focus again and opens the inner dialog once more
    EXPECT_EQ(dialog_count(win, app), 2u);
    // Each Escape closes the topmost dialog, so focus returns first to B in the outer one and then
    // to the input.
    w.keystrokes("escape escape");
    EXPECT_EQ(dialog_count(win, app), 0u);
    // Focus is back in the input, which takes typing again.
    w.keystrokes("x");
    // Exactly "x": none of the keys pressed while the dialogs were open ended up in the input.
    EXPECT_EQ(name.read(app).value(), "x");
    EXPECT_EQ(std::count(log.begin(), log.end(), "below"), 0);
}

// An entry's action goes to the menu's action target, not to where focus was.
TEST(Menu, ActionsGoToTheTarget) {
    Fixture f;
    f.t.app().register_action<Archive>();
    // The same handle is tracked by the element and given to the menu, which is how the entry's
    // action finds its way there.
    gui::FocusHandle target;
    std::vector<std::string> got;
    auto w = f.open([&](gui::Window&, gui::App&) {
        return gui::AnyElement(
            gui::div()
                .flex_col()
                .child(gui::div()
                           .id("target")
                           .track_focus(target)
                           .h(gui::px(20))
                           .w(gui::px(20))
                           .on_action<Archive>([&](const Archive&, gui::Window&, gui::App&) {
                               got.push_back("target");
                           }))
                .child(DropdownMenu("m")
                           .trigger(Button("m-button").label("Menu"))
                           .menu([&](PopupMenu& m, gui::Window&, gui::App&) {
                               // The target is set on the menu while it is being built, so it is
                               // set again at every opening.
                               m.action_target(target).entry("Archivovat", Archive());
                           })));
    });
    w.click("m-button");
    w.click("m-menu-item-0");
    // No handler is registered on the app here, and focus was on the menu's button before. The
    // action can thus be recorded only if it was sent to the target.
    EXPECT_EQ(got, (std::vector<std::string>{"target"}));
    // Choosing the entry also moves focus to the target instead of returning it to the trigger.
    EXPECT_TRUE(w.window().is_focused(target));
}

namespace {

// A dialog whose dropdown trigger has a tooltip.
struct DialogMenuFixture : Fixture {
    // Initialised before the constructor's body runs, so the window is ready when the dialog is
    // opened into it.
    gui::TestWindow w = open([](gui::Window&, gui::App&) { return gui::AnyElement(gui::div().size_full()); });
    DialogMenuFixture() {
        DialogOptions options;
        options.title = "Schůzka";
        options.content = [](gui::Window&, gui::App&) {
            // Tall enough for the menu to open over the dialog's panel.
            return gui::AnyElement(gui::div().h(gui::px(200)).child(
                DropdownMenu("repeat")
                    .trigger(Button("repeat-button").label("Opakování").chevron().tooltip("Další možnosti"))
                    .menu([](PopupMenu& m, gui::Window&, gui::App&) {
                        m.entry("Neopakovat", [](gui::Window&, gui::App&) {})
                            .entry("Každý den", [](gui::Window&, gui::App&) {});
                    })));
        };
        open_dialog(w.window(), t.app(), std::move(options));
        t.run_until_parked();
    }
};

} // namespace

// A dialog's menu is drawn above the dialog, and the trigger's tooltip goes
// when the menu opens instead of covering its first entry.
TEST(Menu, ADialogsMenuDrawsAboveItWithoutTheTooltip) {
    DialogMenuFixture f;
    ASSERT_TRUE(f.w.find("repeat-button"));
    f.w.mouse_move(f.w.bounds("repeat-button").center());
    // Moves the test clock past the tooltip's delay; the draw after it makes the tooltip appear.
    // It has to be seen here, or its absence later would prove nothing.
    f.t.advance_clock(std::chrono::milliseconds(600));
    f.w.draw();
    ASSERT_TRUE(f.w.find("tooltip"));
    ASSERT_TRUE(f.w.click("repeat-button"));
    f.w.draw();
    ASSERT_TRUE(f.w.find("repeat-menu"));
    EXPECT_FALSE(f.w.find("tooltip")) << "the tooltip stays over the opened menu";
    // The pointer still rests on the trigger, so waiting as long again gives the tooltip every
    // chance to return.
    f.t.advance_clock(std::chrono::milliseconds(600));
    f.w.draw();
    EXPECT_FALSE(f.w.find("tooltip")) << "the tooltip came back over the opened menu";

    // The hovered entry shows its highlight: nothing of the dialog covers it.
    ASSERT_LT(f.w.bounds("repeat-menu").bottom(), f.w.bounds("dialog-0").bottom());
    const gui::Point entry = f.w.bounds("repeat-menu-item-1").center();
    // A spot 4 in from the entry's right edge at mid height, away from the label, so the pixel
    // shows the background and not a letter.
    const gui::Point blank{f.w.bounds("repeat-menu-item-1").right() - 4, entry.y};
    // Taken with the menu already open but the pointer still on the trigger, so this is the
    // entry's colour without the highlight.
    const auto closed = f.w.render().at(int(blank.x), int(blank.y));
    f.w.mouse_move(entry);
    f.w.draw();
    const auto shown = f.w.render();
    // A changed pixel means that the highlight reached the screen. Bounds and styles would look
    // the same even if the dialog were painted over the menu.
    EXPECT_NE(shown.at(int(blank.x), int(blank.y)), closed) << "the hovered entry is not seen";
    // The chosen entry closes the menu.
    ASSERT_TRUE(f.w.click("repeat-menu-item-1"));
    EXPECT_FALSE(f.w.find("repeat-menu"));
}
