// The month view: six weeks of seven days around the shown month, each day
// with up to three meeting chips and the count of the rest. A day opens in
// the day view, a month_chip selects its meeting, and a month_chip dropped on another
// day moves the meeting there at the same local time.
#include "sevo_app/ui/meeting/calendar.hpp"

#include "sevo_app/ui/meeting/planning.hpp"
#include "sevo_app/ui/meeting/time.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/window/calendar_rows.hpp"

#include "gui/any_element.hpp"
#include "gui/text.hpp"
#include "gui/window.hpp"

#include <kit/menu.hpp>

#include <algorithm>

namespace sevo_app::ui::meeting {

namespace {

using style::c;
using style::s;


// The first three characters (not bytes) of a month's name.
std::string short_month(unsigned month) {
    const std::string_view name = month_name(month);
    std::size_t end = 0;
    for (int n = 0; n < 3 && end < name.size(); ++n) {
        ++end;
        while (end < name.size() && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
            ++end;
    }
    return std::string(name.substr(0, end));
}

// How far the title starts from the chip's content edge: 32, or further
// when the start time set in the window's face is wider than that, so that
// a blank always parts the time from the title ("16:25" is wider than 32 at
// 12 in a wide face).
float title_start(gui::TextSystem& text, const std::string& time) {
    gui::TextRun run;
    run.len = time.size();
    run.font.family = ".SystemUIFont";
    const float width = text.shape_line(time, s(12), {run})->width;
    return std::max(s(32), width + s(4));
}

gui::AnyElement month_chip(const Sevo& sv, const net::Meeting& m, float title_width,
                     gui::TextSystem& text, const gui::WeakEntity<Sevo>& weak) {
    const bool selected = sv.planning.calendar_pick == m.id;
    const gui::Hsla background = m.cancelled ? style::fade(colour::line, 0.7f) : c(selected ? colour::green : colour::light);
    const std::uint32_t title_colour = selected ? colour::card : m.cancelled ? colour::grey : colour::ink;
    std::string title = m.cancelled ? m.with + " (zrušeno)" : m.with;
    std::string time = when::time_text(sv.local.zone(), m.start);
    const float start = title_start(text, time);
    auto element = gui::div()
                       .id(gui::ElementId("chip", m.id))
                       .relative_position()
                       .cursor_pointer()
                       .rounded(s(8))
                       .pt(s(2))
                       .pb(s(2))
                       .pl(s(4))
                       .pr(s(4))
                       .bg(background)
                       .text_size(s(12))
                       .child(gui::div()
                                  .absolute()
                                  .left(s(4))
                                  .top(s(2))
                                  .text_color(c(selected ? colour::card : colour::green))
                                  .child(time))
                       // As wide as the title's room, or as the chip leaves where that
                       // is less: a title cut at its room ran past the chip's edge.
                       .child(gui::div()
                                  .ml(start)
                                  .flex_1()
                                  .min_w(gui::px(0))
                                  .max_w(std::max(s(title_width) - (start - s(32)), 0.0f))
                                  .text_color(c(title_colour))
                                  .whitespace_nowrap()
                                  .text_ellipsis()
                                  .overflow_hidden()
                                  .child(std::move(title)));
    const std::int64_t id = m.id;
    element.on_click([weak, id](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
        // The chip's day does not open as well.
        w.stop_propagation();
        (void)weak.update(app, [&](Sevo& s2, gui::Context<Sevo>& cx) {
            select_item(s2, id);
            cx.notify();
        });
    });
    calendar::drag_meeting(element, {m.id, m.start}, m.with);
    // The right button opens the meeting's popover.
    return gui::AnyElement(
        kit::ContextMenu(gui::ElementId("chip", id)) // its menu: "context-menu-chip-{id}"
            .child(gui::AnyElement(std::move(element)))
            .menu([weak, id](kit::PopupMenu& popup, gui::Window&, gui::App& app) {
                meeting_menu(id, weak, popup, app);
            }));
}

} // namespace

gui::AnyElement render_calendar(Sevo& sv, gui::Context<Sevo>& cx, float window_width) {
    const gui::WeakEntity<Sevo> weak = cx.weak_entity();
    const when::Zone zone = sv.local.zone();
    const std::int64_t now = when::now();
    const float w = window_width * 100.0f / float(style::scale) - 64.0f -
                    (sv.planning.calendar_pick ? 330.0f : 0.0f);
    const float title_width = std::max(w / 7.0f - 49.0f, 0.0f);
    const when::Local shown = when::local(zone, sv.local.calendar_time);
    const std::int64_t month = std::int64_t(shown.year) * 12 + shown.month - 1;
    // The 1st of the month, then the Monday of its week.
    const std::int64_t first_day = when::to_timestamp(zone, sv.local.calendar_time, 1 - shown.day);
    const std::int64_t grid_start = when::week_bounds(zone, first_day).first;
    const std::int64_t today = day_number(zone, now);

    static constexpr const char* kDays[] = {"po", "út", "st", "čt", "pá", "so", "ne"};
    auto header = gui::div().flex_row().bg(c(colour::bar)).border_b(1).border_color(c(colour::line));
    for (const char* name : kDays)
        header.child(gui::div()
                         .flex_1()
                         .pt(s(4))
                         .pb(s(4))
                         .pl(s(6))
                         .pr(s(6))
                         .text_size(s(12))
                         .text_color(c(colour::grey))
                         .child(std::string(name)));

    auto root = gui::div().id("cal-month").flex_col().flex_1().min_h(gui::px(0)).overflow_hidden();
    root.child(std::move(header));
    for (int week = 0; week < 6; ++week) {
        auto row = gui::div().flex_row().flex_1().min_h(gui::px(0)).overflow_hidden();
        for (int i = 0; i < 7; ++i) {
            const int n = week * 7 + i;
            const std::int64_t day = when::to_timestamp(zone, grid_start, n);
            const when::Local l = when::local(zone, day);
            const bool inside = std::int64_t(l.year) * 12 + l.month - 1 == month;
            const std::int64_t number = day_number(zone, day);

            auto date = gui::div().flex_row().items_center().gap(s(4)).text_size(s(12));
            auto digits = gui::div().child(std::to_string(l.day));
            if (number == today)
                digits = std::move(digits).rounded(s(999)).pl(s(4)).pr(s(4)).bg(c(colour::green)).text_color(
                    c(colour::card));
            else
                digits = std::move(digits).text_color(c(inside ? colour::ink : colour::grey));
            date.child(std::move(digits));
            if (l.day == 1)
                date.child(gui::div().text_color(c(colour::grey)).child(short_month(l.month)));

            auto cell = gui::div()
                            .id(gui::ElementId("day", n))
                            .cursor_pointer()
                            .flex_1()
                            .min_w(gui::px(0))
                            .overflow_hidden()
                            .p(s(4))
                            .flex_col()
                            .gap(s(2))
                            .border_r(1)
                            .border_b(1)
                            .border_color(c(colour::line))
                            // The brand green's fade marks the day a meeting
                            // is dragged over, not a hovered day: the cell
                            // already points, and a drop is what it takes.
                            .drag_over<calendar::MeetingDrag>(
                                [](gui::StyleEdit& e) { e.bg(style::fade(colour::green, 0.18f)); });
            if (!inside)
                cell = std::move(cell).bg(style::fade(colour::line, 0.25f));
            cell.child(std::move(date));
            const auto items = items_on(sv, day);
            for (std::size_t k = 0; k < std::min<std::size_t>(items.size(), 3); ++k)
                cell.child(month_chip(sv, items[k], title_width, cx.app.text_system(), weak));
            if (items.size() > 3) {
                // Appended: GCC 12 at -O3 warns of "+" + a temporary.
                std::string more = "+";
                more += std::to_string(items.size() - 3);
                more += " další";
                cell.child(gui::div()
                               .text_size(s(12))
                               .text_color(c(colour::grey))
                               .child(std::move(more)));
            }
            cell.on_click([weak, day](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                (void)weak.update(app, [&](Sevo& s2, gui::Context<Sevo>& c2) {
                    s2.show_day(day, when::now());
                    c2.notify();
                });
            });
            calendar::attach_month_day(cell, number, weak);
            row.child(std::move(cell));
        }
        root.child(std::move(row));
    }
    calendar::attach_calendar_body(root, weak);
    return gui::AnyElement(std::move(root));
}

} // namespace sevo_app::ui::meeting
