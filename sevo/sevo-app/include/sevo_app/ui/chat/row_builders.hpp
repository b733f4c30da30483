#pragma once
// The short rows of like items several views show: faces of people, emoji
// to choose, reactions floating up a call's stage, a connection's quality
// bars, a level meter's segments. One element per item.
#include "sevo_app/net/msg.hpp"

#include <gui/div.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sevo_app::ui {
class Sevo;
}

namespace sevo_app::views {

// The faces of a call card, side by side ("call-face-{i}"); the card passes at most four.
std::vector<gui::AnyElement> call_card_faces(const std::vector<std::string>& names);
// The faces of a post's repliers: 20-pixel round boxes overlapping by 4.
std::vector<gui::AnyElement> reply_faces(const std::vector<net::Who>& people,
                                         const ui::Sevo& sevo);
// What a click on an emoji of a picker does, made for each emoji.
using EmojiClick = std::function<gui::ClickFn(const std::string& emoji)>;
// The composer's picker: the forty emoji of the reaction table in their
// order, 32-pixel buttons ("compose-emoji", index).
std::vector<gui::AnyElement> emoji_buttons(const EmojiClick& click);
// The call toolbar's picker: 👍 ❤️ 😂 😮 👏, 40-pixel buttons ("react", index).
std::vector<gui::AnyElement> reaction_buttons(const EmojiClick& click);

// A reaction sent in a call lately: its running number and its emoji.
struct RecentReaction {
    std::uint64_t number = 0;
    std::string emoji;
};
// Each reaction placed absolutely from the middle of the stage in one of
// three lanes (by its number), rising from 30 pixels above the stage's bottom
// for three seconds and fading out in the last 30 % ("react-{number}").
std::vector<gui::AnyElement> floating_reactions(const std::vector<RecentReaction>& recent);

// Bars `first` … `last`, each taller than the one before; those up to `lit`
// in `lit_colour`, the rest in `unlit_colour` at 30 %.
std::vector<gui::AnyElement> quality_bars(int first, int last, int lit, std::uint32_t lit_colour,
                                          std::uint32_t unlit_colour);
// `count` segments `width` wide; the first `lit` green.
std::vector<gui::AnyElement> level_segments(int count, float width, int lit);

} // namespace sevo_app::views
