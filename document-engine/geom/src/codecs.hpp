#pragma once
// The picture decoders behind one small interface. Each reads only the header
// when `out` is null; otherwise it decodes into `out`, which the caller sized
// to the number of bytes the header promised. Errors come back as text; no
// decoder writes to stderr.
#include "scribola_geom/picture.hpp"

#include <string>

namespace scribola_geom::picture::codec {

struct Header {
    bool ok = false;
    uint32_t width = 0, height = 0;
    ColorType color = ColorType::Rgba8;
    std::string error;
};

// Limits: largest width and height (0: none), and the allocation limit.
struct Limits {
    uint32_t max_width = 0, max_height = 0;
    uint64_t alloc = decode_budget;
};

Header png(std::string_view bytes, const Limits& lim, uint8_t* out);
Header jpeg(std::string_view bytes, const Limits& lim, uint8_t* out);
Header gif(std::string_view bytes, const Limits& lim, uint8_t* out);
Header webp(std::string_view bytes, const Limits& lim, uint8_t* out);
Header tiff(std::string_view bytes, const Limits& lim, uint8_t* out);
Header bmp(std::string_view bytes, const Limits& lim, uint8_t* out);

} // namespace scribola_geom::picture::codec
