// The real program under Xvfb against the loopback team server and a mock
// notification service on the test's private session bus: a mention while
// another window is in front becomes one desktop notification, whose click
// brings the window forward and opens the thread; the activity place lists
// it and the search finds it; in the thread, the find bar counts the word
// and steps through it; with no service left the next mention opens a
// toast at the bottom right, whose typed reply goes to the thread, and an
// untouched toast goes after 8 s. A toast never takes the keyboard from
// the window the user writes in.
#include "main_window_harness.hpp"

#include "notify_testing/bus.hpp"
#include "test_peer/deadline.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

// Xlib's macros come last.
#include "real_window.hpp"

namespace {

using namespace real_window;

// Petr's message in the thread, mentioning the account: the server stores
// it, lists it in the account's activity and announces it as alerting.
std::int64_t mention(test_team::TeamServer& server, std::int64_t petr, std::int64_t thread,
                     const std::string& text) {
    return server.post_as(petr, thread, text);
}

const char* const kFirst = "@Jana prosím zkontroluj nasazení";

// What the steps click, learnt from the same window drawn headless.
struct Spots {
    gui::Bounds activity, entry, finder, hit, count;
    // The find bar's counter reading "1 z 2" and then "2 z 2".
    gui::RenderedImage first, second;
};

Spots learn_spots(const test_team::Options& options, const sevo_app::ui::WindowPrefs& prefs) {
    Spots at;
    main_window_harness::SignedIn h(options, nullptr, prefs, true);
    gui::TestWindow& w = *h.main;
    w.window().set_inspecting(true);
    const test_team::Demo demo = h.server.demo();
    mention(h.server, demo.petr, demo.tailed, kFirst);
    auto learn = [&](const std::string& id) {
        return h.learn(id, artifact_folder() / "sevo-mention-headless.png");
    };
    auto click = [&](const std::string& id) {
        EXPECT_TRUE(w.click(id)) << "headless: " << id;
        h.t.run_until_parked();
        w.draw();
    };
    at.activity = learn("place-activity");
    click("place-activity");
    h.after("/api/activity", "GET", 0);
    at.entry = learn("activity-0");
    EXPECT_NE(w.text("activity-0").find("Zmínka"), std::string::npos)
        << "headless: " << w.text("activity-0");
    at.finder = learn("Finder");
    click("Finder");
    w.type_text("nasazení");
    h.after("/api/search", "GET", 0);
    (void)learn("hit-0");
    // The hit of the mention, whichever place the server gives it.
    for (int i = 0; w.find("hit-" + std::to_string(i)); ++i)
        if (w.text("hit-" + std::to_string(i)).find("zkontroluj") != std::string::npos) {
            at.hit = w.bounds("hit-" + std::to_string(i));
            break;
        }
    EXPECT_GT(at.hit.size.width, 0) << "headless: no hit of the mention";
    w.click(gui::Point{at.hit.origin.x + at.hit.size.width / 2, at.hit.origin.y + at.hit.size.height / 2});
    h.t.run_until_parked();
    h.after(path_with("/api/threads/{}", demo.tailed), "GET", 0);
    w.draw();
    // The find bar opens once the channel's feed has come back, which the
    // thread's answer asks for: press again until it is there.
    EXPECT_TRUE(h.t.run_until(
        [&] {
            if (!w.find("find-field"))
                w.keystrokes("ctrl-f");
            w.draw();
            return w.find("find-field").has_value();
        },
        test_peer::time_left()))
        << "headless: Ctrl+F opens no find bar";
    h.t.run_until_parked();
    w.draw();
    w.type_text("nasazení");
    h.t.run_until_parked();
    at.count = learn("find-count");
    EXPECT_EQ(w.text("find-count"), "1 z 2");
    at.first = w.render();
    w.keystrokes("enter");
    h.t.run_until_parked();
    w.draw();
    EXPECT_EQ(w.text("find-count"), "2 z 2");
    at.second = w.render();
    (void)w.save_png(artifact_folder() / "sevo-mention-headless-find.png");
    return at;
}

// A visible window with exactly this name, looked for until `within` has
// passed (at least once); empty when none shows.
std::string shown_window(const VirtualDisplay& d, const char* name, std::chrono::seconds within) {
    const auto end = test_peer::within(within);
    for (;;) {
        auto [code, out] =
            on_display(d, std::string("xdotool search --onlyvisible --name '^") + name + "$'");
        if (code == 0 && !out.empty())
            return out.substr(0, out.find('\n'));
        if (std::chrono::steady_clock::now() >= end)
            return {};
        std::this_thread::sleep_for(100ms);
    }
}

TEST(RealWindow, AMentionIsNotifiedOpensItsThreadAndAToastAnswersIt) {
    SKIP_WITHOUT_DESKTOP({"/usr/bin/Xvfb", "/usr/bin/xdotool"});
    const test_team::Options options = demo_options();
    sevo_app::ui::WindowPrefs prefs;
    prefs.w = 1216;
    prefs.h = 760;
    const Spots at = learn_spots(options, prefs);
    std::optional<notify_testing::MockDaemon> daemon;
    daemon.emplace("actions inline-reply body");
    ASSERT_TRUE(daemon->up());
    test_team::TeamServer server(options);
    const test_team::Demo demo = server.demo();
    // A thread of the inbox: its row gives the conversation's title.
    const std::int64_t thread = demo.tailed;
    const std::string thread_path = path_with("/api/threads/{}", thread);
    SignedInProgram sevo(server, "sevo-mention-window", prefs);
    ASSERT_TRUE(sevo.shown());
    Driver drive(sevo);
    ASSERT_TRUE(drive.ready(server));

    {
        // (1) Another window in front: the attention notice, then one
        // notification with the reply button.
        CoverWindow cover(sevo.display);
        mention(server, demo.petr, thread, kFirst);
        ASSERT_TRUE(soon([&] { return daemon->notify_calls().size() >= 2; }))
            << "no notification";
        // The span over which no third notification may come.
        std::this_thread::sleep_for(500ms);
        const auto all = daemon->notify_calls();
        ASSERT_EQ(all.size(), 2u);
        EXPECT_EQ(all[0].body, "Někdo na vás čeká.");
        const auto calls = std::vector{all[1]};
        EXPECT_EQ(calls[0].summary, "Petr Svoboda");
        // The conversation's title leads the body, the preview follows.
        EXPECT_EQ(calls[0].body.rfind("Obecné, ", 0), 0u) << calls[0].body;
        EXPECT_NE(calls[0].body.find("\n@Jana prosím zkontroluj nasazení"), std::string::npos)
            << calls[0].body;
        EXPECT_NE(std::find(calls[0].actions.begin(), calls[0].actions.end(), "inline-reply"),
                  calls[0].actions.end());
        (void)drive.shot("sevo-mention-1-notified.png");

        // (2) Its click brings the window forward and asks for the thread.
        const std::size_t before = request_count(server, thread_path, "GET");
        daemon->action_invoked(2, "default");
        ASSERT_TRUE(soon([&] { return request_count(server, thread_path, "GET") > before; }))
            << "the click asks for no " << thread_path;
        EXPECT_TRUE(soon([&] {
            return on_display(sevo.display, "xdotool getwindowfocus").second.rfind(
                       sevo.main_window, 0) == 0;
        })) << "the main window has not the focus";
        (void)comes_to_rest(drive.display, drive.window, kSettles);
        (void)drive.shot("sevo-mention-2-thread.png");
    }

    // (3) The activity place lists the mention; a click marks it read and
    // the peek shows its thread.
    drive.click(at.activity);
    drive.answered(server, "/api/activity");
    (void)drive.shot("sevo-mention-3-activity.png");
    std::size_t threads = request_count(server, thread_path, "GET");
    drive.click(at.entry);
    ASSERT_TRUE(soon([&] { return request_count(server, "/api/activity/read", "POST") == 1; }))
        << "the entry's click marks nothing read";
    EXPECT_NE(request_bodies(server, "/api/activity/read", "POST")[0].find(R"("kind":"mention")"),
              std::string::npos)
        << request_bodies(server, "/api/activity/read", "POST")[0];
    EXPECT_TRUE(soon([&] { return request_count(server, thread_path, "GET") > threads; }))
        << "the peek asks for no " << thread_path;
    (void)comes_to_rest(drive.display, drive.window, kSettles);
    (void)drive.shot("sevo-mention-3-peek.png");

    // (4) The top bar's search finds it; its hit opens the thread.
    drive.click(at.finder);
    drive.type("nasazení");
    drive.answered(server, "/api/search");
    (void)drive.shot("sevo-mention-4-search.png");
    threads = request_count(server, thread_path, "GET");
    const std::string feed_path = path_with("/api/spaces/{}/feed", demo.general);
    const std::size_t feeds = request_count(server, feed_path, "GET");
    drive.click(at.hit);
    EXPECT_TRUE(soon([&] { return request_count(server, thread_path, "GET") > threads; }))
        << "the hit asks for no " << thread_path;
    // Ctrl+F acts once the channel's feed is back, which the thread asks for.
    EXPECT_TRUE(soon([&] { return request_count(server, feed_path, "GET") > feeds; }))
        << "the thread's channel asks for no " << feed_path;
    (void)comes_to_rest(drive.display, drive.window, kSettles);
    (void)drive.shot("sevo-mention-4-thread.png");

    // (5) Ctrl+F in the thread: the word twice (the mention and an earlier
    // message), and Enter steps to the second.
    auto counter_is = [&](const char* name, const gui::RenderedImage& paint) {
        return comes_to_show(sevo.display, sevo.main_window, paint, at.count, name);
    };
    // Pressed again while the window does not yet take it.
    EXPECT_TRUE(until_changed(drive.display, drive.window, [&] { drive.key("ctrl+f"); }))
        << "Ctrl+F opens no find bar";
    drive.type("nasazení");
    EXPECT_TRUE(counter_is("sevo-mention-5-first", at.first)) << "the counter reads 1 z 2";
    (void)drive.shot("sevo-mention-5-find.png");
    drive.key("Return");
    EXPECT_TRUE(counter_is("sevo-mention-5-second", at.second)) << "Enter steps to 2 z 2";
    (void)drive.shot("sevo-mention-5-next.png");
    drive.key("Escape");

    // (6) The service has gone: the next mention opens a toast, which a
    // window manager leaves where the program puts it.
    daemon.reset();
    WindowManager manager(sevo.display);
    EXPECT_TRUE(manager.running) << "openbox is not installed (scripts/setup installs it)";
    // The cover waits until the manager has shown it and it holds the focus.
    CoverWindow cover(sevo.display);
    mention(server, demo.petr, thread, "@Jana ještě jedno nasazení");
    const std::string toast = shown_window(sevo.display, "Petr Svoboda", kWindowShows);
    ASSERT_FALSE(toast.empty()) << "no toast window";
    const auto place = comes_to_place(sevo.display, toast, gui::bounds(1280 - 380, 800 - 206, 364, 132));
    ASSERT_TRUE(place);
    EXPECT_EQ(*place, gui::bounds(1280 - 380, 800 - 206, 364, 132)) << "where the toast stood last";
    (void)drive.shot("sevo-mention-6-toast.png");
    // The field of its reply row, along the bottom edge; the keyboard goes
    // where the pointer clicked only under a window manager, so the focus is
    // given outright.
    // The toast drawn first, so that the click lands on its field; the keys
    // then go to it at once (its time runs).
    (void)comes_to_rest(sevo.display, toast, kSettles);
    on_display(sevo.display, "xdotool mousemove --window " + toast + " 150 104 click 1");
    on_display(sevo.display, "xdotool windowfocus --sync " + toast);
    on_display(sevo.display, "xdotool type --delay 60 'díky, mrknu'");
    (void)drive.shot("sevo-mention-6-typed.png");
    on_display(sevo.display, "xdotool key Return");
    const std::string send_path = path_with("/api/threads/{}/messages", thread);
    ASSERT_TRUE(soon([&] { return request_count(server, send_path, "POST") == 1; }))
        << "no reply posted";
    EXPECT_NE(request_bodies(server, send_path, "POST")[0].find("díky, mrknu"),
              std::string::npos);
    EXPECT_TRUE(soon([&] { return shown_window(sevo.display, "Petr Svoboda", 0s).empty(); }))
        << "the answered toast stays";

    // An untouched toast is gone after 8 s.
    mention(server, demo.petr, thread, "@Jana a poslední");
    ASSERT_FALSE(shown_window(sevo.display, "Petr Svoboda", kWindowShows).empty());
    const auto shown_at = std::chrono::steady_clock::now();
    (void)drive.shot("sevo-mention-6-untouched.png");
    // The span over which the toast must stay.
    std::this_thread::sleep_for(5s);
    EXPECT_FALSE(shown_window(sevo.display, "Petr Svoboda", 0s).empty()) << "gone too early";
    EXPECT_TRUE(soon([&] { return shown_window(sevo.display, "Petr Svoboda", 0s).empty(); }))
        << "an untouched toast stays";
    EXPECT_GE(std::chrono::steady_clock::now() - shown_at, 7s);
}

// Where no notification service runs, a mention in another thread opens a
// toast while the user writes in the group chat: the keyboard stays with the
// main window, so the typed message is sent at once, while the toast still
// shows, and toast after toast leaves the focus where it was.
TEST(RealWindow, AToastLeavesTheKeyboardWithTheComposer) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const test_team::Options options = demo_options();
    sevo_app::ui::WindowPrefs prefs;
    prefs.w = 1216;
    prefs.h = 760;
    const test_team::Demo d = test_team::TeamServer(options).demo();
    const std::string chat_row = "space-" + std::to_string(d.chat);
    const std::string chat_path = path_with("/api/spaces/{}/chat", d.chat);
    gui::Bounds at_place, at_chat, at_editor;
    {
        main_window_harness::SignedIn h(options, nullptr, prefs, true);
        gui::TestWindow& w = *h.main;
        w.window().set_inspecting(true);
        auto learn = [&](const std::string& id) {
            return h.learn(id, artifact_folder() / "sevo-toast-focus-headless.png");
        };
        at_place = learn("place-chat");
        ASSERT_TRUE(w.click("place-chat"));
        h.t.run_until_parked();
        at_chat = learn(chat_row);
        ASSERT_TRUE(w.click(chat_row));
        h.after(chat_path, "GET", 0);
        at_editor = learn("compose-editor");
        h.t.app().quit();
    }

