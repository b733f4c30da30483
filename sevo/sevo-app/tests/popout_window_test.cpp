// The real program with the demo's group chat open: its chart card's plot is
// drawn as the headless window draws it; the pop-out button opens the chat
// in a 440 × 640 window named after it, where a message typed with Enter is
// sent once and shows in both windows; the button again opens no second
// window; Ctrl+W there closes only that window, and the button then opens a
// new one that asks for the chat again, which another client destroying it
// (the window manager's close) closes alone too; keys typed just after
// Ctrl+W closed it go on in the main window's composer. Where each element
// lies is learnt from the same windows drawn headless beforehand, against a
// second server with the same demo put through the same steps.
#include "main_window_harness.hpp"

#include "sevo_app/ui/popout/popout.hpp"
#include "test_peer/deadline.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <utility>

// Xlib's macros come last.
#include "real_window.hpp"

namespace {

using namespace real_window;
using main_window_harness::SignedIn;

// The bubble of the chat message holding `text` in the last frame of `w`.
std::optional<gui::Bounds> bubble_of(gui::TestWindow& w, const std::string& text) {
    for (const auto& e : w.window().inspected())
        if (e.id.starts_with("chat-bubble-") && e.text.find(text) != std::string::npos)
            return e.bounds;
    return std::nullopt;
}

// The demo's group chat "Oběd" open at the start, in a tall window.
struct LunchOpen {
    test_team::Options options = demo_options();
    test_team::Demo d = test_team::TeamServer(options).demo();
    sevo_app::ui::WindowPrefs prefs = with_space(tall_window(), d.chat);
    std::string chat_path = path_with("/api/spaces/{}/chat", d.chat);
    // The pop-out's name (the pattern matches bytes: "ě" is two).
    std::string pop_name = "^Ob.+d$";
    static sevo_app::ui::WindowPrefs with_space(sevo_app::ui::WindowPrefs p, std::int64_t space) {
        p.space = space;
        return p;
    }
};

// The visible windows whose name matches, now.
std::size_t windows_named(const VirtualDisplay& d, const std::string& pattern) {
    const auto [code, out] =
        on_display(d, "xdotool search --onlyvisible --name '" + pattern + "'");
    return code == 0 ? std::size_t(std::count(out.begin(), out.end(), '\n')) : 0;
}

TEST(RealWindow, PopOutChatSendsIntoBothWindowsAndClosesAlone) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/setxkbmap"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const test_team::Options options = demo_options();
    const auto d = test_team::TeamServer(options).demo();
    // The group chat open at the start, in a tall window at the display's
    // left; the pop-out opens in the middle of a display wide enough that
    // it covers nothing of the main window.
    sevo_app::ui::WindowPrefs prefs = tall_window();
    prefs.space = d.chat;
    const std::string chat_path = path_with("/api/spaces/{}/chat", d.chat);
    const std::string text = "Ahoj z okna";
    // (The pattern matches bytes: "ě" is two.)
    const std::string pop_name = "^Ob.+d$";

    gui::Bounds at_plot, at_pop, at_main_bubble, at_pop_bubble;
    gui::RenderedImage plot_painted;
    {
        SignedIn h(options, nullptr, prefs, true);
        gui::TestWindow& w = *h.main;
        w.window().set_inspecting(true);
        h.after(chat_path, "GET", 0);
        // A start-up error notice over the page goes after its 8 s, and the
        // page moves up: everything is learnt without it.
        h.t.advance_clock(9s);
        h.t.run_until_parked();
        w.draw();
        at_plot = h.learn("chart-plot", artifact_folder() / "sevo-popout-headless.png");
        plot_painted = w.render();
        at_pop = h.learn("pop-out", artifact_folder() / "sevo-popout-headless.png");
        ASSERT_TRUE(w.click("pop-out"));
        h.after(chat_path, "GET", 1);
        ASSERT_TRUE(h.s().popouts.chats.contains(d.chat));
        gui::TestWindow pw(h.t, h.s().popouts.chats.at(d.chat).window);
        pw.window().set_inspecting(true);
        pw.draw();
        EXPECT_EQ(pw.window().title(), "Oběd");
        pw.type_text(text);
        h.t.run_until_parked();
        pw.keystrokes("enter");
        h.after(chat_path, "POST", 0);
        EXPECT_TRUE(h.t.run_until(
            [&] {
                w.draw();
                pw.draw();
                return bubble_of(w, text) && bubble_of(pw, text);
            },
            test_peer::time_left()))
            << "headless: the sent message is not in both windows";
        at_main_bubble = bubble_of(w, text).value_or(gui::Bounds{});
        at_pop_bubble = bubble_of(pw, text).value_or(gui::Bounds{});
        // The button again raises the same window.
        pw.window().set_active(false);
        w.draw();
        ASSERT_TRUE(w.click("pop-out"));
        h.t.run_until_parked();
        EXPECT_TRUE(pw.window().is_active()) << "headless: the button again raises the pop-out";
        // Ctrl+W there closes it alone; the button opens a new one.
        const gui::WindowId first = pw.id();
        h.main->window().set_active(false);
        pw.window().set_active(true);
        pw.keystrokes("ctrl-w");
        h.t.run_until_parked();
        EXPECT_FALSE(h.t.app().window(first));
        EXPECT_TRUE(h.t.app().window(w.id()));
        w.window().set_active(true);
        w.draw();
        // Counted before the click: the new window's request can come in
        // while the click is still being handled.
        const std::size_t gets_before = request_count(h.server, chat_path, "GET");
        ASSERT_TRUE(w.click("pop-out"));
        h.after(chat_path, "GET", gets_before);
        ASSERT_TRUE(h.s().popouts.chats.contains(d.chat));
        EXPECT_NE(h.s().popouts.chats.at(d.chat).window, first);
        h.t.app().quit();
    }

