// The calendar's items and days: occurrences become items with their own
// ids beside the booked meetings, a day's meetings come by local date and
// time order, and the grid shows the days of its view; a stored time scale
// outside 15, 30 and 60 counts as 30.
#include "main_window_harness.hpp"

#include "sevo_app/ui/meeting/time.hpp"

namespace {

using namespace main_window_harness;
using namespace sevo_app::ui;

net::Occurrence occurrence(std::int64_t meeting, std::int64_t start, std::int64_t end,
                           std::string title) {
    net::Occurrence o;
    o.meeting = meeting;
    o.start = start;
    o.end = end;
    o.title = std::move(title);
    o.organizer = {4, "Jana"};
    o.invitees = {{5, "Petr", "petr@firma.cz", "none"}, {std::nullopt, "", "host@x.cz", "accepted"}};
    o.link = "https://meet.example/r";
    return o;
}

net::Meeting booked(std::int64_t id, std::int64_t start, std::int64_t end) {
    net::Meeting m;
    m.id = id;
    m.start = start;
    m.end = end;
    m.with = "Host " + std::to_string(id);
    return m;
}

// A day's items: those that start on its local date, by start and end; an
// occurrence beyond the years the calendar can place is on no day and
// stops nothing.
TEST(CalendarItems, ADaysMeetingsComeInTimeOrder) {
    ZoneAndClock zone("Europe/Prague", nullptr);
    Offline o;
    const std::int64_t nine = 1773043200; // 2026-03-09 09:00 local
    EXPECT_TRUE(meeting::meetings_on(o.s(), nine).empty()) << "nothing before the replies";
    net::Agenda agenda;
    agenda.state = "ok";
    agenda.meetings = {booked(7, nine + 3600, nine + 5400), booked(8, nine, nine + 3600)};
    o.reply(net::Reply::Agenda{agenda});
    o.reply(net::Reply::Meetings{{
        occurrence(3, nine, nine + 1800, "Porada"),
        occurrence(3, nine + 7 * 86400, nine + 7 * 86400 + 1800, "Porada"),
        occurrence(9, sevo_app::when::MAX_TIME, sevo_app::when::MAX_TIME + 60, "Daleko"),
        occurrence(10, sevo_app::when::MIN_TIME - 600, sevo_app::when::MIN_TIME, "Dávno"),
    }});
    const Sevo& s = o.s();
    std::vector<std::int64_t> ids;
    for (const auto& m : meeting::meetings_on(s, nine + 12 * 3600))
        ids.push_back(m.id);
    // 9:00–9:30 before 9:00–10:00.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{meeting::occurrence_key(3, 0), 8, 7}));
    EXPECT_TRUE(meeting::meetings_on(s, nine + 86400).empty());
    EXPECT_EQ(meeting::meetings_on(s, nine + 7 * 86400).size(), 1u);
    EXPECT_TRUE(meeting::meetings_on(s, sevo_app::when::MAX_TIME).empty());
    EXPECT_TRUE(meeting::meetings_on(s, sevo_app::when::MIN_TIME).empty());
}

// Only the start's local date counts, in the zone's offset of that date.
TEST(CalendarItems, AMeetingBelongsToTheLocalDayOfItsStart) {
    ZoneAndClock zone("Europe/Prague", nullptr);
    Offline o;
    // 2025-03-29 23:30 local (+1) to 00:30; 2025-03-30 00:10 local (+1, before the change).
    const std::int64_t late = 1743287400, early = 1743289800;
    o.reply(net::Reply::Agenda{net::Agenda{"ok", {booked(1, late, late + 3600), booked(2, early, early + 600)}, "", ""}});
    EXPECT_EQ(meeting::meetings_on(o.s(), late - 3600).size(), 1u);
    const auto sunday = meeting::meetings_on(o.s(), early + 20 * 3600);
    ASSERT_EQ(sunday.size(), 1u);
    EXPECT_EQ(sunday[0].id, 2);
}

TEST(CalendarDays, TheGridShowsTheDaysOfItsView) {
    ZoneAndClock zone("Europe/Prague", nullptr);
    Offline o;
    // Wednesday 2025-10-22 in the week of the autumn change (Sunday 26th).
    const std::int64_t wednesday = 1761127200;
    struct Case {
        const char* name;
        CalendarView view;
        std::optional<std::int64_t> mask;
        std::vector<int> days; // of October
    } cases[] = {
        {"week", CalendarView::Week, 6, {20, 21, 22, 23, 24, 25, 26}},
        {"work week before settings", CalendarView::WorkWeek, std::nullopt, {20, 21, 22, 23, 24}},
        {"Tuesday and Thursday", CalendarView::WorkWeek, 0b1010, {21, 23}},
        {"no work day", CalendarView::WorkWeek, 0b10000000, {}},
        {"day", CalendarView::Day, 31, {22}},
    };
    for (const Case& c : cases) {
        o.edit([&](Sevo& s, auto&) {
            s.local.calendar_view = c.view;
            s.local.calendar_time = wednesday;
            if (c.mask) {
                s.loaded.me = sample_me();
                s.loaded.me->settings.work_days = *c.mask;
            } else {
                s.loaded.me.reset();
            }
        });
        const auto days = meeting::grid_days(o.s());
        std::vector<int> dates;
        for (std::int64_t d : days) {
            const auto l = sevo_app::when::local(meeting::zone_of(o.s()), d);
            EXPECT_EQ(l.hour * 60 + l.minute, 0) << c.name << ": a local midnight";
            dates.push_back(l.day);
        }
        EXPECT_EQ(dates, c.days) << c.name;
    }
}

TEST(CalendarDays, AStoredScaleOutsideTheChoicesCountsAsThirty) {
    for (auto [stored, used] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
             {15, 15}, {30, 30}, {60, 60}, {0, 30}, {45, 30}, {1000000, 30}})
        EXPECT_EQ(meeting::valid_scale(stored), used) << stored;
}

} // namespace
