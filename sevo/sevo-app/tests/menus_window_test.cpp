// The real program in a real window against the loopback team server with
// its demo team: "Získat odkaz na kanál" from a channel row's right-click
// menu leaves the channel's link on the clipboard; "Archivovat kanál" from
// the shown channel's row asks "Archivovat kanál Návrhy?", painted as the
// headless window paints it, and "Archivovat" posts {"archived":true} and
// leaves the channel's pane for the home pane. Where each element lies is
// learnt from the same window drawn headless beforehand against a second
// server with the same demo, put through the same steps. A chat message's
// right-click menu opens alone and goes with its choice; the planner's
// "Opakování" menu shows above the planner.
#include "main_window_harness.hpp"
#include "test_peer/deadline.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// Xlib's macros come last.
#include "real_window.hpp"

namespace {

using namespace real_window;
using main_window_harness::SignedIn;
using sevo_app::ui::Pane;
using sevo_app::ui::PaneKind;

// The entry of the open context menu `menu` whose text is `label`; empty
// when the menu has none.
std::string menu_entry(gui::TestWindow& w, const std::string& menu, const std::string& label) {
    w.draw();
    for (int i = 0; i < 20; ++i) {
        const std::string id = menu + "-item-" + std::to_string(i);
        if (w.find(id) && w.text(id) == label)
            return id;
    }
    return {};
}

TEST(RealWindow, ChannelRowMenuCopiesTheLinkAndArchivesAfterAsking) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/xclip"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const test_team::Options options = demo_options();
    sevo_app::ui::WindowPrefs prefs;
    prefs.w = 1216;
    prefs.h = 900;

    const auto d = test_team::TeamServer(options).demo();
    const std::string general = std::to_string(d.general), second = std::to_string(d.second);
    const std::string archive_path = "/api/spaces/" + second + "/archive";
    const std::string link = "sevo://space/" + general;
    gui::Bounds at_general, at_second, at_link, at_archive, at_go, at_card;
    gui::RenderedImage asking;
    {
        SignedIn h(options, nullptr, prefs, true);
        gui::TestWindow& w = *h.main;
        w.window().set_inspecting(true);
        const fs::path failed = artifact_folder() / "sevo-menus-headless.png";
        const auto menu_of = [&](const gui::Bounds& row, const std::string& space,
                                 const char* label) {
            w.click(row.center(), gui::MouseButton::Right);
            h.t.run_until_parked();
            const std::string id = menu_entry(w, "context-menu-space-row-" + space, label);
            if (id.empty()) {
                (void)w.save_png(failed);
                ADD_FAILURE() << "headless: the menu of " << space << " has no " << label;
                return gui::Bounds{};
            }
            return w.bounds(id);
        };

        // The link of the general channel.
        at_general = h.learn("space-" + general, failed);
        at_link = menu_of(at_general, general, "Získat odkaz na kanál");
        w.click(at_link.center());
        h.t.run_until_parked();
        ASSERT_TRUE(h.t.platform().clipboard);
        EXPECT_EQ(h.t.platform().clipboard->text, link);

        // The second channel shown, then archived from its row.
        at_second = h.learn("space-" + second, failed);
        w.click(at_second.center());
        EXPECT_TRUE(h.t.run_until([&] { return h.s().nav.pane == Pane{PaneKind::Space, d.second}; }, test_peer::time_left()));
        w.draw();
        at_archive = menu_of(at_second, second, "Archivovat kanál");
        w.click(at_archive.center());
        h.t.run_until_parked();
        at_go = h.learn("confirm-go", failed);
        EXPECT_EQ(w.text("confirm-dialog"), "Archivovat kanál Návrhy?ZrušitArchivovat");
        at_card = w.bounds("confirm-dialog");
        asking = w.render();
        EXPECT_TRUE(h.wait_for(archive_path, "POST", 1, std::chrono::seconds(5)).empty())
            << "headless: sent before asking";
        w.click(at_go.center());
        const auto sent = h.wait_for(archive_path, "POST");
        ASSERT_EQ(sent.size(), 1u) << "headless: nothing archived";
        EXPECT_EQ(sent[0].body, R"({"archived":true})");
        EXPECT_EQ(h.s().nav.pane, Pane{});
        h.t.app().quit();
    }

