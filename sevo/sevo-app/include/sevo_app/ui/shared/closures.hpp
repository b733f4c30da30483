#pragma once
// Small closures that views hand to the framework: tooltips, the two items
// of a role choice, the mention name lookup, the space header's listeners,
// and the sign-in trail's point generator.
#include "sevo_app/ui/state/sevo.hpp"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sevo_app::ui::closures {

using Tooltip = std::function<gui::AnyElement(gui::Window&, gui::App&)>;
using Listener = std::function<void(gui::Window&, gui::App&)>;

// A tooltip of a text copied now, or of a text its view already shares.
Tooltip text_tooltip(std::string text);
Tooltip shared_tooltip(std::shared_ptr<const std::string> text);
// "Uložit (Enter)" while a message is being edited, else "Odeslat (Enter)".
Tooltip send_tooltip(bool editing);
Tooltip channel_info_tooltip();

struct RoleItem {
    std::string key;
    std::string label;
    bool selected = false;
    friend bool operator==(const RoleItem&, const RoleItem&) = default;
};
// "member"/"Člen", then "owner"/"Vlastník".
std::array<RoleItem, 2> role_items(bool owner);

// Lower-cased display names (and decimal ids) to what a mention resolves to.
using NameIndex = std::unordered_map<std::string, std::string>;
// A display name lower-cased as the name index keys it.
std::string lower_name(std::string_view name);
// Lower-cases the name fully and looks it up; nothing when absent.
std::function<std::optional<std::string>(std::string_view)>
name_lookup(std::shared_ptr<const NameIndex> index);

// The space header's members control: the member list of the space, then
// the people of the selected (or first) loaded team.
Listener members_listener(gui::WeakEntity<Sevo> main, std::int64_t space);
// The space header's place control: the place it was drawn for.
Listener place_listener(gui::WeakEntity<Sevo> main, std::uint8_t kind, std::int64_t id);

// The sign-in screen's trail along a closed path.
struct Trail {
    std::vector<std::array<float, 2>> path; // at least two points
    std::vector<float> lengths;             // cumulative, never decreasing
    float total = 0;                        // the path's length P
    std::size_t count = 0;                  // N
    float length = 0;                       // L
    float phase = 0;                        // T
    std::vector<std::array<float, 3>> out;  // x, y, opacity
};
// Appends trail point `i` (0 at the tail).
void trail_point(Trail& trail, std::size_t i);

} // namespace sevo_app::ui::closures
