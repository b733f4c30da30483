// The calendar's times and items.
#include "sevo_app/ui/meeting/time.hpp"

#include <algorithm>

namespace sevo_app::ui::meeting {

namespace {

constexpr std::int64_t kDay = 86400;

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

net::Meeting item_of(const net::Occurrence& o, std::int64_t id) {
    net::Meeting m;
    m.id = id;
    m.with = o.title;
    m.title = o.organizer.name;
    m.place = o.link.value_or("");
    m.start = o.start;
    m.end = o.end;
    m.cancelled = o.cancelled;
    for (const auto& invitee : o.invitees)
        m.attendees.push_back(net::Guest{invitee.email, invitee.name,
                                         invitee.answer == "none" ? "needs-action" : invitee.answer});
    return m;
}

} // namespace

when::Zone zone_of(const Sevo& s) {
    return when::Zone{true, s.local.utc_offset};
}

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
    return floor_div(t + when::local_offset(zone, t).total(), kDay);
}

std::int64_t day_minute(when::Zone zone, std::int64_t day, std::int64_t minute) {
    // Noon of the day less the fallback offset lies inside that local day
    // whatever the offset in force.
    return when::at_local_minute(zone, day * kDay + kDay / 2 - zone.fixed.total(), minute);
}

std::int64_t occurrence_item(std::int64_t meeting, std::size_t n) {
    return -(meeting * 1000 + std::int64_t(n % 1000) + 1);
}

void rebuild_items(Sevo& s) {
    net::Agenda items = s.loaded.agenda.value_or(net::Agenda{});
    if (items.state.empty() || items.state == "off")
        items.state = "ok";
    s.loaded.occurrence_index.clear();
    std::erase_if(items.meetings, [](const net::Meeting& m) { return !placeable(m.start); });
    std::unordered_map<std::int64_t, std::size_t> seen;
    const auto& occurrences = s.loaded.meetings;
    for (std::size_t i = 0; i < occurrences.size(); ++i) {
        const net::Occurrence& o = occurrences[i];
        const std::int64_t id = occurrence_item(o.meeting, seen[o.meeting]++);
        if (!placeable(o.start))
            continue;
        items.meetings.push_back(item_of(o, id));
        s.loaded.occurrence_index[id] = i;
    }
    std::stable_sort(items.meetings.begin(), items.meetings.end(),
                     [](const net::Meeting& a, const net::Meeting& b) {
                         return a.start != b.start ? a.start < b.start : a.end < b.end;
                     });
    s.loaded.calendar = std::move(items);
}

const net::Occurrence* occurrence_of(const Sevo& s, std::int64_t item) {
    const auto found = s.loaded.occurrence_index.find(item);
    if (found == s.loaded.occurrence_index.end() || found->second >= s.loaded.meetings.size())
        return nullptr;
    return &s.loaded.meetings[found->second];
}

std::vector<net::Meeting> meetings_on(const Sevo& s, std::int64_t t) {
    std::vector<net::Meeting> out;
    if (!s.loaded.calendar || !placeable(t))
        return out;
    const when::Zone zone = zone_of(s);
    const std::int64_t day = day_number(zone, t);
    // The items are sorted by start: the day's lie between its midnight and
    // the next one.
    const std::int64_t from = day_minute(zone, day, 0), to = day_minute(zone, day + 1, 0);
    const auto& list = s.loaded.calendar->meetings;
    auto it = std::lower_bound(list.begin(), list.end(), from,
                               [](const net::Meeting& m, std::int64_t v) { return m.start < v; });
    for (; it != list.end() && it->start < to; ++it)
        out.push_back(*it);
    return out;
}

std::vector<std::int64_t> grid_days(const Sevo& s) {
    const when::Zone zone = zone_of(s);
    const std::int64_t shown = s.local.calendar_time;
    if (s.local.calendar_view == CalendarView::Day)
        return {when::to_timestamp(zone, shown, 0)};
    const std::int64_t monday = when::week_bounds(zone, shown).first;
    const std::int64_t mask = s.loaded.me ? s.loaded.me->settings.work_days : 31;
    const bool week = s.local.calendar_view == CalendarView::Week;
    std::vector<std::int64_t> days;
    for (int i = 0; i < 7; ++i)
        if (week || (mask >> i) & 1)
            days.push_back(when::to_timestamp(zone, monday, i));
    return days;
}

} // namespace sevo_app::ui::meeting