    test_team::TeamServer server(options);
    SignedInProgram sevo(server, "sevo-menus-window", prefs, "1280x940");
    ASSERT_TRUE(sevo.shown());
    const Driver drive(sevo);
    ASSERT_TRUE(drive.ready(server)) << "the window is not ready";

    // "Získat odkaz na kanál" of the general channel.
    ASSERT_TRUE(drive.click_shows(at_general, 3)) << "the general channel's row menu does not open";
    (void)drive.shot("sevo-menus-menu.png");
    std::string copied;
    EXPECT_TRUE(drive.click_until(at_link, [&] {
        copied = on_display(drive.display, "xclip -o -selection clipboard").second;
        return copied == link;
    })) << "the clipboard holds \"" << copied << "\"";
    (void)drive.shot("sevo-menus-copied.png");

    // The second channel shown, its row's "Archivovat kanál" asks first.
    const std::string feed_path = "/api/spaces/" + second + "/feed";
    const std::size_t feeds = request_count(server, feed_path, "GET");
    ASSERT_TRUE(drive.click_until(at_second,
                                  [&] { return request_count(server, feed_path, "GET") > feeds; }))
        << "the second channel is not shown";
    ASSERT_TRUE(drive.click_shows(at_second, 3)) << "the second channel's row menu does not open";
    ASSERT_TRUE(drive.click_shows(at_archive)) << "\"Archivovat kanál\" asks nothing";
    EXPECT_TRUE(comes_to_show(drive.display, drive.window, asking, at_card, "sevo-menus-confirm"))
        << "the question is shown as the headless window shows it";
    (void)drive.shot("sevo-menus-asking.png");
    EXPECT_EQ(request_count(server, archive_path, "POST"), 0u) << "nothing before the answer";

    // "Archivovat": the archive is posted and the pane goes back to the inbox.
    const std::size_t inboxes = request_count(server, "/api/inbox", "GET");
    EXPECT_TRUE(drive.click_until(at_go, [&] { return request_count(server, archive_path, "POST") >= 1; }))
        << "\"Archivovat\" posts nothing";
    const auto bodies = request_bodies(server, archive_path, "POST");
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0], R"({"archived":true})");
    EXPECT_TRUE(soon([&] { return request_count(server, "/api/inbox", "GET") > inboxes; }))
        << "the pane leaves the archived channel";
    (void)comes_to_rest(drive.display, drive.window);
    (void)drive.shot("sevo-menus-archived.png");

    EXPECT_EQ(quit_program(drive.display, drive.window, *sevo.program), 0);
}

