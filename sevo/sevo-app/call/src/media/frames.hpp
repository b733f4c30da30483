#pragma once
// Conversion of planes with strides to BGRA, shared by the local preview and
// the peers' decoded pictures.
#include <cstdint>

namespace sevo_app::call::media {

// Limited-range BT.601 YUV 4:2:0 to opaque BGRA into `out` (w × h × 4).
void planes_to_bgra(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v, std::size_t y_stride,
                    std::size_t c_stride, std::uint32_t width, std::uint32_t height, bool mirror, std::uint8_t* out);

} // namespace sevo_app::call::media
