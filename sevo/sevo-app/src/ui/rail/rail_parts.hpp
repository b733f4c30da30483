#pragma once
// What the chat list, its rows and the team rows share inside the app: the
// inbox read once per render, the row builders that take it, the faces drawn
// from a name, and the hooks that give the rows their menus.
#include "gui/forward.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include <kit/menu.hpp>
#include <gui/div.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace sevo_app::ui::rail {

// The inbox as the rows read it, from one pass over its rows.
struct InboxCounts {
    // Rows whose reason is "mentioned" or "blocking" and that count, by space.
    std::unordered_map<std::int64_t, std::uint64_t> mentions;
    // Spaces with a counting row whose reason is not "draft": drawn unread.
    std::unordered_set<std::int64_t> unread;
    // Spaces with any row whose reason is not "draft": the unread filter.
    std::unordered_set<std::int64_t> any_unread;

    static InboxCounts of(const std::vector<net::Row>& inbox);
    std::uint64_t mentions_of(std::int64_t space) const {
        auto it = mentions.find(space);
        return it == mentions.end() ? 0 : it->second;
    }
};

gui::AnyElement render_space_rows(Sevo& s, const net::Space& space, const InboxCounts& counts,
                           gui::Window& window, gui::Context<Sevo>& cx);
gui::AnyElement render_chat_row(Sevo& s, const net::Space& space, const InboxCounts& counts,
                          gui::Window& window, gui::Context<Sevo>& cx);

// A team's header and, unless folded, its channels and hidden-channel row.
gui::AnyElement render_team_rows(Sevo& s, const net::Team& team,
                            const std::vector<const net::Space*>& channels, std::uint64_t hidden,
                            const InboxCounts& counts, gui::Window& window,
                            gui::Context<Sevo>& cx);

// A row's "…" button opening `menu`, shown while `group` is hovered or the
// menu is open; the main state's `track` follows the menu's open state.
gui::AnyElement more_menu(gui::ElementId button, gui::ElementId drop, kit::MenuBuilder menu,
                          std::pair<bool, std::int64_t> Sevo::RailState::*track, std::int64_t id,
                          bool open, const std::string& group, gui::Context<Sevo>& cx);

// A colour given for the high-contrast theme in place of the mapped one.
gui::Hsla contrast_or(std::uint32_t design, std::uint32_t high_contrast);

// The menus of a space row and of a team header; nothing while they have
// no entries, and then the row offers no menu: no "…", no right click.
std::optional<kit::MenuBuilder> channel_menu(gui::WeakEntity<Sevo> weak, std::int64_t space);
std::optional<kit::MenuBuilder> team_menu(gui::WeakEntity<Sevo> weak, std::int64_t team);

// The row's right-click menu around `row`, where it has one.
gui::AnyElement with_row_menu(gui::AnyElement row, gui::ElementId id,
                              std::optional<kit::MenuBuilder> menu);

} // namespace sevo_app::ui::rail

