// The mail client's start-up: its actions known by name and its keys, by
// key context.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "durad_ui/actions.hpp"
#include "durad_ui/runtime.hpp"
#include "durad_ui/window.hpp"
#include "gui/app.hpp"
#include "gui/headless.hpp"

namespace {

UI_ACTION(QuitForTest, "test::Quit", nullptr);

// The action's name a keystroke reaches with these key contexts along the
// focus path (outermost first), or "" for none.
std::string reached(gui::App& app, const std::string& keys, std::vector<std::vector<std::string>> contexts) {
    auto typed = gui::parse_keystrokes(keys);
    EXPECT_TRUE(typed) << keys;
    const auto match = app.keymap().match(*typed, contexts);
    return match.action ? std::string(match.action->name()) : std::string();
}

TEST(MailStart, ActionsAreKnownByNameAndBuildEqual) {
    gui::TestApp test;
    gui::App& app = test.app();
    durad_ui::window::init(app);
    const std::vector<std::string> names = {
        "durad::NewMail",      "durad::Reply",      "durad::ReplyAll",        "durad::Forward",
        "durad::Delete",       "durad::Archive",    "durad::ToggleRead",      "durad::MarkRead",
        "durad::MarkUnread",   "durad::ToggleFlag", "durad::NextMessage",     "durad::PreviousMessage",
        "durad::GoToInbox",    "durad::FindMail",   "durad::SendReceive",     "durad_compose::SendMail",
        "durad_compose::CheckNames",
    };
    for (const std::string& name : names) {
        auto a = app.actions().build(name);
        auto b = app.actions().build(name);
        ASSERT_TRUE(a && b) << name;
        EXPECT_EQ((*a)->name(), name);
        EXPECT_TRUE((*a)->equals(**b)) << name;
    }
    EXPECT_TRUE(durad_ui::window::MarkRead{}.equals(*durad_ui::window::MarkRead{}.boxed_clone()));
    EXPECT_FALSE(durad_ui::window::MarkRead{}.equals(durad_ui::window::MarkUnread{}));
}

TEST(MailStart, KeysByContext) {
    gui::TestApp test;
    gui::App& app = test.app();
    // The app's own Quit, bound everywhere before the mail client starts.
    app.bind_keys({gui::KeyBinding::make<QuitForTest>("ctrl-q")});
    durad_ui::window::init(app);
    const std::size_t bound = app.keymap().bindings().size();
    durad_ui::window::init(app); // a second start keeps the runtime
    EXPECT_TRUE(app.has_global<durad_ui::runtime::Runtime>());

    const std::vector<std::vector<std::string>> window = {{"DuradWindow"}};
    const std::vector<std::vector<std::string>> list = {{"DuradWindow"}, {"DuradList"}};
    const std::vector<std::vector<std::string>> field = {{"DuradWindow"}, {"Input"}};
    const std::vector<std::vector<std::string>> compose = {{"DuradCompose"}};
    struct Case {
        const char* keys;
        std::vector<std::vector<std::string>> contexts;
        std::string action;
    };
    const std::vector<Case> cases = {
        {"ctrl-n", window, "durad::NewMail"},
        {"ctrl-shift-m", window, "durad::NewMail"},
        {"ctrl-r", window, "durad::Reply"},
        {"ctrl-shift-r", window, "durad::ReplyAll"},
        {"ctrl-f", window, "durad::Forward"},
        {"delete", window, "durad::Delete"},
        {"ctrl-d", window, "durad::Delete"},
        {"backspace", list, "durad::Archive"},
        {"backspace", window, ""},
        {"backspace", field, ""},
        // The app's Quit, from the mail window and its fields too.
        {"ctrl-q", window, "test::Quit"},
        {"ctrl-q", field, "test::Quit"},
        {"ctrl-q", {}, "test::Quit"},
        {"ctrl-u", window, "durad::MarkUnread"},
        {"ctrl-.", window, "durad::NextMessage"},
        {"ctrl-,", window, "durad::PreviousMessage"},
        {"ctrl-shift-i", window, "durad::GoToInbox"},
        {"insert", window, "durad::ToggleFlag"},
        {"ctrl-e", window, "durad::FindMail"},
        {"f3", window, "durad::FindMail"},
        {"f9", window, "durad::SendReceive"},
        {"f9", list, "durad::SendReceive"},
        {"f9", {}, ""},
        {"delete", compose, ""},
        {"alt-s", compose, "durad_compose::SendMail"},
        {"ctrl-enter", compose, "durad_compose::SendMail"},
        {"ctrl-k", compose, "durad_compose::CheckNames"},
        {"alt-s", window, ""},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(reached(app, c.keys, c.contexts), c.action) << c.keys;
    }

    // No key reaches ToggleRead or MarkRead.
    EXPECT_TRUE(app.keymap().keystrokes_for(durad_ui::window::ToggleRead{}).empty());
    EXPECT_TRUE(app.keymap().keystrokes_for(durad_ui::window::MarkRead{}).empty());
    // The 16 mail bindings and the 4 compose bindings came once each; the
    // second start added the same again, and the editor's keys not at all.
    std::size_t editor = 0;
    for (const auto& b : app.keymap().bindings())
        editor += b.action->name().starts_with("richtext::");
    EXPECT_GT(editor, 0u);
    EXPECT_EQ(app.keymap().bindings().size(), bound + 20);
}

} // namespace
