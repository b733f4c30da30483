// The regions of the main window that the views of other folders draw.
#include "regions.hpp"

#include "durad/durad.hpp"

#include "sevo_app/ui/activity/main_area.hpp"
#include "sevo_app/ui/calls/calls.hpp"
#include "sevo_app/ui/devices/devices.hpp"
#include "sevo_app/ui/files/files.hpp"
#include "sevo_app/ui/home/side_body.hpp"
#include "sevo_app/ui/incall/screen.hpp"
#include "sevo_app/ui/meeting/calendar.hpp"
#include "sevo_app/ui/search/search.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/team/page.hpp"
#include "sevo_app/ui/viewer/viewer.hpp"

#include "gui/any_element.hpp"

namespace sevo_app::ui::regions {

Region prejoin(Sevo& s, gui::Window& w, gui::Context<Sevo>& cx) {
    return devices::render_prejoin(s, w, cx);
}
Region call_screen(Sevo& s, gui::Window& w, gui::Context<Sevo>& cx) {
    // A stage in its own window is not drawn here too.
    if (s.calling.stage_window)
        return std::nullopt;
    return incall::render_call(s, true, w, cx);
}
Region calls_list(Sevo& s, gui::Window& w, gui::Context<Sevo>& cx) {
    return calls::render_calls(s, w, cx);
}
Region calendar(Sevo& s, gui::Window& w, gui::Context<Sevo>& cx) {
    // The agenda's column (the side list of the calendar pane), then the
    // calendar itself: the side body stands beside every pane but the space
    // and activity pages, the calendar's included. A narrow window leaves the row to the calendar: the
    // agenda would take half of it and leave the grid (beside a meeting's
    // panel) no room, and the grid shows the same meetings.
    auto row = gui::div().flex_row().flex_1().h_full().min_w(gui::px(0));
    if (!is_narrow(w.viewport_size().width))
        row.child(home::render_side_body(s, w, cx));
    row.child(meeting::render_calendar_pane(s, w, cx));
    return gui::AnyElement(std::move(row));
}
Region libraries(Sevo& s, gui::Window& w, gui::Context<Sevo>& cx) {
    return files::render_libraries(s, w, cx);
}
Region team_page(Sevo& s, gui::Window& w, gui::Context<Sevo>& cx) {
    return team::render_team_page(s, w, cx);
}
Region search(Sevo& s, gui::Window& w, gui::Context<Sevo>& cx) {
    return search::render_search(s, w, cx);
}
Region main_pane(Sevo& s, gui::Window& w, gui::Context<Sevo>& cx) {
    auto area = gui::div().id("main-pane").flex_row().flex_1().h_full().min_w(gui::px(0));
    render_main_area(w, s, cx, area);
    return gui::AnyElement(std::move(area));
}
Region mail(Sevo& s, gui::Window&, gui::Context<Sevo>& cx) {
    if (!s.mail) {
        if (!s.mail_failure)
            return std::nullopt; // until the mail client has started
        return gui::AnyElement(gui::div()
                                   .id("mail-failure")
                                   .flex_1()
                                   .px_(style::s(24))
                                   .py(style::s(24))
                                   .text_size(style::s(14))
                                   .child(*s.mail_failure));
    }
    // The kit's theme was pushed at the frame's start and nothing drawn
    // since has changed it, so the mail view finds it as it is.
    return gui::view(s.mail->read(cx.app).window);
}
Region viewer(Sevo& s, gui::Window& w, gui::Context<Sevo>& cx) {
    return viewer::render_viewer(s, w, cx);
}

} // namespace sevo_app::ui::regions
