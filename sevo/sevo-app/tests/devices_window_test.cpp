// The real program started with `--join` and a room's link under Xvfb,
// beside a real sound server whose default microphone is a sine and a
// camera file whose left half is light: the pre-join screen shows the
// camera mirrored and the level meter lit, and "Připojit se nyní" takes the
// program into the room and opens its stage. Where each element lies, and
// how the screen paints, is learnt from the same screen drawn headless.
#include "main_window_harness.hpp"

#include "sevo_app_call_testing/audio_world.hpp"
#include "devices_harness.hpp"
#include "sevo_app/ui/devices/devices.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

// Xlib's macros come last.
#include "real_window.hpp"

namespace {

using namespace real_window;
using main_window_harness::SignedIn;

int luma(std::uint32_t argb) {
    return int(((argb >> 16) & 0xFF) * 299 + ((argb >> 8) & 0xFF) * 587 + (argb & 0xFF) * 114) /
           1000;
}

TEST(RealWindow, JoinOpensThePrejoinScreenWithLivePreviewAndMeterAndJoins) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    AUDIO_WORLD(sound);
    test_peer::TempDir files("sevo-join-camera");
    test_peer::EnvGuard env;
    const fs::path camera = devices_harness::camera_file(files.path(), 640, 360);
    env.set("SEVO_TEST_CAMERA", "yuyv:640x360@30:" + camera.string());
    test_team::TeamServer server(demo_options());
    const std::string room = "prejoin-room";
    const std::string link = server.open_room(room);
    sevo_app::ui::WindowPrefs prefs;
    prefs.w = 1200;
    prefs.h = 760;

    gui::Bounds tile, meter, join, buttons;
    gui::RenderedImage painted;
    std::uint32_t lit = 0;
    {
        // Headless, with idle device threads: only the places are learnt.
        devices_harness::IdleThreads idle;
        SignedIn h(demo_options(), nullptr, prefs, true);
        h.main->window().set_inspecting(true);
        h.entity().update(h.t.app(), [&](sevo_app::ui::Sevo& s, auto& cx) {
            sevo_app::ui::incall::show_prejoin(s, link, true, std::nullopt, false, 0, cx);
        });
        h.t.run_until_parked();
        const fs::path png = artifact_folder() / "sevo-join-headless.png";
        tile = h.learn("camera-tile", png);
        meter = h.learn("pre-meter", png);
        join = h.learn("pre-join", png);
        buttons = h.learn("pre-cancel", png);
        buttons = {buttons.origin, {join.right() - buttons.left(), join.size.height}};
        h.entity().update(h.t.app(),
                          [](sevo_app::ui::Sevo& s, auto&) { s.pumps.meter.last = 1.0f; });
        h.main->draw();
        painted = h.main->render();
        lit = painted.at(int(meter.left() + 5), int(meter.top() + meter.size.height / 2));
    }

    SignedInProgram sevo(server, "sevo-join-window", prefs, "1280x800", {"--join", link});
    ASSERT_TRUE(sevo.shown());
    Driver drive(sevo);
    ASSERT_TRUE(drive.ready(server));
    const auto place = window_place(sevo.display, sevo.main_window);
    ASSERT_TRUE(place);
    const gui::Point at = place->origin;
    auto pixel = [&](const gui::RenderedImage& screen, float x, float y) {
        return screen.at(int(at.x + x), int(at.y + y));
    };

    // The camera's picture arrives mirrored: its dark half on the left.
    std::optional<gui::RenderedImage> screen;
    EXPECT_TRUE(soon([&] {
        screen = grab(sevo.display);
        const float y = tile.top() + tile.size.height / 2;
        return screen && luma(pixel(*screen, tile.left() + tile.size.width / 4, y)) < 60 &&
               luma(pixel(*screen, tile.right() - tile.size.width / 4, y)) > 180;
    })) << "the camera tile shows no mirrored picture; see "
        << drive.shot("sevo-join-1-preview.png").string();
    // The sine lights the meter's first segment in the lit colour.
    EXPECT_TRUE(soon([&] {
        screen = grab(sevo.display);
        if (!screen)
            return false;
        const std::uint32_t p =
            pixel(*screen, meter.left() + 5, meter.top() + meter.size.height / 2);
        for (int shift : {0, 8, 16})
            if (std::abs(int((p >> shift) & 0xFF) - int((lit >> shift) & 0xFF)) > 8)
                return false;
        return true;
    })) << "the level meter stays dark; see "
        << drive.shot("sevo-join-2-meter.png").string();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(same_pixels(*screen, at, painted, buttons, "sevo-join-buttons"));

