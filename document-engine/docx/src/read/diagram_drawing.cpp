// The pre-drawn shapes of a diagram's drawing part into graphic items: the
// walk over the shape tree with its group transforms, each shape as a
// picture, a shape or an outline, and its text in estimated lines.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core_base/number.hpp"
#include "core_base/text.hpp"
#include "read/drawing.hpp"
#include "scribola_docx/smart_art.hpp"
#include "scribola_docx/xml.hpp"

namespace scribola_docx::read {

namespace {

using scribola_doc::graphic::GraphicItem;
using scribola_doc::graphic::PathSeg;

constexpr std::size_t MAX_SHAPES = 10'000;
constexpr std::size_t MAX_ITEMS = 50'000;
constexpr std::uint32_t MAX_GROUP_DEPTH = 8;
constexpr double EMU = 12700;

double clamp_num(const El* el, std::string_view name) {
    if (!el)
        return 0;
    auto v = el->attr(name);
    auto n = v ? xml::parse_number(*v) : std::nullopt;
    return n ? std::clamp(double(*n), -1e9, 1e9) : 0;
}

float page_coord(double v) { return std::isnan(v) ? 0.0f : float(std::clamp(v, -14400.0, 14400.0)); }

void collect_drawing_shapes(const El& group, const DrawingMap& map, std::uint32_t depth,
                            std::vector<CollectedShape>& out) {
    for (const El* c : group.elements()) {
        if (c->name == "dsp:sp") {
            if (out.size() < MAX_SHAPES)
                out.push_back({c, map});
        } else if (c->name == "dsp:grpSp" && depth < MAX_GROUP_DEPTH) {
            double gx = 1, gy = 1, tx = 0, ty = 0;
            const El* props = c->child("dsp:grpSpPr");
            if (const El* xf = props ? props->child("a:xfrm") : nullptr) {
                const El* ext = xf->child("a:ext");
                const El* ch_ext = xf->child("a:chExt");
                const El* off = xf->child("a:off");
                const El* ch_off = xf->child("a:chOff");
                const double ecx = clamp_num(ext, "cx"), ecy = clamp_num(ext, "cy");
                const double ccx = clamp_num(ch_ext, "cx"), ccy = clamp_num(ch_ext, "cy");
                gx = ecx >= 0 && ccx > 0 ? ecx / ccx : 1;
                gy = ecy >= 0 && ccy > 0 ? ecy / ccy : 1;
                tx = clamp_num(off, "x") - gx * clamp_num(ch_off, "x");
                ty = clamp_num(off, "y") - gy * clamp_num(ch_off, "y");
            }
            const DrawingMap inner{map.x_scale * gx, map.x_offset + map.x_scale * tx, map.y_scale * gy,
                                   map.y_offset + map.y_scale * ty};
            collect_drawing_shapes(*c, inner, depth + 1, out);
        }
    }
}

bool is_fill_name(std::string_view n) {
    return n == "a:noFill" || n == "a:solidFill" || n == "a:gradFill" || n == "a:pattFill";
}

std::optional<Rgb> style_ref_color(const El& sp, std::string_view ref, const std::vector<Rgb>& theme) {
    const El* style = sp.child("dsp:style");
    const El* r = style ? style->child(ref) : nullptr;
    if (!r || r->attr("idx").value_or("") == "0")
        return std::nullopt;
    auto c = read_colour(*r, theme);
    return c ? std::optional<Rgb>(c->rgb) : std::nullopt;
}

// ---- preset outlines ----

using Pts = std::vector<std::pair<double, double>>;

double clampm(double v, double m) { return std::min(std::max(v, 0.0), std::max(m, 0.0)); }

void arc_points(Pts& out, double w, double h, double rx, double ry, double start, double sweep, bool reverse) {
    for (int k = 0; k <= 36; ++k) {
        const int i = reverse ? 36 - k : k;
        const double a = (i * sweep / 36 + start) * std::numbers::pi / 180;
        out.emplace_back(w / 2 + rx * std::cos(a), h / 2 + ry * std::sin(a));
    }
}

double sweep_of(double adj1, double adj2) {
    const double start = adj1 / 60000;
    double sweep = std::fmod(adj2 / 60000 - start, 360.0);
    if (sweep < 0)
        sweep += 360;
    return sweep;
}

// The outline of a preset in its own w × h box, and whether it is closed.
Pts preset_outline(std::string_view name, const El* geom, double w, double h, bool& closed) {
    closed = true;
    const double ss = std::min(w, h);
    auto adj = [&](std::string_view g, double d) { return preset_adjust(geom, g, d); };
    if (name == "roundRect") {
        const double r = clampm(adj("adj", 16667) / 100000 * ss, ss / 2);
        Pts p;
        const std::pair<double, double> centres[4] = {{w - r, r}, {w - r, h - r}, {r, h - r}, {r, r}};
        for (int q = 0; q < 4; ++q)
            for (int k = 0; k < 7; ++k) {
                const double a = (-90 + 90 * q + 15 * k) * std::numbers::pi / 180;
                p.emplace_back(centres[q].first + r * std::cos(a), centres[q].second + r * std::sin(a));
            }
        return p;
    }
    if (name == "triangle") {
        const double a = clampm(adj("adj", 50000) / 100000 * w, w);
        return {{a, 0}, {w, h}, {0, h}};
    }
    if (name == "rtTriangle")
        return {{0, 0}, {0, h}, {w, h}};
    if (name == "diamond")
        return {{w / 2, 0}, {w, h / 2}, {w / 2, h}, {0, h / 2}};
    if (name == "pentagon") {
        Pts p;
        for (double deg : {-90.0, -18.0, 54.0, 126.0, 198.0}) {
            const double a = deg * std::numbers::pi / 180;
            p.emplace_back(w / 2 + w / 2 * std::cos(a), h / 2 + h / 2 * std::sin(a));
        }
        return p;
    }
    if (name == "hexagon") {
        const double d = clampm(adj("adj", 25000) / 100000 * ss, w / 2);
        return {{0, h / 2}, {d, 0}, {w - d, 0}, {w, h / 2}, {w - d, h}, {d, h}};
    }
    if (name == "chevron") {
        const double d = clampm(adj("adj", 50000) / 100000 * ss, w);
        return {{0, 0}, {w - d, 0}, {w, h / 2}, {w - d, h}, {0, h}, {d, h / 2}};
    }
    if (name == "homePlate") {
        const double d = clampm(adj("adj", 50000) / 100000 * ss, w);
        return {{0, 0}, {w - d, 0}, {w, h / 2}, {w - d, h}, {0, h}};
    }
    if (name == "trapezoid") {
        const double d = clampm(adj("adj", 25000) / 100000 * ss, w / 2);
        return {{0, h}, {d, 0}, {w - d, 0}, {w, h}};
    }
    if (name == "parallelogram") {
        const double d = clampm(adj("adj", 25000) / 100000 * ss, w);
        return {{0, h}, {d, 0}, {w, 0}, {w - d, h}};
    }
    if (name == "line" || name == "straightConnector1") {
        closed = false;
        return {{0, 0}, {w, h}};
    }
    if (name == "pie") {
        const double a1 = adj("adj1", 0), a2 = adj("adj2", 16200000);
        Pts p{{w / 2, h / 2}};
        arc_points(p, w, h, w / 2, h / 2, a1 / 60000, sweep_of(a1, a2), false);
        return p;
    }
    if (name == "blockArc") {
        const double a1 = adj("adj1", 10800000), a2 = adj("adj2", 0);
        const double t = clampm(adj("adj3", 25000) / 100000 * ss, ss / 2);
        Pts p;
        arc_points(p, w, h, w / 2, h / 2, a1 / 60000, sweep_of(a1, a2), false);
        arc_points(p, w, h, w / 2 - t, h / 2 - t, a1 / 60000, sweep_of(a1, a2), true);
        return p;
    }
    const bool single = name == "rightArrow" || name == "leftArrow" || name == "upArrow" || name == "downArrow";
    const bool twin = name == "leftRightArrow" || name == "upDownArrow";
    if (single || twin) {
        const bool along_x = name == "rightArrow" || name == "leftArrow" || name == "leftRightArrow";
        const double L = along_x ? w : h, C = along_x ? h : w;
        const double t = clampm(C * adj("adj1", 50000) / 100000 / 2, C / 2);
        const double a = clampm(adj("adj2", 50000) / 100000 * ss, L / 2);
        Pts local = single ? Pts{{0, C / 2 - t}, {L - a, C / 2 - t}, {L - a, 0}, {L, C / 2}, {L - a, C}, {L - a, C / 2 + t}, {0, C / 2 + t}}
                           : Pts{{0, C / 2},     {a, 0},         {a, C / 2 - t}, {L - a, C / 2 - t}, {L - a, 0},
                                 {L, C / 2},     {L - a, C},     {L - a, C / 2 + t}, {a, C / 2 + t}, {a, C}};
        Pts p;
        for (auto [al, ac] : local) {
            if (name == "rightArrow" || name == "leftRightArrow")
                p.emplace_back(al, ac);
            else if (name == "leftArrow")
                p.emplace_back(w - al, ac);
            else if (name == "downArrow" || name == "upDownArrow")
                p.emplace_back(ac, al);
            else
                p.emplace_back(ac, h - al);
        }
        return p;
    }
    return {{0, 0}, {w, 0}, {w, h}, {0, h}};
}

// ---- text ----
// (Items are built in place in the list: a variant moved into it trips a
// false -O3 warning.)

std::string clean_run_text(std::string text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 32 || c == 127)
            text[i] = ' ';
        else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                 static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            text.replace(i, 2, " ");
        }
    }
    return std::string(core_base::text::trim_white_space(text));
}

