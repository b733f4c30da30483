// The real program in a real window against the loopback team server:
// Ctrl+/ shows the keyboard help "Klávesy" in the dialog card, painted as
// the headless window paints it, and a second Ctrl+/ closes it. Where the
// card lies is learnt from the same window drawn headless beforehand.
#include "main_window_harness.hpp"

#include <gtest/gtest.h>

#include <string>

// Xlib's macros come last.
#include "real_window.hpp"

namespace {

using namespace real_window;
using main_window_harness::SignedIn;

TEST(RealWindow, KeysSheetOpensAndClosesOnCtrlSlash) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const test_team::Options options = demo_options();
    sevo_app::ui::WindowPrefs prefs;
    prefs.w = 1216;
    prefs.h = 900;
    gui::Bounds at_card, at_title;
    gui::RenderedImage sheet;
    {
        SignedIn h(options, nullptr, prefs, true);
        gui::TestWindow& w = *h.main;
        w.window().set_inspecting(true);
        w.draw();
        w.keystrokes("ctrl-/");
        at_title = h.learn("overlay-title", artifact_folder() / "sevo-keys-headless.png");
        EXPECT_EQ(w.text("overlay-title"), "Klávesy");
        // Its centred place comes on the frame after its height is known.
        h.t.run_until_parked();
        w.draw();
        at_card = w.bounds("overlay-card");
        at_title = w.bounds("overlay-title");
        sheet = w.render();
        h.t.app().quit();
    }

    test_team::TeamServer server(options);
    SignedInProgram sevo(server, "sevo-keys-window", prefs, "1280x940");
    ASSERT_GT(sevo.display.pid, 0) << "no virtual display";
    ASSERT_TRUE(sevo.shown());
    const Driver drive(sevo);
    ASSERT_TRUE(drive.ready(server)) << "the window is not ready";
    const fs::path before = drive.shot("sevo-keys-before.png");
    ASSERT_FALSE(before.empty());

    drive.key("ctrl+slash");
    EXPECT_TRUE(soon([&] {
        return same_as_headless(drive.display, drive.window, sheet, at_title, "sevo-keys-title");
    })) << "the title \"Klávesy\" is shown";
    EXPECT_TRUE(same_as_headless(drive.display, drive.window, sheet, at_card, "sevo-keys-card"));
    (void)drive.shot("sevo-keys-open.png");

    drive.key("ctrl+slash");
    std::set<std::uint32_t> now;
    EXPECT_TRUE(soon([&] {
        const fs::path closed = drive.shot("sevo-keys-closed.png");
        now = colours(closed, at_title);
        return !closed.empty() && now == colours(before, at_title);
    })) << "the second press closes the sheet";

    EXPECT_EQ(quit_program(drive.display, drive.window, *sevo.program), 0);
}

} // namespace
