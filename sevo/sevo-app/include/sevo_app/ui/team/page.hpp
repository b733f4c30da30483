#pragma once
// A team's page in the central pane: the header, the tab bar and the body of
// the chosen tab (members, channels, settings, weekly activity), with the
// rows and cells its tables share. Everything is drawn from the main state on
// each render; the handlers change it through a weak handle.
#include "gui/forward.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sevo_app::ui::team {

// The page for the team the pane shows; an empty element when the pane is
// no team page or the team is not among the signed-in user's.
gui::AnyElement render_team_page(Sevo& s, gui::Window& window, gui::Context<Sevo>& cx);
gui::AnyElement render_team_channels(Sevo& s, const net::Team& team, gui::Window& window,
                                     gui::Context<Sevo>& cx);
gui::AnyElement render_team_settings(Sevo& s, const net::Team& team, gui::Window& window,
                                     gui::Context<Sevo>& cx);
gui::AnyElement render_team_analytics(const Sevo& s, const net::Team& team);

// One member's row: avatar with presence, name, role, and for an owner
// looking at someone else the role menu and the remove button.
gui::AnyElement member_roles(Sevo& s, bool can_manage, std::int64_t team, const net::Member& m,
                             gui::Context<Sevo>& cx);
// "Vlastníci (1)" and the like above a section of the member list.
gui::AnyElement section_heading(std::string text);
// A box `width` (unscaled) wide for small grey text; the caller fills it.
gui::Div muted_cell(float width);

// "Uložit" of the settings: the trimmed name and description, each sent
// only when it differs from the loaded team's; nothing for a team not loaded.
void save_team_texts(Sevo& s, std::int64_t team, gui::App& app);

// The signed-in user's team with the id, searching the domains in order.
const net::Team* find_team(const Sevo& s, std::int64_t id);

// ---- what the page derives, kept apart for its tests and benchmarks ----

// "1 člověk", "3 lidé", "5 lidí".
std::string people_count_text(std::uint64_t n);
// The members whose folded name holds the folded, trimmed query (all for an
// empty one), split into owners and the others, each in list order.
struct MemberSplit {
    std::vector<const net::Member*> owners, others;
};
MemberSplit split_members(const std::vector<net::Member>& members, std::string_view query);
// The labels of `weeks` week columns ending with the week of `now`: the date
// of each week's Monday as "3. 11.".
std::vector<std::string> week_labels(when::Zone zone, std::int64_t now, std::size_t weeks);

} // namespace sevo_app::ui::team
