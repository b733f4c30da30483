#pragma once
// Raster pictures: recognising the format, reading the size and the memory
// that decoding will take without decoding, and decoding under a budget.
#include "core_base/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scribola_geom::picture {

enum class PictureFormat { Png, Jpeg, Gif, WebP, Tiff, Bmp };

enum class ColorType { L8, La8, Rgb8, Rgba8, L16, La16, Rgb16, Rgba16, Rgb32F, Rgba32F };
unsigned bytes_per_pixel(ColorType t);

struct Refusal {
    enum class Kind { Unsupported, Unreadable, TooLarge, Damaged };
    Kind kind = Kind::Unsupported;
    std::string detail; // Unreadable's text or Damaged's cause
    uint32_t width = 0, height = 0;
    std::string text() const;
    bool operator==(const Refusal&) const = default;
};

inline constexpr std::string_view tiff_unreadable =
    "TIFF pictures with JPEG or an unknown compression can't be read";
inline constexpr uint64_t decode_budget = 536870912; // every caller's budget

// Decoded pixels in the picture's native colour type, rows top to bottom;
// 16-bit and float samples in the machine's byte order.
struct Image {
    uint32_t width = 0, height = 0;
    ColorType color = ColorType::Rgba8;
    std::vector<uint8_t> pixels;
};

struct Probe {
    std::string_view bytes; // borrowed from the caller
    uint64_t estimate = 0;
    uint32_t width = 0, height = 0;
    PictureFormat format = PictureFormat::Png;

    core_base::Result<Image, Refusal> decode(uint64_t budget) const;
};

core_base::Result<Probe, Refusal> probe(std::string_view bytes);
core_base::Result<Image, Refusal> decode(std::string_view bytes, uint64_t budget);

// The pixel width and height of a raster picture from its header alone; nothing
// when the format is not recognised, the header can't be read or a side is 0.
struct PixelSize {
    uint32_t width = 0, height = 0;
    bool operator==(const PixelSize&) const = default;
};
std::optional<PixelSize> image_size(std::string_view bytes);

} // namespace scribola_geom::picture
