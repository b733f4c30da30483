// The few services of the drawing records: dash patterns, connector paths
// and placing a freeform into its box.
#include <algorithm>
#include <cmath>

#include "scribola_doc/connector.hpp"
#include "scribola_doc/freeform.hpp"
#include "scribola_doc/line_dash.hpp"

namespace scribola_doc::line_dash {

LineDash LineDash::from_ooxml(std::string_view name) {
    struct Entry {
        std::string_view name;
        DashStyle style;
    };
    static constexpr Entry table[] = {
        {"dot", DashStyle::Dot},
        {"dash", DashStyle::Dash},
        {"lgDash", DashStyle::LongDash},
        {"dashDot", DashStyle::DashDot},
        {"lgDashDot", DashStyle::LongDashDot},
        {"lgDashDotDot", DashStyle::LongDashDotDot},
        {"sysDash", DashStyle::SystemDash},
        {"sysDot", DashStyle::SystemDot},
        {"sysDashDot", DashStyle::SystemDashDot},
        {"sysDashDotDot", DashStyle::SystemDashDotDot},
    };
    for (const auto& e : table)
        if (e.name == name)
            return of(e.style);
    return {};
}

std::vector<float> LineDash::pattern(float width) const {
    const float w = std::isfinite(width) ? std::clamp(width, 0.25f, 200.0f) : 0.75f;
    std::vector<float> out;
    auto length = [&](float v) { out.push_back(std::clamp(v, 0.01f, 20000.0f)); };
    if (style == DashStyle::Custom) {
        const std::size_t n = std::min<std::size_t>(custom.size(), 64);
        out.reserve(n * 2);
        for (std::size_t i = 0; i < n; ++i) {
            length(static_cast<float>(custom[i].first) / 100000.0f * w);
            length(static_cast<float>(custom[i].second) / 100000.0f * w);
        }
        return out;
    }
    // Preset patterns as multiples of the width, on and off in turn.
    static constexpr std::array<std::array<std::uint8_t, 6>, 11> presets = {{
        {},
        {1, 3},
        {4, 3},
        {8, 3},
        {4, 3, 1, 3},
        {8, 3, 1, 3},
        {8, 3, 1, 3, 1, 3},
        {3, 1},
        {1, 1},
        {3, 1, 1, 1},
        {3, 1, 1, 1, 1, 1},
    }};
    for (std::uint8_t m : presets[static_cast<std::size_t>(style)]) {
        if (m == 0)
            break;
        length(m * w);
    }
    return out;
}

} // namespace scribola_doc::line_dash

namespace scribola_doc::connector {

std::optional<std::vector<graphic::PathSeg>> connector_segs(graphic::ShapeKind kind, float w,
                                                            float h) {
    using graphic::PathSeg;
    using graphic::ShapeKind;
    if (!std::isfinite(w))
        w = 0;
    if (!std::isfinite(h))
        h = 0;
    switch (kind) {
    case ShapeKind::StraightConnector:
        return std::vector<PathSeg>{{PathSeg::Move{0, 0}}, {PathSeg::Line{w, h}}};
    case ShapeKind::ElbowConnector:
        return std::vector<PathSeg>{{PathSeg::Move{0, 0}},
                                    {PathSeg::Line{w / 2, 0}},
                                    {PathSeg::Line{w / 2, h}},
                                    {PathSeg::Line{w, h}}};
    case ShapeKind::CurvedConnector:
        return std::vector<PathSeg>{{PathSeg::Move{0, 0}},
                                    {PathSeg::Cubic{w / 2, 0, w / 2, h, w, h}}};
    default:
        return std::nullopt;
    }
}

} // namespace scribola_doc::connector

namespace scribola_doc::freeform {

Freeform Freeform::sanitized() const {
    Freeform out = *this;
    auto size = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1000000.0f) : 0.0f; };
    out.w = size(w);
    out.h = size(h);
    out.alpha = std::isfinite(alpha) && alpha <= 1 ? std::max(alpha, 0.0f) : 1.0f;
    if (out.paths.size() > 256)
        out.paths.resize(256);
    return out;
}

std::vector<FreePath> Freeform::placed(float x, float y, float bw, float bh) const {
    constexpr std::size_t kMaxPaths = 256, kMaxPoints = 5000;
    auto scale = [](float box, float own) {
        const float s = own > 0 ? box / own : 1.0f;
        return std::isfinite(s) ? s : 1.0f;
    };
    const float sx = scale(bw, w), sy = scale(bh, h);
    std::vector<FreePath> out;
    const std::size_t n = std::min(paths.size(), kMaxPaths);
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const FreePath& p = paths[i];
        FreePath q;
        q.closed = p.closed;
        const std::size_t m = std::min(p.pts.size(), kMaxPoints);
        q.pts.reserve(m);
        for (std::size_t j = 0; j < m; ++j)
            q.pts.push_back({x + p.pts[j][0] * sx, y + p.pts[j][1] * sy});
        out.push_back(std::move(q));
    }
    return out;
}

} // namespace scribola_doc::freeform
