// The calendar's views headless in the main window, and the days and items
// they draw from: a day's meetings by local date and time order, the days
// of each view, the time scale; the month grid with its
// chips and overflow, the toolbar's title and steps, the week grid's days,
// all-day row and blocks, the lanes of overlapping meetings, a span pressed
// out on a day becoming the planner's time (on the days the offset changes
// too), and the side panel of a meeting with its participants.
#include "main_window_harness.hpp"
#include "test_peer/rows.hpp"

#include "sevo_app/ui/meeting/calendar.hpp"
#include "sevo_app/ui/meeting/planning.hpp"
#include "sevo_app/ui/meeting/time.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "served_demo.hpp"

#include <gui/scene.hpp>
#include <gui/text.hpp>


namespace {

using namespace main_window_harness;
using namespace sevo_app::ui;
namespace when = sevo_app::when;

using served_demo::zoneinfo_instant;

net::Meeting entry(std::int64_t id, std::int64_t start, std::int64_t end, std::string with = "Host") {
    net::Meeting m;
    m.id = id;
    m.start = start;
    m.end = end;
    m.with = std::move(with);
    m.title = "Jana";
    return m;
}

net::Occurrence series(std::int64_t meeting, std::int64_t start, std::int64_t end) {
    net::Occurrence o;
    o.meeting = meeting;
    o.occurrence = start;
    o.title = "Porada";
    o.start = start;
    o.end = end;
    o.organizer = {4, "Jana Nováková"};
    o.repeat = "none";
    return o;
}

struct CalendarPane : RailWindow {
    explicit CalendarPane(std::int64_t shown, CalendarView view) : RailWindow({}, "listek", {1400, 900}) {
        reply(net::Reply::Me{sample_me()});
        edit([&](Sevo& s, auto&) {
            s.nav.pane = {PaneKind::Calendar, 0};
            s.local.calendar_time = shown;
            s.local.calendar_view = view;
        });
        drain();
        draw();
    }
    void agenda(std::vector<net::Meeting> booked, std::vector<net::Occurrence> occurrences = {}) {
        reply(net::Reply::Agenda{net::Agenda{"ok", std::move(booked), "", ""}});
        reply(net::Reply::Meetings{std::move(occurrences)});
        draw();
    }
    bool shown(std::string_view id) { return w->find(id).has_value(); }
};

TEST(CalendarMonth, SixWeeksFromTheMondayWithChipsAndTheRestCounted) {
    // February 2027 begins on a Monday and has 28 days.
    ZoneAndClock zone("Europe/Prague", [] { return std::int64_t(1802678400); }); // 2027-02-15 09:00 local
    CalendarPane p(1802678400, CalendarView::Month);
    const std::int64_t nine = 1802678400, ten = nine + 3600;
    p.agenda({entry(1, ten, ten + 1800, "Pátá"), entry(2, nine, nine + 3600, "Druhá"),
              entry(3, nine, nine + 1800, "První"), entry(4, ten + 3600, ten + 7200, "Šestá"),
              entry(5, nine + 1800, nine + 3600, "Třetí")},
             {});
    for (int n = 0; n < 42; ++n)
        EXPECT_TRUE(p.shown("day-" + std::to_string(n))) << n;
    EXPECT_FALSE(p.shown("day-42"));
    EXPECT_EQ(p.w->text("cal-title"), "únor 2027");
    // Day 14 is the 15th: three chips in time order (ties by end), two more counted.
    EXPECT_TRUE(p.shown("chip-3"));
    EXPECT_TRUE(p.shown("chip-2"));
    EXPECT_TRUE(p.shown("chip-5"));
    EXPECT_FALSE(p.shown("chip-1"));
    EXPECT_NE(p.w->text("day-14").find("+2 další"), std::string::npos);
    EXPECT_NE(p.w->text("day-0").find("1"), std::string::npos);
    EXPECT_NE(p.w->text("day-28").find("bře"), std::string::npos) << "March's 1st names its month";
    // A chip selects its meeting; a day opens in the day view.
    EXPECT_TRUE(p.click("chip-3"));
    EXPECT_EQ(p.s().planning.calendar_pick, 3);
    EXPECT_TRUE(p.click("day-20"));
    EXPECT_EQ(p.s().local.calendar_view, CalendarView::Day);
    EXPECT_EQ(p.w->text("cal-title"), "neděle 21. 2. 2027");
}

TEST(CalendarToolbar, TitlesAndStepsByTheView) {
    ZoneAndClock zone("Europe/Prague", [] { return std::int64_t(1766131200); });
    CalendarPane p(1769853600, CalendarView::Month); // 2026-01-31 11:00 local
    auto step = [&](const char* id) {
        EXPECT_TRUE(p.click(id)) << id;
        return p.w->text("cal-title");
    };
    EXPECT_EQ(p.w->text("cal-title"), "leden 2026");
    // 20 in from the bar's left edge, its items 8 apart.
    EXPECT_FLOAT_EQ(p.w->bounds("cal-title").left() - p.w->bounds("cal-bar").left(), 20);
    EXPECT_FLOAT_EQ(p.w->bounds("cal-prev").left() - p.w->bounds("cal-title").right(), 8);
    EXPECT_EQ(step("cal-next"), "únor 2026");
    EXPECT_EQ(when::local(p.s().local.zone(), p.s().local.calendar_time).day, 28);
    EXPECT_EQ(step("cal-next"), "březen 2026");
    EXPECT_EQ(when::local(p.s().local.zone(), p.s().local.calendar_time).day, 28);
    // The week of the spring change: back exactly seven local dates.
    p.edit([](Sevo& s, auto&) {
        s.local.calendar_view = CalendarView::Week;
        s.local.calendar_time = 1775037600; // 2026-04-01 12:00 local, a Wednesday
    });
    p.draw();
    EXPECT_EQ(p.w->text("cal-title"), "30. 3. – 5. 4. 2026");
    EXPECT_EQ(step("cal-prev"), "23. 3. – 29. 3. 2026");
    p.edit([](Sevo& s, auto&) {
        s.local.calendar_view = CalendarView::WorkWeek;
        s.loaded.me->settings.work_days = 0b1110; // Tuesday to Thursday
    });
    p.draw();
    EXPECT_EQ(p.w->text("cal-title"), "24. 3. – 26. 3. 2026");
    // "Týden" is stored as the third tab.
    EXPECT_TRUE(p.click("cal-views-tab-2"));
    EXPECT_EQ(p.s().local.calendar_view, CalendarView::Week);
    // The status of a calendar that does not answer, and no booking without it.
    p.reply(net::Reply::Agenda{net::Agenda{"trouble", {}, "", ""}});
    p.draw();
    EXPECT_EQ(p.w->text("cal-status"), "Kalendář neodpovídá");
    EXPECT_FALSE(p.shown("cal-book"));
    p.reply(net::Reply::Agenda{net::Agenda{"unlinked", {}, "", ""}});
    p.draw();
    EXPECT_EQ(p.w->text("cal-status"), "Kalendář není připojený");
    p.reply(net::Reply::Agenda{net::Agenda{"ok", {}, "", ""}});
    p.draw();
    EXPECT_FALSE(p.shown("cal-status"));
    EXPECT_TRUE(p.shown("cal-book"));
}

TEST(CalendarWeek, ATentativeAnswerIsADashedBorder) {
    ZoneAndClock zone("Europe/Prague", [] { return std::int64_t(1766131200); }); // 2025-12-19
    const std::int64_t monday = 1765785600 - 3600; // 2025-12-15 00:00 local
    CalendarPane p(monday + 2 * 86400, CalendarView::WorkWeek);
    net::Occurrence maybe = series(8, monday + 9 * 3600, monday + 10 * 3600);
    maybe.answer = "tentative";
    net::Occurrence called_off = series(9, monday + 86400 + 9 * 3600, monday + 86400 + 10 * 3600);
    called_off.answer = "tentative";
    called_off.cancelled = true;
    p.agenda({entry(1, monday + 2 * 86400 + 9 * 3600, monday + 2 * 86400 + 10 * 3600, "Host")},
             {maybe, called_off});
    auto border = [&](const std::string& id) {
        const auto found = p.w->find(id);
        EXPECT_TRUE(found) << id;
        return found ? found->style.border_style : gui::BorderStyle::Solid;
    };
    EXPECT_EQ(border("slot-" + std::to_string(meeting::occurrence_key(8, 0))),
              gui::BorderStyle::Dashed);
    EXPECT_EQ(border("slot-" + std::to_string(meeting::occurrence_key(9, 0))),
              gui::BorderStyle::Solid);
    EXPECT_EQ(border("slot-1"), gui::BorderStyle::Solid);
}

TEST(CalendarWeek, HeadersAllDayRowAndBlocks) {
    ZoneAndClock zone("Europe/Prague", [] { return std::int64_t(1766131200); }); // 2025-12-19
    const std::int64_t monday = 1765785600 - 3600; // 2025-12-15 00:00 local
    CalendarPane p(monday + 2 * 86400, CalendarView::WorkWeek);
    net::Occurrence whole = series(7, monday + 86400, monday + 2 * 86400);
    whole.all_day = true;
    whole.title = "Školení";
    p.agenda({entry(1, monday + 9 * 3600, monday + 10 * 3600, "Host")},
             {whole, series(8, monday + 9 * 3600, monday + 9 * 3600 + 1800)});
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(p.shown("wday-" + std::to_string(i))) << i;
    EXPECT_FALSE(p.shown("wday-5"));
    EXPECT_NE(p.w->text("wday-0").find("15"), std::string::npos);
    EXPECT_TRUE(p.shown("all-day-" + std::to_string(meeting::occurrence_key(7, 0))));
    EXPECT_TRUE(p.shown("slot-1"));
    EXPECT_TRUE(p.shown("slot-" + std::to_string(meeting::occurrence_key(8, 0))));
    EXPECT_FALSE(p.shown("slot-" + std::to_string(meeting::occurrence_key(7, 0))))
        << "an all-day meeting stands in its row, not in the column";
    // Side by side: the two 9:00 meetings share the width.
    const auto a = p.w->bounds("slot-at-1"), b = p.w->bounds("slot-at-" + std::to_string(meeting::occurrence_key(8, 0)));
    EXPECT_NEAR(a.size.width, b.size.width, 1.0f);
    EXPECT_NE(a.left(), b.left());
    EXPECT_TRUE(p.click("slot-1"));
    EXPECT_EQ(p.s().planning.calendar_pick, 1);
    // The right button opens the menu of the block under the pointer, in
    // either lane, and none on free time.
    const std::string second = "slot-" + std::to_string(meeting::occurrence_key(8, 0));
    for (const std::string& block : {std::string("slot-1"), second}) {
        p.w->click(p.w->bounds(block).center(), gui::MouseButton::Right);
        p.draw();
        EXPECT_TRUE(p.shown("context-menu-" + block)) << block;
        EXPECT_EQ(p.w->text("context-menu-" + block + "-item-0"), "Otevřít") << block;
        p.w->keystrokes("escape");
        p.draw();
        EXPECT_FALSE(p.shown("context-menu-" + block)) << block;
    }
    const gui::Bounds free = p.w->bounds("slot-at-1");
    p.w->click({free.center().x, free.bottom() + 60}, gui::MouseButton::Right);
    p.draw();
    EXPECT_FALSE(p.shown("context-menu-slot-1"));
    EXPECT_FALSE(p.shown("context-menu-" + second));
}

// A long agenda builds the rows in view: a row scrolled to stands where the
// whole list would have it, under its day's header.
TEST(CalendarAgenda, RowsInViewStandWhereTheWholeListPutsThem) {
    ZoneAndClock zone("Europe/Prague", [] { return std::int64_t(1766131200); }); // 2025-12-19
    const std::int64_t monday = 1765785600 - 3600;
    CalendarPane p(monday, CalendarView::WorkWeek);
    std::vector<net::Meeting> booked;
    for (std::int64_t i = 0; i < 600; ++i) // two a day
        booked.push_back(entry(i, monday + (i / 2) * 86400 + 9 * 3600 + (i % 2) * 3600,
                               monday + (i / 2) * 86400 + 9 * 3600 + (i % 2) * 3600 + 1800));
    p.agenda(booked);
    EXPECT_TRUE(p.shown("meeting-0"));
    EXPECT_FALSE(p.shown("meeting-599")) << "a row far out of view is not built";
    const gui::Bounds first = p.w->bounds("meeting-0"), second = p.w->bounds("meeting-1");
    const gui::Bounds third = p.w->bounds("meeting-2");
    const gui::Bounds body = p.w->bounds("calendar-body");
    // Deep into the list, a step at a time as a wheel goes.
    for (int i = 0; i < 40; ++i) {
        p.w->scroll(body.center(), {0, -800});
        p.draw();
    }
    const float scrolled = -p.s().local.agenda_scroll.offset().y;
    ASSERT_GT(scrolled, 20000);
    // Two rows and a header per day: where row 2k stands in the whole list.
    bool found = false;
    for (std::int64_t k = 0; k < 300 && !found; ++k) {
        const std::string id = "meeting-" + std::to_string(2 * k);
        if (!p.shown(id) || !body.contains(p.w->bounds(id).center()))
            continue;
        found = true;
        const float at = first.top() + float(k) * (third.top() - first.top()) - scrolled;
        EXPECT_NEAR(p.w->bounds(id).top(), at, 1.0f) << id;
        EXPECT_NEAR(p.w->bounds("meeting-" + std::to_string(2 * k + 1)).top() - p.w->bounds(id).top(),
                    second.top() - first.top(), 1.0f);
    }
    EXPECT_TRUE(found) << "no row in view after scrolling";
}

TEST(CalendarWeek, LanesOfOverlappingMeetings) {
    const auto m = [](std::int64_t start, std::int64_t end) { return entry(0, start, end); };
    struct Case {
        const char* name;
        std::vector<net::Meeting> meetings;
        std::vector<meeting::Lane> lanes;
    } cases[] = {
        {"apart", {m(0, 10), m(10, 20)}, {{0, 1}, {0, 1}}},
        {"overlapping", {m(0, 10), m(5, 15)}, {{0, 2}, {1, 2}}},
        {"the longer first at one start", {m(0, 5), m(0, 10)}, {{1, 2}, {0, 2}}},
        {"a third reuses a freed lane", {m(0, 10), m(5, 20), m(10, 15)}, {{0, 2}, {1, 2}, {0, 2}}},
        {"a new group after a gap", {m(0, 10), m(5, 10), m(30, 40)}, {{0, 2}, {1, 2}, {0, 1}}},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(meeting::lay_out_lanes(c.meetings), c.lanes) << c.name;
    }
}

// A span pressed out on a day becomes the planner's time, snapped to half
// hours, each end at the wall-clock time of that day: the offset at that
// time, not at midnight.
TEST(CalendarSelection, ASpanBecomesThePlannersTimeOnTheDayItWasMade) {
    struct Case {
        const char* tz;
        int y, mo, d;
        std::int32_t anchor, current;
        int from_h, from_m, to_h, to_m;
    } cases[] = {
        {"Europe/Prague", 2025, 6, 11, 610, 610, 10, 0, 10, 30},
        {"Europe/Prague", 2025, 6, 11, 610, 580, 9, 30, 10, 30},
        {"Europe/Prague", 2025, 6, 11, 780, 810, 13, 0, 14, 0},
        {"Europe/Prague", 2025, 6, 11, 1410, 1439, 23, 30, 0, 0},
        {"Europe/Prague", 2025, 3, 30, 540, 540, 9, 0, 9, 30},
        {"Europe/Prague", 2025, 10, 26, 540, 599, 9, 0, 10, 0},
        {"America/Santiago", 2022, 9, 11, 540, 540, 9, 0, 9, 30},
        {"America/Santiago", 2023, 4, 2, 540, 540, 9, 0, 9, 30},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        ZoneAndClock zone(c.tz, nullptr);
        Offline o;
        const std::int64_t noon = zoneinfo_instant(c.tz, c.y, c.mo, c.d, 12, 0);
        const std::int64_t day = meeting::day_number(o.s().local.zone(), noon);
        o.edit([&](Sevo& s, auto&) {
            s.view_state.grid_selection = {true, day, c.anchor, c.current};
            meeting::finish_slot_selection(s, day + 1); // another day's column: nothing
        });
        EXPECT_TRUE(o.s().view_state.grid_selection.on) << c.tz;
        o.edit([&](Sevo& s, auto&) { meeting::finish_slot_selection(s, day); });
        EXPECT_FALSE(o.s().view_state.grid_selection.on);
        const auto planned = o.s().forms.plan_span;
        ASSERT_TRUE(planned) << c.tz << " " << c.d;
        EXPECT_EQ(planned->first, zoneinfo_instant(c.tz, c.y, c.mo, c.d, c.from_h, c.from_m))
            << c.tz << " " << c.d << "." << c.mo << " " << c.anchor;
        const bool next = c.to_h == 0 && c.to_m == 0;
        EXPECT_EQ(planned->second, next ? meeting::day_minute(o.s().local.zone(), day + 1, 0)
                                        : zoneinfo_instant(c.tz, c.y, c.mo, c.d, c.to_h, c.to_m))
            << c.tz << " " << c.d << "." << c.mo << " " << c.current;
    }
}

// In the week's grid a span pressed out on one day and released over the
// next day's column stays in progress on its own day, drawn and opening
// nothing; a press on another day starts a new one, and its release there
// opens the planner on that day.
TEST(CalendarSelection, AReleaseOverAnotherDaysColumnLeavesTheSpanInProgress) {
    ZoneAndClock zone("UTC", [] { return std::int64_t(1773014400); }); // 2026-03-09
    const std::int64_t monday = 1773014400;
    CalendarPane p(monday, CalendarView::Week);
    p.edit([](Sevo& s, auto&) { s.local.time_scale = 30; });
    p.agenda({});
    const auto& sel = [&]() -> const Sevo::ViewState::GridSelection& {
        return p.s().view_state.grid_selection;
    };
    const std::int64_t day = meeting::day_number(p.s().local.zone(), monday);
    const gui::Bounds first = p.w->bounds("hours-" + std::to_string(monday));
    const gui::Bounds second = p.w->bounds("hours-" + std::to_string(monday + 86400));
    const float y = p.w->bounds("cal-grid").center().y;
    p.w->mouse_move({first.center().x, y});
    p.w->mouse_down({first.center().x, y});
    p.w->mouse_move({first.center().x, y + 40}, gui::MouseButton::Left);
    p.w->mouse_move({second.center().x, y + 60}, gui::MouseButton::Left);
    p.w->mouse_up({second.center().x, y + 60});
    p.draw();
    EXPECT_TRUE(sel().on);
    EXPECT_EQ(sel().day, day);
    EXPECT_EQ(sel().end - sel().start, 40);
    EXPECT_FALSE(p.s().nav.overlay) << "no planner opened";
    ASSERT_TRUE(p.shown("cal-selection"));
    EXPECT_NEAR(p.w->bounds("cal-selection").center().x, first.center().x, 1.0f);

    p.w->mouse_down({second.center().x, y});
    EXPECT_EQ(sel().day, day + 1);
    const std::int32_t minute = sel().start;
    EXPECT_EQ(sel().end, minute);
    p.w->mouse_up({second.center().x, y});
    EXPECT_FALSE(sel().on);
    ASSERT_TRUE(p.s().nav.overlay);
    EXPECT_EQ(p.s().nav.overlay->kind, OverlayKind::NewMeeting);
    const std::int64_t from = minute / 30 * 30;
    EXPECT_EQ(p.s().forms.plan_span, std::pair(monday + 86400 + from * 60, monday + 86400 + (from + 30) * 60));
}

TEST(CalendarBlock, TheRouteAddressEncodesThePlace) {
    EXPECT_EQ(meeting::route_address("Náměstí Míru 1").substr(meeting::route_address("").size()),
              "N%C3%A1m%C4%9Bst%C3%AD+M%C3%ADru+1");
    EXPECT_NE(meeting::route_address("").find("/zakladni?q="), std::string::npos);
    EXPECT_EQ(meeting::route_address("a-._~/?&").substr(meeting::route_address("").size()),
              "a-._~%2F%3F%26");
}

// The colour and size the last frame painted `text` in.
std::optional<std::pair<gui::Hsla, float>> ink_of(gui::TestWindow& w, std::string_view text) {
    for (auto& p : w.window().scene().primitives) {
        const auto* t = std::get_if<gui::TextPrim>(&p.kind);
        if (!t)
            continue;
        auto colour = [&](const std::vector<gui::TextRun>& runs) { return runs.empty() ? t->color : runs[0].color; };
        if (t->layout && t->layout->text == text)
            return std::pair{colour(t->layout->runs), t->layout->params.font_size};
        if (t->line && t->line->text == text)
            return std::pair{colour(t->line->runs), t->line->font_size};
    }
    return std::nullopt;
}

TEST(CalendarPanel, AMeetingsPanelWithItsParticipants) {
    ZoneAndClock zone("Europe/Prague", [] { return std::int64_t(1766131200); });
    const std::int64_t start = 1766134800;
    CalendarPane p(start, CalendarView::Day);
    net::Occurrence mine = series(8, start, start + 1800);
    mine.mine = true;
    mine.repeat = "weekdays";
    mine.space_name = "Obecné";
    mine.body = " \n\u00A0\u3000"; // blanks beyond ASCII too: no description
    mine.invitees = {{5, "Petr", "petr@firma.cz", "accepted"},
                     {std::nullopt, "", "host@example.cz", "none"}};
    mine.tally = {1, 0, 0, 1};
    net::Occurrence theirs = series(9, start + 3600, start + 5400);
    theirs.cancelled = true;
    theirs.organizer = {5, "Petr"};
    net::Occurrence invited = series(10, start + 7200, start + 9000);
    invited.organizer = {5, "Petr"};
    p.agenda({}, {mine, theirs, invited});
    EXPECT_FALSE(p.shown("sevo-meeting-panel")) << "nothing chosen yet";
    p.edit([](Sevo& s, auto&) { meeting::select_item(s, meeting::occurrence_key(8, 0)); });
    p.draw();
    const std::string panel = p.w->text("sevo-meeting-panel");
    for (const char* part : {"Porada", "Každý pracovní den", "Obecné", "Účastníci (3)",
                             "Přijali 1, nezávazně 0, odmítli 0, bez odpovědi 1", "Pořadatel",
                             "Přijato", "Bez odpovědi", "host@example.cz", "Upravit",
                             "Zrušit schůzku"})
        EXPECT_NE(panel.find(part), std::string::npos) << part;
    // A description of blanks beyond ASCII draws no block: the participants
    // stand where they stand without one.
    const float below_blanks = p.w->bounds("sevo-invitee-1").top();
    mine.body.clear();
    p.agenda({}, {mine, theirs, invited});
    p.draw();
    EXPECT_FLOAT_EQ(p.w->bounds("sevo-invitee-1").top(), below_blanks);
    // The panel's buttons are small; cancelling stands out in red.
    const auto cancel = ink_of(*p.w, "Zrušit schůzku");
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->first, style::c(0xA44B35));
    EXPECT_FLOAT_EQ(cancel->second, style::s(12));
    ASSERT_TRUE(ink_of(*p.w, "Upravit"));
    EXPECT_FLOAT_EQ(ink_of(*p.w, "Upravit")->second, style::s(12));
    EXPECT_TRUE(p.shown("sevo-invitee-1"));
    EXPECT_FALSE(p.shown("sevo-join")) << "no thread";
    p.edit([](Sevo& s, auto&) { meeting::select_item(s, meeting::occurrence_key(9, 0)); });
    p.draw();
    const std::string cancelled = p.w->text("sevo-meeting-panel");
    EXPECT_NE(cancelled.find("Zrušeno"), std::string::npos);
    EXPECT_EQ(cancelled.find("Zrušit schůzku"), std::string::npos);
    EXPECT_EQ(cancelled.find("Přijali"), std::string::npos) << "not the user's meeting";
    // The answers in the panel are small too.
    p.edit([](Sevo& s, auto&) { meeting::select_item(s, meeting::occurrence_key(10, 0)); });
    p.draw();
    ASSERT_TRUE(p.shown("panel-answer-10-accepted"));
    ASSERT_TRUE(ink_of(*p.w, "Přijmout"));
    EXPECT_FLOAT_EQ(ink_of(*p.w, "Přijmout")->second, style::s(12));
}

