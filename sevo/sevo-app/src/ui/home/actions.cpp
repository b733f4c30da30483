// The operations behind the controls of the main window's views.
#include "sevo_app/ui/home/actions.hpp"

namespace sevo_app::ui {

void Sevo::open_thread_at(std::int64_t thread, std::int64_t message) {
    save_draft(*app_);
    nav.scroll_mark = message;
    nav.thread_link = thread;
    queue(net::Request::LoadThreadAround{thread, message});
}

} // namespace sevo_app::ui

namespace sevo_app::ui::home {

void show_space(Sevo& s, std::int64_t space) {
    if (!s.shows_space(space))
        s.loaded.space_threads.clear();
    s.queue(net::Request::LoadSpaceThreads{space});
    s.load_conversation(space);
    s.nav.pane = {PaneKind::Space, space};
}

bool open_team_link(Sevo& s, std::int64_t team) {
    if (!s.loaded.me)
        return false;
    bool known = false;
    std::optional<std::int64_t> general;
    for (const auto& d : s.loaded.me->domains) {
        for (const auto& t : d.teams)
            known = known || t.id == team;
        for (const auto& sp : d.spaces)
            if (!general && sp.team == team && sp.general)
                general = sp.id;
    }
    if (!known)
        return false;
    if (general) {
        show_space(s, *general);
    } else {
        s.load_team(team);
        s.nav.pane = {PaneKind::Team, team};
    }
    return true;
}

void open_conversation(Sevo& s, std::int64_t thread, std::optional<std::int64_t> message) {
    if (message)
        s.open_thread_at(thread, *message);
    else
        s.load_thread(thread);
}

void mark_all_read(Sevo& s) {
    if (s.nav.selected_domain) {
        s.queue(net::Request::MarkDomainRead{*s.nav.selected_domain});
        return;
    }
    if (s.loaded.me)
        for (const auto& d : s.loaded.me->domains)
            s.queue(net::Request::MarkDomainRead{d.id});
}

void browse_domain(Sevo& s, std::int64_t domain) {
    s.queue(net::Request::LoadDomainChannels{domain});
    s.queue(net::Request::LoadDomainTeams{domain});
    Overlay o;
    o.kind = OverlayKind::BrowseChannels;
    s.nav.overlay = std::move(o);
}

} // namespace sevo_app::ui::home
