#pragma once
// What the row menus call of views that are not here yet.
#include "sevo_app/ui/state/sevo.hpp"

#include <cstdint>
#include <optional>

namespace sevo_app::ui::rail::menu_seams {

// The manage-channel overlay of the space, its form filled in.
void open_channel_editor(Sevo& s, std::int64_t space, gui::Context<Sevo>& cx); // replaced at merge

// What the stand-ins were last asked to do, until their views exist.
struct Calls {
    std::optional<std::int64_t> channel_editor;
};
Calls& calls();

} // namespace sevo_app::ui::rail::menu_seams
