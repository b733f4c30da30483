#pragma once
// The calendar pane: its toolbar, the month view, the week and day grid
// with its meeting blocks, and the side panel of the chosen meeting. The
// views keep no state: each render reads the main entity, and their clicks
// change it and draw again.
#include "sevo_app/ui/state/sevo.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sevo_app::ui::meeting {

// The calendar's design colours (through the theme mapping when drawn).
namespace colour {
inline constexpr std::uint32_t ink = 0x1D1C1D, grey = 0x616061, line = 0xE6E6E4, green = 0x5F7434,
                               light = 0xEDF2E1, card = 0xFDFDFC, bar = 0xF4F4F3, now = 0xA87A1F;
} // namespace colour

// The whole pane beside the agenda column: toolbar, the view, side panel.
gui::AnyElement render_calendar_pane(Sevo& s, gui::Window& w, gui::Context<Sevo>& cx);
gui::AnyElement render_calendar_bar(Sevo& s, gui::Window& w, gui::Context<Sevo>& cx);
// The month view; `window_width` in window pixels.
gui::AnyElement render_calendar(Sevo& s, gui::Context<Sevo>& cx, float window_width);
// The week, work-week and day grid.
gui::AnyElement render_week(Sevo& s, gui::Window& w, gui::Context<Sevo>& cx);
// One item's block in a day column, `height` and `width` in design pixels.
gui::AnyElement render_meeting_block(const Sevo& s, const net::Meeting& m, float height,
                                     float width, gui::Context<Sevo>& cx);
// One day's column of the grid (`midnight`: the day's local midnight),
// `column_width` in design pixels as the last frame laid it out.
gui::AnyElement render_week_day(Sevo& s, std::int64_t midnight, float column_width,
                                gui::Context<Sevo>& cx);
// Where overlapping meetings stand side by side: each meeting's lane and the
// number of lanes of its group, in the order given.
struct Lane {
    std::size_t lane = 0, count = 1;
    friend bool operator==(const Lane&, const Lane&) = default;
};
std::vector<Lane> lay_out_lanes(const std::vector<net::Meeting>& meetings);
// The side panel of the selected item; nothing when none is selected.
std::optional<gui::AnyElement> render_meeting_panel(Sevo& s, gui::Window& w,
                                                    gui::Context<Sevo>& cx);

// The toolbar's title: "prosinec 2026", "14. 12. – 20. 12. 2026",
// "středa 16. 12. 2026".
std::string calendar_title(const Sevo& s);
// The calendar service's trouble, empty while it answers.
std::string calendar_status(const Sevo& s);
// The shown date moved by `step` units of the view (months, weeks, days).
void step_calendar(Sevo& s, int step);
// The selection pressed out on local day `day` (days since 1970-01-01),
// snapped to half hours, opened in the planner; nothing while no selection
// on that day is in progress.
void finish_slot_selection(Sevo& s, std::int64_t day);
// The web map's search for a place: "Náměstí Míru 1" as
// ".../zakladni?q=N%C3%A1m%C4%9Bst%C3%AD+M%C3%ADru+1".
std::string route_address(std::string_view place);

// Czech names, Monday first and January first.
std::string_view weekday_name(unsigned iso_weekday, bool long_form);
std::string_view month_name(unsigned month);

} // namespace sevo_app::ui::meeting
