// Drawings (charts, diagrams, ink) as display items: their simple items are
// scaled from the drawing's own space into the box it takes on the page.
#include <algorithm>
#include <cmath>

#include <unicode/uchar.h>

#include "core_base/text.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_doc/styles.hpp"
#include "scribola_fonts/direction.hpp"
#include "scribola_fonts/word.hpp"
#include "scribola_layout/display.hpp"
#include "scribola_layout/shape.hpp"

namespace scribola_layout::display {

namespace {

namespace drawn = scribola_doc::graphic;

// How far the drawing's space stretches into the box along one axis: 1 when
// either side gives no usable size, 0 for a box that is empty or reversed.
float graphic_scale(float box, float own) {
    // isnormal also refuses zero and subnormal sizes, which are no use as divisors. A box of 200
    // over a drawing of 100 gives 2; a box of -50 gives 0.
    if (!std::isnormal(own) || !std::isfinite(box))
        return 1.0f;
    const float q = box / own;
    return q > 0 ? q : 0.0f;
}

float graphic_finite(float v) {
    return std::isfinite(v) ? v : 0.0f;
}

// Maps drawing space to the page: sx and sy stretch each axis, while m, their mean, scales what
// belongs to neither axis, such as stroke widths and text size.
struct GraphicMap {
    Box box;
    float sx = 1, sy = 1, m = 1;

    // The result may be infinite or not a number; graphic_segs tests it before use.
    Point point(float px, float py) const { return {box.x + sx * px, box.y + sy * py}; }
    // Negative widths and heights become 0. A not-a-number size passes through std::max unchanged,
    // which is why graphic_finite is applied outside it.
    Box rect(const drawn::ItemRect& r) const {
        return {graphic_finite(box.x + sx * r[0]), graphic_finite(box.y + sy * r[1]),
                graphic_finite(std::max(sx * r[2], 0.0f)),
                graphic_finite(std::max(sy * r[3], 0.0f))};
    }
};

std::optional<Paint> graphic_paint(const std::optional<Rgb>& c) {
    if (!c)
        return std::nullopt;
    return Paint{Paint::Solid{*c, 1}};
}

// The path's steps in page space. A move to a point that cannot be placed
// lifts the pen until the next good move; a step that cannot be placed is
// dropped alone.
std::vector<PathSeg> graphic_segs(const std::vector<PathSeg>& segs, const GraphicMap& map) {
    std::vector<PathSeg> out;
    out.reserve(segs.size());
    // The pen starts up, so lines, curves and closes before the first good move are dropped.
    bool down = false;
    auto fin = [](Point p) { return std::isfinite(p.x) && std::isfinite(p.y); };
    for (const auto& s : segs) {
        if (const auto* mv = std::get_if<PathSeg::Move>(&s.seg)) {
            const Point p = map.point(mv->x, mv->y);
            down = fin(p);
            if (down)
                out.push_back({PathSeg::Move{p.x, p.y}});
        } else if (const auto* l = std::get_if<PathSeg::Line>(&s.seg)) {
            const Point p = map.point(l->x, l->y);
            // The pen stays down when a step is dropped, so the next good one starts from the last
            // point that was placed.
            if (down && fin(p))
                out.push_back({PathSeg::Line{p.x, p.y}});
        } else if (const auto* c = std::get_if<PathSeg::Cubic>(&s.seg)) {
            const Point a = map.point(c->x1, c->y1), b = map.point(c->x2, c->y2),
                        p = map.point(c->x, c->y);
            if (down && fin(a) && fin(b) && fin(p))
                out.push_back({PathSeg::Cubic{a.x, a.y, b.x, b.y, p.x, p.y}});
        } else if (down) {
            out.push_back({PathSeg::Close{}});
            // After a close a new move is needed; steps that follow directly are left out.
            down = false;
        }
    }
    return out;
}

// One strong right-to-left character is enough to choose run-by-run shaping in graphic_text. A
// decode length of 0 must end the loop, as i would no longer advance.
bool graphic_has_rtl(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto d = core_base::text::utf8_decode(text, i);
        if (d.length == 0)
            break;
        const auto dir = u_charDirection(UChar32(d.c));
        if (dir == U_RIGHT_TO_LEFT || dir == U_RIGHT_TO_LEFT_ARABIC)
            return true;
        i += d.length;
    }
    return false;
}

// Gives one line of positioned glyphs, centred vertically in its rectangle. The result is empty
// when the rectangle or scaled size is not finite, no face is found or shaping yields no glyphs;
// draw_graphic then adds nothing for the item.
std::optional<Draw::Glyphs> graphic_text(std::string_view default_font, const drawn::TextItem& t,
                                         const GraphicMap& map, float alpha) {
    const float scaled = map.m * t.size;
    if (!std::isfinite(t.rect[0]) || !std::isfinite(t.rect[1]) || !std::isfinite(t.rect[2]) ||
        !std::isfinite(t.rect[3]) || !std::isfinite(scaled))
        return std::nullopt;
    // Size 12 at m 0.5 becomes 6, while a box scaled to 0 still gives text of size 1.
    const float size = std::clamp(scaled, 1.0f, 400.0f);
    const Box b = map.rect(t.rect);
    const std::string_view name =
        t.font && !t.font->empty() ? std::string_view(*t.font) : default_font;
    const auto resolved = scribola_fonts::word::resolve(name, t.bold, false);
    const Face* face = resolved.face.get();
    if (!face)
        return std::nullopt;

    // Right-to-left text is shaped one direction run at a time; each run's
    // script runs follow in text order. A face that cannot be shaped and
    // lacks a character below U+0100 is asked for its symbol-font private
    // code, whatever kind of character map it has.
    constexpr auto codes = para::PrivateCodes::AnyMap;
    std::vector<para::ShapedGlyph> shaped;
    if (graphic_has_rtl(t.text)) {
        for (const auto& r : scribola_fonts::direction_runs(t.text)) {
            // Empty runs have nothing to shape, and a run ending past the text would not match the
            // bytes cut out below.
            if (r.start >= r.end || r.end > t.text.size())
                continue;
            for (auto g :
                 para::shape_run(*face, std::string_view(t.text).substr(r.start, r.end - r.start),
                                 {}, nullptr, 0, r.rtl, codes)) {
                // Each run is shaped as its own substring, so its clusters count from 0; adding
                // the start makes them offsets into the whole text, which run.text holds.
                g.cluster += r.start;
                shaped.push_back(g);
            }
        }
    } else {
        shaped = para::shape_run(*face, t.text, {}, nullptr, 0, false, codes);
    }
    if (shaped.empty())
        return std::nullopt;

    // Turns font units into page units: at size 12 with 2048 units per em, an advance of 1024
    // becomes 6. The floor of 1 avoids dividing by zero.
    const double k = size / std::max(face->units_per_em, 1.0);
    double total = 0;
    for (const auto& g : shaped)
        total += k * g.x_advance;
    // Left keeps the box edge, and alignments other than Left and Right are centred. With x 10,
    // width 100 and a total of 40, the pen starts at 10, 70 or 40. Centred text wider than the box
    // sticks out equally on both sides.
    double pen = b.x;
    if (t.align == drawn::TextAlign::Right)
        pen = b.x + b.width - total;
    else if (t.align != drawn::TextAlign::Left)
        pen = b.x + (b.width - total) / 2;
    const auto [ascent, descent] = scribola_fonts::word::line_metrics(*face);
    // The baseline sits below the middle by half of ascent minus descent. With ascent 800, descent
    // 200 and k 0.01 it lies 3 below, so the text reaches 5 above and 5 below the middle.
    const double baseline =
        b.y + (std::isfinite(b.height) ? b.height / 2.0 : 0.0) + k * (ascent - descent) / 2;

    Draw::Glyphs run;
    run.glyphs.reserve(shaped.size());
    for (const auto& g : shaped) {
        // Font offsets grow upwards and page coordinates downwards, hence the minus for y.
        run.glyphs.push_back({g.id, float(pen + k * g.x_offset), float(baseline - k * g.y_offset)});
        pen += k * g.x_advance;
    }
    run.text = t.text;
    run.face = face;
    run.size = size;
    run.alpha = alpha;
    run.fake_bold = resolved.synthetic_bold;
    run.color = t.color;
    return run;
}

} // namespace

