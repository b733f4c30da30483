// Small pieces of the chat list: its filter chips, the new-conversation
// button's tooltip and a team's channels in their order.
#include "sevo_app/ui/rail/rail.hpp"

#include "sevo_app/ui/shared/closures.hpp"
#include "sevo_app/ui/shared/style.hpp"

#include <algorithm>

namespace sevo_app::ui::rail {

// The chip is drawn as chosen from the filter passed in, while the click reads the filter afresh
// from the entity.
gui::AnyElement filter_chip(ChatFilter current, gui::WeakEntity<Sevo> main, const char* id,
                            const char* label, ChatFilter value, gui::App& app) {
    auto chip = style::choice(gui::ElementId(id), label, current == value, app);
    chip.on_click([main = std::move(main), value](gui::Window&, gui::App& a) {
        (void)main.update(a, [&](Sevo& s, gui::Context<Sevo>& cx) {
            // A second click clears the filter: with Unread set, clicking Unread gives None, while
            // clicking Muted switches straight to Muted. Two filters are never set at once.
            s.nav.chat_filter = s.nav.chat_filter == value ? ChatFilter::None : value;
            cx.notify();
        });
    });
    return gui::AnyElement(std::move(chip));
}

std::function<gui::AnyElement(gui::Window&, gui::App&)> new_button_hint(bool chats) {
    return closures::text_tooltip(chats ? "Nový chat" : "Nový tým");
}

// Picks one team's channels and moves the general one to the front. Spaces without a team match no
// id. The result points into the same spaces as the input.
std::vector<const net::Space*> team_spaces(const std::vector<const net::Space*>& spaces,
                                           std::int64_t team) {
    std::vector<const net::Space*> out;
    for (const net::Space* sp : spaces)
        if (sp->team == team)
            out.push_back(sp);
    // The partition is stable, so the other channels keep their given order.
    std::stable_partition(out.begin(), out.end(), [](const net::Space* sp) { return sp->general; });
    return out;
}

} // namespace sevo_app::ui::rail
