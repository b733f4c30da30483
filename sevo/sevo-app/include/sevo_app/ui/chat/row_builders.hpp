#pragma once
// The short rows of like items several views show: faces of people, a
// connection's quality bars, a level meter's segments. One element per item.
#include "sevo_app/net/msg.hpp"

#include <gui/div.hpp>

#include <string>
#include <vector>

namespace sevo_app::ui {
class Sevo;
}

namespace sevo_app::views {

// The faces of a call card, overlapping by 6 pixels; the card passes at most four.
std::vector<gui::AnyElement> call_card_faces(const std::vector<std::string>& names);
// The faces of a post's repliers: 20-pixel round boxes overlapping by 4.
std::vector<gui::AnyElement> reply_faces(const std::vector<net::Who>& people,
                                         const ui::Sevo& sevo);
// Bars `first` … `last`, each taller than the one before; those up to `lit`
// in `lit_colour`, the rest in `unlit_colour` at 30 %.
std::vector<gui::AnyElement> quality_bars(int first, int last, int lit, std::uint32_t lit_colour,
                                          std::uint32_t unlit_colour);
// `count` segments `width` wide; the first `lit` green.
std::vector<gui::AnyElement> level_segments(int count, float width, int lit);

} // namespace sevo_app::views
