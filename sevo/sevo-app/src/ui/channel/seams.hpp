#pragma once
// What the space page and the main area call of views that are not here
// yet. Each draws nothing or does nothing until its view lands.
#include "sevo_app/ui/state/sevo.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sevo_app::ui::channel::seams {

using Region = std::optional<gui::AnyElement>;

// The compact card of the active call, unless its stage has a window of its own.
Region render_call(Sevo& s, gui::Window& w, gui::Context<Sevo>& cx);
// A team channel's drive, and opening it.
gui::AnyElement render_drive(Sevo& s, std::int64_t space, gui::Context<Sevo>& cx);
void open_drive(Sevo& s, std::int64_t space);
// The meeting planner filled from a space and a time.
void open_meeting_editor(Sevo& s, std::optional<std::int64_t> space,
                         std::vector<net::Who> people, std::int64_t start,
                         std::int64_t end);

// The calendar's agenda (the side column of the calendar pane).
gui::AnyElement render_agenda(Sevo& s, gui::Window& w, gui::Context<Sevo>& cx);
// The planning panel's start (Unix seconds) from its day and time fields;
// none while they name no time.
std::optional<std::int64_t> plan_time(const Sevo& s, gui::App& app);

// What the stand-ins were last asked to do, until their views exist.
struct Calls {
    std::optional<std::int64_t> drive_opened;
    std::optional<std::pair<std::int64_t, std::int64_t>> meeting_planned; // (start, end)
};
Calls& calls();

} // namespace sevo_app::ui::channel::seams
