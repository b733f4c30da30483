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

// Starts a call to the room of `link`, leaving a running one first. The
// place's kind 1 names a call of the server (`place_id` its call id), whose
// presence is reported. The worker fetches a ticket for `thread_id` when
// `with_thread` is set, else for the open conversation, if any. A link that
// names no room leaves only the error line "tenhle odkaz nevypadá jako
// místnost"; a worker that cannot start, the system's error text.
void start_call(Sevo& s, const std::string& link, bool video, bool mic_muted,
                std::uint64_t place_kind, std::int64_t place_id, bool with_thread,
                std::int64_t thread_id, gui::Context<Sevo>& cx);

// Leaves the running call: the stage window closes, the worker is told,
// the leave tone sounds, the server hears the user is gone.
void leave_call(Sevo& s, gui::Context<Sevo>& cx);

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
// share, 3 hand) and its new value sent to the worker, through the call
// hooks; false (nothing changed) without a call.
bool flip_switch(Sevo& s, std::uint8_t command);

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