    EXPECT_EQ(server.room_size(room), 0u);
    // Clicked again while the room stays empty (the preview and the meter
    // keep the window from coming to rest: no wait for that).
    EXPECT_TRUE(until_acted([&] { drive.click(join); }, [&] { return server.room_size(room) == 1; }))
        << "the join does not reach the room; see "
        << drive.shot("sevo-join-3-joined.png").string();
    EXPECT_TRUE(soon([&] {
        auto [code, out] = on_display(sevo.display, "xdotool search --onlyvisible --pid " +
                                                        std::to_string(sevo.program->pid));
        return std::count(out.begin(), out.end(), '\n') >= 2;
    })) << "no stage window beside the main one";
}

} // namespace

namespace {

using namespace real_window;
using main_window_harness::SignedIn;

// Pixels of the window's region within a few steps of the colour.
std::size_t pixels_like(const gui::RenderedImage& screen, const gui::Bounds& place, std::uint32_t rgb) {
    std::size_t n = 0;
    for (int y = std::max(0, int(place.origin.y)); y < int(place.origin.y + place.size.height) && y < screen.height; ++y)
        for (int x = std::max(0, int(place.origin.x)); x < int(place.origin.x + place.size.width) && x < screen.width;
             ++x) {
            const std::uint32_t p = screen.at(x, y);
            bool close = true;
            for (int shift : {0, 8, 16})
                close = close && std::abs(int((p >> shift) & 0xFF) - int((rgb >> shift) & 0xFF)) <= 6;
            n += close;
        }
    return n;
}

// A room the call server does not have: the first connection is refused,
// the call ends, and the main window says why in its banner (and the
// journal has it).
TEST(RealWindow, ARefusedFirstConnectionEndsTheCallWithANotice) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    test_team::TeamServer server(demo_options());
    const std::string link = server.base_url() + "/meet/404";
    sevo_app::ui::WindowPrefs prefs;
    prefs.w = 1200;
    prefs.h = 760;
    gui::Bounds join;
    gui::RenderedImage painted;
    {
        devices_harness::IdleThreads idle;
        SignedIn h(demo_options(), nullptr, prefs, true);
        h.main->window().set_inspecting(true);
        h.entity().update(h.t.app(), [&](sevo_app::ui::Sevo& s, auto& cx) {
            sevo_app::ui::incall::show_prejoin(s, link, false, std::nullopt, false, 0, cx);
        });
        h.t.run_until_parked();
        join = h.learn("pre-join", artifact_folder() / "sevo-refused-headless.png");
        painted = h.main->render();
    }
    SignedInProgram sevo(server, "sevo-refused-window", prefs, "1280x800", {"--join", link});
    ASSERT_TRUE(sevo.shown());
    Driver drive(sevo);
    ASSERT_TRUE(drive.ready(server));
    ASSERT_TRUE(comes_to_show(sevo.display, sevo.main_window, painted, join, "sevo-refused-join"))
        << "the pre-join screen shows no join button";
    auto banner_pixels = [&] {
        const auto screen = grab(sevo.display);
        const auto place = window_place(sevo.display, sevo.main_window);
        return screen && place ? pixels_like(*screen, *place, 0xF7E9E4) : 0;
    };
    ASSERT_LT(banner_pixels(), 1000u) << "a banner before the call";
    EXPECT_TRUE(until_acted([&] { drive.click(join); }, [&] { return banner_pixels() > 5000; }))
        << "the refused call says nothing; see " << drive.shot("sevo-refused-1.png").string();
    (void)drive.shot("sevo-refused-2.png");
    EXPECT_FALSE(journal_lines(sevo.home.path(), "the room cannot be reached").empty())
        << "no journal line of the refusal";
}

} // namespace
