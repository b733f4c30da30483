// The lasso's point rule and its sampled count over an ink drawing.
#include "scribola_engine/lasso.hpp"

namespace scribola_engine::cmd::draw {

bool inside_loop(LoopPoint p, std::span<const LoopPoint> loop) {
    bool in = false;
    const std::size_t n = loop.size();
    for (std::size_t i = 0; i < n; ++i) {
        const LoopPoint a = loop[i];
        const LoopPoint b = loop[i == 0 ? n - 1 : i - 1];
        if ((a.second > p.second) == (b.second > p.second))
            continue;
        // The order of the operations fixes the rounding, and with it which
        // side a point right at a crossing falls on.
        const float x = a.first + ((p.second - a.second) * (b.first - a.first)) / (b.second - a.second);
        if (p.first < x)
            in = !in;
    }
    return in;
}

LoopCount count_inside_loop(std::span<const LoopPoint> points, std::size_t step,
                            std::span<const LoopPoint> loop) {
    if (step == 0)
        step = 1;
    LoopCount c;
    for (std::size_t j = 0; j < points.size(); j += step) {
        ++c.visited;
        if (inside_loop(points[j], loop))
            ++c.inside;
    }
    return c;
}

} // namespace scribola_engine::cmd::draw
