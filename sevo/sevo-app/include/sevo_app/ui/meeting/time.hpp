#pragma once
// The calendar's times and items: the user's zone, the time scale, local days
// and the minutes of a day turned into instants, the calendar items made of
// the agenda and the meeting occurrences, the meetings of one day and the
// days the time grid shows.
#include "sevo_app/ui/state/sevo.hpp"

#include <cstdint>
#include <vector>

namespace sevo_app::ui::meeting {

// The zone the calendar's dates are in: the system's rules, with the offset
// read at start as the fallback.
when::Zone zone_of(const Sevo& s);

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

// The calendar item id of the `n`-th occurrence (from 0) of meeting `meeting`.
std::int64_t occurrence_item(std::int64_t meeting, std::size_t n);
// Rebuilds the calendar items from the last agenda reply and the loaded
// occurrences; an occurrence outside the years the calendar can show is
// left out.
void rebuild_items(Sevo& s);
// The occurrence a calendar item stands for; none for a booked meeting or an
// id that leads nowhere.
const net::Occurrence* occurrence_of(const Sevo& s, std::int64_t item);

// Copies of the calendar items whose start falls on the local date of `t`,
// by start and then end (stable); empty before the items exist.
std::vector<net::Meeting> meetings_on(const Sevo& s, std::int64_t t);
// The local midnights of the days the time grid shows: the shown day in the
// day view, the week of it (Monday to Sunday) in the week view, and its
// work days (Monday to Friday while the settings are not loaded) in the
// work-week view, empty when none is set.
std::vector<std::int64_t> grid_days(const Sevo& s);

} // namespace sevo_app::ui::meeting
