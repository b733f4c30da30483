// A day's column of the time grid: working and free time with a column_line per
// step of the scale, the day's timed meetings side by side where they
// overlap, the span pressed out for a new meeting, the preview of a dragged
// meeting, and the column_line of the current time on today's column.
#include "sevo_app/ui/meeting/calendar.hpp"

#include "sevo_app/ui/meeting/planning.hpp"
#include "sevo_app/ui/meeting/time.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/window/calendar_rows.hpp"

#include "gui/any_element.hpp"
#include "gui/window.hpp"

#include <kit/component.hpp>
#include <kit/menu.hpp>

#include <algorithm>
#include <memory>
#include <numeric>

namespace sevo_app::ui::meeting {

namespace {

using style::c;
using style::s;


// The wall-clock minute of `t` on local day `day`: 0 before the day, 1440
// after it. By the clock, not by minutes since midnight: on a day the clocks
// change, elapsed minutes would stand a 9:00 meeting at the 8:00 or 10:00
// line. A meeting that runs past midnight ends at the column's foot rather
// than hanging below it over the grid's end.
std::int64_t minute_on(when::Zone zone, std::int64_t day, std::int64_t t) {
    const std::int64_t d = day_number(zone, t);
    if (d < day)
        return 0;
    if (d > day)
        return 1440;
    const when::Local l = when::local(zone, t);
    return l.hour * 60 + l.minute;
}

std::string column_clock(std::int64_t minute) {
    return std::to_string(minute / 60) + ":" + (minute % 60 < 10 ? "0" : "") +
           std::to_string(minute % 60);
}

// The length of the dragged meeting in whole minutes; half an hour when no
// meeting is recorded or the agenda no longer holds it.
std::int64_t dragged_minutes(const Sevo& sv, std::optional<std::int64_t> meeting) {
    if (meeting && sv.loaded.agenda)
        for (const net::Meeting& m : sv.loaded.agenda->meetings)
            if (m.id == *meeting)
                return std::max<std::int64_t>((m.end - m.start) / 60, 0);
    return 30;
}

gui::Div band(float top, float height, gui::Hsla colour) {
    return gui::div().absolute().left(0).right(0).top(top).h(std::max(height, 0.0f)).bg(colour);
}

// The meeting's right-click menu on its block, named after the block's
// content ("context-menu-slot-{id}"). The block itself takes the click: a
// wrapper of the kit's would carry the content's id a second time.
class BlockMenu : public kit::Component {
public:
    BlockMenu(std::int64_t id, gui::Div block, gui::WeakEntity<Sevo> weak)
        : Component(gui::ElementId("slot-menu", id)), id_(id), block_(std::move(block)),
          weak_(std::move(weak)) {}

protected:
    gui::AnyElement build(gui::Window& window, gui::App& app) override {
        auto& held = window.element_state<Held>();
        const std::shared_ptr<Shared> st = held.shared;
        const std::shared_ptr<kit::MenuStack> stack(st, &st->stack);
        block_.track_focus(st->focus);
        block_.on_mouse_down(gui::MouseButton::Right, [st, id = id_, weak = weak_](
                                                          const gui::MouseDownEvent& e,
                                                          gui::Window& w, gui::App& a) {
            open_menu(st->stack,
                      [weak, id](kit::PopupMenu& popup, gui::Window&, gui::App& app2) {
                          meeting_menu(id, weak, popup, app2);
                      },
                      e.position, w, a);
            w.stop_propagation();
        });
        if (stack->open())
            block_.child(kit::menu_element(stack, "context-menu-slot-" + std::to_string(id_),
                                           nullptr, st->focus, window, app));
        return gui::AnyElement(std::move(block_));
    }

private:
    struct Shared {
        kit::MenuStack stack;
        gui::FocusHandle focus = gui::FocusHandle().tab_stop(false);
    };
    struct Held {
        std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    };
    std::int64_t id_;
    gui::Div block_;
    gui::WeakEntity<Sevo> weak_;
};

} // namespace

std::vector<Lane> lay_out_lanes(const std::vector<net::Meeting>& meetings) {
    std::vector<std::size_t> order(meetings.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const auto &x = meetings[a], &y = meetings[b];
        return x.start != y.start ? x.start < y.start : x.end > y.end;
    });
    std::vector<Lane> out(meetings.size());
    std::vector<std::int64_t> ends;
    std::vector<std::size_t> group;
    auto close = [&] {
        for (std::size_t i : group)
            out[i].count = std::max<std::size_t>(ends.size(), 1);
        group.clear();
        ends.clear();
    };
    for (std::size_t i : order) {
        const net::Meeting& m = meetings[i];
        if (std::all_of(ends.begin(), ends.end(), [&](std::int64_t e) { return m.start >= e; }))
            close();
        const auto free = std::find_if(ends.begin(), ends.end(), [&](std::int64_t e) { return e <= m.start; });
        if (free != ends.end()) {
            out[i].lane = std::size_t(free - ends.begin());
            *free = m.end;
        } else {
            out[i].lane = ends.size();
            ends.push_back(m.end);
        }
        group.push_back(i);
    }
    close();
    return out;
}

