// The calendar's times and items.
#include "sevo_app/ui/meeting/time.hpp"

#include <algorithm>

namespace sevo_app::ui::meeting {

namespace {

// Turns the calendar's timestamps into local days and picks the items and days a view shows. The
// zone comes from the local settings, so day borders are local midnights rather than multiples of
// 86400 seconds. items_on relies on the agenda being sorted by start, and hands out a view into it
// that meetings_on copies for callers who keep the items.
constexpr std::int64_t kDay = 86400;

} // namespace

std::uint32_t valid_scale(std::uint32_t stored) {
    return stored == 15 || stored == 30 || stored == 60 ? stored : 30;
}

std::uint32_t time_scale(const Sevo& s) {
    return valid_scale(s.local.time_scale);
}

bool placeable(std::int64_t t) {
    // A day's margin keeps the local date of every offset inside the years.
    return t >= when::MIN_TIME + kDay && t <= when::MAX_TIME - kDay;
}

std::int64_t day_number(when::Zone zone, std::int64_t t) {
    return when::local_day(zone, t);
}

// The minute counts from local midnight and is passed on in seconds: minute 570 becomes 34200,
// which is 9:30.
std::int64_t day_minute(when::Zone zone, std::int64_t day, std::int64_t minute) {
    return when::at_local(zone, day, minute * 60);
}

std::span<const net::Meeting> items_on(const Sevo& s, std::int64_t t) {
    // The range check comes before any day arithmetic, because the search below also needs the
    // midnight of the following day.
    if (!s.loaded.agenda || !placeable(t))
        return {};
    const when::Zone zone = s.local.zone();
    const std::int64_t day = day_number(zone, t);
    // The items are sorted by start: the day's lie between its midnight and
    // the next one.
    const std::int64_t from = day_minute(zone, day, 0), to = day_minute(zone, day + 1, 0);
    const auto& list = s.loaded.agenda->meetings;
    auto by_start = [](const net::Meeting& m, std::int64_t v) { return m.start < v; };
    const auto first = std::lower_bound(list.begin(), list.end(), from, by_start);
    // The end is exclusive: an item starting exactly at the next midnight belongs to the next day.
    // The span points into the agenda's list and holds while that list is unchanged.
    const auto last = std::lower_bound(first, list.end(), to, by_start);
    return {list.data() + (first - list.begin()), std::size_t(last - first)};
}

std::vector<net::Meeting> meetings_on(const Sevo& s, std::int64_t t) {
    const auto day = items_on(s, t);
    return {day.begin(), day.end()};
}

std::vector<std::int64_t> grid_days(const Sevo& s) {
    const when::Zone zone = s.local.zone();
    const std::int64_t shown = s.local.calendar_time;
    if (s.local.calendar_view == CalendarView::Day)
        return {when::to_timestamp(zone, shown, 0)};
    const std::int64_t monday = when::week_bounds(zone, shown).first;
    // Bit 0 is Monday and bit 6 Sunday. The fallback 31 is binary 11111, Monday to Friday; a mask
    // of 21 (10101) would give Monday, Wednesday and Friday. The full week ignores the mask.
    const std::int64_t mask = s.loaded.me ? s.loaded.me->settings.work_days : 31;
    const bool week = s.local.calendar_view == CalendarView::Week;
    std::vector<std::int64_t> days;
    for (int i = 0; i < 7; ++i)
        if (week || (mask >> i) & 1)
            days.push_back(when::to_timestamp(zone, monday, i));
    return days;
}

} // namespace sevo_app::ui::meeting
