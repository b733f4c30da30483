#pragma once
// Scaling of RGBA pictures by a separable filter: the one scaler under the
// picture decoder's fitting and the app's Lanczos scaling.
#include <cstdint>
#include <span>
#include <vector>

namespace gui {

enum class Filter {
    Triangle, // linear interpolation, support 1
    Lanczos3, // windowed sinc, support 3
};

// Scales an RGBA picture (8 bits per channel, rows top to bottom, no padding,
// at least 4 × width × height bytes) to to_width × to_height and returns its
// 4 × to_width × to_height bytes. Rows are filtered first into floats, then
// columns, one output row at a time; each output sample is centred at
// (i + 0.5) × ratio in the source, the kernel is widened by the ratio when
// shrinking, and the weights that fall on the picture are normalised to sum
// 1; samples are rounded and clamped at the end. All four channels are
// filtered alike (alpha is not premultiplied). An empty source gives all-zero
// pixels, an empty target no bytes, equal sizes a copy.
std::vector<std::uint8_t> resample(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                   std::uint32_t height, std::uint32_t to_width,
                                   std::uint32_t to_height, Filter filter);

} // namespace gui
