#pragma once
// Starting, running and leaving a call from the main window. The call
// itself runs on the worker "sevo-call"; the main entity keeps its state
// (`Sevo::calling`), sends it commands and applies its reports.
#include "sevo_app/ui/state/sevo.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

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

// The ringing call stops ringing; its notifications are taken back.
void stop_ringing(Sevo& s);

// The pre-join screen's join: its record's room, camera and place. False
// when no pre-join screen is waiting.
bool join_prejoin(Sevo& s, gui::Context<Sevo>& cx);

// One report of the call worker applied to the call it belongs to.
void apply_call_event(Sevo& s, call::Event event, gui::Context<Sevo>& cx);

// The call record of a call among the open conversation's messages.
const net::CallTile* find_call_record(const Sevo& s, std::int64_t call);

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
