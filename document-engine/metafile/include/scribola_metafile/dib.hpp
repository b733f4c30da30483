#pragma once
// Device-independent bitmaps inside metafile records: decoding the part a
// record's source rectangle selects into 8-bit RGBA, the record's raster
// operation or alpha blend, and the placement of the result.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace scribola_metafile::dib {

struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
};

struct SourceRect {
    int64_t x = 0, y = 0, width = 0, height = 0;
};

// RGBA pixels, red in the lowest byte, rows top to bottom without padding.
struct Bitmap {
    std::vector<uint8_t> rgba;
    uint32_t width = 0, height = 0;
    Rect dest; // the logical rectangle the decoded part covers
};

constexpr uint64_t max_pixels = 40000000;

// Bit 0: alpha blend, with the constant alpha in bits 8-15 and AC_SRC_ALPHA
// in bit 16; otherwise the raster operation in bits 32-63.
using Flags = uint64_t;
constexpr uint32_t srcpaint = 0xEE0086, srcinvert = 0x660046, srcand = 0x8800C6,
                   srccopy = 0xCC0020;
inline Flags raster_flags(uint32_t rop) { return uint64_t(rop) << 32; }
inline Flags blend_flags(uint8_t constant_alpha, bool src_alpha) {
    return 1 | (uint64_t(constant_alpha) << 8) | (src_alpha ? uint64_t(1) << 16 : 0);
}

std::optional<Bitmap> decode(std::string_view info, std::string_view pixels, bool alpha_in_top_byte,
                             SourceRect src, Rect dest);
void adjust(std::vector<uint8_t>& rgba, Flags flags);
// The bytes of the header, masks and colour table of a BITMAPINFO block (the
// pixels follow them in WMF records); 0 when the block is not one we decode.
uint64_t info_length(std::string_view info);

// An image item in device coordinates.
struct PlacedImage {
    double x = 0, y = 0, width = 0, height = 0;
    uint32_t pixel_width = 0, pixel_height = 0;
    std::vector<uint8_t> rgba;
};
using Mapping = std::function<std::pair<double, double>(double, double)>;
PlacedImage place(const Mapping& to_device, Bitmap bitmap);

} // namespace scribola_metafile::dib