    test_team::TeamServer server(options);
    SignedInProgram sevo(server, "sevo-popout-window", prefs, "2800x1940");
    ASSERT_TRUE(sevo.shown());
    const Driver drive(sevo);
    ASSERT_TRUE(drive.ready(server));
    const VirtualDisplay& display = sevo.display;
    const std::string& main = sevo.main_window;
    ASSERT_TRUE(soon([&] { return request_count(server, chat_path, "GET") > 0; }))
        << "the group chat is asked for";
    // The chart card's plot, where the headless window drew it once the
    // start-up error notice had gone after its 8 s.
    EXPECT_TRUE(comes_to_show(display, main, plot_painted, at_plot, "sevo-popout-plot"));

    // The pop-out window, named after the chat, asking for the chat.
    std::size_t gets = request_count(server, chat_path, "GET");
    drive.click(at_pop);
    const std::string pop = find_window(display, pop_name, kWindowShows);
    ASSERT_FALSE(pop.empty()) << "no pop-out window; the display shows \""
                              << on_display(display, "xdotool search --name . getwindowname %@").second
                              << "\" (" << drive.shot("sevo-popout-none.png") << ")";
    const auto place = window_place(display, pop);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->size.width, 440);
    EXPECT_EQ(place->size.height, 640);
    EXPECT_TRUE(soon([&] { return request_count(server, chat_path, "GET") == gets + 1; }))
        << "the pop-out asks for the chat";
    // Its page drawn before it is typed into.
    EXPECT_TRUE(comes_to_rest(display, pop)) << "the pop-out does not come to rest";

    // A message typed there and Enter: sent once, shown in both windows.
    Driver in_pop = drive;
    in_pop.window = pop;
    const fs::path before = drive.shot("sevo-popout-before.png");
    on_display(display, "xdotool windowfocus --sync " + pop);
    in_pop.type(text);
    in_pop.key("Return");
    EXPECT_TRUE(soon([&] { return request_count(server, chat_path, "POST") > 0; }))
        << "the message is sent";
    const auto main_origin = window_place(display, main).value_or(gui::Bounds{}).origin;
    auto on_screen = [](gui::Bounds b, gui::Point origin) {
        b.origin.x += origin.x;
        b.origin.y += origin.y;
        return b;
    };
    const std::initializer_list<std::pair<const char*, gui::Bounds>> bubbles = {
        std::pair{"the main window", on_screen(at_main_bubble, main_origin)},
        std::pair{"the pop-out", on_screen(at_pop_bubble, place->origin)}};
    // Both windows come to draw the bubble (a busy machine draws late).
    fs::path after;
    (void)soon([&] {
        after = drive.shot("sevo-popout-sent.png");
        return std::all_of(bubbles.begin(), bubbles.end(), [&](const auto& bubble) {
            return colours(after, bubble.second).size() > 2 &&
                   colours(before, bubble.second) != colours(after, bubble.second);
        });
    });
    // The span over which no second message may be sent.
    std::this_thread::sleep_for(1s);
    const auto posts = request_bodies(server, chat_path, "POST");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_NE(posts[0].find(text), std::string::npos) << posts[0];
    for (const auto& [what, region] : bubbles) {
        EXPECT_GT(colours(after, region).size(), 2u) << "the bubble is drawn in " << what;
        EXPECT_NE(colours(before, region), colours(after, region)) << "in " << what;
    }

    // The button again: the same window, no second one, nothing asked for.
    gets = request_count(server, chat_path, "GET");
    drive.click(at_pop);
    // The span over which no second window may open and nothing be asked for.
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(windows_named(display, pop_name), 1u);
    EXPECT_EQ(find_window(display, pop_name, 1s), pop);
    EXPECT_EQ(request_count(server, chat_path, "GET"), gets);

    // Ctrl+W in the pop-out closes only it.
    on_display(display, "xdotool windowfocus --sync " + pop);
    in_pop.key("ctrl+w");
    EXPECT_TRUE(soon([&] { return windows_named(display, pop_name) == 0; }))
        << "the pop-out closes";
    EXPECT_TRUE(window_place(display, main)) << "the main window stays";
    EXPECT_EQ(sevo.program->wait(0s), -1) << "the program runs on";

    // The button then opens a new window, which asks for the chat again.
    gets = request_count(server, chat_path, "GET");
    on_display(display, "xdotool windowfocus --sync " + main);
    drive.click(at_pop);
    EXPECT_FALSE(find_window(display, pop_name, kWindowShows).empty())
        << "a new pop-out; the display shows \""
        << on_display(display, "xdotool search --name . getwindowname %@").second << "\" ("
        << drive.shot("sevo-popout-reopen.png") << ")";
    EXPECT_TRUE(soon([&] { return request_count(server, chat_path, "GET") == gets + 1; }))
        << "the new pop-out asks for the chat";

    // Closed by the window manager (its close control), it goes alone too.
    const std::string again = find_window(display, pop_name, kWindowShows);
    ASSERT_FALSE(again.empty());
    on_display(display, "xdotool windowclose " + again);
    EXPECT_TRUE(soon([&] { return windows_named(display, pop_name) == 0; }))
        << "the pop-out closes";
    // The span over which the program must run on.
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(sevo.program->wait(0s), -1)
        << "the program ended: " << what_the_program_does(sevo.program->pid, sevo.home.path());
    EXPECT_TRUE(window_place(display, main)) << "the main window stays";

    on_display(display, "xdotool windowfocus --sync " + main);
    EXPECT_EQ(quit_program(sevo.display, sevo.main_window, *sevo.program), 0);
}

