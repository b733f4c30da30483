// The calendar's own steps: a span pressed out on a day's grid becomes a
// new meeting's time.
#include "sevo_app/ui/meeting/calendar.hpp"

#include "sevo_app/ui/meeting/planning.hpp"
#include "sevo_app/ui/meeting/time.hpp"

#include <algorithm>

namespace sevo_app::ui::meeting {

void finish_slot_selection(Sevo& sv, std::int64_t day) {
    auto& sel = sv.view_state.grid_selection;
    if (!sel.on || sel.day != day)
        return;
    sel.on = false;
    const std::int64_t low = std::min(sel.start, sel.end), high = std::max(sel.start, sel.end);
    const std::int64_t from = std::clamp<std::int64_t>(low / 30 * 30, 0, 1410);
    const std::int64_t to = std::clamp<std::int64_t>(high / 30 * 30 + 30, 30, 1440);
    // The clock's minutes of that day, each with the offset in force then.
    const when::Zone zone = sv.local.zone();
    open_meeting_editor(sv, std::nullopt, {}, day_minute(zone, day, from), day_minute(zone, day, to),
                        sv.app());
}

} // namespace sevo_app::ui::meeting
