#pragma once
// The built-in library of line icons: a compiled-in table of small drawings
// on a 24 × 24 grid, found by words and category and drawn in one colour.
// No file is read.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core_base/result.hpp"
#include "scribola_render/render.hpp"

namespace scribola_render {

// One parsed polyline of an icon, in grid units.
struct Piece {
    std::vector<std::pair<float, float>> points;
    bool closed = false;
    bool fill = false;
};

// One record of the icon table. A piece is (kind, drawing text): kind 0
// strokes, kind 1 fills.
struct Icon {
    std::string_view id;
    std::string_view title;
    std::span<const std::string_view> keywords;
    std::span<const std::pair<std::uint8_t, std::string_view>> pieces;
    std::uint8_t category = 0;

    // The icon's polylines, or "<id>: <first error>".
    static core_base::Result<std::vector<Piece>, std::string> parse(const Icon& icon);
};

namespace icon_lib {

inline constexpr std::array<std::string_view, 10> CATEGORIES = {
    "Arrows",  "Communication", "Office", "People",     "Nature",
    "Weather", "Shapes",        "Symbols", "Technology", "Transport"};
inline constexpr std::uint8_t ANY_CATEGORY = 255;

// The whole table in its order.
std::span<const Icon> table();
// The parsed pieces of table record i (empty when it did not parse).
const std::vector<Piece>& pieces(std::size_t i);
// The records every query word occurs in (id, title, category name or a
// keyword, case ignored), in table order; category 255 for any.
std::vector<const Icon*> search(std::string_view query, std::uint8_t category);
// The icon drawn in the colour (red in the low byte) on a transparent
// raster of size × size pixels, the size held to 8..4096. An id that is not
// in the table draws nothing.
Rendered render(const Icon& icon, std::uint32_t size, std::uint32_t rgb);

} // namespace icon_lib
} // namespace scribola_render
