#pragma once
// The places strip at the window's left edge: the user's domains, the
// places (activity, chat, teams, mail, calendar, calls, papers) in the order
// the user keeps on the server, and the menu of the places taken out of the
// column. It keeps no state: every render reads the main window's entity.
#include "sevo_app/ui/strip/place_button.hpp"
#include "gui/app.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace kit {
class PopupMenu;
}

namespace sevo_app::ui {
class Sevo;
}

namespace sevo_app::ui::strip {

// The seven places by index; the index is a place's number everywhere (the
// order, the drag payload, the place opener), the key is what the server
// stores and what "place-{key}" is made of.
inline constexpr std::span<const StripPlace, 7> STRIP_PLACES{PLACES};

// The place of a stored key, compared exactly; nothing for any other text.
std::optional<std::uint8_t> place_from_key(std::string_view key);

// (place, pinned) pairs holding every place exactly once.
using PlaceOrder = std::vector<std::pair<std::uint8_t, bool>>;

// The order from the stored slots: their places first (the first slot of a
// place wins, unknown keys are skipped), then every place they leave out,
// pinned, in the default order.
PlaceOrder place_order(const Sevo& s);
// Keeps the order in the user record at once (when there is one) and
// stores it on the server.
void set_place_order(Sevo& s, PlaceOrder order, gui::Context<Sevo>& cx);
// Place `dragged` dropped on place `target`: it takes the target's position
// (after it when it came from above, before it when from below) and is
// pinned when the target is. Nothing when either is missing or they are the
// same place.
std::optional<PlaceOrder> drop_order(PlaceOrder order, std::uint8_t dragged, std::uint8_t target);

// What a place button carries while it is dragged.
struct PlaceDrag {
    std::uint8_t place = 0;
};

// The pin or unpin entry of a place's context menu, and the menu of the
// places out of the column; their entries act after the click.
void pin_menu(kit::PopupMenu& menu, std::uint8_t place, bool pinned,
              const gui::WeakEntity<Sevo>& root);
void place_menu(kit::PopupMenu& menu, const std::vector<std::uint8_t>& places,
                   const gui::WeakEntity<Sevo>& root);

// Which of chat and teams the window shows.
enum class ChatTeams : std::uint8_t { Chats, Teams, Neither };
ChatTeams chat_teams(const Sevo& s);
bool is_active(std::uint8_t place, const Sevo& s, ChatTeams state);

// The strip's numbers, from one pass over the inbox.
struct Counts {
    std::vector<std::pair<std::int64_t, std::uint64_t>> domains; // (domain id, mentions)
    std::uint64_t activity = 0, chat = 0, teams = 0;
    std::uint64_t of_place(std::uint8_t place) const;
    std::uint64_t of_domain(std::int64_t domain) const;
};
Counts strip_counts(const Sevo& s);

// The red pill with a count ("99+" from 100 on); callers add it only for
// counts above 0.
gui::AnyElement count_badge(std::uint64_t count);

gui::AnyElement render_strip(Sevo& s, gui::Window& window, gui::Context<Sevo>& cx);

} // namespace sevo_app::ui::strip
