// The real program under Xvfb against the loopback team server and a mock
// notification service on the test's private session bus: Petr calls
// while another window is in front, the call's notification is answered
// with video, the program reports its presence in the call and opens the
// stage window beside the main one; Ctrl+Shift+H in the main window leaves,
// which closes the stage and takes the presence back.
#include "main_window_harness.hpp"

#include "notify_testing/bus.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

// Xlib's macros come last.
#include "real_window.hpp"

namespace {

using namespace real_window;

// The program's visible windows other than the main one, at 960 × 640: the
// stage. Empty when none shows.
std::string stage_window(const SignedInProgram& sevo) {
    auto [code, out] = on_display(sevo.display, "xdotool search --onlyvisible --pid " +
                                                    std::to_string(sevo.program->pid));
    std::istringstream ids(out);
    for (std::string id; std::getline(ids, id);) {
        if (id.empty() || id == sevo.main_window)
            continue;
        const auto place = window_place(sevo.display, id);
        if (place && place->size.width == 960 && place->size.height == 640)
            return id;
    }
    return {};
}

TEST(RealWindow, ARingingCallAnsweredFromItsNotificationOpensTheStageAndTheKeyLeavesIt) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    if (!std::getenv("SEVO_IN_KEYRING"))
        GTEST_SKIP() << "needs the private session bus of scripts/with-keyring";
    notify_testing::MockDaemon daemon("actions body");
    ASSERT_TRUE(daemon.up());
    test_team::TeamServer server(demo_options());
    const test_team::Demo demo = server.demo();
    SignedInProgram sevo(server, "sevo-call-window");
    ASSERT_TRUE(sevo.shown());
    Driver drive(sevo);
    ASSERT_TRUE(drive.ready(server));

    std::int64_t call = 0;
    {
        // The ring is notified while the window is behind another one.
        CoverWindow cover(sevo.display);
        call = server.ring_as(demo.petr, demo.general, "video");
        // The ring's link leads to the call's room.
        server.open_room("calls/" + std::to_string(call));
        ASSERT_TRUE(soon([&] { return !daemon.notify_calls().empty(); })) << "no notification";
        const auto calls = daemon.notify_calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].summary, "Petr Svoboda");
        EXPECT_EQ(calls[0].body, "Příchozí videohovor");
        (void)drive.shot("sevo-call-1-ringing.png");
        daemon.action_invoked(1, "video");
        const std::string presence = path_with("/api/calls/{}/presence", call);
        ASSERT_TRUE(soon([&] { return request_count(server, presence, "POST") >= 1; }))
            << "the answer reports no presence";
        EXPECT_EQ(request_bodies(server, presence, "POST")[0], R"({"here":true})");
    }
    const std::string presence = path_with("/api/calls/{}/presence", call);
    // The ring is over once answered.
    EXPECT_TRUE(soon([&] { return daemon.close_calls().size() == 1; }))
        << "the ringing notification stays";

    std::string stage;
    EXPECT_TRUE(soon([&] {
        stage = stage_window(sevo);
        return !stage.empty() || request_count(server, presence, "POST") >= 2;
    }));
    std::this_thread::sleep_for(500ms);
    (void)drive.shot("sevo-call-2-stage.png");
    // The call joined its room: nothing took the presence back by itself.
    ASSERT_LT(request_count(server, presence, "POST"), 2u) << "the call ended by itself";
    ASSERT_FALSE(stage.empty()) << "no stage window";

    // The keys act in the main window: Ctrl+Shift+H leaves the call.
    on_display(sevo.display, "xdotool windowfocus --sync " + sevo.main_window);
    drive.key("ctrl+shift+h");
    ASSERT_TRUE(soon([&] { return request_count(server, presence, "POST") >= 2; }))
        << "leaving takes no presence back";
    EXPECT_EQ(request_bodies(server, presence, "POST")[1], R"({"here":false})");
    EXPECT_TRUE(soon([&] { return stage_window(sevo).empty(); })) << "the stage stays";
    (void)drive.shot("sevo-call-3-left.png");
}

} // namespace