void shape_text(const El& sp, const XfrmBox& box, const DrawingMap& map, std::optional<Rgb> fill,
                const std::vector<Rgb>& theme, float scale, std::vector<GraphicItem>& out) {
    const El* body = sp.child("dsp:txBody");
    if (!body)
        return;
    const El* bp = body->child("a:bodyPr");
    double font_scale = 1;
    double ins[4] = {91440, 45720, 91440, 45720};
    if (bp) {
        if (const El* na = bp->child("a:normAutofit"))
            if (auto fs = na->attr("fontScale"))
                if (auto n = xml::parse_number(*fs))
                    font_scale = std::clamp(double(*n) / 100000, 0.1, 1.0);
        const char* names[4] = {"lIns", "tIns", "rIns", "bIns"};
        for (int i = 0; i < 4; ++i)
            if (auto v = bp->attr(names[i]))
                if (auto n = xml::parse_number(*v))
                    ins[i] = std::clamp(double(*n), 0.0, 1e9);
    }
    XfrmBox r;
    const El* txf = sp.child("dsp:txXfrm");
    if (auto tb = txf ? read_xfrm_box(*txf) : std::nullopt) {
        r = *tb;
    } else {
        r = {box.x + ins[0], box.y + ins[1], std::max(box.cx - ins[0] - ins[2], 0.0), std::max(box.cy - ins[1] - ins[3], 0.0)};
    }
    const double x0 = map.x_scale * r.x + map.x_offset, x1 = map.x_scale * (r.x + r.cx) + map.x_offset;
    const double y0 = map.y_scale * r.y + map.y_offset, y1 = map.y_scale * (r.y + r.cy) + map.y_offset;
    const float left = page_coord(std::min(x0, x1)), top = page_coord(std::min(y0, y1));
    const float width = page_coord(std::fabs(x1 - x0)), height = page_coord(std::fabs(y1 - y0));
    const std::size_t budget = out.size() > MAX_ITEMS ? 0 : MAX_ITEMS - out.size();
    Rgb colour = fill ? (theme.size() > 1 ? theme[1] : Rgb{0xFF, 0xFF, 0xFF}) : (!theme.empty() ? theme[0] : Rgb{0, 0, 0});
    if (const El* style = sp.child("dsp:style"))
        if (const El* fr = style->child("a:fontRef"))
            if (auto c = read_colour(*fr, theme))
                colour = c->rgb;
    struct Line {
        std::string text;
        float size;
        Rgb color;
        bool bold;
        scribola_doc::graphic::TextAlign align;
        std::optional<std::string> font;
    };
    std::vector<Line> lines;
    for (const El* p : body->elements()) {
        if (p->name != "a:p")
            continue;
        if (lines.size() >= budget)
            break;
        std::string text;
        const El* first = nullptr;
        for (const El* r2 : p->elements()) {
            if (r2->name != "a:r")
                continue;
            const El* t = r2->child("a:t");
            if (!t)
                continue;
            if (!first)
                first = r2;
            text += t->text();
        }
        text = clean_run_text(std::move(text));
        if (text.empty())
            continue;
        float size = 18;
        Rgb c = colour;
        bool bold = false;
        std::optional<std::string> font;
        if (const El* rpr = first ? first->child("a:rPr") : nullptr) {
            if (auto sz = rpr->attr("sz"))
                if (auto n = xml::parse_number(*sz))
                    size = std::clamp(float(double(*n) / 100), 1.0f, 400.0f);
            if (const El* sf = rpr->child("a:solidFill"))
                if (auto rc = read_colour(*sf, theme))
                    c = rc->rgb;
            const auto b = rpr->attr("b").value_or("");
            bold = b == "1" || b == "true";
            if (const El* latin = rpr->child("a:latin"))
                if (auto face = latin->attr("typeface"); face && !face->empty() && face->front() != '+')
                    font = std::string(*face);
        }
        auto align = scribola_doc::graphic::TextAlign::Center;
        if (const El* ppr = p->child("a:pPr")) {
            const auto a = ppr->attr("algn").value_or("");
            if (a == "l" || a == "just" || a == "dist")
                align = scribola_doc::graphic::TextAlign::Left;
            else if (a == "r")
                align = scribola_doc::graphic::TextAlign::Right;
        }
        const float eff = float(size * font_scale * scale);
        for (auto& l : smart_art::wrap_words(text, budget - lines.size(), eff, width))
            lines.push_back({std::move(l), eff, c, bold, align, font});
    }
    double total = 0;
    for (const auto& l : lines)
        total += 1.2 * l.size;
    double y = top + (height - total) / 2;
    for (auto& l : lines) {
        scribola_doc::graphic::TextItem t;
        t.rect = {left, float(y), width, 1.2f * l.size};
        t.text = std::move(l.text);
        t.size = l.size;
        t.color = l.color;
        t.bold = l.bold;
        t.align = l.align;
        t.font = std::move(l.font);
        out.emplace_back().item = std::move(t);
        y += 1.2 * l.size;
    }
}