// "Chat" of a meeting's panel opens the meeting's conversation: what the
// user had typed in the thread open before is kept as that thread's draft.
TEST(CalendarPanel, ChatKeepsTheReplyTypedInTheOpenThread) {
    ZoneAndClock zone("Europe/Prague", [] { return std::int64_t(1766131200); });
    const std::int64_t start = 1766134800;
    CalendarPane p(start, CalendarView::Day);
    net::Occurrence o = series(8, start, start + 1800);
    o.thread = 77;
    p.agenda({}, {o});
    p.reply(net::Reply::Thread{conversation(40, 7)});
    p.edit([](Sevo& s, auto&) { type_into(s, ComposerSlot::Conversation, "Rozepsaná odpověď"); });
    p.edit([](Sevo& s, auto&) {
        meeting::select_item(s, meeting::occurrence_key(8, 0));
        s.space_page.side = std::pair<std::int64_t, std::uint8_t>{7, 1}; // the pinned messages
    });
    p.draw();
    p.drain();
    ASSERT_TRUE(p.click("sevo-chat"));
    EXPECT_FALSE(p.s().space_page.side) << "the space page keeps a side view";
    std::vector<net::Request::SaveDraft> drafts;
    bool asked = false;
    for (const auto& r : p.drain()) {
        if (const auto* d = r.as<net::Request::SaveDraft>())
            drafts.push_back(*d);
        if (const auto* t = r.as<net::Request::LoadThread>())
            asked = asked || t->thread == 77;
    }
    ASSERT_EQ(drafts.size(), 1u);
    EXPECT_EQ(drafts[0].thread, 40);
    EXPECT_NE(drafts[0].body.find("Rozepsaná odpověď"), std::string::npos) << drafts[0].body;
    EXPECT_TRUE(asked);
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
    agenda.meetings = {entry(7, nine + 3600, nine + 5400), entry(8, nine, nine + 3600)};
    o.reply(net::Reply::Agenda{agenda});
    o.reply(net::Reply::Meetings{{
        series(3, nine, nine + 1800),
        series(3, nine + 7 * 86400, nine + 7 * 86400 + 1800),
        series(9, sevo_app::when::MAX_TIME, sevo_app::when::MAX_TIME + 60),
        series(10, sevo_app::when::MIN_TIME - 600, sevo_app::when::MIN_TIME),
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
    o.reply(net::Reply::Agenda{net::Agenda{"ok", {entry(1, late, late + 3600), entry(2, early, early + 600)}, "", ""}});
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
        TEST_ROW(cases, c);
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
            const auto l = sevo_app::when::local(o.s().local.zone(), d);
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

namespace {

// The preview of a dragged meeting is as long as the meeting; one the agenda
// does not hold, or a drag that names none, previews half an hour.
TEST(CalendarWeek, TheDropPreviewIsAsLongAsTheDraggedMeeting) {
    ZoneAndClock zone("UTC", [] { return std::int64_t(1773014400); }); // 2026-03-09
    const std::int64_t monday = 1773014400;
    CalendarPane p(monday, CalendarView::Week);
    p.edit([](Sevo& s, auto&) { s.local.time_scale = 30; }); // a pixel a minute
    p.agenda({entry(1, monday + 9 * 3600, monday + 10 * 3600 + 30 * 60),
              entry(2, monday + 13 * 3600, monday + 13 * 3600 + 20 * 60)});
    const std::int64_t day = meeting::day_number(p.s().local.zone(), monday);
    struct Case {
        std::optional<std::int64_t> meeting;
        float minutes;
    } cases[] = {{1, 90}, {2, 20}, {99, 30}, {std::nullopt, 30}};
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        p.edit([&](Sevo& s, auto&) { s.view_state.drag_slot = {true, day, 600, 0, c.meeting}; });
        p.draw();
        ASSERT_TRUE(p.shown("cal-drop-preview"));
        EXPECT_NEAR(p.w->bounds("cal-drop-preview").size.height, c.minutes - 2, 0.5f);
    }
}

} // namespace
