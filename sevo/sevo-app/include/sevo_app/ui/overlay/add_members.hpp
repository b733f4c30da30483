#pragma once
// The dialog "Přidat člena": people of the team's domain found by name,
// picked as chips and added to the team in one go.
#include "sevo_app/ui/state/sevo.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace sevo_app::ui::overlay {

std::optional<gui::AnyElement> render_add_members(Sevo& s, gui::Window& window,
                                                  gui::WeakEntity<Sevo> weak);

// At most six people of the team's domain, in directory order, whose folded
// name holds `folded_query`: no bots, members of the team or people already
// picked; none for an empty query.
std::vector<const net::Person*> member_candidates(const Sevo& s, std::int64_t team,
                                                  std::string_view folded_query);
// "Přidat": one member request per picked person, then the member list
// again; the pick is emptied and the dialog closes.
void add_picked_members(Sevo& s, std::int64_t team);

} // namespace sevo_app::ui::overlay
