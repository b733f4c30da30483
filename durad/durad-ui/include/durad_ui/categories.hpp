#pragma once
// The colour categories of a message drawn as a row of small squares in the
// colours of the theme in use.
#include <cstdint>
#include <vector>

#include "gui/any_element.hpp"
#include "gui/geometry.hpp"

namespace gui {
class App;
}

namespace durad_ui::categories {

// The colour of a category code (0 red, 1 orange, 2 yellow, 3 green,
// 4 blue, 5 and above purple) in the current theme.
gui::Hsla colour(std::uint8_t code, gui::App& app);

// One 8-pixel square per code, in the order given, 2 pixels apart.
gui::AnyElement swatches(const std::vector<std::uint8_t>& codes, gui::App& app);

} // namespace durad_ui::categories