void drawing_shape_to_items(const El& sp, const DrawingMap& map, const XfrmBox& box, const std::vector<Rgb>& theme,
                            const ImageResolver& resolve, float scale, std::vector<GraphicItem>& out) {
    const double mx0 = map.x_scale * box.x + map.x_offset, mx1 = map.x_scale * (box.x + box.cx) + map.x_offset;
    const double my0 = map.y_scale * box.y + map.y_offset, my1 = map.y_scale * (box.y + box.cy) + map.y_offset;
    if (!std::isfinite(mx0) || !std::isfinite(mx1) || !std::isfinite(my0) || !std::isfinite(my1))
        return;
    const double left = std::min(mx0, mx1), top = std::min(my0, my1);
    const double w = std::fabs(mx1 - mx0), h = std::fabs(my1 - my0);
    const El* props = sp.child("dsp:spPr");
    const El* xf = props ? props->child("a:xfrm") : nullptr;
    double rotation = 0;
    bool flip_h = false, flip_v = false;
    if (xf) {
        if (auto rv = xf->attr("rot"))
            if (auto n = xml::parse_number(*rv)) {
                std::int64_t r = *n % 21600000;
                if (r < 0)
                    r += 21600000;
                rotation = double(r) / 60000;
            }
        const auto fh = xf->attr("flipH").value_or(""), fv = xf->attr("flipV").value_or("");
        flip_h = fh == "1" || fh == "true";
        flip_v = fv == "1" || fv == "true";
    }
    const std::array<float, 4> rect = {page_coord(left), page_coord(top), page_coord(w), page_coord(h)};
    std::optional<Rgb> fill;
    bool picture = false;
    if (const El* bf = props ? props->child("a:blipFill") : nullptr)
        if (const El* blip = bf->find("a:blip")) {
            picture = true;
            if (auto embed = blip->attr("r:embed"))
                if (auto media = resolve ? resolve(*embed) : std::nullopt)
                    out.emplace_back().item = scribola_doc::graphic::ImageItem{rect, *media};
        }
    if (!picture) {
        const El* fill_el = nullptr;
        if (props)
            for (const El* c : props->elements())
                if (is_fill_name(c->name)) {
                    fill_el = c;
                    break;
                }
        fill = fill_el ? fill_colour(*fill_el, theme) : style_ref_color(sp, "a:fillRef", theme);
        const El* ln = props ? props->child("a:ln") : nullptr;
        float stroke_width = 0.75f;
        std::optional<Rgb> stroke;
        if (ln)
            if (auto wv = ln->attr("w"))
                if (auto n = xml::parse_number(*wv))
                    stroke_width = std::clamp(float(double(*n) / EMU), 0.0f, 100.0f);
        const El* ln_fill = nullptr;
        if (ln)
            for (const El* c : ln->elements())
                if (is_fill_name(c->name)) {
                    ln_fill = c;
                    break;
                }
        if (ln_fill && ln_fill->name == "a:noFill")
            stroke_width = 0;
        else if (ln_fill)
            stroke = fill_colour(*ln_fill, theme);
        else
            stroke = style_ref_color(sp, "a:lnRef", theme);
        const El* geom = props ? props->child("a:prstGeom") : nullptr;
        const std::string name(geom ? geom->attr("prst").value_or("rect") : std::string_view("rect"));
        const auto kind = diagram_preset_kind(name);
        const bool turned = rotation != 0 || flip_h || flip_v;
        const bool keeps_shape = name == "ellipse" || name == "heart" || name == "star4" || name == "star5" || name == "star6";
        if ((!kind || turned) && !keeps_shape) {
            bool closed = true;
            const Pts local = preset_outline(name, geom, w, h, closed);
            const double th = rotation * std::numbers::pi / 180, c = std::cos(th), s = std::sin(th);
            scribola_doc::graphic::PathItem path;
            for (std::size_t i = 0; i < local.size(); ++i) {
                double px = local[i].first, py = local[i].second;
                if (flip_h)
                    px = w - px;
                if (flip_v)
                    py = h - py;
                const double dx = px - w / 2, dy = py - h / 2;
                const float X = page_coord(left + w / 2 + c * dx - s * dy), Y = page_coord(top + h / 2 + s * dx + c * dy);
                path.segs.push_back(i == 0 ? PathSeg{PathSeg::Move{X, Y}} : PathSeg{PathSeg::Line{X, Y}});
            }
            if (closed)
                path.segs.push_back(PathSeg{PathSeg::Close{}});
            path.fill = closed ? fill : std::nullopt;
            path.stroke = stroke;
            path.stroke_width = stroke_width;
            out.emplace_back().item = std::move(path);
        } else {
            scribola_doc::graphic::ShapeItem shape;
            shape.rect = rect;
            shape.kind = kind.value_or(ShapeKind::Rectangle);
            shape.fill = fill;
            shape.stroke = stroke;
            shape.stroke_width = stroke_width;
            out.emplace_back().item = shape;
        }
    }
    if (!sp.elements().empty())
        shape_text(sp, box, map, fill, theme, scale, out);
}

} // namespace