// The view may point into the document's styles, so it must not outlive them or a change to that
// font name.
std::string_view default_font_name(const scribola_doc::Document& doc) {
    const auto& f = doc.styles->default_chr.font;
    return f && !f->empty() ? std::string_view(*f) : std::string_view("Aptos");
}

// Appends to out in item order, so later items follow earlier ones in the list. The alpha argument
// goes to pictures and text; fills get alpha 1 from graphic_paint.
void draw_graphic(std::string_view default_font, const drawn::Graphic& graphic, const Box& box,
                  float alpha, std::vector<Draw>& out) {
    GraphicMap map;
    map.box = box;
    map.sx = graphic_scale(box.width, graphic.w);
    map.sy = graphic_scale(box.height, graphic.h);
    // A 200 by 50 box for a 100 by 100 drawing gives sx 2, sy 0.5 and m 1.25, so a stroke of 2
    // becomes 2.5.
    map.m = (map.sx + map.sy) / 2;
    out.reserve(out.size() + graphic.items.size());
    for (const auto& gi : graphic.items) {
        if (const auto* s = std::get_if<drawn::ShapeItem>(&gi.item)) {
            Draw::Shape d;
            d.fill = graphic_paint(s->fill);
            d.rect = map.rect(s->rect);
            d.stroke = s->stroke;
            d.stroke_width = map.m * s->stroke_width;
            d.kind = s->kind;
            out.push_back(Draw{std::move(d)});
        } else if (const auto* p = std::get_if<drawn::PathItem>(&gi.item)) {
            Draw::SegPath d;
            d.segs = graphic_segs(p->segs, map);
            d.fill = graphic_paint(p->fill);
            d.stroke = p->stroke;
            d.stroke_width = map.m * p->stroke_width;
            out.push_back(Draw{std::move(d)});
        } else if (const auto* img = std::get_if<drawn::ImageItem>(&gi.item)) {
            Draw::Picture d;
            d.data = img->media;
            d.rect = map.rect(img->rect);
            d.alpha = alpha;
            out.push_back(Draw{std::move(d)});
        } else if (const auto* t = std::get_if<drawn::TextItem>(&gi.item)) {
            if (auto run = graphic_text(default_font, *t, map, alpha))
                out.push_back(Draw{std::move(*run)});
        }
    }
}

} // namespace scribola_layout::display
