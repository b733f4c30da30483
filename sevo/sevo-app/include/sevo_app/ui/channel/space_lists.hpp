#pragma once
// The lists of the space page's "Připnuté" and "Soubory" tabs, and the
// channel members popover's content. A row's click leaves the side view and
// opens the conversation where the message or file lives.
#include "sevo_app/ui/state/sevo.hpp"

#include <cstdint>
#include <string>

namespace sevo_app::ui::channel {

gui::AnyElement render_pinned_list(const Sevo& s, std::int64_t space, gui::Context<Sevo>& cx);
gui::AnyElement render_file_list(const Sevo& s, std::int64_t space, gui::Context<Sevo>& cx);

// Who may add and remove people of the channel, and whether the leave
// button shows.
struct MemberRules {
    bool may_manage = true;
    bool leave_hidden = false;
};
MemberRules member_rules(const Sevo& s, std::int64_t space);
// The people of the channel's domain, members first, and the leave button.
gui::AnyElement render_members_popover(std::int64_t space, const Sevo& s, gui::Window& window,
                                       gui::Context<Sevo>& cx);

} // namespace sevo_app::ui::channel
