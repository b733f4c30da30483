#pragma once
// Bilinear sampling between grids of different sizes, shared by the model's
// input and the compositing.
#include <algorithm>
#include <cmath>

namespace sevo_fx::background::sampling {

// The two neighbouring positions a continuous coordinate falls between on a
// grid of `size`, and the weight of the second; clamped to the grid.
struct Tap {
    unsigned i0, i1;
    float f;
};

inline Tap tap(float x, unsigned size) {
    x = std::clamp(x, 0.0f, float(size - 1));
    const unsigned i0 = unsigned(std::floor(x));
    return {i0, std::min(i0 + 1, size - 1), x - float(i0)};
}

// Position i of a grid of `from` cells on a grid of `to` cells, centres
// mapped onto centres.
inline Tap mapped_tap(unsigned i, unsigned from, unsigned to) {
    return tap((float(i) + 0.5f) * float(to) / float(from) - 0.5f, to);
}

} // namespace sevo_fx::background::sampling
