// The calendar pane drawn by the main window, with the agenda in its side
// list (only the rows in view are built): the month view over an agenda
// of 10,000 items (the goal: 4 ms a frame; the 42 days each find their own
// items by their place in the sorted list), and the week grid with 500
// meetings in the shown week, overlapping in lanes and some of them all-day
// (the goal: one 120 Hz period, 8.3 ms; each block has its right-click
// menu).
#include <benchmark/benchmark.h>
#include "core_base/env.hpp"

#include "sevo_app/ui/state/sevo.hpp"
#include "sevo_app_testing/headless_window.hpp"
#include "view_frames.hpp"

#include <gui/headless.hpp>

#include <cstdlib>

namespace {

namespace net = sevo_app::net;
using sevo_app::ui::CalendarView;
using sevo_app::ui::PaneKind;
using sevo_app::ui::Sevo;

constexpr std::int64_t kMonday = 1765753200; // 2025-12-15 00:00 at +01:00

net::Occurrence occurrence(std::int64_t meeting, std::int64_t start, std::int64_t minutes,
                           bool all_day) {
    net::Occurrence o;
    o.meeting = meeting;
    o.occurrence = start;
    o.title = "Porada " + std::to_string(meeting);
    o.start = start;
    o.end = start + minutes * 60;
    o.all_day = all_day;
    o.repeat = "none";
    o.organizer = {4, "Jana Nováková"};
    o.mine = meeting % 3 == 0;
    o.answer = meeting % 4 == 0 ? "tentative" : "accepted";
    o.invitees = {{5, "Petr", "petr@firma.cz", "accepted"}, {6, "Eva", "eva@firma.cz", "none"}};
    return o;
}

template <class F> void frames(benchmark::State& state, CalendarView view, F set_up) {
    core_base::env::set("TZ", "Europe/Prague");
    tzset();
    sevo_app_testing::HeadlessWindow w(sevo_app_testing::kNoServer, "Jana Nováková", "listek",
                                       std::nullopt, {1400, 900}, false);
    w.entity.update(w.t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) {
        s.nav.pane = {PaneKind::Calendar, 0};
        s.local.calendar_view = view;
        s.local.calendar_time = kMonday + 2 * 86400 + 12 * 3600;
        set_up(s, cx);
    });
    w.drain();
    w.w->draw();
    w.w->draw();
    view_frames::notified_frames(state, w.t, w.entity, w.w->window());
}

// 10,000 items over about four months around the shown one.
void BM_MonthOfTenThousandItems(benchmark::State& state) {
    std::vector<net::Occurrence> list;
    for (std::int64_t i = 0; i < 10'000; ++i)
        list.push_back(occurrence(i + 1, kMonday - 60 * 86400 + i * 1000, 45, false));
    frames(state, CalendarView::Month, [&](Sevo& s, gui::Context<Sevo>& cx) {
        s.apply_reply(net::Reply::Agenda{net::Agenda{"ok", {}, "", ""}}, cx);
        s.apply_reply(net::Reply::Meetings{list}, cx);
    });
}

// 500 meetings in the shown week, a tenth of them all-day.
void BM_WeekOfFiveHundredMeetings(benchmark::State& state) {
    std::vector<net::Occurrence> list;
    for (std::int64_t i = 0; i < 500; ++i) {
        const std::int64_t day = i % 7, minute = 420 + (i * 37) % 660;
        list.push_back(occurrence(i + 1, kMonday + day * 86400 + minute * 60, 30 + (i % 4) * 15, i % 10 == 0));
    }
    frames(state, CalendarView::Week, [&](Sevo& s, gui::Context<Sevo>& cx) {
        s.apply_reply(net::Reply::Agenda{net::Agenda{"ok", {}, "", ""}}, cx);
        s.apply_reply(net::Reply::Meetings{list}, cx);
    });
}

BENCHMARK(BM_MonthOfTenThousandItems)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeekOfFiveHundredMeetings)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