std::optional<XfrmBox> read_xfrm_box(const El& xfrm) {
    const El* off = xfrm.child("a:off");
    const El* ext = xfrm.child("a:ext");
    if (!off || !ext)
        return std::nullopt;
    std::optional<std::int64_t> v[4];
    const std::pair<const El*, const char*> at[4] = {{off, "x"}, {off, "y"}, {ext, "cx"}, {ext, "cy"}};
    for (int i = 0; i < 4; ++i) {
        auto a = at[i].first->attr(at[i].second);
        v[i] = a ? xml::parse_number(*a) : std::nullopt;
        if (!v[i])
            return std::nullopt;
    }
    auto c = [](std::int64_t n) { return std::clamp(double(n), -1e9, 1e9); };
    return XfrmBox{c(*v[0]), c(*v[1]), std::max(c(*v[2]), 0.0), std::max(c(*v[3]), 0.0)};
}

std::vector<ShapeFrame> diagram_shape_frames(const std::vector<CollectedShape>& shapes) {
    std::vector<ShapeFrame> out;
    for (const auto& c : shapes) {
        const El* props = c.sp->child("dsp:spPr");
        const El* xf = props ? props->child("a:xfrm") : nullptr;
        if (auto box = xf ? read_xfrm_box(*xf) : std::nullopt)
            out.push_back({&c, *box});
    }
    return out;
}

