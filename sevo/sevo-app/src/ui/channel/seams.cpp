// The stand-ins for the views that the space page and the main area place.
#include "seams.hpp"

#include "sevo_app/ui/files/files.hpp"
#include "sevo_app/ui/incall/screen.hpp"
#include "sevo_app/ui/meeting/planning.hpp"

#include <gui/div.hpp>

namespace sevo_app::ui::channel::seams {

Calls& calls() {
    static Calls c;
    return c;
}

Region render_call(Sevo& s, gui::Window& w, gui::Context<Sevo>& cx) {
    // The stage in its own window: the conversation shows no card of it.
    if (s.calling.stage_window)
        return std::nullopt;
    return incall::render_call(s, false, w, cx);
}

gui::AnyElement render_drive(Sevo& s, std::int64_t space, gui::Context<Sevo>& cx) {
    return files::render_drive(s, net::DrivePlace::space(space), cx);
}

void open_drive(Sevo& s, std::int64_t space) {
    calls().drive_opened = space;
    files::open_drive(s, space);
}

void open_meeting_editor(Sevo& s, std::optional<std::int64_t> space, std::vector<net::Who> people,
                         std::int64_t start, std::int64_t end) {
    calls().meeting_planned = std::pair{start, end};
    meeting::open_meeting_editor(s, space, std::move(people), start, end, s.app());
}

gui::AnyElement render_agenda(Sevo& s, gui::Window& w, gui::Context<Sevo>& cx) {
    return meeting::render_agenda(s, w, cx);
}

std::optional<std::int64_t> plan_time(const Sevo& s, gui::App& app) {
    if (const auto range = meeting::plan_time(s, app))
        return range->first;
    return std::nullopt;
}

} // namespace sevo_app::ui::channel::seams
