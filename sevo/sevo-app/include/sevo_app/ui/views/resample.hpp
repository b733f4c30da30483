#pragma once
// The one picture scaler of the app: a Lanczos filter of support 3, used for
// the app icon and for the photos sent to the server, so that both look the
// same however they are scaled.
#include <cstdint>
#include <span>
#include <vector>

namespace sevo_app::views {

// Scales an RGBA picture (8 bits per channel, rows top to bottom, no padding,
// at least 4 × width × height bytes) to to_width × to_height and returns its
// 4 × to_width × to_height bytes. Separable: rows first into floats, then
// columns; each output sample is centred at (i + 0.5) × ratio in the source,
// the kernel is widened by the ratio when shrinking, and the weights that fall
// on the picture are normalised to sum 1. All four channels are filtered alike
// (alpha is not premultiplied). An empty source gives all-zero pixels; an
// empty target gives no bytes; equal sizes give a copy.
std::vector<std::uint8_t> resample_lanczos3(std::span<const std::uint8_t> rgba,
                                            std::uint32_t width, std::uint32_t height,
                                            std::uint32_t to_width, std::uint32_t to_height);

} // namespace sevo_app::views