gui::AnyElement render_week_day(Sevo& sv, std::int64_t midnight, float column_width,
                                gui::Context<Sevo>& cx) {
    const gui::WeakEntity<Sevo> weak = cx.weak_entity();
    const when::Zone zone = sv.local.zone();
    const std::int64_t day = day_number(zone, midnight);
    const float ppm = 30.0f / float(time_scale(sv));
    const std::int64_t step = time_scale(sv);
    auto y = [&](std::int64_t minute) { return s(float(minute) * ppm); };

    // Working time: the user's settings, else Monday to Friday 8:00 to 17:00.
    std::int64_t work_days = 31, work_from = 480, work_to = 1020;
    if (sv.loaded.me) {
        work_days = sv.loaded.me->settings.work_days;
        work_from = sv.loaded.me->settings.work_from;
        work_to = sv.loaded.me->settings.work_to;
    }
    const unsigned weekday = unsigned(((day % 7) + 7 + 3) % 7); // 1970-01-01 was a Thursday
    const bool working_day = (work_days >> weekday) & 1;

    auto column = gui::div()
                      .id(gui::ElementId("hours", midnight))
                      .flex_1()
                      .flex_basis(gui::px(0))
                      .relative_position()
                      .h(y(1440));

    // The span pressed out for a new meeting, rounded out to half hours.
    const auto& sel = sv.view_state.grid_selection;
    if (sel.on && sel.day == day) {
        const std::int64_t top = std::clamp<std::int64_t>(std::min(sel.start, sel.end) / 30 * 30, 0, 1410);
        const std::int64_t bottom =
            std::clamp<std::int64_t>(std::max(sel.start, sel.end) / 30 * 30 + 30, 30, 1440);
        column.child(gui::div()
                         .id("cal-selection")
                         .absolute()
                         .top(y(top))
                         .h(y(bottom - top) - s(2))
                         .left(s(2))
                         .right(s(2))
                         .pl(s(8))
                         .pr(s(8))
                         .pt(s(4))
                         .pb(s(4))
                         .rounded(s(8))
                         .border(1)
                         .border_color(c(colour::green))
                         .bg(style::fade(colour::green, 0.18f))
                         .text_size(s(12))
                         .text_color(c(colour::ink))
                         .child(column_clock(top) + "–" + column_clock(bottom)));
    }
    // Where a dragged meeting would land.
    const auto& drag = sv.view_state.drag_slot;
    if (drag.on && drag.day == day)
        column.child(gui::div()
                         .id("cal-drop-preview")
                         .absolute()
                         .top(y(drag.minute))
                         .h(y(dragged_minutes(sv, drag.meeting)) - s(2))
                         .left(s(2))
                         .right(s(2))
                         .rounded(s(8))
                         .border(1)
                         .border_color(c(colour::green))
                         .bg(style::fade(colour::green, 0.12f)));

    const gui::Hsla free_time = style::fade(colour::line, 0.3f);
    if (!working_day) {
        column.child(band(0, y(1440), free_time));
    } else {
        if (work_from > 0)
            column.child(band(0, y(std::min<std::int64_t>(work_from, 1440)), free_time));
        if (work_to < 1440)
            column.child(band(y(std::max<std::int64_t>(work_to, 0)), y(1440 - std::max<std::int64_t>(work_to, 0)),
                              free_time));
    }
    for (std::int64_t m = 0; m < 1440; m += step) {
        const bool hour = m % 60 == 0, working = working_day && m >= work_from && m < work_to;
        const float alpha = hour ? (working ? 1.0f : 0.45f) : (working ? 0.5f : 0.25f);
        column.child(band(y(m), s(1), style::fade(colour::line, alpha)));
    }

    // The day's timed meetings (all-day ones stand in the row above).
    std::vector<net::Meeting> kept;
    for (const net::Meeting& m : items_on(sv, midnight)) {
        const net::Occurrence* o = occurrence_of(sv, m.id);
        if (!(o && o->all_day))
            kept.push_back(m);
    }
    const std::vector<Lane> lanes = lay_out_lanes(kept);
    std::vector<calendar::ShownSpan> spans;
    spans.reserve(kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const net::Meeting& m = kept[i];
        const std::int64_t from = minute_on(zone, day, m.start);
        const std::int64_t to = std::max(minute_on(zone, day, m.end), from);
        spans.push_back({std::int32_t(from), std::int32_t(to)});
        const float height = std::max(float(to - from) * ppm, 20.0f) - 2.0f;
        const float width = std::max(column_width / float(lanes[i].count) - 4.0f, 0.0f);
        const float left = s(column_width * float(lanes[i].lane) / float(lanes[i].count));
        column.child(gui::AnyElement(BlockMenu(m.id, gui::div()
                         .id(gui::ElementId("slot-at", m.id))
                         .absolute()
                         .top(y(from))
                         .h(s(height))
                         .left(left)
                         .w(gui::relative(1.0f / float(lanes[i].count)))
                         .pl(s(2))
                         .pr(s(2))
                         .child(render_meeting_block(sv, m, height, width, cx)), weak)));
    }

    // The current time on today's column.
    const std::int64_t now = when::now();
    if (day_number(zone, now) == day) {
        const std::int64_t minute = minute_on(zone, day, now);
        column.child(gui::div()
                         .id("cal-now")
                         .absolute()
                         .left(0)
                         .right(0)
                         .top(y(minute) - s(1))
                         .h(s(2))
                         .bg(c(colour::now))
                         .child(gui::div()
                                    .absolute()
                                    .left(-s(3))
                                    .top(-s(2))
                                    .w(s(6))
                                    .h(s(6))
                                    .rounded(s(999))
                                    .bg(c(colour::now))));
    }

    const float grid_top = sv.local.calendar_scroll.bounds().top() + s(10);
    calendar::attach_grid_selection(column, day, grid_top, std::move(spans), weak);
    calendar::attach_time_grid(column, day, grid_top, weak);
    return gui::AnyElement(std::move(column));
}

} // namespace sevo_app::ui::meeting
