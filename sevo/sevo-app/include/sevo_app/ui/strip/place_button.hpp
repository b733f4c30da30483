#pragma once
// One button of the places strip: an icon tile over a label, with the
// count badge on the tile's corner. The strip adds the handlers.
#include "sevo_app/ui/shared/style.hpp"

#include <cstdint>
#include <string_view>

namespace sevo_app::ui {

// The places by index (0 to 6): "place-<key>" is the button's element id.
struct StripPlace {
    std::string_view key, label;
    views::Icon icon;
};
inline constexpr StripPlace PLACES[7] = {
    {"activity", "Aktivita", views::Icon::Bell},     {"chat", "Chat", views::Icon::Chat},
    {"teams", "Týmy", views::Icon::Users},           {"mail", "Pošta", views::Icon::Mail},
    {"calendar", "Kalendář", views::Icon::Calendar}, {"calls", "Hovory", views::Icon::Phone},
    {"papers", "Soubory", views::Icon::File},
};

// The button of place `place` (an index past the table is taken as the
// last place); a positive `count` puts the badge on the tile.
Item kind_icon_button(std::uint8_t place, bool selected, std::uint64_t count);

} // namespace sevo_app::ui
