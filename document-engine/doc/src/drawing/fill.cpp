// Shape fills: comparing them and bringing read values into their ranges.
#include "scribola_doc/fill.hpp"

#include <algorithm>
#include <cmath>

namespace scribola_doc::fill {

namespace {

// Clamped into [lo, hi]; a value that is not finite becomes 0.
float fill_clamp(float v, float lo, float hi) {
    return std::isfinite(v) ? std::clamp(v, lo, hi) : 0.0f;
}

} // namespace

bool Fill::operator==(const Fill& o) const {
    if (kind.index() != o.kind.index())
        return false;
    if (const auto* s = std::get_if<Solid>(&kind))
        return *s == std::get<Solid>(o.kind);
    const auto& a = std::get<1>(kind);
    const auto& b = std::get<1>(o.kind);
    return a == b || (a && b && *a == *b);
}

std::optional<Fill> Fill::sanitized() const {
    if (const auto* s = std::get_if<Solid>(&kind)) {
        Fill f;
        f.kind = Solid{s->color, fill_clamp(s->transparency, 0, 100)};
        return f;
    }
    const auto& shared = std::get<1>(kind);
    if (!shared || shared->stops.empty())
        return std::nullopt;
    const Gradient& g = *shared;
    constexpr std::size_t kMaxStops = 10;
    std::vector<GradStop> stops(
        g.stops.begin(), g.stops.begin() + std::ptrdiff_t(std::min(g.stops.size(), kMaxStops)));
    for (auto& s : stops) {
        s.pos = fill_clamp(s.pos, 0, 100);
        s.transparency = fill_clamp(s.transparency, 0, 100);
    }
    if (g.stops.size() == 1) {
        Fill f;
        f.kind = Solid{stops[0].color, stops[0].transparency};
        return f;
    }
    std::stable_sort(stops.begin(), stops.end(),
                     [](const GradStop& a, const GradStop& b) { return a.pos < b.pos; });
    auto out = std::make_shared<Gradient>(g);
    out->stops = std::move(stops);
    if (auto* p = std::get_if<PathGradient>(&out->kind.kind)) {
        for (float& v : p->focus)
            v = fill_clamp(v, -1000, 1000);
    } else if (auto* l = std::get_if<LinearGradient>(&out->kind.kind)) {
        float a = fill_clamp(l->angle, -1000000, 1000000);
        a = std::fmod(a, 360.0f);
        if (a < 0)
            a += 360;
        l->angle = std::fmod(a, 360.0f);
    }
    if (out->tile)
        for (float& v : *out->tile)
            v = fill_clamp(v, -1000, 1000);
    Fill f;
    f.kind = std::shared_ptr<const Gradient>(std::move(out));
    return f;
}

} // namespace scribola_doc::fill
