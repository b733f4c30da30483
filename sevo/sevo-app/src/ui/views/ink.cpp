#include "sevo_app/ui/views/ink.hpp"

#include "core_kit/kit_theme.hpp"
#include "gui/scene.hpp"
#include "gui/window.hpp"

#include <algorithm>
#include <cmath>

namespace sevo_app::views {
using namespace gui;

void push_arc(InkTriangles &out, core_pen::Point centre, core_pen::Point start, float sweep,
              float r0, float r1, float feather) {
    const float r = std::max(r0, r1);
    if (r <= 0)
        return;
    const float alpha = std::atan2(start.y, start.x);
    const int m = std::clamp(int(std::ceil(std::fabs(sweep) * (r + feather) * 1.5f)), 3, 32);
    for (int j = 1; j <= m; ++j) {
        float fa = float(j - 1) / float(m), fb = float(j) / float(m);
        float a1 = alpha + sweep * fa, a2 = alpha + sweep * fb;
        float ra = r0 + (r1 - r0) * fa, rb = r0 + (r1 - r0) * fb;
        out.push_back({centre.x, centre.y, (ra + rb) / 2});
        out.push_back({centre.x + std::cos(a1) * (ra + feather),
                       centre.y + std::sin(a1) * (ra + feather), -feather});
        out.push_back({centre.x + std::cos(a2) * (rb + feather),
                       centre.y + std::sin(a2) * (rb + feather), -feather});
    }
}

gui::Path ink_path(const InkTriangles &triangles, gui::Point origin) {
    const float k = float(core_kit::SCALE) / 100.0f;
    gui::Path path;
    path.triangles.reserve(triangles.size());
    // Whole triangles only; the vertices go straight into the path's list, three a triangle
    // as Path::triangle would put them.
    const std::size_t n = triangles.size() / 3 * 3;
    for (std::size_t i = 0; i < n; ++i) {
        const InkVertex &v = triangles[i];
        path.triangles.push_back({{origin.x + v.x * k, origin.y + v.y * k}, v.d * k});
    }
    return path;
}

void paint_ink(const InkTriangles &triangles, core_kit::Rgba colour, gui::Point origin,
               gui::Window &window) {
    if (triangles.empty() || colour.a <= 0)
        return;
    window.paint_path(ink_path(triangles, origin), gui::to_hsla(colour));
}

} // namespace sevo_app::views
