#pragma once
// A laid-out page rendered into a raster of premultiplied RGBA pixels, the
// dark-mode colour rules, and PNG output.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core_base/result.hpp"

#include "scribola_doc/rgb.hpp"
#include "scribola_layout/display.hpp"

namespace scribola_doc {
class Document;
}
namespace scribola_layout {
struct Page;
}

namespace scribola_render {

using scribola_doc::props::Rgb;

// Rows from the top, pixels left to right, RGBA with the colour
// premultiplied by alpha.
struct Rendered {
    std::vector<std::uint8_t> pixels;
    std::uint32_t width = 1, height = 1;

    // The raster as a PNG file; empty when it cannot be encoded (a failed
    // save for the caller, never an empty file).
    std::vector<std::uint8_t> to_png() const;
};

// Samples written as PNG in their own layout: 1 (grey), 2 (grey and alpha),
// 3 (RGB) or 4 (RGBA) channels of 8 or 16 bits (16-bit samples in the
// machine's byte order), rows from the top, straight alpha.
struct PngSamples {
    std::uint32_t width = 0, height = 0;
    unsigned channels = 4, bits = 8;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

// The PNG file, or the encoder's message.
core_base::Result<std::vector<std::uint8_t>, std::string> encode_png(const PngSamples& samples);

struct RenderOptions {
    scribola_layout::display::DisplayOptions view;
    std::optional<Rgb> background;
    bool smooth_text = false;
    bool dark = false;
    Rgb paper{255, 255, 255};
    Rgb accent{0x2B, 0x57, 0x9A};
    std::uint8_t dark_floor = 51;

    Rgb ink(Rgb c) const;
    Rgb ink_bg(Rgb c) const;
    Rgb ink_text(Rgb c, std::optional<Rgb> behind) const;
};

// Maps a page point (x, y) to the pixel (a·x + c·y + e, b·x + d·y + f).
using Transform = std::array<double, 6>;

// The page at `scale` pixels per point (1 when not a positive finite number).
Rendered render_page(const scribola_doc::Document& doc, const scribola_layout::Page& page,
                     const RenderOptions& options, float scale);
// The page seen through the transform, in a raster of at most the given size.
Rendered render_region(const scribola_doc::Document& doc, const scribola_layout::Page& page,
                       std::uint32_t width, std::uint32_t height, Transform transform,
                       const RenderOptions& options);

// The raster size a region of width × height gets: sides 1..16000, at most
// 10⁸ pixels.
std::pair<std::uint32_t, std::uint32_t> raster_size(std::uint32_t width, std::uint32_t height);

} // namespace scribola_render
