#pragma once
// Entries of the app's popup and context menus, drawn by the app inside the
// kit's menus: a leading mark, a label, an optional hint at the right end.
#include "gui/forward.hpp"
#include "sevo_app/ui/shared/status_dot.hpp"
#include "sevo_app/ui/views/icon.hpp"

#include <kit/menu.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace sevo_app::ui {

// What leads an entry, packed in one value: the kind in byte 0 (0 none,
// 1 icon, 2 status dot), the icon or status kind in byte 1, and the icon's
// design colour in bits 32 to 55.
using Mark = std::uint64_t;
inline constexpr Mark NO_MARK = 0;
constexpr Mark icon_mark(views::Icon icon, std::uint32_t colour) {
    return 1 | (Mark(icon) << 8) | (Mark(colour & 0xFFFFFF) << 32);
}
constexpr Mark status_mark(StatusKind kind) {
    return 2 | (Mark(kind) << 8);
}

// What an entry keeps and draws at every frame of its menu.
struct MenuEntry {
    Mark mark = NO_MARK;
    std::string label;
    std::optional<std::string> hint;
    std::uint32_t colour = 0x1D1C1D; // design colour of the label
    bool enabled = true;             // the pointing hand over it
};
// The entry's row, 32 high: a 16-pixel leading slot (always there, so the
// labels line up), the label taking the rest, and the hint, which never
// shrinks, at the right end.
gui::AnyElement menu_row(const MenuEntry& entry);

// An entry without a click handler (the caller adds one). The label is drawn
// in the design colour `colour`; `enabled` shows the pointing hand over it,
// else the arrow (callers pair that with the grey 0x616061 for entries that
// do nothing). An empty hint still shows its box; an absent one shows none.
kit::MenuItem menu_item(Mark mark, std::string label, std::uint32_t colour,
                        std::optional<std::string> hint, bool enabled);
// The same in the usual text colour, enabled.
kit::MenuItem menu_item_owned(Mark mark, std::string label, std::optional<std::string> hint);

} // namespace sevo_app::ui
