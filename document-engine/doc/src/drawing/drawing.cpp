// The few services of the drawing records: dash patterns, connector paths
// and freeform drawings: ink strokes, placing a drawing into its box and
// measuring how near a point comes to it.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core_base/text.hpp"
#include "scribola_doc/connector.hpp"
#include "scribola_doc/freeform.hpp"
#include "scribola_doc/line_dash.hpp"

namespace scribola_doc::line_dash {

// Names are compared exactly, including case; an unknown name gives a default LineDash and no
// error.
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

// Gives dash and gap lengths in turn, in the unit of the width. The width is clamped first, and
// one that is not finite counts as 0.75, so the lengths stay finite. An empty result means that
// the style has no pattern.
std::vector<float> LineDash::pattern(float width) const {
    const float w = std::isfinite(width) ? std::clamp(width, 0.25f, 200.0f) : 0.75f;
    std::vector<float> out;
    // The lower bound keeps each entry above zero, so a custom pattern of zeros still has a length
    // to advance by.
    auto length = [&](float v) { out.push_back(std::clamp(v, 0.01f, 20000.0f)); };
    if (style == DashStyle::Custom) {
        const std::size_t n = std::min<std::size_t>(custom.size(), 64);
        out.reserve(n * 2);
        for (std::size_t i = 0; i < n; ++i) {
            // Custom lengths are stored in 1/100000 of the line width: 300000 at a width of 2
            // gives 6.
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
    // The style's value picks the row, so the rows have to stay in the order of DashStyle. Rows
    // shorter than six are filled with zeros, and the first zero ends the pattern: {4, 3} at a
    // width of 2 gives 8, 6.
    for (std::uint8_t m : presets[static_cast<std::size_t>(style)]) {
        if (m == 0)
            break;
        length(m * w);
    }
    return out;
}

} // namespace scribola_doc::line_dash

namespace scribola_doc::connector {

// The path runs from (0, 0) to (w, h) in the connector's own box; flips and rotation are not
// applied here. Other kinds give nothing, and a size that is not finite counts as 0.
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
        // Both control points lie at half the width, level with the nearer end, so the curve
        // leaves and arrives horizontally.
        return std::vector<PathSeg>{{PathSeg::Move{0, 0}},
                                    {PathSeg::Cubic{w / 2, 0, w / 2, h, w, h}}};
    default:
        return std::nullopt;
    }
}

} // namespace scribola_doc::connector

namespace scribola_doc::freeform {

namespace {

constexpr std::size_t kMaxPaths = 256, kMaxPoints = 5000;

// The distance from p to the segment from a to b.
float segment_distance(const FreePoint& p, const FreePoint& a, const FreePoint& b) {
    const float vx = b[0] - a[0], vy = b[1] - a[1], l2 = vx * vx + vy * vy;
    // t is where p falls along the segment, held to 0..1 so that a point beyond an end is measured
    // to that end. From (5, 3) to the segment (0, 0)-(4, 0), t is 1.25, cut to 1, and the distance
    // is about 3.16. A segment without length uses t = 0, which avoids a division by zero.
    const float t = l2 > 0 ? std::clamp(((p[0] - a[0]) * vx + (p[1] - a[1]) * vy) / l2, 0.0f, 1.0f) : 0.0f;
    return std::hypot(p[0] - (a[0] + t * vx), p[1] - (a[1] + t * vy));
}

} // namespace

// Ignores ASCII case. The index is the enum value, so ink_tool_names has to follow the order of
// InkTool.
std::optional<InkTool> ink_tool_parse(std::string_view name) {
    for (std::size_t i = 0; i < ink_tool_names.size(); ++i)
        if (core_base::text::ascii_iequal(name, ink_tool_names[i]))
            return InkTool(i);
    return std::nullopt;
}

Freeform Freeform::sanitized() const {
    Freeform out = *this;
    auto size = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1000000.0f) : 0.0f; };
    out.w = size(w);
    out.h = size(h);
    // An alpha above 1 or not finite becomes fully opaque, a negative one becomes 0.
    out.alpha = std::isfinite(alpha) && alpha <= 1 ? std::max(alpha, 0.0f) : 1.0f;
    if (out.paths.size() > kMaxPaths)
        out.paths.resize(kMaxPaths);
    for (FreePath& p : out.paths) {
        // Points that are not finite go first, so they use up none of the 5000, and because
        // clamping would leave a NaN as it is.
        std::erase_if(p.pts, [](const FreePoint& q) { return !std::isfinite(q[0]) || !std::isfinite(q[1]); });
        if (p.pts.size() > kMaxPoints)
            p.pts.resize(kMaxPoints);
        for (FreePoint& q : p.pts)
            for (float& v : q)
                v = std::clamp(v, -1000000.0f, 1000000.0f);
    }
    // Runs last, since a path may have lost all its points above. Paths left empty have already
    // counted towards the 256.
    std::erase_if(out.paths, [](const FreePath& p) { return p.pts.empty(); });
    return out;
}

// Makes a drawing of one open path. The w and h given here are the size that placed() later scales
// from, so they have to be in the units of the stroke.
Freeform ink(InkTool tool, std::vector<FreePoint> stroke, float w, float h) {
    Freeform f;
    f.w = w;
    f.h = h;
    f.paths.push_back(FreePath{std::move(stroke), false});
    f.alpha = tool == InkTool::Pen ? 1.0f : tool == InkTool::Pencil ? 0.85f : 0.5f;
    f.ink = tool;
    return f.sanitized();
}

// Measures to the lines themselves, so a point inside a closed path is still at a distance from
// it. It goes through placed(), which puts the drawing in the box before measuring. Without any
// finite distance, as for a drawing without points, there is no result.
std::optional<float> Freeform::distance(float x, float y, float bw, float bh, float px, float py) const {
    const FreePoint at{px, py};
    std::optional<float> best;
    auto take = [&best](float d) {
        if (std::isfinite(d))
            best = std::min(best.value_or(d), d);
    };
    for (const FreePath& path : placed(x, y, bw, bh)) {
        const auto& p = path.pts;
        // A path of a single point has no segment, so it is measured as a dot.
        if (p.size() == 1)
            take(std::hypot(px - p[0][0], py - p[0][1]));
        for (std::size_t i = 0; i + 1 < p.size(); ++i)
            take(segment_distance(at, p[i], p[i + 1]));
        // With two points the closing edge would be the segment already measured, so it takes
        // three to add one.
        if (path.closed && p.size() > 2)
            take(segment_distance(at, p.back(), p.front()));
    }
    return best;
}

std::vector<FreePath> Freeform::placed(float x, float y, float bw, float bh) const {
    auto scale = [](float box, float own) {
        // A drawing without width or height, such as a level stroke, keeps a scale of 1 on that
        // side and is not divided by zero. With an own width of 200, a box of 100 at x = 10 puts
        // the point 50 at 35.
        const float s = own > 0 ? box / own : 1.0f;
        return std::isfinite(s) ? s : 1.0f;
    };
    const float sx = scale(bw, w), sy = scale(bh, h);
    std::vector<FreePath> out;
    // The limits of sanitized() are repeated because this may be called on a drawing that was
    // never sanitized.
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
