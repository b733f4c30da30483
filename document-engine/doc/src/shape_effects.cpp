/*
 * Brings shape effect settings into drawable ranges, splits a soft edge range into translucent
 * bands and computes block arrow outlines. The functions keep no state and can be called in any
 * order. Both sanitized and bands pass their numbers through the same finite-or-fallback clamp.
 */
#include "scribola_doc/shape_effects.hpp"

#include <algorithm>
#include <cmath>

namespace scribola_doc::effects {

namespace {

// std::clamp would let NaN through, so non-finite input takes the fallback instead of a bound.
float effect_clamp(float v, float lo, float hi, float fallback) {
    return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
}

float effect_direction(float angle) {
    if (!std::isfinite(angle)) angle = 45;
    double a = std::fmod(std::clamp<double>(angle, -1000000, 1000000), 360.0);
    // fmod keeps the sign of its input, so -90 is turned into 270 here.
    if (a < 0) a += 360;
    return std::isfinite(a) && a < 360 ? float(a) : 0.0f;
}

} // namespace

ShapeEffects sanitized(const ShapeEffects& in) {
    ShapeEffects out = in;
    if (out.shadow) {
        auto& s = *out.shadow;
        s.transparency = effect_clamp(s.transparency, 0, 100, 60);
        s.blur = effect_clamp(s.blur, 0, 100, 0);
        s.distance = effect_clamp(s.distance, 0, 200, 0);
        s.angle = effect_direction(s.angle);
    }
    if (out.glow) {
        auto& g = *out.glow;
        g.size = effect_clamp(g.size, 0, 150, 0);
        // A non-finite size has already become 0, so it removes the glow as well.
        if (g.size == 0) out.glow.reset();
        else g.transparency = effect_clamp(g.transparency, 0, 100, 60);
    }
    if (out.soft_edge) {
        float r = effect_clamp(*out.soft_edge, 0, 100, 0);
        if (r == 0) out.soft_edge.reset();
        else out.soft_edge = r;
    }
    return out;
}

// Bands run from b towards a, with opacities chosen so that stacking them all gives c. For a 0, b
// 6, c 0.6 there are 4 bands, at 5.25, 3.75, 2.25 and 0.75.
std::vector<std::pair<float, float>> bands(float a, float b, float c) {
    if (!std::isfinite(c)) return {};
    a = effect_clamp(a, -1000, 1000, 0);
    b = effect_clamp(b, -1000, 1000, 0);
    c = std::min(c, 1.0f);
    if (c <= 0) return {};
    const float g = std::max(b - a, 0.0f);
    if (g < 0.25f) return {{(a + b) / 2, c}};
    const int n = std::clamp(static_cast<int>(std::ceil(g / 1.5f)), 3, 12);
    std::vector<std::pair<float, float>> out;
    for (int i = 1; i <= n; ++i) {
        const float offset = b - g * (i - 0.5f) / n;
        const float r = 1 - c * (i - 1) / n;
        // r is what still shows through after the earlier bands. In that example the second band
        // needs 1 - 0.7 / 0.85, about 0.18, to raise coverage from 0.15 to 0.3.
        const float alpha = r > 0 ? 1 - (1 - c * i / n) / r : 1;
        out.push_back({offset, std::clamp(alpha, 0.0f, 1.0f)});
    }
    return out;
}

} // namespace scribola_doc::effects

namespace scribola_doc::wrap {

std::array<std::pair<float, float>, 7> arrow_outline(graphic::ShapeKind kind, float w, float h) {
    using K = graphic::ShapeKind;
    const bool vertical = kind == K::ArrowUp || kind == K::ArrowDown;
    const float L = vertical ? h : w, T = vertical ? w : h;
    // Points are fractions of the box, so the head depth is half the thickness divided by the
    // length. A right arrow of 200 by 100 gets k 0.25 and its head starts at 0.75.
    const float k = L > 0 ? std::min(T * 0.5f / L, 1.0f) : 0.5f;
    switch (kind) {
    case K::ArrowLeft: return {{{1, 0.3f}, {k, 0.3f}, {k, 0}, {0, 0.5f}, {k, 1}, {k, 0.7f}, {1, 0.7f}}};
    case K::ArrowUp: return {{{0.3f, 1}, {0.3f, k}, {0, k}, {0.5f, 0}, {1, k}, {0.7f, k}, {0.7f, 1}}};
    case K::ArrowDown:
        return {{{0.3f, 0}, {0.3f, 1 - k}, {0, 1 - k}, {0.5f, 1}, {1, 1 - k}, {0.7f, 1 - k}, {0.7f, 0}}};
    default:
        return {{{0, 0.3f}, {1 - k, 0.3f}, {1 - k, 0}, {1, 0.5f}, {1 - k, 1}, {1 - k, 0.7f}, {0, 0.7f}}};
    }
}

} // namespace scribola_doc::wrap
