#pragma once
// Small closures that views hand to the framework: tooltips, the two items
// of a role choice and the mention name lookup.
#include "sevo_app/ui/state/sevo.hpp"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace sevo_app::ui::closures {

using Tooltip = std::function<gui::AnyElement(gui::Window&, gui::App&)>;

// A tooltip of a text copied now, or of a text its view already shares.
Tooltip text_tooltip(std::string text);
Tooltip shared_tooltip(std::shared_ptr<const std::string> text);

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

} // namespace sevo_app::ui::closures
