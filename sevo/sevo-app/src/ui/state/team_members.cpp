// Opening the add-members dialog of a team over freshly loaded lists, and
// copying a link with its notice.
#include "sevo_app/ui/state/sevo.hpp"

#include <gui/window.hpp>

#include <algorithm>
#include <string>
#include <utility>

namespace sevo_app::ui {

// Clears what an earlier use left behind, queues the loads and puts the overlay up without waiting
// for their answers; both methods call cx.notify after their state is set.
void Sevo::open_add_members(std::int64_t team, gui::Window* window, gui::Context<Sevo>& cx) {
    rail_state.open_team_menu = {false, 0};
    member_add.picked_members.clear();
    queue(net::Request::LoadTeamMembers{team});
    if (loaded.me)
        for (const net::Domain& d : loaded.me->domains)
            if (std::any_of(d.teams.begin(), d.teams.end(),
                            [team](const net::Team& t) { return t.id == team; })) {
                // Asks for the people of the first domain holding the team. Without a user record,
                // or for an unknown team, just the members are loaded.
                queue(net::Request::LoadPeople{d.id});
                break;
            }
    set_field(FieldId::TeamAdd, {}, cx.app);
    nav.overlay = Overlay{OverlayKind::AddMembers, TeamSubject{team}};
    if (window)
        window->focus(field(FieldId::TeamAdd).read(cx.app).focus);
    cx.notify();
}

void Sevo::copy_link(std::string text, gui::Context<Sevo>& cx) {
    cx.app.write_to_clipboard({std::move(text), {}, {}, {}});
    loaded.notice.show("Odkaz zkopírován");
    cx.notify();
}

} // namespace sevo_app::ui