std::optional<ShapeKind> diagram_preset_kind(std::string_view prst) {
    if (prst == "roundRect")
        return ShapeKind::RoundedRectangle;
    if (prst == "ellipse")
        return ShapeKind::Ellipse;
    if (prst == "triangle")
        return ShapeKind::Triangle;
    if (prst == "diamond")
        return ShapeKind::Diamond;
    if (prst == "rightArrow")
        return ShapeKind::Arrow;
    if (prst == "star4" || prst == "star5" || prst == "star6")
        return ShapeKind::Star;
    if (prst == "heart")
        return ShapeKind::Heart;
    for (std::string_view o : {"pie", "blockArc", "line", "straightConnector1", "pentagon", "homePlate", "chevron",
                               "hexagon", "trapezoid", "parallelogram", "rtTriangle", "leftArrow", "upArrow",
                               "downArrow", "upDownArrow", "leftRightArrow"})
        if (prst == o)
            return std::nullopt;
    return ShapeKind::Rectangle;
}

double preset_adjust(const El* prst_geom, std::string_view guide, double fallback) {
    const El* list = prst_geom ? prst_geom->child("a:avLst") : nullptr;
    if (!list)
        return fallback;
    for (const El* gd : list->elements()) {
        if (gd->name != "a:gd" || gd->attr("name").value_or("") != guide)
            continue;
        const auto f = gd->attr("fmla").value_or("");
        if (f.size() < 4 || !f.starts_with("val "))
            return fallback;
        const auto v = core_base::number::read(core_base::text::trim_white_space(f.substr(4)));
        if (!v || !std::isfinite(*v))
            return fallback;
        return std::clamp(*v, -1e9, 1e9);
    }
    return fallback;
}

