#pragma once
// A server-defined card drawn from its tree of shown nodes, with the user's
// input kept in the main entity's card state, and its action buttons.
#include "sevo_app/ui/chat/card_nodes.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace sevo_app::views {

// What every node of one card is drawn with.
struct CardScope {
    const Facts& facts;
    std::string prefix; // "m{message id}" for a message's card
    const ui::Sevo& sevo;
    gui::Context<ui::Sevo>& cx;
    std::size_t depth = 0;
};

// The card nests no deeper than the JSON reader reads: each shown node is
// two levels of its document.
inline constexpr std::size_t kCardDepth = 64;

gui::AnyElement render_node(const net::Shown& shown, CardScope& scope);
// The whole card of a screen under `prefix`.
gui::AnyElement render_card(const ui::Sevo& sevo, const net::Screen& screen,
                            const std::string& prefix, gui::Context<ui::Sevo>& cx);
// The field entity under `key`, made (empty, named "View") at its first use.
gui::Entity<input::Field> card_field(const std::string& key, bool multiline, bool masked,
                                     CardScope& scope);
gui::AnyElement labelled(std::string label, gui::AnyElement control);
gui::AnyElement tone_pill(const CardValue& value, const Facts& facts);
gui::AnyElement action_button(const std::string& path, const core_views::node::Action& action,
                              bool primary, CardScope& scope);

// The message id of a message card's prefix: "m", an optional sign and
// decimal digits that fit 64 bits, nothing else.
std::optional<std::int64_t> card_message(std::string_view prefix);
// The card's fields' texts and choices by name, in key order; a choice wins
// over a field of the same name.
std::map<std::string, std::string> card_inputs(const ui::Sevo& sevo, const std::string& prefix,
                                               gui::App& app);

} // namespace sevo_app::views
