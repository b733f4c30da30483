// The calendar's pointer rows on the main entity: a meeting dragged over a
// day's grid previews its start where it was taken, snapped to 15 minutes,
// and a drop saves it there (never later than 23:45).
#include "main_window_harness.hpp"
#include "test_peer/rows.hpp"

#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/window/calendar_rows.hpp"
#include "sevo_app/ui/meeting/time.hpp"

#include <gui/div.hpp>
#include <gui/window.hpp>

namespace {

using namespace main_window_harness;
using namespace sevo_app::ui;

TEST(CalendarRows, TheMinuteUnderThePointer) {
    struct Case {
        std::uint32_t scale;
        float y, offset;
        std::uint32_t time_scale;
        std::int32_t minute;
    } cases[] = {
        {100, 90, 0, 30, 90},     {100, 90, 0, 15, 45},      {100, 90, 0, 60, 180},
        {150, 150, -300, 30, 300}, {100, 0.5f, 0, 30, 0},   {100, 29.9f, 0, 15, 14},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        style::scale = c.scale;
        EXPECT_EQ(calendar::minute_at(c.y, c.offset, c.time_scale), c.minute)
            << c.scale << " " << c.y << " " << c.time_scale;
    }
    style::scale = 100;
}

TEST(CalendarRows, DragPreviewKeepsTheGrabAndTheDropClampsTo2345) {
    Offline o;
    o.me();
    const std::int64_t day = 20500; // local days since 1970-01-01, the zone at UTC
    const std::int64_t nine = day * 86400 + 9 * 3600;
    o.edit([](Sevo& s, auto&) { s.local.utc_offset = {}; });
    std::size_t notified = 0;
    auto counting = o.t.app().observe(o.entity, [&](gui::App&) { ++notified; });
    auto move = [&](std::int64_t on_day, std::int32_t minute) {
        o.edit([&](Sevo& s, gui::Context<Sevo>& cx) { s.drag_preview_step(3, nine, on_day, minute, cx); });
        return o.s().view_state.drag_slot;
    };
    // Taken half an hour into the meeting.
    struct Step {
        std::int64_t day;
        std::int32_t pointer, preview;
        bool redraw;
    } steps[] = {
        {day, 570, 540, true},      // where it lies
        {day, 577, 540, false},     // 547 → 540: nothing changed
        {day, 578, 555, true},      // 548 → 555
        {day + 1, 578, 555, true},  // the next day's column
        {day + 1, 1469, 1440, true}, // the end of the day
    };
    for (const auto& st : steps) {
        TEST_ROW(steps, st);
        notified = 0;
        const auto slot = move(st.day, st.pointer);
        EXPECT_TRUE(slot.on);
        EXPECT_EQ(slot.day, st.day) << st.pointer;
        EXPECT_EQ(slot.minute, st.preview) << st.pointer;
        EXPECT_EQ(notified, st.redraw ? 1u : 0u) << st.pointer;
    }
    o.drain();
    // Dropped on the day it previews: saved at 23:45 of that day.
    o.edit([&](Sevo& s, gui::Context<Sevo>& cx) { s.meeting_drop(3, nine, day + 1, cx); });
    auto queued = o.drain();
    ASSERT_EQ(o.count<R::MoveBooking>(queued), 1u);
    EXPECT_EQ(queued.back().as<R::MoveBooking>()->start,
              sevo_app::when::timestamp_text((day + 1) * 86400 + 1425 * 60));
    EXPECT_FALSE(o.s().view_state.drag_slot.on) << "the drag is over";

    // A new drag takes its own grab: ten minutes into the meeting now.
    EXPECT_EQ(move(day, 550).minute, 540);

    // Left without a drop, then another meeting taken at 9:50, 50 minutes
    // into it: its own grab, not the one left behind.
    o.edit([&](Sevo& s, gui::Context<Sevo>& cx) {
        s.view_state.drag_grab = 590;
        s.drag_preview_step(4, nine, day, 650, cx);
    });
    EXPECT_EQ(o.s().view_state.drag_slot.meeting, 4);
    EXPECT_EQ(o.s().view_state.drag_slot.minute, 600);
}

TEST(CalendarRows, TheGrabIsWhereTheBlockWasPressedNotTheFirstMove) {
    const std::int64_t day = 20500;
    const std::int64_t ten = day * 86400 + 10 * 3600;
    struct Case {
        std::optional<std::int32_t> pressed;
        std::int64_t column;
        std::int32_t pointer, preview;
    } cases[] = {
        {620, day, 700, 675},      // pressed at 10:20: 20 minutes into it
        {620, day, 627, 600},      // 607 / 15 = 40.47
        {620, day, 628, 615},      // 608 / 15 = 40.53
        {620, day + 1, 700, 705},  // from another day: the start follows the pointer
        {std::nullopt, day, 700, 600}, // no press seen: taken where the first move is
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pointer);
        Offline o;
        o.me();
        o.edit([&](Sevo& s, gui::Context<Sevo>& cx) {
            s.local.utc_offset = {};
            s.view_state.drag_grab = c.pressed;
            s.drag_preview_step(3, ten, c.column, c.pointer, cx);
        });
        EXPECT_EQ(o.s().view_state.drag_slot.minute, c.preview);
        EXPECT_FALSE(o.s().view_state.drag_grab) << "read once";
    }
}

