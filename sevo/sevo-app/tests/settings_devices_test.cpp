// The settings page's device lists, read off the UI thread from a real sound
// server started for the test; the machine has no camera.
#include "main_window_harness.hpp"

#include "capture/devices.hpp"
#include "capture_testing/sound_server.hpp"
#include "sevo_app/ui/settings/devices.hpp"
#include "test_peer/deadline.hpp"

namespace {

using namespace main_window_harness;
using namespace sevo_app::ui;

TEST(SettingsDevices, TheListingReplacesTheListsWholeAndDraws) {
    if (!capture_testing::SoundServer::available())
        GTEST_SKIP() << "pulseaudio is not installed (scripts/setup installs it)";
    Offline o;
    std::optional<capture_testing::SoundServer> sound;
    sound.emplace("load-module module-null-sink sink_name=repro "
                  "sink_properties=device.description=\"Reproduktory\\ v\\ kanceláři\"\n"
                  "load-module module-null-source source_name=mikro "
                  "description=\"Mikrofon\\ ve\\ sluchátkách\"\n"
                  "set-default-source mikro\n");
    ASSERT_TRUE(sound->up());
    EXPECT_FALSE(o.s().local.device_inventory) << "none until the first listing";
    std::size_t redraws = 0;
    auto counting = o.t.app().observe(o.entity, [&](gui::App&) { ++redraws; });
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) { settings::spawn_load(s, cx); });
    ASSERT_TRUE(o.t.run_until([&] { return o.s().local.device_inventory.has_value(); }, test_peer::time_left()));
    settings::DeviceLists want;
    want.microphones = {"Mikrofon ve sluchátkách"};
    want.speakers = {"Reproduktory v kanceláři"};
    want.default_input = "Mikrofon ve sluchátkách";
    want.default_output = "Reproduktory v kanceláři";
    want.cameras = capture::cameras(); // none on a machine without one
    EXPECT_EQ(*o.s().local.device_inventory, want);
    EXPECT_EQ(redraws, 1u);

    // The server gone: a new listing replaces the lists with empty ones.
    sound.reset();
    test_peer::TempDir nowhere("sevo-no-sound");
    test_peer::EnvGuard env{{"PULSE_SERVER", "unix:" + (nowhere.path() / "native").string()}};
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) { settings::spawn_load(s, cx); });
    ASSERT_TRUE(o.t.run_until([&] { return o.s().local.device_inventory->speakers.empty(); }, test_peer::time_left()));
    EXPECT_TRUE(o.s().local.device_inventory->microphones.empty());
    EXPECT_FALSE(o.s().local.device_inventory->default_output);
}

} // namespace
