/*
 * Fits rectangles to monitors and converts colours between RGB and HSL. A rectangle's centre picks
 * its display, whose work area then limits its size and position; centring ends with the same fit.
 * Packed hex colours become channels from 0 to 1, then HSL.
 */
#include "gui/geometry.hpp"

#include <cmath>

#include "core_base/colour.hpp"

namespace gui {

const Monitor *display_of(const std::vector<Monitor> &displays, const Bounds &b) {
    if (displays.empty())
        return nullptr;
    for (const Monitor &d : displays)
        if (d.bounds.contains(b.center()))
            return &d;
    // A centre on no display falls back to the first, so null means an empty list.
    return &displays.front();
}

Bounds inside_work_area(const Bounds &b, const std::vector<Monitor> &displays) {
    const Monitor *d = display_of(displays, b);
    if (!d || d->work_area.empty())
        return b;
    const Bounds &area = d->work_area;
    Bounds out = b;
    // Shrinking comes first, or clamp's upper limit could fall below its lower one. In an area
    // from 0 to 1000, width 400 at x 900 moves to 600.
    out.size.width = std::min(b.size.width, area.size.width);
    out.size.height = std::min(b.size.height, area.size.height);
    out.origin.x = std::clamp(b.origin.x, area.left(), area.right() - out.size.width);
    out.origin.y = std::clamp(b.origin.y, area.top(), area.bottom() - out.size.height);
    return out;
}

Bounds centred_in_work_area(Size size, const std::vector<Monitor> &displays) {
    if (displays.empty())
        return {{0, 0}, size};
    const Bounds &area = displays.front().work_area;
    return inside_work_area({{area.origin.x + (area.size.width - size.width) / 2,
                              area.origin.y + (area.size.height - size.height) / 2},
                             size},
                            displays);
}

Rgba to_rgba(Hsla c) {
    const auto [r, g, b] = core_base::hsl_to_rgb(c.h, c.s, c.l);
    return {r, g, b, c.a};
}

Hsla to_hsla(Rgba c) {
    float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
    float l = (mx + mn) / 2, h = 0, s = 0;
    // Greys skip this, avoiding division by zero and keeping hue 0.
    if (mx != mn) {
        float d = mx - mn;
        s = l > 0.5f ? d / (2 - mx - mn) : d / (mx + mn);
        // Adding 6 keeps hue from going negative: (1, 0, 0.5) gives 5.5, then about 0.917.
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

// Alpha is the lowest byte: 0xFF000080 is half-opaque red.
Hsla rgba(uint32_t hex) {
    return to_hsla({((hex >> 24) & 0xFF) / 255.f, ((hex >> 16) & 0xFF) / 255.f,
                    ((hex >> 8) & 0xFF) / 255.f, (hex & 0xFF) / 255.f});
}

} // namespace gui