// A day's grid as the calendar would attach it, one px a minute, with a
// meeting from 9:00 to 10:00 in it that can be dragged.
struct DaySheet {
    gui::WeakEntity<Sevo> main;
    std::int64_t day = 0, start = 0;
    gui::AnyElement render(gui::Window&, gui::Context<DaySheet>&) {
        auto meeting = gui::div().id("meeting").absolute().top(540).left(0).w(200).h(60);
        calendar::drag_meeting(meeting, {3, start}, "Porada");
        auto grid = gui::div().id("grid").relative_position().w(200).h(1440);
        calendar::attach_time_grid(grid, day, 0, main);
        grid.child(std::move(meeting));
        return gui::AnyElement(std::move(grid));
    }
};

TEST(CalendarRows, AMeetingDraggedThroughTheGridMovesWhereItWasLeft) {
    Offline o;
    o.me();
    const std::int64_t day = 20500;
    o.edit([](Sevo& s, auto&) {
        s.local.utc_offset = {};
        s.local.time_scale = 30;
        s.local.calendar_scroll.set_offset({0, 0});
    });
    o.drain();
    auto sheet = o.t.open_window<DaySheet>({300, 1500}, [&](gui::Window&, gui::Context<DaySheet>&) {
        return DaySheet{o.entity.downgrade(), day, day * 86400 + 9 * 3600};
    });
    sheet.draw();
    sheet.mouse_move({50, 570});
    sheet.mouse_down({50, 570});
    sheet.mouse_move({50, 575}, gui::MouseButton::Left); // taken 35 minutes in
    sheet.mouse_move({50, 700}, gui::MouseButton::Left);
    EXPECT_TRUE(o.s().view_state.drag_slot.on);
    EXPECT_EQ(o.s().view_state.drag_slot.minute, 660); // 665 snapped
    sheet.mouse_up({50, 700});
    auto queued = o.drain();
    ASSERT_EQ(o.count<R::MoveBooking>(queued), 1u);
    EXPECT_EQ(queued.back().as<R::MoveBooking>()->start,
              sevo_app::when::timestamp_text(day * 86400 + 11 * 3600));
}

