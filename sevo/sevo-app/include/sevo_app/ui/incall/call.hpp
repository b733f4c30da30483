#pragma once
// Starting, running and leaving a call from the main window. The call
// itself runs on the worker "sevo-call"; the main entity keeps its state
// (`Sevo::calling`), sends it commands and applies its reports.
#include "sevo_app/ui/state/sevo.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sevo_app::ui::incall {

// Starts a call to the room of `link`, leaving a running one first. With
// a server call id (`call`), presence is reported on it. The worker fetches
// a ticket for the place (`place` when `has_place`, else the open
// conversation, if any). A link that names no room leaves only the error
// line "tenhle odkaz nevypadá jako místnost"; a worker that cannot start,
// the system's error text.
void start_call(Sevo& s, const std::string& link, bool video, bool muted, std::optional<std::int64_t> call,
                bool has_place, std::int64_t place, gui::Context<Sevo>& cx);

// Leaves the running call: the stage window closes, the worker is told,
// the leave tone sounds, the server hears the user is gone, and every call
// field is cleared (also without a running call).
void leave_call(Sevo& s, gui::Context<Sevo>& cx);

// Whether a call runs, and the server call it reported presence on.
bool in_call(const Sevo& s);
std::optional<std::int64_t> running_call_id(const Sevo& s);

// Opens the pre-join screen for the room of `link`, in place of any one
// waiting: titled after the place (`place` when `has_place`, else the open
// conversation), with the camera as `video` says and the microphone on;
// the device lists are read afresh for its pickers.
void show_prejoin(Sevo& s, std::string link, bool video, std::optional<std::int64_t> call,
                  bool has_place, std::int64_t place, gui::Context<Sevo>& cx);

// An address from a message, a meeting or the call: one that begins with the
// signed-in user's calls address opens the pre-join screen, for the open
// conversation's call when it names the same room (its query aside), else
// for the link alone with the camera on; any other address goes to the
// checked opener.
void open_call_link(Sevo& s, const std::string& link, gui::Context<Sevo>& cx);

// A link the user clicked, showing `text`: opened by `open_call_link`
// through `main` (nothing once it is gone), after the question that names
// both addresses when the text names another one than the link goes to.
void follow_call_link(const gui::WeakEntity<Sevo>& main, const std::string& link, std::string_view text,
                      gui::Window& window, gui::App& app);

// The pre-join screen's switches: the microphone ("pre-mic"), the camera
// ("pre-cam") and the background effects in place of the device rows
// ("pre-effects"); its cancel ("pre-cancel") closes it. Nothing while no
// pre-join screen is waiting.
enum class PrejoinSwitch : std::uint8_t { Mic, Camera, Effects };
void flip_prejoin(Sevo& s, PrejoinSwitch which, gui::Context<Sevo>& cx);
void cancel_prejoin(Sevo& s, gui::Context<Sevo>& cx);
// An effect picked on the pre-join screen: its preview shows it, and the
// join stores it (a cancel leaves the stored one as it was).
void pick_prejoin_effect(Sevo& s, devices::Effect effect, gui::Context<Sevo>& cx);

// The pre-join screen's join: its record's room, camera, microphone and
// place, and the effect picked there stored; the screen's meter and
// preview stop. False when no pre-join screen is waiting.
bool join_prejoin(Sevo& s, gui::Context<Sevo>& cx);

// One report of the call worker, of the call started as `generation`:
// false (nothing applied) when a newer call has started since. Redraws
// only where the report changed what is on screen.
bool apply_call_event(Sevo& s, std::uint64_t generation, call::Event event, gui::Context<Sevo>& cx);

// The call record of a server call among the loaded conversations: the
// open one's messages, then the shown space's, then every thread loaded.
// Its starter owns the call's place; its kind tells a meeting.
const net::CallTile* find_place(const Sevo& s, std::int64_t call);
// Who started the call of that server id and room, as far as what is
// loaded tells: its record among the loaded rows, else the organiser of the
// loaded meeting held in that room.
std::optional<std::int64_t> call_owner(const Sevo& s, std::int64_t call, std::string_view link);
// Takes `host` as the running call's starter: the user hosts it when that
// is the signed-in user (nobody signed in compares with 0).
void set_call_host(Sevo& s, std::optional<std::int64_t> host);

// A quick reaction of the user's own: it flies on the own tile at once and
// goes to the others; anything but the five, or no call, only redraws.
void send_quick_reaction(Sevo& s, const std::string& text, gui::Context<Sevo>& cx);

// What plays the call's sounds: `hold` false plays a tone once (2 someone
// joined, 3 someone left, 4 the user left) and gives nothing; true starts
// a sound that lasts until the handle it gives is released (1, the waiting
// sound). Tests put their own in its place (an empty one puts the
// engine's back).
using SoundPlayer = std::function<std::shared_ptr<void>(std::uint8_t kind, bool hold)>;
void set_sound_player(SoundPlayer player);
std::shared_ptr<void> play_tone(std::uint8_t kind, bool hold);

// The commands behind the views' switches, sent to the running call;
// nothing without one.
void send_to_call(Sevo& s, call::Command command);

// A switch of the running call flipped (0 microphone, 1 camera, 2 screen
// share, 3 hand) and its new value sent to the worker; false (nothing
// changed) without a call.
bool flip_switch(Sevo& s, std::uint8_t command);
// Everyone in the call asked to mute; nothing without a call.
void ask_everyone_to_mute(Sevo& s);

// The window's picture of a peer's newest frame (-1 the own camera),
// converted once per frame buffer; none without a frame.
std::shared_ptr<const gui::ImageData> frame_image(Sevo& s, std::int64_t peer);

// What runs on the thread "sevo-call": the call engine's worker, unless a
// test puts its own in its place (an empty one puts the engine's back).
using Worker = std::function<void(call::WorkerArgs)>;
void set_call_worker(Worker worker);

// The code of a background effect as the camera thread reads it: 0 none,
// 1 and 2 the blurs, 3 to 5 the colours.
std::uint8_t effect_code(const devices::Effect& effect);

} // namespace sevo_app::ui::incall

namespace sevo_app::ui::devices {

// The rows of the device menus.
enum class DeviceRow : std::uint8_t { Speaker, Microphone, Camera };

// The user picked a device (none: the system's default) in a row: the
// choice is saved and the call's threads reopen their device.
void choose_device(Sevo& s, DeviceRow row, std::optional<std::string> name, gui::Context<Sevo>& cx);
// The noise-suppression switch.
void choose_noise(Sevo& s, bool suppress, gui::Context<Sevo>& cx);
// The background effect: saved, and the camera thread applies it at once.
void choose_effect(Sevo& s, Effect effect, gui::Context<Sevo>& cx);

} // namespace sevo_app::ui::devices
