// Opening a place of the strip: the pane it shows and the lists it loads.
#include "sevo_app/ui/state/sevo.hpp"

namespace sevo_app::ui {

void Sevo::open_place(std::uint8_t which, gui::Context<Sevo>& cx) {
    switch (which) {
    case 0:
        reload_activity();
        nav.pane = {PaneKind::Activity, 0};
        break;
    case 1:
        set_section(false);
        break;
    case 2:
        set_section(true);
        break;
    case 3:
        // The embedded mail client starts with the mail window.
        nav.pane = {PaneKind::Mail, 0};
        break;
    case 4:
        queue(net::Request::LoadAgenda{});
        queue(net::Request::LoadBookingKinds{});
        queue(net::Request::LoadMeetings{});
        nav.pane = {PaneKind::Calendar, 0};
        break;
    case 5:
        queue(net::Request::LoadCalls{loaded.calls_filter});
        nav.pane = {PaneKind::Calls, 0};
        break;
    case 6:
        queue(net::Request::LoadDriveHome{});
        queue(net::Request::LoadFiles{});
        nav.pane = {PaneKind::Files, 0};
        break;
    default:
        return;
    }
    cx.notify();
}

} // namespace sevo_app::ui
