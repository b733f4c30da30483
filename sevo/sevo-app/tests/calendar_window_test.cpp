// The real program's calendar in a real window against the loopback team
// server, in Prague's zone: "Kalendář" of the places strip shows this work
// week with its dates in the title and the meeting another member invited
// the account to as a block, as the same window painted headless shows
// them; a drag over Thursday from 10:10 to 10:50 opens the planner on 10:00
// to 11:00, and what it sends names that time and the zone; the block's
// menu accepts the invitation for the whole series.
#include "main_window_harness.hpp"

#include "sevo_app/ui/meeting/planning.hpp"
#include "sevo_app/ui/meeting/time.hpp"

#include "jsonkit/read.hpp"

#include <gtest/gtest.h>

#include <string>

// Xlib's macros come last.
#include "real_window.hpp"

namespace {

using namespace real_window;
using main_window_harness::SignedIn;
namespace when = sevo_app::when;
namespace meeting = sevo_app::ui::meeting;

// This week's Tuesday and Thursday (local midnights) on the system's zone.
struct Week {
    std::int64_t tuesday = 0, thursday = 0;
    Week() {
        const when::Zone zone{true, when::local_offset({true, {}}, when::now())};
        const std::int64_t monday = when::week_bounds(zone, when::now()).first;
        tuesday = when::to_timestamp(zone, monday, 1);
        thursday = when::to_timestamp(zone, monday, 3);
    }
    static std::int64_t at(std::int64_t day, std::int64_t minute) {
        return when::at_local_minute({true, when::local_offset({true, {}}, day)}, day, minute);
    }
};

std::int64_t seed(test_team::TeamServer& server, const Week& week) {
    const test_team::Demo d = server.demo();
    return server.invite_as(d.petr, "Plánování", Week::at(week.tuesday, 540),
                            Week::at(week.tuesday, 600));
}

TEST(RealWindow, TheCalendarsWorkWeekAndADragThatPlansAMeeting) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    test_peer::EnvGuard zone;
    zone.set("TZ", "Europe/Prague");
    tzset();
    const Week week;
    test_team::Options options;
    options.demo = true;
    sevo_app::ui::WindowPrefs prefs;
    prefs.w = 1216;
    prefs.h = 760;

    // The headless paint of the same week, and where its parts stand.
    gui::RenderedImage painted;
    gui::Bounds strip_button, title, block, thursday, send, title_field, accept;
    std::string shown_title;
    std::int64_t invited = 0;
    {
        SignedIn h(options, "Europe/Prague", prefs, true);
        invited = seed(h.server, week);
        gui::TestWindow& w = *h.main;
        w.window().set_inspecting(true);
        strip_button = h.learn("place-calendar", artifact_folder() / "sevo-calendar-no-strip.png");
        ASSERT_TRUE(w.click("place-calendar"));
        const std::string block_id = "slot-" + std::to_string(meeting::occurrence_key(invited, 0));
        block = h.learn(block_id, artifact_folder() / "sevo-calendar-headless-none.png");
        h.t.run_until_parked();
        w.draw();
        title = w.bounds("cal-title");
        shown_title = w.text("cal-title");
        block = w.bounds(block_id);
        thursday = w.bounds("hours-" + std::to_string(week.thursday));
        painted = w.render();
        (void)w.save_png(artifact_folder() / "sevo-calendar-headless.png");
        // The invitation's menu and its "Přijmout".
        w.click(block.center(), gui::MouseButton::Right);
        h.t.run_until_parked();
        w.draw();
        const std::string menu = "context-menu-" + block_id;
        for (int i = 0; i < 20; ++i) {
            const std::string entry = menu + "-item-" + std::to_string(i);
            if (w.find(entry) && w.text(entry) == "Přijmout")
                accept = w.bounds(entry);
        }
        if (accept.size.width <= 0)
            (void)w.save_png(artifact_folder() / "sevo-calendar-headless-no-menu.png");
        w.keystrokes("escape");
        h.t.run_until_parked();
        // The same drag headless, for where the planner's parts stand.
        const float x = thursday.center().x;
        w.mouse_move({x, thursday.top() + 610});
        w.mouse_down({x, thursday.top() + 610});
        w.mouse_move({x, thursday.top() + 650}, gui::MouseButton::Left);
        w.mouse_up({x, thursday.top() + 650});
        h.t.run_until_parked();
        w.draw();
        send = h.learn("plan-send", artifact_folder() / "sevo-calendar-headless-no-planner.png");
        title_field = w.bounds("PlanTitle");
        h.t.app().quit();
    }
    ASSERT_GT(thursday.size.width, 0) << "Thursday's column is shown";
    const when::Local first = when::local({true, {}}, when::to_timestamp({true, {}}, week.tuesday, -1));
    EXPECT_EQ(shown_title.rfind(std::to_string(first.day) + ". " + std::to_string(first.month) + ". – ", 0), 0u)
        << shown_title;