// A right click on a chat message's text opens one menu (not the text's and
// its bubble's, one under the other), and its choice leaves no menu open:
// "Upravit" starts the editing, "Smazat" asks the server to delete.
TEST(MessageMenu, OneMenuOpensAndGoesWithItsChoice) {
    const test_team::Options options = demo_options();
    const auto d = test_team::TeamServer(options).demo();
    sevo_app::ui::WindowPrefs prefs;
    prefs.w = 1216;
    prefs.h = 900;
    prefs.space = d.chat;
    SignedIn h(options, nullptr, prefs, true);
    gui::TestWindow& w = *h.main;
    w.window().set_inspecting(true);
    h.t.advance_clock(9s);
    std::string bubble;
    ASSERT_TRUE(h.answered(
        path_with("/api/spaces/{}/chat", d.chat), "GET", 0,
        [&] {
            for (const auto& e : w.window().inspected())
                if (e.id.starts_with("chat-bubble-") && e.text.find("Platí!") != std::string::npos)
                    bubble = e.id;
            return !bubble.empty();
        },
        "own message \"Platí!\" in the chat's page"));
    const std::string message = bubble.substr(std::string("chat-bubble-").size());
    const std::string menu = "context-menu-text-menu-" + message;
    const auto menus = [&] {
        w.draw();
        return std::count_if(w.window().inspected().begin(), w.window().inspected().end(),
                             [&](const gui::Inspected& e) { return e.id == menu; });
    };
    const auto choose = [&](const char* label) {
        w.click(w.bounds(bubble).center(), gui::MouseButton::Right);
        h.t.run_until_parked();
        EXPECT_EQ(menus(), 1) << "menus open over one another";
        const std::string entry = menu_entry(w, menu, label);
        ASSERT_FALSE(entry.empty()) << "the menu has no " << label;
        w.click(w.bounds(entry).center());
        h.t.run_until_parked();
        EXPECT_EQ(menus(), 0) << "a menu stays open after " << label;
    };
    choose("Upravit");
    EXPECT_EQ(h.s().nav.editing_message, std::stoll(message));
    w.keystrokes("escape");
    h.t.run_until_parked();
    choose("Smazat");
    EXPECT_FALSE(h.wait_for("/api/messages/" + message + "/delete", "POST").empty())
        << "nothing deleted";
    h.t.app().quit();
}

// The planner opened from a channel's "Naplánovat schůzku": its "Opakování"
// menu is drawn above the dialog, its hovered entry as the headless window
// paints it.
TEST(RealWindow, ThePlannersMenuShowsAboveItsDialog) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const test_team::Options options = demo_options();
    const auto d = test_team::TeamServer(options).demo();
    sevo_app::ui::WindowPrefs prefs;
    prefs.w = 1216;
    prefs.h = 900;
    prefs.space = d.general;
    const std::string split = "dropdown-menu:space-meet-split-menu";
    const std::string repeat = "plan-repeat-drop-menu";
    gui::Bounds at_more, at_plan, at_repeat, at_menu, at_entry;
    gui::RenderedImage shown;
    {
        SignedIn h(options, nullptr, prefs, true);
        gui::TestWindow& w = *h.main;
        w.window().set_inspecting(true);
        const fs::path failed = artifact_folder() / "sevo-planner-headless.png";
        at_more = h.learn("space-meet-more", failed);
        w.click(at_more.center());
        h.t.run_until_parked();
        const std::string plan = menu_entry(w, split, "Naplánovat schůzku");
        ASSERT_FALSE(plan.empty()) << "headless: no \"Naplánovat schůzku\"";
        at_plan = w.bounds(plan);
        w.click(at_plan.center());
        h.t.run_until_parked();
        at_repeat = h.learn("plan-repeat", failed);
        w.click(at_repeat.center());
        h.t.run_until_parked();
        at_menu = h.learn(repeat, failed);
        at_entry = w.bounds(repeat + "-item-1");
        w.mouse_move(at_entry.center());
        h.t.run_until_parked();
        w.draw();
        shown = w.render();
        h.t.app().quit();
    }

    test_team::TeamServer server(options);
    SignedInProgram sevo(server, "sevo-planner-menu", prefs, "1280x940");
    ASSERT_TRUE(sevo.shown());
    const Driver drive(sevo);
    ASSERT_TRUE(drive.ready(server));
    await_answer(server, path_with("/api/spaces/{}/feed", d.general));
    ASSERT_TRUE(drive.click_shows(at_more)) << "the meeting button's menu does not open";
    ASSERT_TRUE(drive.click_shows(at_plan)) << "\"Naplánovat schůzku\" opens no planner";
    ASSERT_TRUE(drive.click_shows(at_repeat)) << "\"Opakování\" opens no menu";
    drive.move(at_entry.center());
    EXPECT_TRUE(comes_to_show(drive.display, drive.window, shown, at_menu, "sevo-planner-menu"))
        << "the menu is not drawn above the planner";
    (void)drive.shot("sevo-planner-menu.png");
    drive.key("Escape");
    EXPECT_EQ(quit_program(drive.display, drive.window, *sevo.program), 0);
}

} // namespace
