#pragma once
// The round presence dot shown beside people.
#include "gui/forward.hpp"

#include <gui/div.hpp>

#include <cstdint>

namespace sevo_app::ui {

// A person's presence as a small number: 0 available, 1 away, 2 busy,
// 3 do not disturb, 4 back soon, 5 offline, 6 in a call; any other number
// is drawn as available.
using StatusKind = std::uint8_t;

// A dot `size` (scaled) pixels across, coloured by the kind while the person
// is online; offline people, and the offline kind, get a grey ring, and do
// not disturb a white bar across the red.
gui::Div status_dot(StatusKind kind, bool online, float size);

} // namespace sevo_app::ui
