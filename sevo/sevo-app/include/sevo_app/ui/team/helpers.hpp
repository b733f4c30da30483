#pragma once
// Small pieces other views build with: a round button without an icon, the
// caption over a section of a list, and a clock time as the user types it.
#include "gui/forward.hpp"

#include <kit/controls.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sevo_app::ui::chat {
// The pill's look and tooltip (none for an empty text) with no icon; the
// caller adds the content and the click.
kit::Button action_pill(gui::ElementId id, std::string tooltip);
} // namespace sevo_app::ui::chat

namespace sevo_app::ui::incall {
// "V hovoru (3)" and the like: small grey text in a padded row.
gui::AnyElement section_caption(std::string text);
} // namespace sevo_app::ui::incall

namespace sevo_app::ui::meeting {
// "9:05" or "9.05" (blanks allowed around both parts) as minutes since
// midnight; nothing for anything else or a time outside 0:00 to 23:59.
std::optional<std::uint32_t> parse_clock(std::string_view text);
} // namespace sevo_app::ui::meeting
