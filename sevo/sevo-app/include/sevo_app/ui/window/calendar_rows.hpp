#pragma once
// The calendar's pointer rows, for its views to attach to their elements: a
// meeting dragged over a day's time grid and dropped on it or on a month's
// day cell, and the dark label that follows the pointer meanwhile.
#include "sevo_app/ui/state/sevo.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace gui {
class Div;
}

namespace sevo_app::ui::calendar {

// What a dragged meeting carries: its calendar entry and its old start.
struct MeetingDrag {
    std::int64_t meeting = 0;
    std::int64_t start = 0;
};

// The minute of the shown day at `y` pixels below the top of the time grid,
// the grid scrolled by `offset` pixels (0 or less), `time_scale` minutes to
// 30 design pixels.
std::int32_t minute_at(float y, float offset, std::uint32_t time_scale);

// The time grid of local day `day` (days since 1970-01-01) whose top lies at
// `grid_top` in the window: a meeting dragged over it previews its new
// start, and one dropped on it moves there.
void attach_time_grid(gui::Div& grid, std::int64_t day, float grid_top,
                      const gui::WeakEntity<Sevo>& weak);
// Minutes of a day from a meeting's start to its end, as the day shows it.
struct ShownSpan {
    std::int32_t start = 0, end = 0;
};
// The time grid's own presses: a press outside the day's shown meetings
// starts a selection there, a move with the button held stretches its end
// (0 to 1439), and the release opens the planner for the day.
void attach_grid_selection(gui::Div& grid, std::int64_t day, float grid_top,
                           std::vector<ShownSpan> meetings, const gui::WeakEntity<Sevo>& weak);
// The meeting details' time column: a press marks the time under it.
void attach_details_column(gui::Div& column, float column_top, const gui::WeakEntity<Sevo>& weak);
// The planner for `day` with the grid's selection, snapped to half hours.
void open_calendar_day(Sevo& s, std::int64_t day, gui::Context<Sevo>& cx);

// A day cell of the month view: a meeting dropped on it moves to that day.
void attach_month_day(gui::Div& cell, std::int64_t day, const gui::WeakEntity<Sevo>& weak);

// The calendar's body: the wheel steps the shown date (a line counts one
// line height).
void attach_calendar_body(gui::Div& body, const gui::WeakEntity<Sevo>& weak);

// Starts the drag of a meeting from `element`, the label `text` following
// the pointer (a Hint).
void drag_meeting(gui::Div& element, MeetingDrag drag, std::string text);
// A press on a movable meeting of the time grid keeps the minute under the
// pointer as where the coming drag took it.
void record_grab(gui::Div& element, const gui::WeakEntity<Sevo>& weak);

} // namespace sevo_app::ui::calendar
