// The real program under Xvfb against the loopback team server, with Jana in
// the calendar when Petr writes to her: a click on the desktop notification
// (its default action, on a mock notification service on the test's private
// bus) or on the body of the toast that stands in for it opens the chat with
// Petr, where the next keys are her reply. A toast is a notice to the window
// manager (its type, no panel entry, no keyboard of its own accord): when a
// pop-out that had the keyboard closes, the keyboard goes back to the main
// window, not to the toast that came meanwhile. Where each element lies is
// learnt from the same window drawn headless beforehand.
#include "main_window_harness.hpp"
#include "petrs_chat.hpp"

#include "notify_testing/bus.hpp"
#include "test_peer/deadline.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

// Xlib's macros come last.
#include "real_window.hpp"

namespace {

using namespace real_window;
using main_window_harness::SignedIn;

using petrs_chat::with_petrs_chat;

sevo_app::ui::WindowPrefs notice_window() {
    return petrs_chat::sized_window(1200, 760);
}

// The strip's calendar and chat, the group chat's row, its pop-out button
// and its composer.
std::map<std::string, gui::Bounds> learn_spots(const test_team::Options& options) {
    std::map<std::string, gui::Bounds> at;
    SignedIn h(options, nullptr, notice_window(), true);
    (void)petrs_chat::listed_petrs_chat(h);
    gui::TestWindow& w = *h.main;
    w.window().set_inspecting(true);
    const auto png = artifact_folder() / "sevo-notice-opens-headless.png";
    const std::string lunch = "space-" + std::to_string(h.server.demo().chat);
    for (const std::string id : {"place-calendar", "place-chat", lunch.c_str(), "pop-out"}) {
        at[id] = h.learn(id, png);
        EXPECT_TRUE(w.click(id)) << id;
        h.t.run_until_parked();
        if (id == lunch)
            at["compose-editor"] = h.learn("compose-editor", png);
    }
    h.t.app().quit();
    return at;
}

std::string shown_window(const VirtualDisplay& d, const char* name, std::chrono::seconds within) {
    return find_window(d, std::string("^") + name + "$", within);
}

// The calendar shown: the program asks for the meetings.
::testing::AssertionResult to_the_calendar(const test_team::TeamServer& server, const Driver& drive,
                                           const gui::Bounds& at) {
    const std::size_t before = request_count(server, "/api/meetings", "GET");
    if (until_acted([&] { drive.click(at); },
                    [&] { return request_count(server, "/api/meetings", "GET") > before; }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the calendar does not open";
}

// Jana's program on the demo with a chat with Petr, the spots of its steps
// learnt headless beforehand.
struct Janas {
    test_team::Options options = demo_options();
    std::map<std::string, gui::Bounds> at = learn_spots(options);
    test_team::TeamServer server{options};
    test_team::Demo d = server.demo();
    std::int64_t chat = with_petrs_chat(server);
    std::optional<SignedInProgram> sevo;
    std::optional<Driver> drive;

    // Shown on a display of its own and ready for keys, in the calendar
    // when asked.
    ::testing::AssertionResult start(const char* folder, bool calendar) {
        if (::testing::Test::HasFailure())
            return ::testing::AssertionFailure() << "the headless run failed";
        sevo.emplace(server, folder, notice_window());
        if (auto shown = sevo->shown(); !shown)
            return shown;
        drive.emplace(*sevo);
        if (!drive->ready(server))
            return ::testing::AssertionFailure() << "the program is not ready for keys";
        return calendar ? to_the_calendar(server, *drive, at.at("place-calendar"))
                        : ::testing::AssertionSuccess();
    }
    std::size_t chat_pages() const {
        return request_count(server, path_with("/api/spaces/{}/chat", chat), "GET");
    }
    int quit() { return quit_program(sevo->display, sevo->main_window, *sevo->program); }
};

// The chat with Petr is shown (its page asked for) and has the keys: what is
// typed next is a message of it.
void answers_in_the_chat(const test_team::TeamServer& server, const SignedInProgram& sevo,
                         const Driver& drive, std::int64_t chat, std::size_t pages, const char* step) {
    const std::string page = path_with("/api/spaces/{}/chat", chat);
    ASSERT_TRUE(soon([&] { return request_count(server, page, "GET") > pages; }))
        << step << " opens no chat with Petr; see " << drive.shot("sevo-notice-opens-none.png");
    EXPECT_TRUE(soon([&] {
        return on_display(sevo.display, "xdotool getwindowfocus").second.rfind(sevo.main_window, 0) == 0;
    })) << step << ": the main window has not the keyboard";
    // The text is typed once the window has drawn the chat (Driver::type).
    const std::size_t sent = request_count(server, page, "POST");
    drive.type("diky");
    drive.key("Return");
    EXPECT_TRUE(soon([&] { return request_count(server, page, "POST") > sent; }))
        << step << ": the keys typed next are no message of the chat; see "
        << drive.shot("sevo-notice-opens-typed.png");
}

// Why the tests with a notification service cannot run here; empty when they can.
std::string why_no_service() {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool"}))
        return std::string(p) + " is not installed (scripts/setup installs it)";
    if (!std::getenv("SEVO_IN_KEYRING"))
        return "needs the private session bus of scripts/with-keyring";
    return {};
}

TEST(RealWindow, ANotificationsClickOpensTheChatItTellsOf) {
    if (const std::string why = why_no_service(); !why.empty())
        GTEST_SKIP() << why;
    notify_testing::MockDaemon daemon("actions inline-reply body");
    ASSERT_TRUE(daemon.up());
    Janas jana;
    ASSERT_TRUE(jana.start("sevo-notice-opens", true));
    const std::size_t pages = jana.chat_pages();
    jana.server.post_as(jana.d.petr, jana.chat, "Máš chvilku?");
    ASSERT_TRUE(soon([&] { return !daemon.notify_calls().empty(); })) << "no notification";
    EXPECT_EQ(daemon.notify_calls().front().summary, "Petr Svoboda");
    daemon.action_invoked(1, "default");
    answers_in_the_chat(jana.server, *jana.sevo, *jana.drive, jana.chat, pages, "the notification's click");
    EXPECT_EQ(jana.quit(), 0);
}

TEST(RealWindow, AToastsBodyOpensTheChatItTellsOf) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    Janas jana;
    ASSERT_TRUE(jana.start("sevo-toast-opens", true));
    const VirtualDisplay& display = jana.sevo->display;
    const std::size_t pages = jana.chat_pages();
    jana.server.post_as(jana.d.petr, jana.chat, "Máš chvilku?");
    const std::string toast = shown_window(display, "Petr Svoboda", kWindowShows);
    ASSERT_FALSE(toast.empty()) << "no toast";
    // The body: the avatar and the text beside it, left of the close button.
    EXPECT_TRUE(until_acted([&] { click_middle(display, toast, gui::bounds(12, 12, 120, 40)); },
                            [&] { return shown_window(display, "Petr Svoboda", 0s).empty(); }))
        << "the toast stays after its body's click";
    answers_in_the_chat(jana.server, *jana.sevo, *jana.drive, jana.chat, pages, "the toast's body");
    EXPECT_EQ(jana.quit(), 0);
}

// The value of a window's property as xprop prints it.
std::string property(const VirtualDisplay& d, const std::string& window, const char* name) {
    return on_display(d, "xprop -id " + window + " " + name).second;
}

TEST(RealWindow, AToastIsANoticeThatNeverTakesTheKeyboard) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/xprop", "/usr/bin/openbox"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    Janas jana;
    ASSERT_TRUE(jana.start("sevo-toast-keys", false));
    WindowManager manager(jana.sevo->display);
    ASSERT_TRUE(manager.running) << "openbox did not come up";
    const auto& at = jana.at;
    const auto& d = jana.d;
    const std::int64_t chat = jana.chat;
    test_team::TeamServer& server = jana.server;
    const SignedInProgram& sevo = *jana.sevo;
    const Driver& drive = *jana.drive;

    // The group chat popped out: its window has the keyboard.
    const std::string lunch = "space-" + std::to_string(d.chat);
    const std::string lunch_page = path_with("/api/spaces/{}/chat", d.chat);
    auto chat_pages = [&] {
        std::size_t n = 0;
        for (const auto& r : server.requests())
            n += r.method == "GET" && r.path.find("/chat") != std::string::npos;
        return n;
    };
    ASSERT_TRUE(until_acted([&] { drive.click(at.at("place-chat")); }, [&] { return chat_pages() > 0; }))
        << "\"Chat\" shows no chat";
    const std::size_t lunches = request_count(server, lunch_page, "GET");
    ASSERT_TRUE(until_acted([&] { drive.click(at.at(lunch)); },
                            [&] { return request_count(server, lunch_page, "GET") > lunches; }))
        << "the group chat does not open; see " << drive.shot("sevo-toast-keys-no-chat.png");
    // Each click waits for the window to draw the chat first (Driver::click).
    std::string popped;
    ASSERT_TRUE(until_acted([&] { drive.click(at.at("pop-out")); },
                            [&] { return !(popped = shown_window(sevo.display, "Oběd", 0s)).empty(); }))
        << "no pop-out; see " << drive.shot("sevo-toast-keys-no-popout.png");
    on_display(sevo.display, "xdotool windowfocus --sync " + popped);
    ASSERT_TRUE(soon([&] {
        return on_display(sevo.display, "xdotool getwindowfocus").second.rfind(popped, 0) == 0;
    })) << "the pop-out has not the keyboard";

    // Petr writes meanwhile: a toast, which leaves the keyboard where it is.
    server.post_as(d.petr, chat, "Máš chvilku?");
    const std::string toast = shown_window(sevo.display, "Petr Svoboda", kWindowShows);
    ASSERT_FALSE(toast.empty()) << "no toast";
    EXPECT_TRUE(on_display(sevo.display, "xdotool getwindowfocus").second.rfind(popped, 0) == 0)
        << "the toast took the keyboard as it came";

    // Ctrl+W closes the pop-out while the toast shows: the keyboard goes
    // back to the main window.
    on_display(sevo.display, "xdotool key ctrl+w");
    ASSERT_TRUE(soon([&] { return shown_window(sevo.display, "Oběd", 0s).empty(); }))
        << "Ctrl+W leaves the pop-out open";
    std::string focused;
    const bool main_has_it = soon(
        [&] {
            focused = on_display(sevo.display, "xdotool getwindowfocus").second;
            return focused.rfind(sevo.main_window, 0) == 0;
        },
        test_peer::within(5s));
    EXPECT_TRUE(main_has_it) << "the keyboard went to " << focused << " (the toast is " << toast << ")";

    // A notice to the window manager, as long as it shows (8 s).
    EXPECT_NE(property(sevo.display, toast, "_NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_NOTIFICATION"),
              std::string::npos)
        << property(sevo.display, toast, "_NET_WM_WINDOW_TYPE");
    const std::string state = property(sevo.display, toast, "_NET_WM_STATE");
    EXPECT_NE(state.find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << "a panel entry: " << state;
    EXPECT_NE(state.find("_NET_WM_STATE_SKIP_PAGER"), std::string::npos) << state;
    const std::string hints = property(sevo.display, toast, "WM_HINTS");
    EXPECT_NE(hints.find("input or input focus: False"), std::string::npos) << hints;
    const std::string protocols = property(sevo.display, toast, "WM_PROTOCOLS");
    EXPECT_TRUE(protocols.find("WM_DELETE_WINDOW") != std::string::npos &&
                protocols.find("WM_TAKE_FOCUS") == std::string::npos)
        << protocols;
    EXPECT_EQ(jana.quit(), 0);
}

// The same message event twice on the socket (a server that sends it again
// after a reconnect, say) raises one notice: once the next message's notice
// has come, the first one's has come once.
TEST(RealWindow, AMessageDeliveredTwiceRaisesOneNotice) {
    if (const std::string why = why_no_service(); !why.empty())
        GTEST_SKIP() << why;
    notify_testing::MockDaemon daemon("actions inline-reply body");
    ASSERT_TRUE(daemon.up());
    Janas jana;
    ASSERT_TRUE(jana.start("sevo-notice-once", true));
    const std::size_t events = jana.server.live_events().size();
    jana.server.post_as(jana.d.petr, jana.chat, "Máš chvilku?");
    std::string event;
    ASSERT_TRUE(soon([&] {
        const auto all = jana.server.live_events();
        for (std::size_t i = events; i < all.size(); ++i)
            if (all[i].find("\"message\"") != std::string::npos && all[i].find("chvilku") != std::string::npos)
                event = all[i];
        return !event.empty();
    })) << "no message event";
    jana.server.push_live(event);
    jana.server.post_as(jana.d.petr, jana.chat, "Tak nic");
    auto notices_of = [&](const char* text) {
        std::size_t n = 0;
        for (const auto& call : daemon.notify_calls())
            n += call.body.find(text) != std::string::npos;
        return n;
    };
    ASSERT_TRUE(soon([&] { return notices_of("Tak nic") > 0; })) << "no notice of the next message";
    EXPECT_EQ(notices_of("chvilku"), 1u) << "the message delivered twice";
    EXPECT_EQ(jana.quit(), 0);
}

} // namespace