// Two month cells, the meeting's day and two days later, its chip in the first.
struct MonthSheet {
    gui::WeakEntity<Sevo> main;
    std::int64_t day = 0, start = 0;
    gui::AnyElement render(gui::Window&, gui::Context<MonthSheet>&) {
        auto chip = gui::div().id("chip").w(80).h(20);
        calendar::drag_meeting(chip, {3, start}, "Porada");
        auto own = gui::div().id("own").w(100).h(100);
        calendar::attach_month_day(own, day, main);
        own.child(std::move(chip));
        auto later = gui::div().id("later").w(100).h(100);
        calendar::attach_month_day(later, day + 2, main);
        return gui::AnyElement(gui::div().flex_row().child(std::move(own)).child(std::move(later)));
    }
};

TEST(CalendarRows, AChipDroppedOnAnotherDayMovesTheMeetingAndOpensItsPanel) {
    const std::int64_t day = 20500;
    struct Case {
        const char* name;
        float x;
        std::size_t moves;
        std::optional<std::int64_t> pick;
    } cases[] = {
        {"on its own day: nothing", 60, 0, std::nullopt},
        {"two days later", 150, 1, 3},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Offline o;
        o.me();
        o.edit([](Sevo& s, auto&) { s.local.utc_offset = {}; });
        o.drain();
        auto sheet = o.t.open_window<MonthSheet>({300, 200}, [&](gui::Window&, gui::Context<MonthSheet>&) {
            return MonthSheet{o.entity.downgrade(), day, day * 86400 + 9 * 3600};
        });
        sheet.draw();
        sheet.mouse_move({20, 10});
        sheet.mouse_down({20, 10});
        sheet.mouse_move({30, 12}, gui::MouseButton::Left);
        sheet.mouse_move({c.x, 50}, gui::MouseButton::Left);
        sheet.mouse_up({c.x, 50});
        auto queued = o.drain();
        EXPECT_EQ(o.count<R::MoveBooking>(queued), c.moves) << c.name;
        EXPECT_EQ(o.s().planning.calendar_pick, c.pick) << c.name;
    }
}

// Small wheel steps add up: 50 pixels one way step the shown date once and
// the rest is kept; up goes back. A week view steps weeks, the day view
// days, the month view months; the week and day views let their time grid
// scroll first while it can.
TEST(CalendarRows, TheWheelStepsTheShownDateEveryFiftyPixels) {
    const std::int64_t monday = 1773014400; // 2026-03-09, midnight UTC
    ZoneAndClock zone("UTC", [] { return std::int64_t(1773014400); });
    Offline o;
    struct Case {
        const char* name;
        CalendarView view;
        float grid_offset;
        std::vector<float> wheel;
        std::int64_t shown;
        float left;
    } cases[] = {
        {"a month back after 60 up", CalendarView::Month, 0, {20, 20, 20}, 1770595200, 10},
        {"no step below 50", CalendarView::Month, 0, {30, -10, 25}, monday, 45},
        {"two weeks on", CalendarView::Week, 0, {-60, -45}, monday + 14 * 86400, -5},
        {"a day back", CalendarView::Day, 0, {50}, monday - 86400, 0},
        {"the grid scrolls up first", CalendarView::Day, -100, {80}, monday, 0},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        o.edit([&](Sevo& s, auto&) {
            s.local.utc_offset = {};
            s.local.calendar_view = c.view;
            s.local.calendar_time = monday;
            s.local.calendar_scroll.set_offset({0, c.grid_offset});
            s.view_state.calendar_wheel = 0;
        });
        for (float dy : c.wheel)
            o.edit([&](Sevo& s, gui::Context<Sevo>& cx) { s.calendar_wheel(dy, cx); });
        EXPECT_EQ(o.s().local.calendar_time, c.shown) << c.name;
        EXPECT_FLOAT_EQ(o.s().view_state.calendar_wheel, c.left) << c.name;
    }
}

