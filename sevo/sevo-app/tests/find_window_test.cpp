// The real program in a real window against the loopback team server: a
// chat's thread opened from its row of the home pane, Ctrl+F and
// "nasazení" typed into the find bar count "1 z 2", and Enter steps to
// "2 z 2". The counter is compared with the same window drawn headless
// beforehand against a second server seeded the same way and put through
// the same steps.
#include "main_window_harness.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// Xlib's macros come last.
#include "real_window.hpp"

namespace {

using namespace real_window;
using main_window_harness::SignedIn;

struct Seeded {
    std::int64_t thread = 0;
};

// A chat with Petr whose thread holds the word twice, once capitalised,
// and is the first row of the home pane.
Seeded seed(test_team::TeamServer& server) {
    const std::int64_t domain = server.add_domain("Ukázková firma");
    const std::int64_t petr = server.add_person(domain, "Petr Svoboda");
    const std::int64_t chat = server.add_chat(domain, {petr});
    (void)server.add_chat_message(chat, petr, "Zítra ráno nasazení verze 2.4");
    (void)server.add_chat_message(chat, petr, "Testy prošly.");
    (void)server.add_chat_message(chat, petr, "Nasazení proběhlo bez potíží.");
    Seeded d;
    d.thread = server.chat_thread(chat);
    server.add_inbox_row(d.thread, "unread");
    return d;
}

TEST(RealWindow, FindBarCountsAndStepsThroughTheConversation) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/setxkbmap"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    sevo_app::ui::WindowPrefs prefs;
    prefs.w = 1216;
    prefs.h = 800;

    std::string thread_path, row;
    gui::Bounds at_back, at_row, at_count;
    gui::RenderedImage first, second;
    {
        test_team::Options options;
        SignedIn h(options, nullptr, prefs, true);
        const Seeded d = seed(h.server);
        thread_path = path_with("/api/threads/{}", d.thread);
        row = "row-" + std::to_string(d.thread);
        gui::TestWindow& w = *h.main;
        w.window().set_inspecting(true);
        auto learn = [&](const std::string& id) {
            return h.learn(id, artifact_folder() / "sevo-find-headless.png");
        };
        // Seeded after the sign-in: the inbox is read again (Ctrl+R).
        const std::size_t inboxes = request_count(h.server, "/api/inbox", "GET");
        w.keystrokes("ctrl-r");
        h.after("/api/inbox", "GET", inboxes);
        at_back = learn("back");
        at_row = learn(row);
        ASSERT_TRUE(w.click(row));
        h.after(thread_path, "GET", 0);
        w.keystrokes("ctrl-f");
        h.t.run_until_parked();
        w.draw();
        w.type_text("nasazení");
        h.t.run_until_parked();
        at_count = learn("find-count");
        // The thread's answer may come after the first frame: the count
        // follows it.
        EXPECT_TRUE(h.t.run_until([&] {
            w.draw();
            return w.text("find-count") == "1 z 2";
        }, test_peer::time_left())) << "headless: " << w.text("find-count");
        first = w.render();
        (void)w.save_png(artifact_folder() / "sevo-find-headless-first.png");
        w.keystrokes("enter");
        h.t.run_until_parked();
        w.draw();
        EXPECT_EQ(w.text("find-count"), "2 z 2");
        second = w.render();
        (void)w.save_png(artifact_folder() / "sevo-find-headless-second.png");
        h.t.app().quit();
    }
    // The two counts differ by more than the comparison lets pass.
    ASSERT_FALSE(same_pixels(second, {0, 0}, first, at_count, "sevo-find-counts"))
        << "headless: 1 z 2 and 2 z 2 paint alike";

    test_team::Options options;
    test_team::TeamServer server(options);
    (void)seed(server);
    SignedInProgram sevo(server, "sevo-find-window", prefs);
    ASSERT_TRUE(sevo.shown());
    const Driver drive(sevo);
    ASSERT_TRUE(drive.ready(server))
        << "the realtime socket, the user record and the keyboard layout";
    // The counter's region until it shows what the headless window showed.
    auto counter_is = [&](const char* name, const gui::RenderedImage& paint) {
        return comes_to_show(sevo.display, sevo.main_window, paint, at_count, name);
    };

    EXPECT_TRUE(drive.open_row(server, at_back, at_row, thread_path));
    // Pressed again while the window does not yet take it.
    EXPECT_TRUE(until_changed(drive.display, drive.window, [&] { drive.key("ctrl+f"); }))
        << "Ctrl+F opens no find bar";
    drive.type("nasazení");
    EXPECT_TRUE(counter_is("sevo-find-first", first)) << "the counter reads 1 z 2";
    EXPECT_FALSE(drive.shot("sevo-find-first.png").empty());
    drive.key("Return");
    EXPECT_TRUE(counter_is("sevo-find-second", second)) << "Enter steps to 2 z 2";
    EXPECT_FALSE(drive.shot("sevo-find-second.png").empty());

    EXPECT_EQ(quit_program(sevo.display, sevo.main_window, *sevo.program), 0);
}

} // namespace
