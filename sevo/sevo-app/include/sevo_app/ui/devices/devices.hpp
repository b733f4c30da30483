#pragma once
// The device settings as the pre-join screen, the call's devices pane and
// the settings page show them: the four device pickers, the microphone's
// level bar, the camera tile, the test sound, the background effect picker,
// and the two threads that feed the level bar and the camera tile. Every
// view is rebuilt from the main entity on each render and keeps no state.
#include "sevo_app/ui/state/sevo.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sevo_app::ui::devices {

// The pickers: 0 speaker, 1 microphone, 2 noise suppression, 3 camera.
inline constexpr std::uint8_t kSpeaker = 0, kMicrophone = 1, kNoise = 2, kCamera = 3;

// One entry of a picker: what the menu shows and what choosing it stores
// (none: the system's default, or noise suppression on).
struct DeviceOption {
    std::string label;
    std::optional<std::string> value;
    friend bool operator==(const DeviceOption&, const DeviceOption&) = default;
};

// The entries of a picker, the default first, then the devices in the
// system's order; only the default while the devices are not listed yet.
// "Výchozí ({})" with the default device's name, else "Výchozí"; then every
// device name in order (none without the lists).
std::vector<DeviceOption> device_choices(const std::optional<std::string>& default_name,
                                         const std::vector<std::string>* names);
std::vector<DeviceOption> device_options(const Sevo& s, std::uint8_t kind);
// What the device choice holds for the picker now.
std::optional<std::string> current_value(const Sevo& s, std::uint8_t kind);
// The first entry whose value is `value` (an absent value matches the
// default); none for a saved device that is not connected now.
std::optional<std::size_t> chosen_entry(const std::vector<DeviceOption>& options,
                                        const std::optional<std::string>& value);

// The picker "{prefix}-{kind}": a button with the chosen entry's label that
// opens the menu of entries, the chosen one checked.
gui::AnyElement device_menu(const Sevo& s, const char* prefix, std::uint8_t kind, gui::Window& w,
                            float width);

// The level the bar shows: the call's own microphone (0 while muted) during
// a call, else the level meter's last report; none when the meter failed.
std::optional<float> shown_level(const Sevo& s);
// The microphone's level bar "{prefix}-meter", `width` wide; the meter's
// failure text in its place.
gui::AnyElement level_bar(const Sevo& s, const char* prefix, float width);

// The camera tile: the preview picture (the call's own picture during a
// call), else an icon and why there is none.
gui::AnyElement camera_preview(const Sevo& s, float width, float height);

// "{prefix}-test-sound": plays the test sound; disabled while one plays.
gui::AnyElement test_sound_button(bool playing, const char* prefix, gui::WeakEntity<Sevo> main);
// Starts the test sound unless one plays; it ends by itself 1.6 s later.
// A speaker that cannot be opened leaves its text as the call error.
void start_sound_test(Sevo& s, gui::Context<Sevo>& cx);

// The picker's tile sizes for a width W: tile d = (W - 20) / 3, frame
// height d * 9 / 16, the scene 8 less each way.
struct EffectSizes {
    int tile = 0, frame = 0, scene_w = 0, scene_h = 0;
};
EffectSizes effect_sizes(float width);
// The grid of effect tiles "{prefix}-fx-{n}"; a click hands that effect to
// `pick`, which saves it unless told otherwise.
using EffectPick = void (*)(Sevo&, Effect, gui::Context<Sevo>&);
gui::AnyElement effect_picker(Effect current, const char* prefix, gui::WeakEntity<Sevo> main,
                              float width, EffectPick pick = nullptr);

// The column of the speaker, microphone (with its level bar), noise and
// camera pickers, each under its label.
gui::AnyElement device_column(const Sevo& s, const char* prefix, gui::Window& w, float width);

// The call's devices pane for the call screen's side pane `side_pane`: 2
// the devices, 3 and above the background effects. Its close button leaves
// no side pane.
gui::AnyElement render_devices_pane(Sevo& s, std::uint8_t side_pane, gui::Window& w,
                                    gui::Context<Sevo>& cx);

// The pre-join screen while one waits; nothing otherwise.
std::optional<gui::AnyElement> render_prejoin(Sevo& s, gui::Window& w, gui::Context<Sevo>& cx);
// The pre-join screen's join: its wishes go with the call it starts.
void join_from_prejoin(Sevo& s, gui::Context<Sevo>& cx);
// Once a frame, before the workers are synchronised: the device lists are
// asked for when a device view opens, and a pre-join screen whose call
// started another way goes.
void sync_device_views(Sevo& s, gui::Context<Sevo>& cx);
// Whether the frame wants the camera preview and the level meter.
struct WantedWorkers {
    bool preview = false, meter = false;
};
WantedWorkers wanted_workers(Sevo& s);

// ---- the threads "sevo-meter" and "sevo-preview" ----

// A block's loudness: the root mean square on the full 16-bit scale (0 for
// an empty block).
float block_level(std::span<const std::int16_t> block);
// Gathers block levels three at a time: the loudest of each three.
class LevelPeaks {
public:
    // The peak once three blocks are in, then it starts again from 0.
    std::optional<float> add(float level);

private:
    float peak_ = 0;
    int count_ = 0;
};

// The bodies of the two threads: they run until `stop` is set or nobody
// receives, and send their device's single failure text before ending.
void meter_thread(std::shared_ptr<core_base::Channel<LevelReport>> levels,
                  std::shared_ptr<std::atomic<bool>> stop);
void preview_thread(std::shared_ptr<core_base::Channel<PreviewMsg>> pictures,
                    std::shared_ptr<std::atomic<bool>> stop);
// Each started detached on its named thread; a thread that cannot start
// sends its error text on the channel.
void spawn_meter(std::shared_ptr<core_base::Channel<LevelReport>> levels,
                 std::shared_ptr<std::atomic<bool>> stop);
void spawn_preview(std::shared_ptr<core_base::Channel<PreviewMsg>> pictures,
                   std::shared_ptr<std::atomic<bool>> stop);
// What the two threads run: the bodies above unless a test puts its own in
// their place (null puts the real one back).
using MeterBody = void (*)(std::shared_ptr<core_base::Channel<LevelReport>>,
                           std::shared_ptr<std::atomic<bool>>);
using PreviewBody = void (*)(std::shared_ptr<core_base::Channel<PreviewMsg>>,
                             std::shared_ptr<std::atomic<bool>>);
void set_thread_bodies(MeterBody meter, PreviewBody preview);

} // namespace sevo_app::ui::devices
