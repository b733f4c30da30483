// Shape effects (shadow, glow, soft edges) brought into range, the
// room they take beyond the shape, and the outlines of block arrows.
#include "scribola_doc/shape_effects.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

#include "clamps.hpp"

namespace scribola_doc::effects {

using drawing_clamps::clamp_or;

// Transparency and angle fall back to 60 and 45 when they are not finite, blur and distance to 0.
// Finite values out of range are clamped instead, and the angle is wrapped.
Shadow Shadow::sanitized() const {
    Shadow s = *this;
    s.transparency = clamp_or(s.transparency, 0, 100, 60);
    s.blur = clamp_or(s.blur, 0, 100);
    s.distance = clamp_or(s.distance, 0, 200);
    s.angle = drawing_clamps::turn(s.angle, 45);
    return s;
}

// An angle of 0 points along x and 90 along y: a distance of 3 at 45 degrees gives about (2.12,
// 2.12). Angle and distance are cleaned here too, so the shadow need not be sanitized first.
std::pair<float, float> Shadow::offset() const {
    const double a = double(drawing_clamps::turn(angle, 45)) * std::numbers::pi / 180;
    const double d = clamp_or(distance, 0, 200);
    return {float(d * std::cos(a)), float(d * std::sin(a))};
}

// Names have to match exactly. The eight directions differ only in their angle, in steps of 45
// degrees; the centred shadow has other values as well and is handled apart.
std::optional<Shadow> Shadow::preset(std::string_view name) {
    static constexpr std::pair<std::string_view, float> angles[] = {
        {"offsetRight", 0},  {"offsetBottomRight", 45}, {"offsetBottom", 90}, {"offsetBottomLeft", 135},
        {"offsetLeft", 180}, {"offsetTopLeft", 225},    {"offsetTop", 270},   {"offsetTopRight", 315}};
    for (const auto& [n, a] : angles)
        if (n == name)
            return Shadow{{0, 0, 0}, 60, 4, 3, a, false};
    if (name == "offsetCenter")
        return Shadow{{0, 0, 0}, 60, 5, 0, 45, false};
    return std::nullopt;
}

std::optional<Glow> Glow::sanitized() const {
    Glow g = *this;
    g.size = clamp_or(g.size, 0, 150);
    // Tested after the clamp, so a size that is negative or not finite also means no glow.
    if (g.size == 0)
        return std::nullopt;
    g.transparency = clamp_or(g.transparency, 0, 100, 60);
    return g;
}

ShapeEffects ShapeEffects::sanitized() const {
    ShapeEffects out;
    if (shadow) out.shadow = shadow->sanitized();
    if (glow) out.glow = glow->sanitized();
    if (soft_edge) {
        const float r = clamp_or(*soft_edge, 0, 100);
        // A radius of 0 is dropped, so a soft edge that is present has a size above zero.
        if (r != 0) out.soft_edge = r;
    }
    return out;
}

// Room in the order left, top, right, bottom, worked out from sanitized effects. Glow and shadow
// overlap, so the larger counts on each side and not their sum. Soft edges ask for no room here.
std::array<float, 4> ShapeEffects::extent() const {
    const ShapeEffects fx = sanitized();
    std::array<double, 4> r{};
    if (fx.glow)
        r.fill(fx.glow->size);
    if (fx.shadow) {
        const double h = fx.shadow->blur / 2.0;
        const auto [dx, dy] = fx.shadow->offset();
        // Half the blur spreads to all sides and the offset shifts it. A blur of 4 and a distance
        // of 3 at angle 0 give -1, 2, 5, 2, so the room is 0, 2, 5, 2; a glow of 4 raises that to
        // 4, 4, 5, 4.
        const double side[4] = {h - dx, h - dy, h + dx, h + dy};
        for (std::size_t i = 0; i < 4; ++i)
            r[i] = std::max(r[i], std::max(side[i], 0.0));
    }
    std::array<float, 4> out{};
    for (std::size_t i = 0; i < 4; ++i)
        out[i] = float(std::round(r[i] * 100) / 100);
    return out;
}

// Splits the way from b down to a into bands of (offset, alpha) whose opacity, painted one over
// another in this order, builds up evenly to c. An opacity that is not finite, zero or negative
// gives no bands.
std::vector<std::pair<float, float>> bands(float a, float b, float c) {
    if (!std::isfinite(c)) return {};
    a = clamp_or(a, -1000, 1000);
    b = clamp_or(b, -1000, 1000);
    c = std::min(c, 1.0f);
    if (c <= 0) return {};
    const float g = std::max(b - a, 0.0f);
    // A gap under 0.25, or b below a, is too narrow to split and gives one band halfway with the
    // full opacity.
    if (g < 0.25f) return {{(a + b) / 2, c}};
    const int n = std::clamp(static_cast<int>(std::ceil(g / 1.5f)), 3, 12);
    std::vector<std::pair<float, float>> out;
    for (int i = 1; i <= n; ++i) {
        // Each offset is the middle of its band. r is what still shows through after the bands
        // before, and alpha is chosen so that the total reaches c * i / n. With a = 0, b = 3 and c
        // = 0.6 there are three bands: offsets 2.5, 1.5, 0.5 and alphas 0.2, 0.25, 0.33.
        const float offset = b - g * (i - 0.5f) / n;
        const float r = 1 - c * (i - 1) / n;
        const float alpha = r > 0 ? 1 - (1 - c * i / n) / r : 1;
        out.push_back({offset, std::clamp(alpha, 0.0f, 1.0f)});
    }
    return out;
}

} // namespace scribola_doc::effects

