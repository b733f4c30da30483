// Opening a place of the strip: the pane it shows and the lists it loads.
#include "sevo_app/ui/state/sevo.hpp"

#include "durad/durad.hpp"
#include "kit/theme.hpp"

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
        nav.pane = {PaneKind::Mail, 0};
        kit::sync_theme(cx.app);
        // The mail client starts on the first visit, once.
        if (!mail && !mail_starting && !session.who.empty())
            durad::start(*this, cx);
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
    default: // 6 and higher: the papers
        queue(net::Request::LoadDriveHome{});
        queue(net::Request::LoadFiles{});
        nav.pane = {PaneKind::Files, 0};
        break;
    }
    cx.notify();
}

} // namespace sevo_app::ui
