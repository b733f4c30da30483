// The real program in a real window against the loopback team server:
// Ctrl+Shift+F opens "Nahlásit problém", a text holding a ticket typed and
// the picture ticked and "Odeslat" clicked post a report whose keys come in
// order, whose system is "linux", which carries the window's picture as PNG
// and the ticket only masked. Where "Odeslat" lies is
// learnt from the same window drawn headless beforehand.
#include "main_window_harness.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core_base/text.hpp"
#include "jsonkit/read.hpp"
#include "jsonkit/write.hpp"

// Xlib's macros come last.
#include "real_window.hpp"

namespace {

using namespace real_window;
using main_window_harness::SignedIn;

TEST(RealWindow, ProblemReportLeavesWithTheTicketMasked) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    const test_team::Options options = demo_options();
    const sevo_app::ui::WindowPrefs prefs = tall_window();
    gui::Bounds at_shot, at_send;
    {
        SignedIn h(options, nullptr, prefs, true);
        gui::TestWindow& w = *h.main;
        w.window().set_inspecting(true);
        w.keystrokes("ctrl-shift-f");
        h.t.run_until_parked();
        h.t.advance_clock(std::chrono::milliseconds(200));
        at_shot = h.learn("report-shot", artifact_folder() / "sevo-report-headless.png");
        at_send = h.learn("report-send", artifact_folder() / "sevo-report-headless.png");
        h.t.app().quit();
    }

    test_team::TeamServer server(options);
    SignedInProgram sevo(server, "sevo-report-window", prefs, "1280x1940");
    ASSERT_GT(sevo.display.pid, 0) << "no virtual display";
    ASSERT_TRUE(sevo.shown());
    Driver d(sevo);
    ASSERT_TRUE(d.ready(server));
    EXPECT_TRUE(changes_after(d.display, d.window, [&] { d.key("ctrl+shift+f"); }))
        << "Ctrl+Shift+F opens no report";
    d.type("Nejde to, token=tajny");
    d.click(at_shot);
    (void)comes_to_rest(d.display, d.window, kSettles);
    (void)d.shot("sevo-report-dialog.png");
    d.click(at_send);
    ASSERT_TRUE(soon([&] { return request_count(server, "/api/reports", "POST") > 0; }))
        << "no report reached the server";
    const auto body = request_bodies(server, "/api/reports", "POST").front();
    (void)d.shot("sevo-report-sent.png");
    auto parsed = jsonkit::parse(body);
    ASSERT_TRUE(parsed) << body;
    const auto* o = parsed.value().as_object();
    ASSERT_TRUE(o);
    std::vector<std::string> keys;
    for (const auto& member : *o)
        keys.push_back(member.first);
    EXPECT_EQ(keys, (std::vector<std::string>{"text", "version", "commit", "os", "server",
                                              "screen", "log", "call_log", "screenshot"}));
    EXPECT_EQ(*o->find("os")->as_string(), "linux");
    EXPECT_EQ(*o->find("text")->as_string(), "Nejde to, token=[redacted]");
    // The window's own picture, as the user ticked it.
    const auto* shot = o->find("screenshot")->as_string();
    ASSERT_TRUE(shot);
    const auto png = core_base::text::base64_decode(*shot);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->substr(0, 4), "\x89PNG");
    // The rest of the body holds the ticket nowhere (the picture's Base64
    // may hold any three letters; the ticket's letters are not hexadecimal,
    // so the build's commit holds it nowhere either).
    auto rest = *o;
    rest.erase("screenshot");
    EXPECT_EQ(jsonkit::to_string(rest).find("tajny"), std::string::npos);
}

} // namespace