    test_team::TeamServer server(options);
    SignedInProgram sevo(server, "sevo-toast-focus-window", prefs);
    ASSERT_TRUE(sevo.shown());
    const Driver drive(sevo);
    ASSERT_TRUE(drive.ready(server));
    EXPECT_TRUE(changes_after(drive.display, drive.window, [&] { drive.click(at_place); }))
        << "the chat list does not show";
    drive.click(at_chat);
    ASSERT_TRUE(soon([&] { return request_count(server, chat_path, "GET") > 0; }))
        << "the chat is asked for";
    // The click waits for the chat drawn; the keys typed below follow it.
    drive.click(at_editor);
    auto focus_is_main = [&] {
        return on_display(sevo.display, "xdotool getwindowfocus").second.rfind(sevo.main_window, 0) == 0;
    };
    ASSERT_TRUE(focus_is_main()) << "the main window has not the focus to begin with";

    server.post_as(d.petr, d.tailed, "@Jana mrkni na to");
    const std::string toast = shown_window(sevo.display, "Petr Svoboda", 60s);
    ASSERT_FALSE(toast.empty()) << "no toast window";
    (void)drive.shot("sevo-toast-focus-shown.png");
    EXPECT_TRUE(focus_is_main()) << "the toast took the focus";
    drive.type("Ahoj");
    drive.key("Return");
    EXPECT_TRUE(soon([&] { return request_count(server, chat_path, "POST") > 0; }))
        << "the message typed while the toast shows is not sent";
    EXPECT_FALSE(shown_window(sevo.display, "Petr Svoboda", 0s).empty())
        << "the message went only once the toast had gone";
    const auto sent = request_bodies(server, chat_path, "POST");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("Ahoj"), std::string::npos) << sent[0];

    // Toast after toast: the focus stays each time.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const std::string before = on_display(sevo.display, "xdotool search --onlyvisible --name '^Petr Svoboda$'").second;
        server.post_as(d.petr, d.tailed, "@Jana ještě " + std::to_string(i));
        EXPECT_TRUE(soon([&] {
            return on_display(sevo.display, "xdotool search --onlyvisible --name '^Petr Svoboda$'").second != before;
        })) << "no new toast";
        // The span over which the focus must stay where it was.
        std::this_thread::sleep_for(300ms);
        EXPECT_TRUE(focus_is_main()) << "a toast took the focus";
    }
    drive.type("Konec");
    drive.key("Return");
    EXPECT_TRUE(soon([&] { return request_count(server, chat_path, "POST") == 2; }))
        << "the second message is not sent";

    on_display(sevo.display, "xdotool windowfocus --sync " + sevo.main_window);
    EXPECT_EQ(quit_program(sevo.display, sevo.main_window, *sevo.program), 0);
}

