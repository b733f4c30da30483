// What the entries of the channel and team menus do, and what confirming
// an archive or a deletion sends. None of them changes a loaded record:
// the server's answer and its change event do.
#include "sevo_app/ui/state/sevo.hpp"

#include <algorithm>

namespace sevo_app::ui {

namespace {

void removed_to_inbox(Sevo& s) {
    s.queue(net::Request::LoadInbox{});
    s.nav.pane = Pane{};
}

} // namespace

void Sevo::finish_channel_action(std::int64_t space, bool remove) {
    const ChannelSubject* edited = nav.overlay ? nav.overlay->as<ChannelSubject>() : nullptr;
    if (edited && nav.overlay->kind == OverlayKind::ManageChannel && edited->channel == space)
        nav.overlay.reset();
    if (remove)
        queue(net::Request::DeleteSpace{space});
    else
        queue(net::Request::ArchiveSpace{space, true});
    if (shows_space(space))
        removed_to_inbox(*this);
}

void Sevo::finish_team_action(std::int64_t team, bool remove) {
    if (!remove) {
        queue(net::Request::ArchiveTeam{team, true});
        return;
    }
    queue(net::Request::DeleteTeam{team});
    if (nav.pane.kind == PaneKind::Team && nav.pane.id == team)
        removed_to_inbox(*this);
}

void Sevo::toggle_channel_pin(std::int64_t space, bool pinned_seen) {
    queue(net::Request::PinSpace{space, !pinned_seen});
}

void Sevo::set_channel_loudness(std::int64_t space, std::string loudness) {
    queue(net::Request::SetLoudness{space, std::move(loudness)});
}

void Sevo::toggle_channel_mute(std::int64_t space, bool muted_seen) {
    set_channel_loudness(space, muted_seen ? "normal" : "muted");
}

void Sevo::hide_channel(std::int64_t space) {
    queue(net::Request::HideSpace{space, true});
}

void Sevo::toggle_team_hidden(std::int64_t team) {
    const net::Team* found = find_team(team);
    queue(net::Request::HideTeam{team, found ? !found->hidden : true});
}

void Sevo::copy_space_link(std::int64_t space, gui::Context<Sevo>& cx) {
    copy_link("sevo://space/" + std::to_string(space), cx);
}

void Sevo::copy_team_link(std::int64_t team, gui::Context<Sevo>& cx) {
    copy_link("sevo://team/" + std::to_string(team), cx);
}

void Sevo::leave_team(std::int64_t team) {
    // A team without an owner could not be managed any more; only a loaded
    // member list can tell, so without one the server decides.
    const net::Team* found = find_team(team);
    if (found && net::team_role(found->role) == net::TeamRole::Owner) {
        auto it = loaded.team_members.find(team);
        if (it != loaded.team_members.end()) {
            const auto& members = it->second;
            const auto owner = [](const net::Member& m) { return net::team_role(m.role) == net::TeamRole::Owner; };
            const bool listed = std::any_of(members.begin(), members.end(), [&](const auto& m) {
                return m.id == loaded.me->id && owner(m);
            });
            if (listed && std::count_if(members.begin(), members.end(), owner) == 1) {
                loaded.notice.show("Tým musí mít aspoň jednoho vlastníka.");
                return;
            }
        }
    }
    queue(net::Request::SetTeamMember{team, std::nullopt, true, std::nullopt});
    if (nav.pane.kind == PaneKind::Team && nav.pane.id == team)
        removed_to_inbox(*this);
}

} // namespace sevo_app::ui