// Written in the main window's composer, the chat popped out and the
// pop-out closed with Ctrl+W: under a window manager, which hands the main
// window the keyboard, the keys typed next go on where the user wrote.
TEST(RealWindow, KeysTypedAfterThePopOutClosesGoToTheMainComposer) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/setxkbmap",
                                 "/usr/bin/openbox", "/usr/bin/curl"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const LunchOpen at_lunch;
    gui::Bounds at_pop, at_editor;
    gui::RenderedImage painted;
    {
        SignedIn h(at_lunch.options, nullptr, at_lunch.prefs, true);
        h.main->window().set_inspecting(true);
        h.after(at_lunch.chat_path, "GET", 0);
        // The start-up error notice over the page goes after its 8 s.
        h.t.advance_clock(9s);
        h.t.run_until_parked();
        at_editor = h.learn("compose-editor", artifact_folder() / "sevo-popout-keys-headless.png");
        at_pop = h.learn("pop-out", artifact_folder() / "sevo-popout-keys-headless.png");
        painted = h.main->render();
        h.t.app().quit();
    }

    test_team::TeamServer server(at_lunch.options);
    const std::string ticket = server.issue_ticket();
    SignedInProgram sevo(server, "sevo-popout-keys", at_lunch.prefs, "2800x1940");
    ASSERT_TRUE(sevo.shown());
    WindowManager manager(sevo.display);
    ASSERT_TRUE(manager.running) << "openbox did not come up";
    const Driver drive(sevo);
    ASSERT_TRUE(drive.ready(server));
    ASSERT_TRUE(soon([&] { return request_count(server, at_lunch.chat_path, "GET") > 0; }));
    // The header stands where the headless window drew it once the start-up
    // notice had gone.
    ASSERT_TRUE(
        comes_to_show(sevo.display, sevo.main_window, painted, at_pop, "sevo-popout-keys-button"));
    drive.click(at_editor);
    ASSERT_TRUE(drive.type_shows("abc")) << "the composer shows nothing typed";
    drive.click(at_pop);
    const std::string pop = find_window(sevo.display, at_lunch.pop_name, kWindowShows);
    ASSERT_FALSE(pop.empty()) << "no pop-out window";
    ASSERT_TRUE(comes_to_rest(sevo.display, pop));
    on_display(sevo.display, "xdotool windowfocus --sync " + pop);
    on_display(sevo.display, "xdotool key ctrl+w");
    ASSERT_TRUE(soon([&] { return windows_named(sevo.display, at_lunch.pop_name) == 0; }))
        << "the pop-out stays";
    // The window manager has given the main window the keyboard.
    ASSERT_TRUE(soon([&] {
        return on_display(sevo.display, "xdotool getactivewindow").second == sevo.main_window + "\n";
    })) << "the main window is not made active again";
    on_display(sevo.display, "xdotool type --delay 60 xyz");
    const std::string thread = path_with("/api/threads/{}", server.chat_thread(at_lunch.d.chat));
    std::string kept;
    EXPECT_TRUE(soon([&] { return (kept = draft_in(server, ticket, thread)) == "abcxyz"; }))
        << "the chat's draft is \"" << kept << "\"; see " << drive.shot("sevo-popout-keys.png");
    EXPECT_EQ(quit_program(sevo.display, sevo.main_window, *sevo.program), 0);
}