// A hostile server floods the realtime socket with alerting messages, a
// thousand a second, where no notification service runs (each notice is a
// toast window of the program's own): the window still draws what another
// window laid over it had hidden, the inbox and the shown feed are asked
// for about once a second, and Ctrl+Q ends the program in the middle of it.
TEST(RealWindow, AFloodOfRealtimeMessagesLeavesTheWindowDrawingAndQuitting) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    test_team::TeamServer server(demo_options());
    const test_team::Demo demo = server.demo();
    SignedInProgram sevo(server, "sevo-flood-window");
    ASSERT_TRUE(sevo.shown());
    Driver drive(sevo);
    ASSERT_TRUE(drive.ready(server));
    (void)comes_to_rest(sevo.display, sevo.main_window, kSettles);
    const auto place = window_place(sevo.display, sevo.main_window);
    ASSERT_TRUE(place);
    // The window's top left, away from the toasts at the display's bottom
    // right: a window that does not draw keeps the cover's white there.
    const gui::Bounds region{place->origin,
                             {std::min(place->size.width, 600.f), std::min(place->size.height, 400.f)}};
    auto painted = [&](const char* name) {
        const fs::path png = drive.shot(name);
        return !png.empty() && colours(png, region).size() > 20;
    };
    ASSERT_TRUE(painted("sevo-flood-0-before.png"));

    std::atomic<bool> stop{false};
    std::atomic<int> pushed{0};
    std::thread flood([&] {
        const std::string author = std::to_string(demo.petr);
        for (int i = 0; !stop && i < 30000; ++i, ++pushed) {
            server.push_live(R"({"t":"message","thread":)" + std::to_string(demo.tailed) + R"(,"id":)" +
                             std::to_string(900000 + i) + R"(,"author":{"id":)" + author +
                             R"(,"name":"Petr Svoboda"},"body":"zpráva )" + std::to_string(i) +
                             R"(","at":1700000000,"notify":"interrupt"})");
            std::this_thread::sleep_for(1ms);
        }
    });
    struct Ends {
        std::atomic<bool>& stop;
        std::thread& flood;
        ~Ends() {
            stop = true;
            flood.join();
        }
    } ends{stop, flood};
    const auto started = std::chrono::steady_clock::now();
    const std::size_t inbox = request_count(server, "/api/inbox", "GET");
    // The window is covered once the flood is in full spate: thousands
    // pushed, and the program asks for its inbox again.
    EXPECT_TRUE(soon([&] {
        return pushed >= 2000 && request_count(server, "/api/inbox", "GET") > inbox;
    })) << "the program takes no message of the flood";

    // Covered and uncovered: the window draws itself again.
    { CoverWindow cover(sevo.display); }
    EXPECT_TRUE(soon([&] { return painted("sevo-flood-1-uncovered.png"); }))
        << "the window is not drawn again while the flood goes on";

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Each reload of the shown channel's feed asks for the inbox once more
    // when its answer comes; the flood's first few messages ask at once.
    EXPECT_LE(double(request_count(server, "/api/inbox", "GET") - inbox), 2 * seconds + 8) << seconds << " s";

    on_display(sevo.display, "xdotool windowfocus --sync " + sevo.main_window);
    EXPECT_EQ(quit_program(sevo.display, sevo.main_window, *sevo.program), 0) << "Ctrl+Q does not end the program in the flood";
}

