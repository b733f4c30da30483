#pragma once
// Two real programs in one call, each with its own home, device choice,
// sine microphone, null-sink speaker and camera file, on one display: the
// sound server and the camera files they share, each one's start and the
// pre-join screen's button that joins it to a room by its link. The
// file that includes this takes Xlib's macros with it (real_window.hpp), so
// it includes this last.
#include "main_window_harness.hpp"
#include "sevo_app/ui/incall/call.hpp"
#include "sevo_app/ui/state/prefs.hpp"
#include "sevo_app/ui/state/sevo.hpp"
#include "sevo_app_call_testing/audio_world.hpp"
#include "test_peer/support.hpp"
#include "test_team/team_server.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "real_window.hpp"

namespace real_window {

// The microphones of the sound world, and Petr's second one at 660 Hz.
inline const std::string kRoadSounds =
    std::string(audio_world::kWorld) +
    "load-module module-null-sink sink_name=feed_d rate=48000 channels=1\n"
    "load-module module-sine sink=feed_d frequency=660\n"
    "load-module module-remap-source source_name=d660 master=feed_d.monitor channels=1 "
    "source_properties=device.description=\"Mikrofon\\ D\"\n";

// `frames` raw YUYV frames of a pattern of the media framework's test source.
inline fs::path camera_file(const fs::path& dir, const std::string& name, const std::string& pattern) {
    const fs::path out = dir / (name + ".yuyv");
    const std::string command =
        "gst-launch-1.0 -q videotestsrc " + pattern +
        " num-buffers=30 ! video/x-raw,format=YUY2,width=640,height=480,framerate=30/1,"
        "colorimetry=bt601 ! filesink location=" +
        out.string() + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return out;
}

// The plain colour of Petr's camera.
constexpr std::uint32_t kPetrColour = 0xFF8000;
constexpr const char* kPetrPattern = "pattern=solid-color foreground-color=0xFFFF8000";

// What a call of two programs needs beside its server: the sound server,
// the devices kept running, and the two camera files (Jana's bars, Petr's
// colour).
struct CallMedia {
    capture_testing::SoundServer sound{kRoadSounds};
    audio_world::Keepers keepers;
    test_peer::TempDir media;
    fs::path bars, plain;
    explicit CallMedia(const char* name)
        : media(name), bars(camera_file(media.path(), "bars", "pattern=smpte")),
          plain(camera_file(media.path(), "plain", kPetrPattern)) {}
};

// One of the two: its folders, its program and its windows.
struct Caller {
    std::string who;
    test_peer::TempDir home;
    std::optional<Program> program;
    std::string main_window, stage;

    explicit Caller(const std::string& who) : who(who), home("sevo-road-" + who) {}
    // Chooses the devices, opens the program signed in and waits for its
    // main window, whose title starts with `title`; with `own_bus` on the
    // test's session bus (its notification service); `args` go to the
    // program after the server's address.
    void start(const VirtualDisplay& d, test_team::TeamServer& server, const std::string& ticket,
               const std::string& name, const sevo_app::ui::WindowPrefs& prefs, const std::string& mic,
               const std::string& speaker, const fs::path& camera, const std::string& title, bool own_bus,
               const std::vector<std::string>& args = {}) {
        const fs::path config = home.path() / "config";
        fs::create_directories(config / "sevo");
        fs::create_directories(home.path() / "home");
        std::ofstream(config / "sevo" / "devices.txt") << "mic=" << mic << "\nspeaker=" << speaker << "\n";
        {
            test_peer::EnvGuard env;
            env.set("XDG_CONFIG_HOME", config.string());
            sevo_app::ui::Sevo::save_prefs(name, prefs);
        }
        // The ticket is handed over as a start from a script does it.
        std::vector<std::pair<std::string, std::string>> env = {
            {"HOME", (home.path() / "home").string()},
            {"SEVO_TOKEN", ticket},
            {"SEVO_NAME", name},
            {"SEVO_TEST_CAMERA", "yuyv:640x480@30:" + camera.string()},
            {"SEVO_ICE_LOOPBACK", "1"}};
        // One program a session bus: a second start there hands over to the
        // first. The one without a bus runs on alone.
        if (!own_bus)
            env.emplace_back("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home.path() / "no-bus").string());
        program.emplace(d, home.path(), server.base_url(), args, env);
        main_window = find_window(d, "^([(][0-9]+[)] )?" + title, kWindowShows);
    }
    std::string devices() const {
        return test_peer::read_file(home.path() / "config" / "sevo" / "devices.txt");
    }
    // Its stage window (a 960 × 640 one besides the main one); empty when
    // none shows.
    std::string find_stage(const VirtualDisplay& d) const {
        return stage_window(d, program->pid, main_window);
    }
};

// Where the pre-join screen of `link` has its "Připojit se nyní" in a main
// window of `prefs`' size, learnt from one drawn headless (saved as `png` in
// the artifacts folder when it draws none).
inline gui::Bounds learn_prejoin_join(const sevo_app::ui::WindowPrefs& prefs, const std::string& link,
                                      const char* png) {
    main_window_harness::SignedIn h(demo_options(), nullptr, prefs, true);
    h.main->window().set_inspecting(true);
    h.entity().update(h.t.app(), [&](sevo_app::ui::Sevo& s, auto& cx) {
        sevo_app::ui::incall::show_prejoin(s, link, true, std::nullopt, false, 0, cx);
    });
    h.t.run_until_parked();
    return h.learn("pre-join", artifact_folder() / png);
}

} // namespace real_window
