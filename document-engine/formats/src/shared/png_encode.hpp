#pragma once
// Decoded pictures as PNG files, for the writers that take only PNG or JPEG
// (internal).
#include <cstdint>
#include <vector>

#include "scribola_geom/picture.hpp"

namespace scribola_formats {

// The pixels as an 8-bit RGBA PNG; empty when they cannot be encoded.
std::vector<std::uint8_t> png_encode(const scribola_geom::picture::Image &image);

} // namespace scribola_formats
