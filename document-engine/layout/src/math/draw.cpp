// An equation's glyph runs, rules and segments as display items: equation y
// grows upward from the baseline, the page's downward.
#include "math/draw.hpp"

#include <cmath>

namespace scribola_layout::display {

namespace {
float eq_fin(float v) { return std::isfinite(v) ? v : 0.0f; }
float eq_size0(float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; }
} // namespace

void equation_items(const std::vector<math::MItem>& items, bool equation_boxes, std::vector<Draw>& out, float ox,
                    float oy, float alpha) {
    for (const auto& it : items) {
        if (it.placeholder && !equation_boxes) continue;
        if (const auto* g = std::get_if<math::MItem::Glyphs>(&it.v)) {
            if (!g->face || g->glyphs.empty()) continue;
            Draw::Glyphs run;
            for (const auto& q : g->glyphs) run.glyphs.push_back(Draw::Glyph{q.id, ox + eq_fin(q.x), oy - eq_fin(q.y)});
            run.text = g->text;
            // The glyphs' byte ranges go along: the PDF text layer maps each
            // glyph to its characters by them, and without them falls back to
            // guessing from the font's character map, which misreads glyphs in
            // right-to-left order and stretched variants the map does not list.
            if (g->ranges.size() == g->glyphs.size())
                for (const auto& [a, b] : g->ranges) run.glyph_text.emplace_back(a, b);
            run.face = g->face;
            run.size = g->size;
            run.fake_bold = g->synthetic_bold != 0, run.fake_italic = g->synthetic_italic != 0;
            run.color = g->colour;
            run.alpha = alpha;
            out.push_back(Draw{std::move(run)});
        } else if (const auto* r = std::get_if<math::MItem::Rule>(&it.v)) {
            Draw::FillRect f;
            f.rect = Box{ox + eq_fin(r->x), oy - eq_fin(r->y) - eq_size0(r->height), eq_size0(r->width), eq_size0(r->height)};
            f.color = r->colour;
            f.alpha = alpha;
            out.push_back(Draw{f});
        } else if (const auto* s = std::get_if<math::MItem::Segment>(&it.v)) {
            Draw::LineSeg l;
            l.from = Point{ox + eq_fin(s->x0), oy - eq_fin(s->y0)};
            l.to = Point{ox + eq_fin(s->x1), oy - eq_fin(s->y1)};
            l.width = eq_size0(s->line_width);
            l.color = s->colour;
            l.style = s->dashed ? LineStyle::Dotted : LineStyle::Solid;
            l.alpha = alpha;
            out.push_back(Draw{l});
        }
    }
}

} // namespace scribola_layout::display