std::vector<GraphicItem> drawing_shape_items(const El& root, const std::vector<Rgb>& theme, const ImageResolver& resolve,
                                             float width, float height) {
    std::vector<GraphicItem> out;
    const El* tree = root.find("dsp:spTree");
    if (!tree)
        return out;
    std::vector<CollectedShape> shapes;
    collect_drawing_shapes(*tree, DrawingMap{}, 0, shapes);
    const std::vector<ShapeFrame> kept = diagram_shape_frames(shapes);
    double max_x = 0, max_y = 0;
    for (const auto& [c, box] : kept) {
        for (double x : {box.x, box.x + box.cx})
            max_x = std::max(max_x, c->map.x_scale * x + c->map.x_offset);
        for (double y : {box.y, box.y + box.cy})
            max_y = std::max(max_y, c->map.y_scale * y + c->map.y_offset);
    }
    const double W = std::isfinite(width) && width > 0 ? double(width) * EMU : 0;
    const double H = std::isfinite(height) && height > 0 ? double(height) * EMU : 0;
    const double sx = max_x > 0 && W > 0 ? std::min(W / max_x, 1.0) : 1;
    const double sy = max_y > 0 && H > 0 ? H / max_y : 1;
    const double s = std::min(sx, sy), k = s / EMU;
    for (const auto& [c, box] : kept) {
        if (out.size() >= MAX_ITEMS)
            break;
        const DrawingMap pm{k * c->map.x_scale, k * c->map.x_offset, k * c->map.y_scale, k * c->map.y_offset};
        drawing_shape_to_items(*c->sp, pm, box, theme, resolve, float(s), out);
    }
    return out;
}

} // namespace scribola_docx::read
