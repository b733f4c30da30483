#include "sevo_app/ui/window/calendar_rows.hpp"

#include "sevo_app/ui/meeting/calendar.hpp"
#include "sevo_app/ui/meeting/planning.hpp"
#include "sevo_app/ui/meeting/time.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/window/hint.hpp"

#include <gui/div.hpp>
#include <gui/window.hpp>

#include <algorithm>
#include <cmath>

namespace sevo_app::ui::calendar {

// The scroll offset is kept in window pixels, like y, so it comes off
// before unscaling; taken off afterwards it would be wrong at any zoom but 100.
std::int32_t minute_at(float y, float offset, std::uint32_t time_scale) {
    const float design = (y - offset) * 100.0f / float(style::scale);
    return std::int32_t(std::floor(design / (30.0f / float(time_scale))));
}

void attach_time_grid(gui::Div& grid, std::int64_t day, float grid_top,
                      const gui::WeakEntity<Sevo>& weak) {
    grid.on_drag_move<MeetingDrag>(
        [weak, day, grid_top](const MeetingDrag& drag, gui::Point at, gui::Window&, gui::App& app) {
            (void)weak.update(app, [&](Sevo& s, gui::Context<Sevo>& cx) {
                const float offset = s.local.calendar_scroll.offset().y;
                s.drag_preview_step(drag.meeting, drag.start, day,
                                    minute_at(at.y - grid_top, offset, meeting::time_scale(s)), cx);
            });
        });
    grid.on_drop<MeetingDrag>([weak, day](const MeetingDrag& drag, gui::Window&, gui::App& app) {
        (void)weak.update(app, [&](Sevo& s, gui::Context<Sevo>& cx) {
            s.meeting_drop(drag.meeting, drag.start, day, cx);
        });
    });
}

namespace {

std::int32_t minute_under(const Sevo& s, float y, float top) {
    return minute_at(y - top, s.local.calendar_scroll.offset().y, meeting::time_scale(s));
}

} // namespace

void attach_grid_selection(gui::Div& grid, std::int64_t day, float grid_top,
                           std::vector<ShownSpan> meetings, const gui::WeakEntity<Sevo>& weak) {
    grid.on_mouse_down(gui::MouseButton::Left, [weak, day, grid_top, meetings](
                                                   const gui::MouseDownEvent& e, gui::Window&,
                                                   gui::App& app) {
        (void)weak.update(app, [&](Sevo& s, gui::Context<Sevo>& cx) {
            const std::int32_t minute = minute_under(s, e.position.y, grid_top);
            // A meeting's own element takes a press on it.
            for (const auto& m : meetings)
                if (m.start <= minute && minute < m.end)
                    return;
            if (minute < 0 || minute >= 1440)
                return;
            s.view_state.grid_selection = {true, day, minute, minute};
            cx.notify();
        });
    });
    grid.on_mouse_move([weak, day, grid_top](const gui::MouseMoveEvent& e, gui::Window&,
                                             gui::App& app) {
        if (e.pressed_button != gui::MouseButton::Left)
            return;
        (void)weak.update(app, [&](Sevo& s, gui::Context<Sevo>& cx) {
            auto& sel = s.view_state.grid_selection;
            if (!sel.on || sel.day != day)
                return;
            const std::int32_t end = std::clamp(minute_under(s, e.position.y, grid_top), 0, 1439);
            if (end == sel.end)
                return;
            sel.end = end;
            cx.notify();
        });
    });
    // Only a release over the column the span was pressed out on ends it;
    // one over another day's column, or off the grid, leaves it in progress
    // until the next press starts another.
    grid.on_mouse_up(gui::MouseButton::Left, [weak, day](const gui::MouseUpEvent&, gui::Window&,
                                                         gui::App& app) {
        (void)weak.update(app, [&](Sevo& s, gui::Context<Sevo>& cx) { open_calendar_day(s, day, cx); });
    });
}

void attach_details_column(gui::Div& column, float column_top, const gui::WeakEntity<Sevo>& weak) {
    column.on_mouse_down(gui::MouseButton::Left, [weak, column_top](const gui::MouseDownEvent& e,
                                                                    gui::Window&, gui::App& app) {
        (void)weak.update(app, [&](Sevo& s, gui::Context<Sevo>& cx) {
            s.view_state.details_marker = minute_under(s, e.position.y, column_top);
            cx.notify();
        });
    });
}

void open_calendar_day(Sevo& s, std::int64_t day, gui::Context<Sevo>& cx) {
    meeting::finish_slot_selection(s, day);
    cx.notify();
}

void attach_month_day(gui::Div& cell, std::int64_t day, const gui::WeakEntity<Sevo>& weak) {
    cell.on_drop<MeetingDrag>([weak, day](const MeetingDrag& drag, gui::Window&, gui::App& app) {
        (void)weak.update(app, [&](Sevo& s, gui::Context<Sevo>& cx) {
            // No time tracked on a month's cell: the day at the meeting's own time.
            s.view_state.drag_slot = {};
            const when::Zone zone = s.local.zone();
            s.move_meeting(drag.meeting, drag.start, meeting::day_minute(zone, day, 0));
            // Moved to another day: its panel opens on it, so that the user sees the
            // meeting where it landed (a month cell shows no time); its own day
            // changes nothing.
            if (meeting::day_number(zone, drag.start) != day)
                meeting::select_item(s, drag.meeting);
            cx.notify();
        });
    });
}

void attach_calendar_body(gui::Div& body, const gui::WeakEntity<Sevo>& weak) {
    body.on_scroll_wheel([weak](const gui::ScrollWheelEvent& e, gui::Window& w, gui::App& app) {
        const float dy = e.delta.pixels(w.line_height()).y;
        (void)weak.update(app, [&](Sevo& s, gui::Context<Sevo>& cx) { s.calendar_wheel(dy, cx); });
    });
}

void record_grab(gui::Div& element, const gui::WeakEntity<Sevo>& weak) {
    element.on_mouse_down(gui::MouseButton::Left, [weak](const gui::MouseDownEvent& e,
                                                         gui::Window&, gui::App& app) {
        (void)weak.update(app, [&](Sevo& s, gui::Context<Sevo>&) {
            // The day columns' top, as each column lays out its grid.
            const float top = s.local.calendar_scroll.bounds().top() + style::s(10);
            s.view_state.drag_grab = minute_under(s, e.position.y, top);
        });
    });
}

void drag_meeting(gui::Div& element, MeetingDrag drag, std::string text) {
    element.on_drag<MeetingDrag>(
        drag, [text = std::move(text)](const MeetingDrag&, gui::Window&, gui::App& app) {
            return gui::view(app.new_entity<Hint>([&](gui::Context<Hint>&) { return Hint(text); }));
        });
}

} // namespace sevo_app::ui::calendar
