#pragma once
// The space page: its drawing, what a click on a tab does, the next half
// hour a meeting is proposed for, and who may manage the tabs.
#include "sevo_app/net/lists.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace sevo_app::ui::channel {

// The space page drawn for the pane; an empty box for any other pane.
gui::AnyElement render_space_page(Sevo& sv, gui::Window& window, gui::Context<Sevo>& cx);

// Tab 0 the posts or chat, 1 files, 2 pinned, 3 + i the custom tab i of
// `tabs` (the list the page was drawn with).
void choose_space_tab(Sevo& s, std::size_t n, const std::vector<net::Tab>& tabs,
                      gui::Window* window, gui::App& app);
// A channel of a team whose role is "owner" or which lets its members create.
bool can_manage_tabs(const Sevo& s, std::int64_t space);
// The side view of the space: 0 files, 1 pinned, 2 none.
std::uint8_t side_of(const Sevo& s, std::int64_t space);

} // namespace sevo_app::ui::channel
