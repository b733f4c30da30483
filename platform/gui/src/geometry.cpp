#include "gui/geometry.hpp"

#include <cmath>

namespace gui {

namespace {
float hue_to_rgb(float p, float q, float t) {
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (t < 1.f / 6)
        return p + (q - p) * 6 * t;
    if (t < 1.f / 2)
        return q;
    if (t < 2.f / 3)
        return p + (q - p) * (2.f / 3 - t) * 6;
    return p;
}
} // namespace

Rgba to_rgba(Hsla c) {
    if (c.s == 0)
        return {c.l, c.l, c.l, c.a};
    float q = c.l < 0.5f ? c.l * (1 + c.s) : c.l + c.s - c.l * c.s;
    float p = 2 * c.l - q;
    return {hue_to_rgb(p, q, c.h + 1.f / 3), hue_to_rgb(p, q, c.h), hue_to_rgb(p, q, c.h - 1.f / 3),
            c.a};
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