// From now on the inbox is refused, which the window says in its notice.
void refuse_inbox(test_team::TeamServer& server) {
    server.http().on("GET", "/api/inbox", [](const test_peer::Request&) {
        return test_peer::Response::text(500, "zkouška");
    });
}

// An error notice closed with its ×: the header comes up under
// the pointer with the pop-out button where the × was, and the one click
// closes the notice and opens no pop-out.
TEST(RealWindow, ClosingTheNoticeOpensNothingThatComesUnderThePointer) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/setxkbmap"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const test_team::Options options = demo_options();
    const auto d = test_team::TeamServer(options).demo();
    sevo_app::ui::WindowPrefs prefs = tall_window();
    prefs.space = d.chat;
    const std::string chat_path = path_with("/api/spaces/{}/chat", d.chat);
    const std::string pop_name = "^Ob.+d$";

    gui::Bounds at_close, at_pop;
    {
        SignedIn h(options, nullptr, prefs, true);
        gui::TestWindow& w = *h.main;
        w.window().set_inspecting(true);
        h.after(chat_path, "GET", 0);
        refuse_inbox(h.server);
        const std::size_t inboxes = request_count(h.server, "/api/inbox", "GET");
        w.keystrokes("ctrl-r");
        h.after("/api/inbox", "GET", inboxes);
        at_close = h.learn("banner-close", artifact_folder() / "sevo-notice-headless.png");
        ASSERT_TRUE(w.click("banner-close"));
        h.t.run_until_parked();
        w.draw();
        ASSERT_FALSE(w.find("banner")) << "headless: the × leaves the notice";
        at_pop = h.learn("pop-out", artifact_folder() / "sevo-notice-headless.png");
        EXPECT_TRUE(at_pop.contains(at_close.center()))
            << "headless: the pop-out button does not come under the ×";
        EXPECT_FALSE(h.s().popouts.chats.contains(d.chat)) << "headless: a pop-out opened";
        h.t.app().quit();
    }

    test_team::TeamServer server(options);
    SignedInProgram sevo(server, "sevo-notice-close", prefs, "2800x1940");
    ASSERT_TRUE(sevo.shown());
    const Driver drive(sevo);
    ASSERT_TRUE(drive.ready(server));
    ASSERT_TRUE(soon([&] { return request_count(server, chat_path, "GET") > 0; }))
        << "the group chat is asked for";
    refuse_inbox(server);
    const std::size_t inboxes = request_count(server, "/api/inbox", "GET");
    // The chat drawn first; the notice the key brings then changes what lies
    // under its ×, and is clicked once drawn, well within its 8 s.
    const auto unnoticed = at_rest(sevo.display, sevo.main_window, kSettles);
    on_display(sevo.display, "xdotool key ctrl+r");
    const auto main_place = readable_place(sevo.display, sevo.main_window);
    ASSERT_TRUE(unnoticed && main_place);
    const gui::Bounds close_on_display{
        {main_place->origin.x + at_close.origin.x, main_place->origin.y + at_close.origin.y}, at_close.size};
    ASSERT_TRUE(soon([&] { return request_count(server, "/api/inbox", "GET") > inboxes; }));
    const auto noticed = rests_changed(sevo.display, sevo.main_window, *unnoticed, close_on_display, 0.2);
    ASSERT_TRUE(noticed) << "no notice shows";
    const fs::path before = drive.shot("sevo-notice-before.png");
    // Pressed and let go as a hand does, a frame or more apart.
    on_display(sevo.display, "xdotool mousemove --window " + sevo.main_window + " " +
                                 std::to_string(int(at_close.center().x)) + " " +
                                 std::to_string(int(at_close.center().y)) +
                                 " sleep 0.3 mousedown 1 sleep 0.15 mouseup 1");
    // The window at rest after the click, then the span over which no
    // pop-out may open.
    (void)rests_changed(sevo.display, sevo.main_window, *noticed, close_on_display, 0.2);
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(windows_named(sevo.display, pop_name), 0u)
        << "the click that closed the notice opened the pop-out too (" << before << ", "
        << drive.shot("sevo-notice-after.png") << ")";
    EXPECT_EQ(quit_program(sevo.display, sevo.main_window, *sevo.program), 0);
}

} // namespace
