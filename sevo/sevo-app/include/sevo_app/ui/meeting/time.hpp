#pragma once
// The calendar's times: the time scale, local days and the minutes of a day
// turned into instants, the meetings of one day and the days the time grid
// shows. The items themselves and the user's zone are the planning side's
// (planning.hpp).
#include "sevo_app/ui/meeting/planning.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace sevo_app::ui::meeting {

// The minutes one 30-pixel slot of the grid stands for: 15, 30 or 60; any
// other stored value (a hand-edited file, 0) counts as 30.
std::uint32_t valid_scale(std::uint32_t stored);
std::uint32_t time_scale(const Sevo& s);

// Whether the date helpers can place `t` (the years -9999 to 9999).
bool placeable(std::int64_t t);

// The local day of `t` (days since 1970-01-01 on the local calendar).
std::int64_t day_number(when::Zone zone, std::int64_t t);
// The instant the local clock reads `minute` minutes after the midnight of
// local day `day`, with the offset in force at that time: 9:00 typed or
// picked on a day the offset changes is sent as 9:00.
std::int64_t day_minute(when::Zone zone, std::int64_t day, std::int64_t minute);

// Copies of the calendar items whose start falls on the local date of `t`,
// by start and then end (stable); empty before the items exist. Items
// outside the years the calendar can place are on no day.
std::vector<net::Meeting> meetings_on(const Sevo& s, std::int64_t t);
// The same items in place, for views that draw a few of many.
std::span<const net::Meeting> items_on(const Sevo& s, std::int64_t t);
// The local midnights of the days the time grid shows: the shown day in the
// day view, the week of it (Monday to Sunday) in the week view, and its
// work days (Monday to Friday while the settings are not loaded) in the
// work-week view, empty when none is set.
std::vector<std::int64_t> grid_days(const Sevo& s);

} // namespace sevo_app::ui::meeting
