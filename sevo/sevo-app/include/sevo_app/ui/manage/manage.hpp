#pragma once
// A channel's own panels: the information beside its page (description,
// members, pinned messages, files) and the dialog that edits its name,
// description, moderation and moderators; with the small captions and links
// those panels are written with.
#include "gui/forward.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sevo_app::ui::manage {

// The panel beside a channel's page; it only reads, its clicks change the
// entity later.
gui::AnyElement render_channel_info(Sevo& s, std::int64_t space, gui::Window& window,
                                    gui::Context<Sevo>& cx);
// The manage-channel dialog's body in its frame ("Spravovat kanál").
gui::AnyElement render_channel_edit(Sevo& s, std::int64_t space, gui::Window& window,
                                    gui::WeakEntity<Sevo> weak);

// The space's description as its open conversation or its shown posts
// carry it, the freshest copy; none while neither is the space's.
const std::string* open_topic(const Sevo& s, std::int64_t space);

// The next member of `rest` whose id is not one of the bots', or none; `rest`
// moves past it.
std::optional<net::Member> non_bot_members(std::span<const net::Member>& rest,
                                           std::span<const std::int64_t> bots);

// A panel's section heading: 14 px semibold with 16 above and 6 below.
gui::Div panel_heading(std::string text);
// A panel's link: 12 px in the accent green; the caller adds the click.
Item panel_link(const char* id, std::string text);

} // namespace sevo_app::ui::manage