// Petr invites the account to a meeting at 10:00 Prague time on a day of
// the other half of the year (a summer day while it is winter, or a winter
// one in summer): the notice gives the start as the calendar will show it
// on that day, 10:00, not shifted by the hour today's offset differs by.
TEST(RealWindow, AnInvitationForADayOfTheOtherSeasonReadsThatDaysTime) {
    SKIP_WITHOUT_DESKTOP({"/usr/bin/Xvfb", "/usr/bin/xdotool"});
    test_peer::EnvGuard zone;
    zone.set("TZ", "Europe/Prague");
    // The 14th of July, or of January while summer time is in force, in the
    // year it comes next.
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    ASSERT_TRUE(localtime_r(&now, &today));
    const int month = today.tm_isdst > 0 ? 1 : 7;
    const int year = 1900 + today.tm_year + (today.tm_mon + 1 >= month ? 1 : 0);
    const std::int64_t start =
        main_window_harness::zoneinfo_instant("Europe/Prague", year, month, 14, 10, 0);
    const std::time_t then = std::time_t(start);
    std::tm that_day{};
    ASSERT_TRUE(localtime_r(&then, &that_day));
    ASSERT_NE(that_day.tm_gmtoff, today.tm_gmtoff) << "the day is of the same season as today";

    notify_testing::MockDaemon daemon("actions body");
    ASSERT_TRUE(daemon.up());
    test_team::TeamServer server(demo_options());
    const test_team::Demo demo = server.demo();
    sevo_app::ui::WindowPrefs prefs;
    prefs.w = 1216;
    prefs.h = 760;
    SignedInProgram sevo(server, "sevo-season-invitation", prefs);
    ASSERT_TRUE(sevo.shown());
    const Driver drive(sevo);
    ASSERT_TRUE(drive.ready(server));

    (void)server.invite_as(demo.petr, "Porada", start, start + 3600);
    ASSERT_TRUE(soon([&] { return !daemon.notify_calls().empty(); })) << "no notice of the invitation";
    const auto call = daemon.notify_calls().front();
    EXPECT_EQ(call.summary, "Petr Svoboda");
    const std::string when = "Pozvánka na schůzku: 14. " + std::to_string(month) + ". 10:00\n";
    EXPECT_EQ(call.body.rfind(when, 0), 0u) << call.body;
    EXPECT_NE(call.body.find("Porada"), std::string::npos) << call.body;
}

} // namespace