namespace scribola_doc::wrap {

// Points are fractions of the box, 0..1 each way. Any kind other than left, up and down gets the
// arrow to the right.
std::array<std::pair<float, float>, 7> arrow_outline(graphic::ShapeKind kind, float w, float h) {
    using K = graphic::ShapeKind;
    const bool vertical = kind == K::ArrowUp || kind == K::ArrowDown;
    const float L = vertical ? h : w, T = vertical ? w : h;
    // The head is as long as half the arrow's thickness, as a fraction of its length: 200 by 50
    // gives 0.125, a head of 25. A short, thick arrow stops at 1, where the head takes the whole
    // length; an arrow without length uses 0.5.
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

// Gives a polygon in fractions of the box, with the closing edge left implicit. The size therefore
// matters only for rounded rectangles and arrows, whose corners and heads depend on the
// proportions. Kinds not listed give nothing.
std::optional<std::vector<std::pair<float, float>>> shape_outline(graphic::ShapeKind kind,
                                                                  std::optional<std::uint32_t> adj, float w, float h) {
    using K = graphic::ShapeKind;
    using Pts = std::vector<std::pair<float, float>>;
    auto box = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1000000.0f) : 0.0f; };
    w = box(w);
    h = box(h);
    const double pi = std::numbers::pi;
    switch (kind) {
    case K::Ellipse:
    case K::FlowchartOr: {
        Pts p;
        for (int i = 0; i < 48; ++i) {
            const double a = 2 * pi * i / 48;
            p.emplace_back(float(0.5 + 0.5 * std::cos(a)), float(0.5 + 0.5 * std::sin(a)));
        }
        return p;
    }
    case K::Triangle: return Pts{{0.5f, 0}, {1, 1}, {0, 1}};
    case K::RightTriangle: return Pts{{0, 0}, {1, 1}, {0, 1}};
    case K::Diamond: return Pts{{0.5f, 0}, {1, 0.5f}, {0.5f, 1}, {0, 0.5f}};
    case K::Star: {
        Pts p;
        for (int i = 0; i < 10; ++i) {
            // Tips and notches alternate between the radii 0.5 and 0.2, a tenth of a turn apart,
            // starting with the tip at the top.
            const double r = i % 2 == 0 ? 0.5 : 0.2, a = -pi / 2 + i * pi / 5;
            p.emplace_back(float(0.5 + r * std::cos(a)), float(0.5 + r * std::sin(a)));
        }
        return p;
    }
    case K::Heart: {
        static constexpr float c[4][4][2] = {{{0.5f, 0.3f}, {0.5f, 0}, {0, 0}, {0, 0.3f}},
                                             {{0, 0.3f}, {0, 0.6f}, {0.4f, 0.75f}, {0.5f, 1}},
                                             {{0.5f, 1}, {0.6f, 0.75f}, {1, 0.6f}, {1, 0.3f}},
                                             {{1, 0.3f}, {1, 0}, {0.5f, 0}, {0.5f, 0.3f}}};
        Pts p;
        for (const auto& seg : c)
            for (int k = 0; k < 10; ++k) {
                const double t = k / 10.0, u = 1 - t;
                const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
                p.emplace_back(float(b0 * seg[0][0] + b1 * seg[1][0] + b2 * seg[2][0] + b3 * seg[3][0]),
                               float(b0 * seg[0][1] + b1 * seg[1][1] + b2 * seg[2][1] + b3 * seg[3][1]));
            }
        return p;
    }
    case K::RoundedRectangle: {
        // The adjustment counts in 1/100000 of the shorter side and stops at one half, where the
        // corners meet. On 200 by 100, 25000 gives a radius of 25, so tx is 0.125 and ty 0.25; the
        // two differ so that the corner is round at drawn size. Without a size both stay 0 and the
        // corners are square.
        const double r = adj ? std::min<std::uint32_t>(*adj, 50000) / 100000.0 : 0.16;
        double tx = 0, ty = 0;
        if (w > 0 && h > 0) {
            const double radius = r * std::min(w, h);
            tx = radius / w;
            ty = radius / h;
        }
        // The centres follow the angle, which starts at 0 on the right with y growing downwards:
        // bottom right, bottom left, top left, top right. Another order would make the outline
        // cross itself.
        const std::pair<double, double> centres[4] = {{1 - tx, 1 - ty}, {tx, 1 - ty}, {tx, ty}, {1 - tx, ty}};
        Pts p;
        for (int q = 0; q < 4; ++q)
            for (int k = 0; k < 7; ++k) {
                const double a = (90.0 * q + 15.0 * k) * pi / 180;
                p.emplace_back(float(centres[q].first + tx * std::cos(a)), float(centres[q].second + ty * std::sin(a)));
            }
        return p;
    }
    case K::Arrow:
    case K::ArrowLeft:
    case K::ArrowUp:
    case K::ArrowDown: {
        const auto a = arrow_outline(kind, w, h);
        return Pts(a.begin(), a.end());
    }
    default: return std::nullopt;
    }
}

} // namespace scribola_doc::wrap