    test_team::TeamServer server(options);
    const std::int64_t real_invited = seed(server, week);
    SignedInProgram sevo(server, "sevo-calendar-window", prefs);
    ASSERT_TRUE(sevo.shown());
    const VirtualDisplay& display = sevo.display;
    ASSERT_TRUE(soon([&] { return server.live_sockets() == 1; })) << "the realtime socket opens";
    // The strip answers once the window has drawn it.
    for (int i = 0; i < 10 && server.requests_to("/api/calendar/kinds").empty(); ++i) {
        click_middle(display, sevo.main_window, strip_button);
        std::this_thread::sleep_for(500ms);
    }
    await_answer(server, "/api/meetings");
    (void)screenshot(display, artifact_folder() / "sevo-calendar-real.png");
    const auto like = [&](const char* name, const gui::Bounds& region) {
        ::testing::AssertionResult m = ::testing::AssertionFailure();
        for (int i = 0; i < 50 && !m; ++i) {
            m = same_as_headless(display, sevo.main_window, painted, region, name);
            if (!m)
                std::this_thread::sleep_for(200ms);
        }
        return m;
    };
    EXPECT_TRUE(like("sevo-calendar-title", title));
    EXPECT_TRUE(like("sevo-calendar-block", block));

    const int x = int(thursday.center().x);
    const std::string win = " --window " + sevo.main_window + " ";
    const auto move = [&](int minute) {
        on_display(display, "xdotool mousemove" + win + std::to_string(x) + " " +
                                std::to_string(int(thursday.top()) + minute));
        std::this_thread::sleep_for(150ms);
    };
    move(610);
    on_display(display, "xdotool mousedown 1");
    std::this_thread::sleep_for(150ms);
    move(630);
    move(650);
    on_display(display, "xdotool mouseup 1");
    std::this_thread::sleep_for(700ms);
    (void)screenshot(display, artifact_folder() / "sevo-calendar-real-planner.png");
    click_middle(display, sevo.main_window, title_field);
    on_display(display, "xdotool type --delay 20 'Porada tymu'");
    std::this_thread::sleep_for(300ms);
    click_middle(display, sevo.main_window, send);
    ASSERT_TRUE(soon([&] { return request_count(server, "/api/meetings", "POST") == 1; }))
        << "the planner sends the meeting";
    const auto body = jsonkit::parse(request_bodies(server, "/api/meetings", "POST").front());
    ASSERT_TRUE(body && body->is_object());
    EXPECT_EQ(body->get("start")->as_number()->i64(), Week::at(week.thursday, 600));
    EXPECT_EQ(body->get("end")->as_number()->i64(), Week::at(week.thursday, 660));
    EXPECT_EQ(*body->get("title")->as_string(), "Porada tymu");
    EXPECT_EQ(*body->get("tz")->as_string(), "Europe/Prague");
    EXPECT_EQ(body->get("tz_offset")->as_number()->i64(),
              when::local_offset({true, {}}, Week::at(week.thursday, 600)).total() / 60);
    // The new meeting is asked for again and stands in the week.
    EXPECT_TRUE(soon([&] { return request_count(server, "/api/meetings", "GET") >= 2; }));

    // The invitation accepted from its block's menu, for the whole series.
    ASSERT_GT(accept.size.width, 0) << "headless: no Přijmout in the block's menu";
    const std::size_t asked = request_count(server, "/api/meetings", "GET");
    on_display(display, "xdotool mousemove" + win + std::to_string(int(block.center().x)) + " " +
                            std::to_string(int(block.center().y)) + " click 3");
    std::this_thread::sleep_for(500ms);
    click_middle(display, sevo.main_window, accept);
    const std::string answer_path = "/api/meetings/" + std::to_string(real_invited) + "/answer";
    ASSERT_TRUE(soon([&] { return request_count(server, answer_path, "POST") == 1; }))
        << "the menu answers the invitation";
    EXPECT_EQ(request_bodies(server, answer_path, "POST").front(),
              R"({"answer":"accepted","occurrence":null})");
    EXPECT_TRUE(soon([&] { return request_count(server, "/api/meetings", "GET") > asked; }))
        << "the answered meeting is asked for again";

    on_display(display, "xdotool key ctrl+q");
    EXPECT_EQ(sevo.program->wait(15s), 0);
}

} // namespace
