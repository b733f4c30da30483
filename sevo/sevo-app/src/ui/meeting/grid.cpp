// The week, work-week and day grid: a header per shown day, the row of
// all-day meetings when there are any, the hour labels and the scrolling
// day columns.
#include "sevo_app/ui/meeting/calendar.hpp"

#include "sevo_app/ui/meeting/planning.hpp"
#include "sevo_app/ui/meeting/time.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/window/calendar_rows.hpp"

#include "gui/any_element.hpp"
#include "gui/canvas.hpp"
#include "gui/window.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

namespace sevo_app::ui::meeting {

namespace {

using style::c;
using style::s;


// Gives the ISO weekday of a timestamp, 1 for Monday to 7 for Sunday. The date is taken in the
// given zone first: an instant just after local midnight can still be the previous day in UTC, and
// the header would then name the wrong weekday. 1 May 2024 gives 3, a Wednesday.
unsigned iso_weekday_of(when::Zone zone, std::int64_t t) {
    const when::Local l = when::local(zone, t);
    const std::chrono::year_month_day date{std::chrono::year{l.year}, std::chrono::month{l.month},
                                           std::chrono::day{l.day}};
    return std::chrono::weekday{std::chrono::sys_days{date}}.iso_encoding();
}

// Builds a click handler that runs `step` on the main entity and asks for a redraw. The handler
// outlives the render call that made it, so it copies `weak` and `step`, and a step must capture
// its own data by value too. Holding the weak handle means the elements do not keep the entity
// alive.
template <class Step> auto grid_click(const gui::WeakEntity<Sevo>& weak, Step step) {
    return [weak, step](const gui::ClickEvent&, gui::Window&, gui::App& app) {
        (void)weak.update(app, [&](Sevo& s2, gui::Context<Sevo>& cx) {
            step(s2);
            cx.notify();
        });
    };
}

} // namespace

// Stacks the header, the optional all-day row and the scroller, so only the hours and the day
// columns scroll. The widths used here were measured in the previous frame; the canvas added last
// checks them against this frame's layout and asks for another frame when they differ.
gui::AnyElement render_week(Sevo& sv, gui::Window&, gui::Context<Sevo>& cx) {
    const gui::WeakEntity<Sevo> weak = cx.weak_entity();
    const when::Zone zone = sv.local.zone();
    const std::vector<std::int64_t> days = grid_days(sv);
    const std::int64_t today = day_number(zone, when::now());
    const bool day_view = sv.local.calendar_view == CalendarView::Day;
    // Vertical units per minute, before the style scale is applied. A time scale of 30 gives 1, so
    // an hour is 60 high; 15 gives 2, so an hour is 120.
    const float ppm = 30.0f / float(time_scale(sv));
    // One column's width as the last frame laid the grid out.
    const float area = sv.local.calendar_scroll.bounds().size.width * 100.0f / float(style::scale);
    // 24 is the scroller's left and right padding of 12 each, and 52 is the hour column. An area
    // of 876 over five days gives (876 - 76) / 5 = 160. No days, or an area below 76, gives 0 and
    // not a negative width.
    const float column_width =
        days.empty() ? 0.0f : std::max((area - 24.0f - 52.0f) / float(days.size()), 0.0f);

    // The left padding of 64 is the scroller's 12 plus the hour column's 52, so each header cell
    // stands over its day column. Change these together, along with the all-day row's padding.
    auto header = gui::div().flex_row().pl(s(64)).pr(s(12)).border_b(1).border_color(c(colour::line));
    for (std::size_t i = 0; i < days.size(); ++i) {
        const std::int64_t d = days[i];
        const bool is_today = day_number(zone, d) == today;
        // The weekday name's form switches at a column width of 120: 800 units shared by five days
        // give 160 and pass true, by seven days about 114 and pass false.
        auto cell = gui::div()
                        .id(gui::ElementId("wday", std::int64_t(i)))
                        .cursor_pointer()
                        .relative_position()
                        .flex_1()
                        .min_w(gui::px(0))
                        .flex_row()
                        // A column too narrow for the number and the name
                        // beside it takes the name under the number, and
                        // never draws into the next day's.
                        .flex_wrap()
                        .overflow_hidden()
                        .items_baseline()
                        .gap_x(s(6))
                        .p(s(8))
                        .child(gui::div()
                                   .text_size(s(20))
                                   .font_weight(600)
                                   .text_color(c(is_today ? colour::green : colour::ink))
                                   .child(when::day_of_month_text(zone, d)))
                        .child(gui::div()
                                   .text_size(s(12))
                                   .text_color(c(is_today ? colour::green : colour::grey))
                                   .child(std::string(
                                       weekday_name(iso_weekday_of(zone, d), column_width >= 120))));
        // The underline tells today from its neighbours, so the day view goes without it. It is
        // placed against the cell, which is why the cell has a relative position.
        if (is_today && !day_view)
            cell.child(gui::div()
                           .absolute()
                           .left(s(8))
                           .right(s(8))
                           .bottom(-s(1))
                           .h(s(2))
                           .rounded(s(999))
                           .bg(c(colour::green)));
        // The current time is read when the click happens, not when the header was drawn.
        cell.on_click(grid_click(weak, [d](Sevo& s2) { s2.show_day(d, when::now()); }));
        header.child(std::move(cell));
    }

    auto root = gui::div().id("cal-grid").relative_position().flex_col().flex_1().min_h(gui::px(0)).min_w(gui::px(0)).overflow_hidden();
    root.child(std::move(header));

    // The all-day meetings of the shown days.
    std::vector<std::vector<net::Meeting>> all_day(days.size());
    bool any = false;
    // `all_day` keeps the order of `days`, one list per day. The meetings are copied because the
    // lists are used after this loop has ended, and a meeting without an occurrence stays out of
    // the row.
    for (std::size_t i = 0; i < days.size(); ++i)
        for (const net::Meeting& m : items_on(sv, days[i]))
            if (const net::Occurrence* o = occurrence_of(sv, m.id); o && o->all_day) {
                all_day[i].push_back(m);
                any = true;
            }
    // Without an all-day meeting the row is not added at all, which leaves its height to the
    // scroller.
    if (any) {
        auto row = gui::div()
                       .id("cal-all-day")
                       .flex_row()
                       .pl(s(64))
                       .pr(s(12))
                       .pt(s(4))
                       .pb(s(4))
                       .border_b(1)
                       .border_color(c(colour::line));
        // The 12 is the chip's own side padding, 6 on each side. A column of 160 leaves 140 for
        // the text; a very narrow one stops at 0.
        const float chip_width = std::max(std::max(column_width - 8.0f, 0.0f) - 12.0f, 0.0f);
        for (const auto& list : all_day) {
            // A day without all-day meetings still gets its empty cell, or the later days' chips
            // would slide under the wrong header.
            auto cell = gui::div().flex_1().min_w(gui::px(0)).flex_col().gap(s(2)).pl(s(2)).pr(s(2));
            for (const net::Meeting& m : list) {
                const bool selected = sv.planning.calendar_pick == m.id;
                auto chip = gui::div()
                                .id(gui::ElementId("all-day", m.id))
                                .cursor_pointer()
                                .pt(s(2))
                                .pb(s(2))
                                .pl(s(6))
                                .pr(s(6))
                                .rounded(s(8))
                                .text_size(s(12))
                                .bg(c(selected ? colour::green : colour::light))
                                .text_color(c(selected ? colour::card : colour::ink))
                                .child(gui::div()
                                           .w(s(chip_width))
                                           .whitespace_nowrap()
                                           .text_ellipsis()
                                           .overflow_hidden()
                                           .child(m.with));
                chip.on_click(grid_click(weak, [id = m.id](Sevo& s2) { select_item(s2, id); }));
                cell.child(std::move(chip));
            }
            row.child(std::move(cell));
        }
        root.child(std::move(row));
    }

    auto hours = gui::div().w(s(52)).flex_none().relative_position();
    // Hour 0 has no label, as it would start 7 above the top of the column. The same 7 lifts each
    // label so that its text sits about level with its hour: at 1 unit a minute, 9:00 starts at
    // 540 - 7 = 533.
    for (int h = 1; h <= 23; ++h)
        hours.child(gui::div()
                        .absolute()
                        .top(s(ppm * float(h) * 60.0f - 7.0f))
                        .right(s(8))
                        .text_size(s(12))
                        .text_color(c(colour::grey))
                        .child(std::to_string(h) + ":00"));
    auto columns = gui::div().flex_row().flex_1().min_w(gui::px(0));
    for (const std::int64_t d : days) {
        auto cell = gui::div().flex_1().flex_basis(gui::px(0)).min_w(gui::px(0)).flex_row().border_l(1).border_color(c(colour::line));
        if (day_number(zone, d) == today)
            cell = std::move(cell).bg(style::fade(colour::light, 0.35f));
        cell.child(render_week_day(sv, d, column_width, cx));
        columns.child(std::move(cell));
    }
    // Tracking the scroll handle is what records the bounds that the next call reads for its
    // column width.
    auto scroller = gui::div()
                        .id("cal-week")
                        .flex_1()
                        .min_h(gui::px(0))
                        .overflow_y_scroll()
                        .track_scroll(sv.local.calendar_scroll)
                        .child(gui::div()
                                   .flex_row()
                                   .pl(s(12))
                                   .pr(s(12))
                                   .pt(s(10))
                                   .pb(s(10))
                                   .child(std::move(hours))
                                   .child(std::move(columns)));
    // This has to come before the scroller is moved into the root.
    calendar::attach_calendar_body(scroller, weak);
    root.child(std::move(scroller));
    // The columns' width comes from the last frame: when this one's layout
    // gives another, the window draws again with it (weekday names and
    // block widths follow one frame late). One measure over the grid serves
    // every column, as the columns share the grid's width evenly, and their
    // top edge is the one the scroll handle records at each layout: a
    // measuring layer in each column would only find the same figures.
    const std::size_t count = days.size();
    root.child(gui::canvas(
                   [column_width, count](gui::Bounds b, gui::Window& w, gui::App&) {
                       const float width = b.size.width * 100.0f / float(style::scale);
                       // The formula must match the one for `column_width` above. If the two
                       // disagreed by more than the tolerance, each frame would ask for another
                       // one without end.
                       const float now_width =
                           count ? std::max((width - 24.0f - 52.0f) / float(count), 0.0f) : 0.0f;
                       // Half a unit of tolerance keeps rounding from causing redraws. Once a
                       // frame is built with the measured width, the difference vanishes and the
                       // refreshes stop.
                       if (std::fabs(now_width - column_width) > 0.5f)
                           w.refresh();
                       // There is nothing to hand on to the paint step, which draws nothing.
                       return std::shared_ptr<void>();
                   },
                   [](gui::Bounds, std::shared_ptr<void>, gui::Window&, gui::App&) {})
                   .absolute()
                   .left(0)
                   .right(0)
                   .top(0)
                   .h(1));
    return gui::AnyElement(std::move(root));
}

} // namespace sevo_app::ui::meeting

namespace sevo_app::ui::meeting {

// Puts the bar and the chosen view in a column, with the meeting's panel to its right when there
// is one. The column may shrink to nothing, so the panel takes its width from the calendar.
gui::AnyElement render_calendar_pane(Sevo& sv, gui::Window& w, gui::Context<Sevo>& cx) {
    // What does not fit beside a meeting's panel is cut, not drawn over it.
    auto main = gui::div().id("calendar-main").flex_col().flex_1().min_w(gui::px(0)).h_full().overflow_hidden();
    main.child(render_calendar_bar(sv, w, cx));
    // The month view works out its title widths from the window's width, while the week grid uses
    // the scroll handle's recorded bounds.
    if (sv.local.calendar_view == CalendarView::Month)
        main.child(render_calendar(sv, cx, w.viewport_size().width));
    else
        main.child(render_week(sv, w, cx));
    auto pane = gui::div().id("calendar-pane").flex_row().flex_1().min_w(gui::px(0)).h_full();
    pane.child(std::move(main));
    if (auto panel = render_meeting_panel(sv, w, cx))
        pane.child(std::move(*panel));
    return gui::AnyElement(std::move(pane));
}

} // namespace sevo_app::ui::meeting
