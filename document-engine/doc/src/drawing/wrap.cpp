// Text wrapping around floating objects: wrap kinds read from their names,
// wrap polygons simplified to a convex outline, and the budget of walks
// into nested text boxes.
#include "scribola_doc/box_budget.hpp"
#include "scribola_doc/wrap.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core_base/text.hpp"

namespace scribola_doc::wrap {
namespace {

std::int64_t cross(const IPoint &a, const IPoint &b, const IPoint &p) {
    return (std::int64_t(b.first) - a.first) * (std::int64_t(p.second) - a.second) -
           (std::int64_t(b.second) - a.second) * (std::int64_t(p.first) - a.first);
}

std::int32_t wrap_unit(float v) {
    const double scaled = std::round(double(v) * WrapPolygon::kUnit); // halves away from zero
    return std::int32_t(std::clamp<double>(scaled, -WrapPolygon::kLimit, WrapPolygon::kLimit));
}

} // namespace

std::optional<WrapText> wrap_text_from_ooxml(std::string_view text) {
    const std::string_view trimmed = core_base::text::trim_white_space(text);
    if (trimmed.empty())
        return std::nullopt;
    const std::string t = core_base::text::ascii_lower(trimmed);
    const auto is = [&](std::string_view name) { return t == name; };
    if (is("bothsides") || is("both"))
        return WrapText::BothSides;
    if (is("left"))
        return WrapText::Left;
    if (is("right"))
        return WrapText::Right;
    if (is("largest"))
        return WrapText::Largest;
    return std::nullopt;
}

std::optional<WrapPolygon> WrapPolygon::from_unit(bool edited,
                                                  const std::vector<std::pair<float, float>>& unit) {
    WrapPolygon p;
    p.edited = edited;
    for (const auto& [x, y] : unit) {
        if (p.points.size() == kMaxPoints)
            break;
        if (!std::isfinite(x) || !std::isfinite(y))
            continue;
        p.points.emplace_back(wrap_unit(x), wrap_unit(y));
    }
    if (p.points.size() < kMinPoints)
        return std::nullopt;
    return p;
}

std::vector<IPoint> convex_hull(std::vector<IPoint> points) {
    if (points.size() <= 1) return points;
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    if (points.size() <= 2) return points;
    std::vector<IPoint> hull;
    hull.reserve(points.size() * 2);
    for (const auto &p : points) {
        while (hull.size() >= 2 && cross(hull[hull.size() - 2], hull.back(), p) <= 0) hull.pop_back();
        hull.push_back(p);
    }
    const std::size_t lower = hull.size();
    for (std::size_t i = points.size() - 1; i-- > 0;) {
        const auto &p = points[i];
        while (hull.size() > lower && cross(hull[hull.size() - 2], hull.back(), p) <= 0) hull.pop_back();
        hull.push_back(p);
    }
    hull.pop_back(); // the first point again
    return hull;
}

std::vector<IPoint> simplify_convex(std::vector<IPoint> polygon, std::size_t target) {
    target = std::max<std::size_t>(target, 3);
    while (polygon.size() > target) {
        const std::size_t n = polygon.size();
        std::size_t best = 0;
        std::int64_t best_area = -1;
        for (std::size_t i = 0; i < n; ++i) {
            const auto &prev = polygon[(i + n - 1) % n];
            const auto &next = polygon[(i + 1) % n];
            const std::int64_t area = std::llabs(cross(prev, polygon[i], next));
            if (best_area < 0 || area < best_area) {
                best_area = area;
                best = i;
            }
        }
        polygon.erase(polygon.begin() + std::ptrdiff_t(best));
    }
    return polygon;
}

} // namespace scribola_doc::wrap

namespace scribola_doc {

bool BoxBudget::enter(std::uint32_t id) {
    if (std::find(stack.begin(), stack.end(), id) != stack.end()) return false;
    if (stack.size() >= 4) return false;
    if (stack.empty()) {
        nested = 0;
    } else {
        if (nested >= 64) return false;
        ++nested;
    }
    ++entered;
    stack.push_back(id);
    return true;
}

} // namespace scribola_doc
