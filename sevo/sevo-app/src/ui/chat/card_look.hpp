#pragma once
// The colours and the plain text box the card pieces share.
#include <gui/div.hpp>

#include <cstdint>
#include <string>

namespace sevo_app::views::card_look {

inline constexpr std::uint32_t kMuted = 0x616061, kInk = 0x1D1C1D, kLine = 0xE6E6E4,
                               kWell = 0xF4F4F3;

inline gui::Div text_box(std::string text) {
    return gui::div().child(gui::AnyElement(std::move(text)));
}

} // namespace sevo_app::views::card_look
