// The mail ribbon's labels, buttons, tabs and groups.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <kit/input.hpp>

#include "durad_ui/ribbon.hpp"
#include "durad_ui/ui.hpp"
#include "views_fixture.hpp"

using durad_ui::ribbon::label_lines;
using Lines = std::vector<std::string>;

TEST(RibbonLabel, SplitsLongLabelsAtTheLastSpace) {
    struct Case {
        const char* label;
        Lines lines;
    };
    const Case cases[] = {
        {"Nová složka", {"Nová složka"}},                         // 11 characters stay whole
        {"Pracovat offline", {"Pracovat", "offline"}},            // 16 split
        {"Odeslat a přijmout vše", {"Odeslat a přijmout", "vše"}}, // the last space only
        {"Zobrazit jako konverzace", {"Zobrazit jako", "konverzace"}},
        {"Přejmenovat", {"Přejmenovat"}},                         // 11 characters in 12 bytes
        {"Nepřečtené/přečtené", {"Nepřečtené/přečtené"}},         // long, no space
        {"Přejmenovat x", {"Přejmenovat", "x"}},                  // 13 characters
        {"Odeslat vše", {"Odeslat vše"}},                         // 11 characters, 12 bytes
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(label_lines(c.label), c.lines) << c.label;
    }
}

TEST(Ribbon, LargeButtonsSmallButtonsAndTabs) {
    views_fixture::ViewsFixture f;
    int sends = 0;
    bool compact = false;
    std::size_t tab = 1;
    std::vector<std::size_t> clicks;
    auto& w = f.open_body([&](gui::Window&, gui::App& app) {
        return gui::AnyElement(
            gui::div()
                .flex_col()
                .child(durad_ui::ribbon::tabs(tab, [&](std::size_t i, gui::Window&, gui::App&) { clicks.push_back(i); }))
                .child(gui::div().h(88).child(durad_ui::ribbon::send_receive_tab(
                    compact, [&](gui::Window&, gui::App&) { ++sends; }, app)))
                .child(gui::div().h(88).child(durad_ui::ribbon::folder_tab(compact, app)))
                .child(gui::div().h(88).child(durad_ui::ribbon::view_tab(compact, app))));
    });

    // The big buttons: exactly 62 × 56 whatever their label; a label on two
    // lines, its tooltip whole.
    EXPECT_FLOAT_EQ(w.bounds("work-offline").size.width, 62);
    EXPECT_FLOAT_EQ(w.bounds("work-offline").size.height, 56);
    auto big = w.bounds("send-receive");
    EXPECT_FLOAT_EQ(big.size.width, 62);
    EXPECT_FLOAT_EQ(big.size.height, 56);
    EXPECT_EQ(w.text("send-receive"), "Odeslat a přijmoutvše"); // two lines, as label_lines splits it
    EXPECT_TRUE(w.click("send-receive"));
    EXPECT_EQ(sends, 1);

    // Placeholders are drawn and do nothing.
    for (const char* id : {"update-folder", "work-offline", "new-folder", "rename-folder", "delete-folder", "all-read",
                           "show-favorites", "conversations", "arrange", "folder-pane", "reading-pane"})
        EXPECT_TRUE(w.find(id)) << id;
    EXPECT_EQ(w.text("update-folder"), "Aktualizovat složku");
    w.click("work-offline");
    w.click("update-folder");
    EXPECT_EQ(sends, 1);

    // Compact: small buttons keep their icons only; large ones do not change.
    compact = true;
    w.window().refresh();
    f.redraw();
    EXPECT_EQ(w.text("update-folder"), "");
    EXPECT_EQ(w.text("new-folder"), "Nová složka");

    // Tabs: "<id>-tab-<index>" in order, the chosen one handed over.
    EXPECT_EQ(w.text("ribbon-tabs-tab-0"), "Soubor");
    EXPECT_EQ(w.text("ribbon-tabs-tab-4"), "Zobrazení");
    w.click("ribbon-tabs-tab-3");
    EXPECT_EQ(clicks, (std::vector<std::size_t>{3}));
}

// A group is its controls over its caption, then a divider that keeps it
// apart from the next group; one element or a list of one make the same.
TEST(Ribbon, GroupsAreDividedAndTakeOneElementOrAList) {
    views_fixture::ViewsFixture f;
    auto& w = f.open_body([&](gui::Window&, gui::App& app) {
        using durad_ui::ribbon::group;
        using durad_ui::ribbon::large;
        std::vector<gui::AnyElement> one;
        one.push_back(gui::AnyElement(large("in-list", "folder-plus", "Nová")));
        return gui::AnyElement(
            gui::div()
                .flex_row()
                .h(88)
                .child(gui::div().id("single").h_full().child(group("Nový", gui::AnyElement(large("alone", "folder-plus", "Nová")), app)))
                .child(gui::div().id("listed").h_full().child(group("Nový", std::move(one), app))));
    });
    const auto single = w.bounds("single"), listed = w.bounds("listed");
    EXPECT_FLOAT_EQ(single.size.width, listed.size.width);
    EXPECT_FLOAT_EQ(w.bounds("alone").origin.x - single.origin.x, w.bounds("in-list").origin.x - listed.origin.x);
    // The divider and its margins follow the controls' column.
    EXPECT_GE(single.size.width, w.bounds("alone").size.width + 9);
    EXPECT_EQ(w.text("single"), "Nová" "Nový");
}

TEST(InputText, GivesTheWholeTextAsTyped) {
    gui::TestApp t;
    auto input = kit::InputState::create(t.app(), {.multi_line = true});
    for (const char* text : {"a\nb", "  jana@example.test  ", ""}) {
        input.update(t.app(), [&](kit::InputState& s, gui::Context<kit::InputState>& cx) { s.set_value(text, cx); });
        EXPECT_EQ(durad_ui::ui::input_text(input.read(t.app())), text);
    }
}
