// The title of a call as its window and notices name it: its entry in the
// list the window shows (the calls list, or the side list's rows), the open
// thread's title, or the kind of call.
#include "sevo_app/ui/state/sevo.hpp"

#include "sevo_app/ui/home/side_body.hpp"

#include <optional>
#include <string>
#include <vector>

namespace sevo_app::ui {

std::string Sevo::call_title(std::optional<std::int64_t> place) const {
    if (!place && nav.thread)
        place = nav.thread->id;
    if (place && nav.pane.kind == PaneKind::Calls)
        for (const auto& record : loaded.calls_list)
            if (record.thread == *place && !record.space_name.empty())
                return record.space_name;
    if (const std::vector<net::Row>* rows = place ? home::pane_rows(*this) : nullptr)
        for (const auto& row : *rows)
            if (row.thread == *place && !row.title.empty())
                return row.title;
    if (place && nav.thread && nav.thread->id == *place && !nav.thread->title.empty())
        return nav.thread->title;
    return calling.call_is_meeting ? "Schůzka" : "Hovor";
}

} // namespace sevo_app::ui
