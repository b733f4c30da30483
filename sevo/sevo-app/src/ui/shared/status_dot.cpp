#include "sevo_app/ui/shared/status_dot.hpp"

#include "sevo_app/ui/shared/style.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace sevo_app::ui {

namespace {

struct Words {
    std::string_view key, name, choice;
};
// In the kinds' order; any number past the end reads as available.
constexpr std::array<Words, 7> kWords = {{
    {"available", "K dispozici", "K dispozici"},
    {"away", "Nepřítomno", "Zobrazovat jako nepřítomný"},
    {"busy", "Zaneprázdněno", "Zaneprázdněno"},
    {"do-not-disturb", "Nerušit", "Nerušit"},
    {"be-right-back", "Hned jsem zpět", "Hned jsem zpět"},
    {"offline", "Offline", "Zobrazovat jako offline"},
    {"in-call", "V hovoru", "V hovoru"},
}};

const Words& words(StatusKind kind) {
    return kWords[kind < kWords.size() ? kind : 0];
}

std::uint32_t status_colour(StatusKind kind, bool online) {
    if (!online)
        return 0x8D8474;
    switch (kind) {
    case 1:
    case 4:
        return 0xF0B73A;
    case 2:
    case 3:
    case 6:
        return 0xD13438;
    case 5:
        return 0x8D8474;
    default:
        return 0x74D13C;
    }
}

// One side of the do-not-disturb bar in unscaled pixels: a share of the dot,
// at least one pixel, and of the dot's parity so that it sits centred on
// whole pixels.
float bar_side(float size, float share) {
    const float whole = std::round(size);
    float side = std::max(std::round(size * share), 1.0f);
    if (std::fmod(whole - side, 2.0f) != 0)
        side += 1;
    return side;
}

} // namespace

StatusKind status_kind(std::string_view key) {
    for (std::size_t i = 0; i < kWords.size(); ++i)
        if (kWords[i].key == key)
            return StatusKind(i);
    return status::Available;
}

std::string_view status_key(StatusKind kind) {
    return words(kind).key;
}
std::string_view status_name(StatusKind kind) {
    return words(kind).name;
}
std::string_view status_choice(StatusKind kind) {
    return words(kind).choice;
}

gui::Div status_dot(StatusKind kind, bool online, float size) {
    using style::s;
    const std::uint32_t colour = status_colour(kind, online);
    const float side = s(size);
    gui::Div dot =
        gui::div().w(side).h(side).rounded(999).flex_none().flex().items_center().justify_center();
    if (!online || kind == 5)
        return std::move(dot).bg(style::c(0xFFFFFF)).border(2).border_color(style::c(colour));
    dot.bg(style::c(colour));
    if (kind == 3)
        // Pure white on the red in every theme.
        dot.child(gui::div()
                      .w(s(bar_side(size, 0.5f)))
                      .h(s(bar_side(size, 0.16f)))
                      .rounded(999)
                      .bg(gui::rgb(0xFFFFFF)));
    return dot;
}

} // namespace sevo_app::ui
