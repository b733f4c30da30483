#include "gui/geometry.hpp"

#include <cmath>

#include "core_base/colour.hpp"

namespace gui {

Rgba to_rgba(Hsla c) {
    const auto [r, g, b] = core_base::hsl_to_rgb(c.h, c.s, c.l);
    return {r, g, b, c.a};
}

Hsla to_hsla(Rgba c) {
    float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
    float l = (mx + mn) / 2, h = 0, s = 0;
    if (mx != mn) {
        float d = mx - mn;
        s = l > 0.5f ? d / (2 - mx - mn) : d / (mx + mn);
        if (mx == c.r)
            h = (c.g - c.b) / d + (c.g < c.b ? 6 : 0);
        else if (mx == c.g)
            h = (c.b - c.r) / d + 2;
        else
            h = (c.r - c.g) / d + 4;
        h /= 6;
    }
    return {h, s, l, c.a};
}

Hsla rgb(uint32_t hex) {
    return to_hsla(
        {((hex >> 16) & 0xFF) / 255.f, ((hex >> 8) & 0xFF) / 255.f, (hex & 0xFF) / 255.f, 1});
}

Hsla rgba(uint32_t hex) {
    return to_hsla({((hex >> 24) & 0xFF) / 255.f, ((hex >> 16) & 0xFF) / 255.f,
                    ((hex >> 8) & 0xFF) / 255.f, (hex & 0xFF) / 255.f});
}

} // namespace gui
