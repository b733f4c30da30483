// The title of a call as its window and notices name it: the space of a
// listed call, the open thread's title, or the kind of call.
#include "sevo_app/ui/state/sevo.hpp"

#include <optional>
#include <string>

namespace sevo_app::ui {

std::string Sevo::call_title(std::optional<std::int64_t> place) const {
    if (!place && nav.thread)
        place = nav.thread->id;
    if (place && nav.pane.kind == PaneKind::Calls)
        for (const auto& record : loaded.calls_list)
            if (record.thread == *place && !record.space_name.empty())
                return record.space_name;
    if (place && nav.thread && nav.thread->id == *place && !nav.thread->title.empty())
        return nav.thread->title;
    return calling.call_is_meeting ? "Schůzka" : "Hovor";
}

} // namespace sevo_app::ui