// A day's grid with its selection rows, a meeting from 9:00 to 10:00 shown
// on it, and a details time column beside it; one px a minute.
struct SelectSheet {
    gui::WeakEntity<Sevo> main;
    std::int64_t day = 0;
    gui::AnyElement render(gui::Window&, gui::Context<SelectSheet>&) {
        auto grid = gui::div().id("grid").w(200).h(1440);
        calendar::attach_grid_selection(grid, day, 0, {{540, 600}}, main);
        auto column = gui::div().id("column").w(50).h(1440);
        calendar::attach_details_column(column, 0, main);
        return gui::AnyElement(gui::div().flex_row().child(std::move(grid)).child(std::move(column)));
    }
};

TEST(CalendarRows, PressingOutTimeOnTheGridAndMarkingTheDetailsColumn) {
    Offline o;
    o.edit([](Sevo& s, auto&) {
        s.local.time_scale = 30;
        s.local.calendar_scroll.set_offset({0, 0});
    });
    const std::int64_t day = 20500;
    auto sheet = o.t.open_window<SelectSheet>({300, 1500}, [&](gui::Window&, gui::Context<SelectSheet>&) {
        return SelectSheet{o.entity.downgrade(), day};
    });
    sheet.draw();
    const auto& sel = [&]() -> const Sevo::ViewState::GridSelection& {
        return o.s().view_state.grid_selection;
    };
    sheet.mouse_move({50, 570});
    sheet.mouse_down({50, 570});
    EXPECT_FALSE(sel().on) << "a press on a meeting starts no selection";
    sheet.mouse_up({50, 570});

    sheet.mouse_move({50, 600});
    sheet.mouse_down({50, 600});
    sheet.mouse_move({50, 660}); // the button not held: nothing
    EXPECT_EQ(sel().end, 600);
    sheet.mouse_move({50, 690}, gui::MouseButton::Left);
    sheet.mouse_move({50, 1480}, gui::MouseButton::Left); // off the grid: not its move
    EXPECT_TRUE(sel().on);
    EXPECT_EQ(sel().day, day);
    EXPECT_EQ(sel().start, 600);
    EXPECT_EQ(sel().end, 690);
    // The release opens the planner on the half hours it covers.
    sheet.mouse_up({50, 690});
    EXPECT_FALSE(sel().on);
    const auto zone = o.s().local.zone();
    ASSERT_TRUE(o.s().nav.overlay);
    EXPECT_EQ(o.s().nav.overlay->kind, sevo_app::ui::OverlayKind::NewMeeting);
    EXPECT_EQ(o.s().forms.plan_span,
              std::pair(sevo_app::ui::meeting::day_minute(zone, day, 600),
                        sevo_app::ui::meeting::day_minute(zone, day, 720)));
    // Released outside the grid, the selection stays in progress and opens
    // nothing; the next press starts another.
    o.edit([](Sevo& s, auto&) { s.nav.overlay.reset(); });
    sheet.mouse_move({50, 800});
    sheet.mouse_down({50, 800});
    sheet.mouse_move({50, 850}, gui::MouseButton::Left);
    sheet.mouse_move({225, 850}, gui::MouseButton::Left);
    sheet.mouse_up({225, 850});
    EXPECT_TRUE(sel().on);
    EXPECT_EQ(sel().end, 850);
    EXPECT_FALSE(o.s().nav.overlay);
    sheet.mouse_move({50, 300});
    sheet.mouse_down({50, 300});
    EXPECT_EQ(sel().start, 300);
    EXPECT_EQ(sel().end, 300);
    sheet.mouse_up({50, 300});
    EXPECT_FALSE(sel().on);
    ASSERT_TRUE(o.s().nav.overlay);
    EXPECT_EQ(o.s().forms.plan_span,
              std::pair(sevo_app::ui::meeting::day_minute(zone, day, 300),
                        sevo_app::ui::meeting::day_minute(zone, day, 330)));

    sheet.mouse_move({225, 735});
    sheet.mouse_down({225, 735});
    EXPECT_EQ(o.s().view_state.details_marker, 735);
}

} // namespace
