#pragma once
// Colour glyphs: the paint operations of a COLR glyph (font units, y up) or
// the bitmap of a colour strike, as the face's colour data give them.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "scribola_fonts/outline.hpp"

namespace scribola_fonts::fontdb {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba&) const = default;
};
// The colour of the text being drawn, with an alpha the painter multiplies in.
struct Foreground {
    float alpha = 1;
    bool operator==(const Foreground&) const = default;
};
using Color = std::variant<Rgba, Foreground>;

struct Stop {
    float offset = 0;
    Color color;
    bool operator==(const Stop&) const = default;
};

namespace color_op {
struct Solid {
    Color color;
    bool operator==(const Solid&) const = default;
};
struct LinearGradient {
    std::vector<Stop> stops;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    uint8_t extend = 0; // 0 pad, 1 repeat, 2 reflect
    bool operator==(const LinearGradient&) const = default;
};
struct RadialGradient {
    std::vector<Stop> stops;
    double x0 = 0, y0 = 0, r0 = 0, x1 = 0, y1 = 0, r1 = 0;
    uint8_t extend = 0;
    bool operator==(const RadialGradient&) const = default;
};
struct SweepGradient {
    std::vector<Stop> stops;
    double cx = 0, cy = 0, start = 0, end = 0; // degrees
    uint8_t extend = 0;
    bool operator==(const SweepGradient&) const = default;
};
struct PushTransform {
    double xx = 1, yx = 0, xy = 0, yy = 1, dx = 0, dy = 0;
    bool operator==(const PushTransform&) const = default;
};
struct PopTransform {
    bool operator==(const PopTransform&) const = default;
};
struct PushClip {
    Path path;
    bool operator==(const PushClip&) const = default;
};
struct PopClip {
    bool operator==(const PopClip&) const = default;
};
struct PushLayer {
    uint8_t mode = 3; // the COLR composite modes; 3 is source over
    bool operator==(const PushLayer&) const = default;
};
struct PopLayer {
    bool operator==(const PopLayer&) const = default;
};
} // namespace color_op

using ColorOp = std::variant<color_op::Solid, color_op::LinearGradient, color_op::RadialGradient,
                             color_op::SweepGradient, color_op::PushTransform, color_op::PopTransform,
                             color_op::PushClip, color_op::PopClip, color_op::PushLayer, color_op::PopLayer>;

// A colour strike's bitmap: premultiplied pixels in blue, green, red, alpha
// order, and the box it covers in font units, y down.
struct BitmapGlyph {
    bool bgra = true;
    std::vector<uint8_t> bytes;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    uint32_t width = 0, height = 0; // 1..2,048
    float ppem_y = 0;
    bool operator==(const BitmapGlyph&) const = default;
};

struct ColorGlyph {
    std::variant<std::vector<ColorOp>, BitmapGlyph> v;
    bool operator==(const ColorGlyph&) const = default;
};

// Records the paint operations of a COLR glyph, at most 20,000 of them.
struct Recorder {
    static constexpr size_t max_ops = 20000;
    std::vector<ColorOp> ops;
    bool overflow = false;
    std::vector<Rgba> palette;
    void push(ColorOp op);
    // The colour of a palette index (0xFFFF: the text's) at an alpha.
    Color color(uint16_t index, float alpha) const;
    // Stops without a finite offset left out, the rest sorted by offset.
    static std::vector<Stop> stops(std::vector<Stop> stops);
};

// Palette 0 of a CPAL table, bounds-checked; empty when it does not read.
std::vector<Rgba> cpal_palette(std::string_view table);

// The box in font units (y down) a strike bitmap of the size, with its left
// and top bearings in pixels, covers at `ppem` pixels per em; nothing for a
// size of 0 or above 2,048 a side or a box that is not finite.
std::optional<std::array<double, 4>> bitmap_placement(int left, int top, uint32_t width, uint32_t height, double ppem,
                                                      double units_per_em);

} // namespace scribola_fonts::fontdb
