// The real program in a real window against the loopback team server: the
// top bar's mark (the app icon, the name and the organisation's logo) looks
// as the same window painted headless, and when the server drops the
// realtime socket the banner says "Připojování…" until the program is
// connected again. The headless paints come from the same window drawn
// beforehand against a second server with the same demo, in the same size.
#include "main_window_harness.hpp"
#include "test_peer/deadline.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// Xlib's macros come last.
#include "real_window.hpp"

namespace {

using namespace real_window;
using main_window_harness::SignedIn;

// Both windows are painted by the same renderer; the room left is for a
// font hinted differently on another machine.

TEST(RealWindow, TopBarMarkAndTheBannerWhileTheSocketIsDown) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    test_team::Options options;
    options.demo = true;
    sevo_app::ui::WindowPrefs prefs;
    prefs.w = 1216;
    prefs.h = 760;

    // The headless paints: the bar while all is well, then the banner while
    // the socket is held off. Each element is compared on its own, so that
    // a missing picture or another text cannot hide in a plain background.
    gui::RenderedImage calm, dropped;
    std::vector<std::pair<std::string, gui::Bounds>> marks;
    gui::Bounds notice_text;
    {
        SignedIn h(options, nullptr, prefs, true);
        gui::TestWindow& w = *h.main;
        w.window().set_inspecting(true);
        const auto until = [&](auto done) {
            return h.t.run_until(
                [&] {
                    w.draw();
                    return done();
                },
                test_peer::time_left());
        };
        ASSERT_TRUE(until([&] { return w.find("workspace-logo") && h.s().loaded.connected; }))
            << "headless: no logo or no connection";
        h.t.run_until_parked();
        w.draw();
        if (w.find("banner-close")) {
            ASSERT_TRUE(w.click("banner-close")); // an early refusal, not this test's
        }
        ASSERT_TRUE(until([&] { return !w.find("banner"); }));
        for (const char* id : {"workspace-icon", "workspace-name", "workspace-logo"})
            marks.emplace_back(id, w.bounds(id));
        calm = w.render();
        (void)w.save_png(artifact_folder() / "sevo-topbar-headless.png");
        h.server.drop_live(true);
        ASSERT_TRUE(until([&] { return w.find("banner").has_value(); }));
        ASSERT_EQ(w.text("banner-text"), "Připojování…");
        notice_text = w.bounds("banner-text");
        dropped = w.render();
        (void)w.save_png(artifact_folder() / "sevo-topbar-headless-dropped.png");
        h.t.app().quit();
    }

    test_team::TeamServer server(options);
    SignedInProgram sevo(server, "sevo-topbar-window", prefs);
    ASSERT_TRUE(sevo.shown());
    const VirtualDisplay& display = sevo.display;
    ASSERT_TRUE(soon([&] { return server.live_sockets() == 1; })) << "the realtime socket opens";
    await_answer(server, "/core/branding/logo");
    // The region compared with the headless paint until it matches (or,
    // with `match` false, stops matching), for `within` (and the test's
    // budget) at most; the last comparison.
    const auto until = [&](const char* name, const gui::RenderedImage& paint,
                           const gui::Bounds& region, std::chrono::seconds within,
                           bool match = true) {
        const auto end = test_peer::within(within);
        ::testing::AssertionResult m = ::testing::AssertionFailure();
        do {
            m = same_as_headless(display, sevo.main_window, paint, region, name);
            if (bool(m) == match)
                break;
            std::this_thread::sleep_for(200ms);
        } while (std::chrono::steady_clock::now() < end);
        return m;
    };

    for (const auto& [id, region] : marks) {
        const ::testing::AssertionResult m = until(("sevo-topbar-" + id).c_str(), calm, region, kTestBudget);
        EXPECT_TRUE(bool(m)) << id << ": " << m;
    }
    // A refusal among the first answers shows its banner for a while; the
    // drop's notice is looked for once it has gone.
    const ::testing::AssertionResult clear = until("sevo-topbar-clear", calm, notice_text, kTestBudget);
    EXPECT_TRUE(bool(clear)) << "no banner: " << clear;

    server.drop_live(true);
    ASSERT_TRUE(soon([&] { return server.live_sockets() == 0; })) << "the socket is dropped";
    const ::testing::AssertionResult notice = until("sevo-topbar-dropped", dropped, notice_text, kTestBudget);
    EXPECT_TRUE(bool(notice)) << "the notice: " << notice;
    // Still there while the server holds new sockets off: the span over
    // which it must stay.
    std::this_thread::sleep_for(1500ms);
    const ::testing::AssertionResult held = until("sevo-topbar-held", dropped, notice_text, 0s);
    EXPECT_TRUE(bool(held)) << "the notice stays: " << held;

    server.allow_live();
    ASSERT_TRUE(soon([&] { return server.live_sockets() == 1; })) << "the program dials again";
    const ::testing::AssertionResult gone = until("sevo-topbar-gone", dropped, notice_text, kTestBudget, false);
    EXPECT_FALSE(bool(gone)) << "the notice goes: " << gone;
    // The loads made again on the way back may meet the same refusal as at
    // the start, whose banner then goes by itself.
    const ::testing::AssertionResult back = until("sevo-topbar-back", calm, notice_text, kTestBudget);
    EXPECT_TRUE(bool(back)) << "no banner again: " << back;

    EXPECT_EQ(quit_program(display, sevo.main_window, *sevo.program), 0);
}

} // namespace
