// Shape fills: comparing them and bringing read values into their ranges.
#include "scribola_doc/fill.hpp"

#include <algorithm>
#include <cmath>

#include "clamps.hpp"

namespace scribola_doc::drawing_clamps {

std::vector<wordart::GradStop> gradient_stops(const std::vector<wordart::GradStop>& in) {
    constexpr std::size_t kMaxStops = 10;
    // The cut comes before the sort, so the ten kept are the first as stored, not those with the
    // lowest positions.
    std::vector<wordart::GradStop> stops(in.begin(), in.begin() + std::ptrdiff_t(std::min(in.size(), kMaxStops)));
    for (auto& s : stops) {
        // A position that is not finite becomes 0. This has to come before the sort, as a NaN
        // would give the comparison no consistent order.
        s.pos = clamp_or(s.pos, 0, 100);
        s.transparency = clamp_or(s.transparency, 0, 100);
    }
    std::stable_sort(stops.begin(), stops.end(),
                     [](const wordart::GradStop& a, const wordart::GradStop& b) { return a.pos < b.pos; });
    return stops;
}

} // namespace scribola_doc::drawing_clamps

namespace scribola_doc::fill {

using drawing_clamps::clamp_or;

bool Fill::operator==(const Fill& o) const {
    if (kind.index() != o.kind.index())
        return false;
    if (const auto* s = std::get_if<Solid>(&kind))
        return *s == std::get<Solid>(o.kind);
    const auto& a = std::get<1>(kind);
    const auto& b = std::get<1>(o.kind);
    // Two fills that share one gradient are equal at once; otherwise the gradients themselves are
    // compared. A null gradient equals only another null one.
    return a == b || (a && b && *a == *b);
}

// Gives nothing when there is no gradient or it has no stops, so that a caller has to handle a
// missing fill.
std::optional<Fill> Fill::sanitized() const {
    if (const auto* s = std::get_if<Solid>(&kind)) {
        Fill f;
        f.kind = Solid{s->color, clamp_or(s->transparency, 0, 100)};
        return f;
    }
    const auto& shared = std::get<1>(kind);
    if (!shared || shared->stops.empty())
        return std::nullopt;
    const Gradient& g = *shared;
    std::vector<GradStop> stops = drawing_clamps::gradient_stops(g.stops);
    // One stop has nothing to blend with, so the fill becomes solid in its colour and
    // transparency.
    if (stops.size() == 1) {
        Fill f;
        f.kind = Solid{stops[0].color, stops[0].transparency};
        return f;
    }
    // The gradient is shared and may belong to other fills, so the changes go into a copy.
    auto out = std::make_shared<Gradient>(g);
    out->stops = std::move(stops);
    if (auto* p = std::get_if<PathGradient>(&out->kind.kind)) {
        for (float& v : p->focus)
            v = clamp_or(v, -1000, 1000);
    } else if (auto* l = std::get_if<LinearGradient>(&out->kind.kind)) {
        l->angle = drawing_clamps::turn(l->angle, 0);
    }
    if (out->tile)
        for (float& v : *out->tile)
            v = clamp_or(v, -1000, 1000);
    Fill f;
    f.kind = std::shared_ptr<const Gradient>(std::move(out));
    return f;
}

} // namespace scribola_doc::fill
