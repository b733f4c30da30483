#pragma once
// A person's presence status, its words, and the round dot shown beside
// people.
#include "gui/forward.hpp"

#include <gui/div.hpp>

#include <cstdint>
#include <string_view>

namespace sevo_app::ui {

// A person's presence as a small number: 0 available, 1 away, 2 busy,
// 3 do not disturb, 4 back soon, 5 offline, 6 in a call; any other number
// is drawn as available.
using StatusKind = std::uint8_t;
namespace status {
inline constexpr StatusKind Available = 0, Away = 1, Busy = 2, DoNotDisturb = 3, BeRightBack = 4,
                            Offline = 5, InCall = 6;
} // namespace status

// The kind whose key the text is, byte for byte; any other text, the empty
// one too, is available.
StatusKind status_kind(std::string_view key);
// The text the server knows the kind by: "available", "away", "busy",
// "do-not-disturb", "be-right-back", "offline", "in-call".
std::string_view status_key(StatusKind kind);
// The text that names the kind: "K dispozici", "Nepřítomno", "Zaneprázdněno",
// "Nerušit", "Hned jsem zpět", "Offline", "V hovoru".
std::string_view status_name(StatusKind kind);
// The user's choice of the kind in the user menu ("Zobrazovat jako
// nepřítomný", "Zobrazovat jako offline", else its name).
std::string_view status_choice(StatusKind kind);

// A dot `size` (scaled) pixels across, coloured by the kind while the person
// is online; offline people, and the offline kind, get a grey ring, and do
// not disturb a white bar across the red.
gui::Div status_dot(StatusKind kind, bool online, float size);

} // namespace sevo_app::ui
