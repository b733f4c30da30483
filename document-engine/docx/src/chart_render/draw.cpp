// The chart renderer's drawing: background, title and legend, the value
// scale, pie, doughnut, radar and cartesian plots, and the placeholder of a
// chart type it does not draw. Texts are measured by an estimate of 0.55 ×
// the size per character, lines 1.3 × the size apart.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "chart_render/scene.hpp"
#include "core_base/text.hpp"
#include "read/drawing.hpp"
#include "read/props.hpp"
#include "text_util.hpp"

namespace scribola_docx::chart_render {

namespace {

using scribola_doc::graphic::PathItem;
using scribola_doc::graphic::ShapeItem;
using scribola_doc::graphic::ShapeKind;
using scribola_doc::graphic::TextAlign;
using scribola_doc::graphic::TextItem;

// GRID colours gridlines and radar spokes, the slightly darker AXIS the axis lines and the
// placeholder's frame, WHITE the centred point labels. BLACK is what a colour lookup gives when
// the palette has no entry for it.
constexpr Rgb GRID{0xD9, 0xD9, 0xD9};
constexpr Rgb AXIS{0xBF, 0xBF, 0xBF};
constexpr Rgb WHITE{0xFF, 0xFF, 0xFF};
constexpr Rgb BLACK{0, 0, 0};
constexpr float CHAR_W = 0.55f;
constexpr float LINE_H = 1.3f;

// Measuring, fitting and wrapping all rest on this estimate, so boxes and texts agree with each
// other even where the real glyphs differ. Four characters at size 10 count as 22 wide.
float text_width(std::string_view text, float size) { return CHAR_W * size * float(char_count(text)); }

// Items are built in place (`emplace_back().item = ...`): a variant moved
// into the list trips a false -O3 warning.
void push_rect(Items& items, float x, float y, float w, float h, std::optional<Rgb> fill, std::optional<Rgb> stroke,
               float stroke_width, ShapeKind kind = ShapeKind::Rectangle) {
    // An absent fill or stroke leaves that part undrawn. For an ellipse the rectangle is its
    // bounding box, which is how the round markers of radar and scatter plots are made.
    ShapeItem s;
    s.rect = {x, y, w, h};
    s.kind = kind;
    s.fill = fill;
    s.stroke = stroke;
    s.stroke_width = stroke_width;
    items.emplace_back().item = s;
}

void push_path(Items& items, std::vector<PathSeg> segs, std::optional<Rgb> fill, std::optional<Rgb> stroke,
               float stroke_width) {
    // The segments are taken by value and moved into the item, so a caller can hand over its list,
    // or pass the same list twice as the filled radar does.
    PathItem p;
    p.segs = std::move(segs);
    p.fill = fill;
    p.stroke = stroke;
    p.stroke_width = stroke_width;
    items.emplace_back().item = std::move(p);
}

PathSeg move(double x, double y) { return PathSeg{PathSeg::Move{float(x), float(y)}}; }
PathSeg line(double x, double y) { return PathSeg{PathSeg::Line{float(x), float(y)}}; }
PathSeg close() { return PathSeg{PathSeg::Close{}}; }

void push_line(Items& items, double x0, double y0, double x1, double y1, Rgb colour) {
    push_path(items, {move(x0, y0), line(x1, y1)}, std::nullopt, colour, 0.75f);
}

// The index wraps, so with six colours entry 7 is colour 1 again. The empty palette is tested
// first because the remainder by zero is undefined.
Rgb palette_at(const ChartScene& sc, std::size_t i) { return sc.palette.empty() ? BLACK : sc.palette[i % sc.palette.size()]; }

// The colour of a series drawn as a whole.
Rgb series_colour(const ChartScene& sc, std::size_t i) {
    // A colour set on the series wins. Otherwise the index wraps at six whatever the palette's
    // length, and an index the palette does not reach gives black: with four colours, series index
    // 4 is black and index 6 takes entry 0.
    if (sc.series[i].color)
        return *sc.series[i].color;
    return sc.palette.size() > i % 6 ? sc.palette[i % 6] : BLACK;
}

// The point at angle a (clockwise from 12 o'clock) and distance d.
std::pair<double, double> polar(double cx, double cy, double d, double a) {
    // The y axis grows downwards, hence the minus before the cosine. Angle 0 gives (cx, cy - d),
    // and a quarter turn gives (cx + d, cy).
    return {cx + d * std::sin(a), cy - d * std::cos(a)};
}

bool all_absent(const Values& v) {
    // An empty list counts as all absent too, so a series without values is skipped in the same
    // way.
    return std::none_of(v.begin(), v.end(), [](const auto& x) { return x.has_value(); });
}

} // namespace

void push_text_item(Items& items, std::array<float, 4> rect, std::string text, int align, bool bold, float size,
                    Rgb color) {
    // The alignment comes in as a number: 0 is left, 1 is centred, and other values are right.
    TextItem t;
    t.rect = rect;
    t.text = std::move(text);
    t.size = size;
    t.color = color;
    t.bold = bold;
    t.align = align == 0 ? TextAlign::Left : align == 1 ? TextAlign::Center : TextAlign::Right;
    items.emplace_back().item = std::move(t);
}

std::string fit_text(std::string_view text, float max_width, float size) {
    // The number of characters that fit is the width over the estimated character width, rounded
    // down. At width 60 and size 10 that is 60 / 5.5, so 10 fit, and a text of 12 becomes its
    // first 9 and an ellipsis.
    const double c = std::floor(double(max_width) / (double(CHAR_W) * size));
    // A size of zero makes the quotient infinite or not a number, and both count as no room. The
    // cap of 1e9 keeps the conversion to an integer in range.
    const std::size_t n = std::isfinite(c) && c > 0 ? std::size_t(std::min(c, 1e9)) : 0;
    // This test comes before the one for no room, so an empty text stays empty instead of turning
    // into an ellipsis.
    if (char_count(text) <= n)
        return std::string(text);
    if (n == 0)
        return "\u2026";
    return first_chars(text, n - 1) + "\u2026";
}

// The background is read once, as the chart is read, and drawn apart: the
// chart's scene keeps it, and the placeholder of a chart of a kind we do not
// draw stands on the same background.
ChartBackground read_background(const El& chart_space, const Theme& theme) {
    // Without shape properties, or with an empty element, the chart gets a white fill and no
    // outline is read. An explicit noFill removes the fill, while a fill that yields no colour
    // falls back to white.
    const El* sp = chart_space.child("c:spPr");
    ChartBackground bg;
    bg.fill = WHITE;
    if (sp && !sp->elements().empty()) {
        if (sp->child("a:noFill"))
            bg.fill.reset();
        else
            bg.fill = first_fill_colour(sp, theme).value_or(WHITE);
        if (const El* ln = sp->child("a:ln")) {
            bg.stroke = first_fill_colour(ln, theme);
            // A missing width counts as 0.75, and the result is held between 0 and 20 so that an
            // extreme value cannot cover the chart.
            bg.width = std::clamp(read::measure_attr(*ln, "w", 12700).value_or(0.75f), 0.0f, 20.0f);
        }
    }
    return bg;
}

void draw_background(Items& items, const ChartBackground& bg, float w, float h) {
    // With neither fill nor stroke no item is added, so the list gets no invisible rectangle.
    if (!bg.fill && !bg.stroke)
        return;
    push_rect(items, 0, 0, w, h, bg.fill, bg.stroke, bg.width);
}

std::vector<LegendEntry> legend_entries(const ChartScene& sc) {
    std::vector<LegendEntry> out;
    // Pie and doughnut charts list one entry per point, because each slice has its own colour. The
    // other kinds, handled below, list one per series.
    if (sc.kind == PlotKind::Pie || sc.kind == PlotKind::Doughnut) {
        const SeriesData* first = sc.series.empty() ? nullptr : &sc.series.front();
        for (std::size_t i = 0; i < sc.points; ++i) {
            LegendEntry e;
            // A point without a category name is labelled with its number counted from 1.
            e.text = i < sc.categories.size() && !sc.categories[i].empty() ? sc.categories[i] : std::to_string(i + 1);
            // The order of choice is the point's own colour, the palette by point, the series'
            // colour, then the first palette entry. draw_pie picks its slice colours in the same
            // order, so a change here must be made there too or the swatches stop matching.
            if (first && i < first->point_colors.size() && first->point_colors[i])
                e.color = *first->point_colors[i];
            else if (sc.vary_colors)
                e.color = palette_at(sc, i);
            else if (first && first->color)
                e.color = *first->color;
            else
                e.color = palette_at(sc, 0);
            out.push_back(std::move(e));
        }
        return out;
    }
    for (std::size_t i = 0; i < sc.series.size(); ++i) {
        LegendEntry e;
        e.text = sc.series[i].name.empty() ? "Series " + std::to_string(i + 1) : sc.series[i].name;
        e.color = sc.series[i].color ? *sc.series[i].color : palette_at(sc, i);
        out.push_back(std::move(e));
    }
    if (sc.kind == PlotKind::Bar) {
        // The entries are turned round where the bars run from bottom to top, so the list reads
        // like the picture. A vertical stack of positive values has its last series on top, and
        // clustered horizontal bars place series 0 lowest in the slot.
        const bool stacked = sc.stacking != Stacking::None;
        const bool side = sc.legend == Legend::Right || sc.legend == Legend::Left;
        if ((!sc.horizontal && stacked && side) || (sc.horizontal && !stacked))
            std::reverse(out.begin(), out.end());
    }
    return out;
}

PlotRect layout_frame(Items& items, const ChartScene& sc, float w, float h) {
    // A margin of 6 is kept on each side. The title is placed first, then the legend, and what
    // neither has used is returned as the plot's rectangle. Each remaining size is held at 1 or
    // more, so later divisions never meet a zero or negative extent.
    float inner_w = std::max(w - 12, 1.0f);
    const float inner_h = std::max(h - 12, 1.0f);
    float top = 6, rem_h = inner_h, plot_x = 6;
    if (sc.title) {
        push_text_item(items, {6, 6, inner_w, 18.2f}, *sc.title, 1, true, 14);
        // The title line is 18.2 high, 1.3 times its size of 14, and 6 more separate it from what
        // follows: 6 + 18.2 + 6 = 30.2.
        top = 30.2f;
        rem_h = std::max(inner_h - 18.2f - 6, 1.0f);
    }
    auto entries = sc.legend == Legend::None ? std::vector<LegendEntry>{} : legend_entries(sc);
    if (!entries.empty()) {
        const float s = sc.text_size, lh = LINE_H * s;
        // Entries are shortened to 40 % of the inner width before they are measured, because both
        // the column and the row layout below work from the shortened widths.
        for (auto& e : entries) {
            e.text = fit_text(e.text, 0.4f * inner_w, s);
            e.width = text_width(e.text, s);
        }
        if (sc.legend == Legend::Right || sc.legend == Legend::Left) {
            // Just the entries whose whole line fits are kept. A height of 100 with lines of 13
            // takes 7, and the rest are dropped. If no line fits, nothing is drawn and the plot
            // keeps the full width.
            const double rows = std::floor(double(rem_h) / lh);
            const std::size_t count = std::min(entries.size(), std::size_t(std::max(rows, 0.0)));
            if (count > 0) {
                float w_max = 0;
                for (std::size_t i = 0; i < count; ++i)
                    w_max = std::max(w_max, entries[i].width);
                // An entry is a swatch of 7, a gap of 4 and the text, so the block is w_max + 11
                // wide. With an inner width of 200 and w_max 39, a legend on the right starts at
                // 206 - 50 = 156.
                const float x = sc.legend == Legend::Left ? 6 : inner_w + 6 - (w_max + 11);
                const float y0 = top + std::max((rem_h - lh * float(count)) / 2, 0.0f);
                for (std::size_t i = 0; i < count; ++i) {
                    const float y = y0 + lh * float(i);
                    push_rect(items, x, y + (lh - 7) / 2, 7, 7, entries[i].color, std::nullopt, 0);
                    push_text_item(items, {x + 11, y, w_max + 2, lh}, entries[i].text, 0, false, s);
                }
                // The block and a gap of 6 are taken from the plot. In the same example 144 is
                // left, so the plot runs from 6 to 150, or from 62 to 206 when the legend is on
                // the left.
                inner_w = std::max(inner_w - (w_max + 11 + 6), 1.0f);
                plot_x = sc.legend == Legend::Left ? w_max + 11 + 6 + 6 : 6;
            }
        } else {
            // A legend above or below gets at most half the remaining height, but at least one row
            // and at most three. A height of 60 with lines of 13 gives floor(30 / 13) = 2 rows.
            const std::size_t rows_max =
                std::min<std::size_t>(std::max<std::size_t>(std::size_t(std::max(std::floor(rem_h * 0.5 / lh), 0.0)), 1), 3);
            std::vector<std::vector<std::size_t>> rows;
            std::vector<float> widths;
            // Rows are filled greedily with 10 between entries. An entry too wide for the current
            // row opens a new one. Once the rows are used up, the first entry that does not fit
            // ends the legend, even if a later, shorter one would fit.
            for (std::size_t i = 0; i < entries.size(); ++i) {
                const float ew = 11 + entries[i].width;
                if (rows.empty()) {
                    rows.push_back({i});
                    widths.push_back(ew);
                } else if (widths.back() + 10 + ew <= inner_w) {
                    rows.back().push_back(i);
                    widths.back() += 10 + ew;
                } else if (rows.size() < rows_max) {
                    rows.push_back({i});
                    widths.push_back(ew);
                } else {
                    break;
                }
            }
            const float n = float(rows.size());
            // Every legend position other than left, right or top is laid out at the bottom,
            // measured upwards from the end of the free height.
            const float y0 = sc.legend == Legend::Top ? top : top + rem_h - lh * n;
            for (std::size_t r = 0; r < rows.size(); ++r) {
                const float y = y0 + lh * float(r);
                // Each row is centred by its own width, and the maximum with 0 keeps an overlong
                // row at the left margin.
                float x = std::max((inner_w - widths[r]) / 2, 0.0f) + 6;
                for (std::size_t i : rows[r]) {
                    push_rect(items, x, y + (lh - 7) / 2, 7, 7, entries[i].color, std::nullopt, 0);
                    push_text_item(items, {x + 11, y, entries[i].width + 2, lh}, entries[i].text, 0, false, s);
                    x += entries[i].width + 11 + 10;
                }
            }
            // The rows and a gap of 6 come off the height in both cases. Only a legend at the top
            // also pushes the plot down.
            const float taken = lh * n + 6;
            rem_h = std::max(rem_h - taken, 1.0f);
            if (sc.legend == Legend::Top)
                top += taken;
        }
    }
    return {plot_x, top, inner_w, rem_h};
}

// ---- value scale ----

std::vector<double> tick_values(double min, double max, double step) {
    std::vector<double> out;
    // The step test is written as a negation so that a step that is not a number is refused along
    // with zero and negative ones.
    if (!std::isfinite(min) || !std::isfinite(max) || !(step > 0))
        return out;
    // The small addition makes up for rounding: 0.3 / 0.1 comes out just below 3 and would
    // otherwise lose its last tick. The cap of 20 steps limits a fixed range with a tiny step to
    // 21 ticks.
    const double n = std::clamp(std::floor((max - min) / step + 1e-9), 0.0, 20.0);
    for (int i = 0; i <= int(n); ++i) {
        // Each tick is computed from the minimum rather than by repeated addition, so rounding
        // errors do not build up along the axis.
        const double t = min + step * i;
        if (t <= max + 1e-9)
            out.push_back(t);
    }
    return out;
}

namespace {

// The step and rounded bounds of an automatic range: the least of 1, 2, 2.5, 5
// and 10 times a power of ten that cuts it in at most 7.5 steps, and the
// bounds rounded out to that step.
AxisScale rounded_scale(double auto_min, double auto_max, std::optional<double> fixed_min,
                        std::optional<double> fixed_max) {
    // A fixed bound replaces the automatic one before the step is chosen and is later kept
    // exactly, without rounding. If the two bounds are equal, crossed or not finite, a default
    // AxisScale is returned.
    const double a = fixed_min.value_or(auto_min), b = fixed_max.value_or(auto_max);
    if (!std::isfinite(a) || !std::isfinite(b) || !(b > a))
        return {};
    // For a range of 0 to 105 the target is 14 and the base 10. The factor 1 gives 10, which is
    // too small, and 2 gives 20, so the step is 20 and the bounds become 0 and 120.
    const double target = (b - a) / 7.5;
    const double base = std::pow(10.0, std::floor(std::log10(target)));
    double step = 10 * base;
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (m * base >= target) {
            step = m * base;
            break;
        }
    // The 1e-9 keeps a bound that already lies on a multiple of the step from moving a whole step
    // outwards through a rounding error.
    const double lo = fixed_min ? *fixed_min : step * std::floor(auto_min / step + 1e-9);
    const double hi = fixed_max ? *fixed_max : step * std::ceil(auto_max / step - 1e-9);
    // Extreme values can still overflow the bounds, make the step subnormal or merge both bounds
    // into one number, so the result is tested again before use.
    if (!std::isfinite(lo) || !std::isfinite(hi) || !std::isnormal(step) || step <= 0 || !(hi > lo))
        return {};
    return {lo, hi, step};
}

} // namespace

ValueScale value_scale(const ChartScene& sc) {
    ValueScale out;
    std::vector<double> data;
    if (sc.stacking != Stacking::None) {
        // Stacked values are added up per category, positive and negative apart, as the bars are
        // stacked. The values 3, -2 and 4 contribute 7 and -2, so the scale spans the ends of the
        // stacks rather than the single values.
        for (std::size_t i = 0; i < sc.points; ++i) {
            double pos = 0, neg = 0;
            for (const auto& s : sc.series)
                if (i < s.values.size() && s.values[i])
                    (*s.values[i] >= 0 ? pos : neg) += *s.values[i];
            data.push_back(pos);
            data.push_back(neg);
        }
    } else {
        for (const auto& s : sc.series)
            for (const auto& v : s.values)
                if (v)
                    data.push_back(*v);
    }
    // Values that are not numbers are passed over, and the flag lets the first usable value set
    // both ends. With no usable value, or an infinite end, the range falls back to 0, which the
    // steps below turn into a scale from 0 to 1.2.
    double lo = 0, hi = 0;
    bool any = false;
    for (double v : data) {
        if (std::isnan(v))
            continue;
        lo = any ? std::min(lo, v) : v;
        hi = any ? std::max(hi, v) : v;
        any = true;
    }
    if (!any || !std::isfinite(lo) || !std::isfinite(hi))
        lo = hi = 0;
    std::optional<double> fmin = sc.value_axis.min, fmax = sc.value_axis.max;
    // A percent scale is pinned to 0 to 1 over any bounds set on the axis, so the values placed on
    // it are read as fractions.
    if (sc.stacking == Stacking::Percent) {
        fmin = 0;
        fmax = 1;
    }
    bool zero = true;
    // Line and scatter plots may leave zero out when all values lie on one side of it and spread
    // over less than a sixth of the largest magnitude. Values of 90 to 100 spread by 0.1 and give
    // a scale of 90 to 102, while 50 to 100 starts at 0.
    if (sc.kind == PlotKind::Line || sc.kind == PlotKind::Scatter) {
        double spread = 1;
        if (lo > 0)
            spread = (hi - lo) / hi;
        else if (hi < 0)
            spread = (hi - lo) / std::fabs(lo);
        zero = !(lo > 0 || hi < 0) || spread >= 1.0 / 6;
    }
    // When all values are equal the top is set 1 above them, so the range is never empty.
    double top = hi > lo ? hi : lo + 1;
    // The span is taken before zero is drawn in, so the padding follows the spread of the data and
    // not its distance from zero.
    const double span = top - lo;
    if (zero) {
        lo = std::min(lo, 0.0);
        top = std::max(top, 0.0);
    }
    const double pad = span * 0.05;
    // Padding of 5 % is added only below a negative bottom and above a positive top, so a scale
    // that begins at zero stays there. Values of 40 to 100 give 0 to 103, which is rounded to 0 to
    // 120 in steps of 20.
    out.value = rounded_scale(lo < 0 ? lo - pad : lo, top > 0 ? top + pad : top, fmin, fmax);
    for (double t : tick_values(out.value.min, out.value.max, out.value.step))
        out.value_ticks.push_back({t, format_number(sc.value_format, t, out.value.step)});

    if (sc.kind == PlotKind::Scatter) {
        // In a scatter plot the category axis carries the x values and gets a numeric scale of its
        // own. Zero is not forced into it, and without usable x values it covers at least 0 to 1.
        double xlo = 0, xhi = 0;
        bool seen = false;
        for (const auto& s : sc.series)
            for (const auto& v : s.x_values)
                if (v) {
                    xlo = seen ? std::min(xlo, *v) : *v;
                    xhi = seen ? std::max(xhi, *v) : *v;
                    seen = true;
                }
        if (!seen || !std::isfinite(xlo) || !std::isfinite(xhi)) {
            xlo = 0;
            xhi = 1;
        }
        const double xtop = xhi > xlo ? xhi : xlo + 1;
        const double xpad = (xtop - xlo) * 0.05;
        AxisScale x = rounded_scale(xlo < 0 ? xlo - xpad : xlo, xtop > 0 ? xtop + xpad : xtop, sc.category_axis.min,
                                    sc.category_axis.max);
        // The axis's own number format comes first, then that of the first series that has one,
        // and the general format if there is none.
        std::string code(read::general_format());
        if (sc.category_axis.number_format)
            code = *sc.category_axis.number_format;
        else
            for (const auto& s : sc.series)
                if (s.x_format) {
                    code = *s.x_format;
                    break;
                }
        for (double t : tick_values(x.min, x.max, x.step))
            out.x_ticks.push_back({t, format_value(code, sc.date1904, t, x.step)});
        // The x scale is set for scatter plots alone. PlotFrame::xpos dereferences it without a
        // test, so xpos may be called only for that kind.
        out.x = x;
    }
    return out;
}

// ---- pie, doughnut and radar ----

void arc_to_beziers(std::vector<PathSeg>& segs, double cx, double cy, double r, double a0, double a1) {
    // The arc is cut into pieces of at most a quarter turn, since one cubic fits a longer arc
    // poorly. The path must already stand at the point for a0, because only the curves are
    // appended. If a1 is below a0 the arc runs backwards.
    const double turns = std::ceil(std::fabs(a1 - a0) / (std::numbers::pi / 2));
    const int n = std::isfinite(turns) ? int(std::clamp(turns, 1.0, 16.0)) : 1;
    // This is the usual length of the control arms for a circular arc. For a quarter turn at
    // radius 10 it is 10 × 4/3 × tan(22.5°), about 5.52. A negative d makes it negative, which
    // turns the arms round for a backward arc.
    const double d = (a1 - a0) / n, k = r * 4.0 / 3.0 * std::tan(d / 4);
    for (int j = 0; j < n; ++j) {
        const double t0 = a0 + j * d, t1 = t0 + d;
        PathSeg::Cubic c;
        // The control points lie on the tangents at both ends. With angles counted clockwise from
        // the top and y pointing down, the tangent direction is (cos t, sin t).
        c.x1 = float(cx + r * std::sin(t0) + k * std::cos(t0));
        c.y1 = float(cy - r * std::cos(t0) + k * std::sin(t0));
        c.x2 = float(cx + r * std::sin(t1) - k * std::cos(t1));
        c.y2 = float(cy - r * std::cos(t1) - k * std::sin(t1));
        c.x = float(cx + r * std::sin(t1));
        c.y = float(cy - r * std::cos(t1));
        segs.push_back(PathSeg{c});
    }
}

void draw_pie(Items& items, const ChartScene& sc, const PlotRect& rc) {
    if (sc.series.empty() || sc.series.front().values.empty())
        return;
    // Only the first series is drawn, for a doughnut as well.
    const SeriesData& s = sc.series.front();
    std::vector<double> vals;
    double total = 0;
    for (const auto& v : s.values) {
        // Absent, negative and non-numeric values become 0 instead of being removed, so that index
        // i still finds the right point colour and label. Such slices are skipped when drawing.
        const double x = v && !std::isnan(*v) ? std::max(*v, 0.0) : 0.0;
        vals.push_back(x);
        total += x;
    }
    if (!(total > 0) || !std::isfinite(total))
        return;
    // The circle leaves 2 free at the edge of the shorter side, and with a radius below 1 nothing
    // is drawn.
    const double r = std::min(rc.w, rc.h) / 2.0 - 2;
    if (r < 1)
        return;
    const double cx = rc.x + rc.w / 2.0, cy = rc.y + rc.h / 2.0;
    const bool doughnut = sc.kind == PlotKind::Doughnut;
    const double inner = doughnut ? r * sc.doughnut_hole : 0;
    // Labels sit halfway across the ring of a doughnut, and at 65 % of the radius in a pie or in a
    // doughnut without a hole.
    const double label_r = doughnut && inner > 0 ? (r + inner) / 2 : 0.65 * r;
    double start = sc.first_slice_angle * std::numbers::pi / 180;
    std::vector<PointLabel> labels;
    for (std::size_t i = 0; i < vals.size(); ++i) {
        if (!(vals[i] > 0))
            continue;
        // A slice's sweep is its share of the total. The values 1 and 3 give 90 and 270 degrees,
        // and the second slice starts where the first ends.
        const double end = start + vals[i] / total * 2 * std::numbers::pi;
        std::vector<PathSeg> segs;
        // A ring piece follows the outer arc forwards, steps in to the inner radius at the end
        // angle and returns along the inner arc. The reversed angles in the second arc call keep
        // the outline from crossing itself. A pie slice starts at the centre instead.
        if (doughnut) {
            auto [x0, y0] = polar(cx, cy, r, start);
            segs.push_back(move(x0, y0));
            arc_to_beziers(segs, cx, cy, r, start, end);
            auto [x1, y1] = polar(cx, cy, inner, end);
            segs.push_back(line(x1, y1));
            arc_to_beziers(segs, cx, cy, inner, end, start);
        } else {
            segs.push_back(move(cx, cy));
            auto [x0, y0] = polar(cx, cy, r, start);
            segs.push_back(line(x0, y0));
            arc_to_beziers(segs, cx, cy, r, start, end);
        }
        segs.push_back(close());
        Rgb fill;
        if (i < s.point_colors.size() && s.point_colors[i])
            fill = *s.point_colors[i];
        else if (sc.vary_colors)
            fill = palette_at(sc, i);
        else if (s.color)
            fill = *s.color;
        else
            fill = palette_at(sc, 0);
        push_path(items, std::move(segs), fill, std::nullopt, 0);
        if (auto text = point_label_text(s, i)) {
            auto [lx, ly] = polar(cx, cy, label_r, (start + end) / 2);
            // Labels are gathered and drawn after the last slice, since a later slice would
            // otherwise paint over them.
            labels.push_back({std::move(*text), float(lx), float(ly), true});
        }
        start = end;
    }
    draw_point_labels(items, labels, false, sc.text_size);
}

void draw_radar(Items& items, const ChartScene& sc, const PlotRect& rc) {
    // The space for the category labels is settled first, then the radius, then the scale. Rings,
    // spokes and series follow, and the texts come last so that they lie on top.
    const float s = sc.text_size, h = LINE_H * s;
    const std::size_t P = sc.points;
    if (P == 0)
        return;
    const bool any_label =
        std::any_of(sc.categories.begin(), sc.categories.end(), [](const std::string& c) { return !c.empty(); });
    double zone = 0, room = 0;
    if (any_label) {
        float widest = 0;
        for (const auto& c : sc.categories)
            widest = std::max(widest, text_width(c, s));
        // The labels beside the circle get the widest text or a quarter of the width, whichever is
        // less, plus 6 of spacing. Those above and below get one line plus 4.
        zone = std::min(double(widest), rc.w * 0.25) + 4 + 2;
        room = h + 4;
    }
    // The tighter direction decides. An area of 300 × 200 with a zone of 61 and a room of 17 gives
    // min(89, 83) - 2 = 81. Below 8 the plot is left out.
    const double R = std::min(rc.w / 2.0 - zone, rc.h / 2.0 - room) - 2;
    if (!(R >= 8))
        return;
    const ValueScale scale = value_scale(sc);
    const double lo = scale.value.min, hi = scale.value.max;
    // The value's share of the radius is clamped, so a value outside a fixed axis range stays on
    // the centre or the outer ring. An empty scale puts everything at the centre.
    auto frac = [&](double v) { return hi > lo ? std::clamp((v - lo) / (hi - lo), 0.0, 1.0) : 0.0; };
    const double cx = rc.x + rc.w / 2.0, cy = rc.y + rc.h / 2.0;
    auto angle = [&](std::size_t i) { return 2 * std::numbers::pi * double(i) / double(P); };
    const auto ticks = tick_values(lo, hi, scale.value.step);
    if (sc.value_axis.gridlines)
        for (std::size_t t = 1; t < ticks.size(); ++t) {
            std::vector<PathSeg> segs;
            for (std::size_t i = 0; i < P; ++i) {
                auto [x, y] = polar(cx, cy, R * frac(ticks[t]), angle(i));
                segs.push_back(i == 0 ? move(x, y) : line(x, y));
            }
            segs.push_back(close());
            push_path(items, std::move(segs), std::nullopt, GRID, 0.75f);
        }
    // The spokes are drawn even when the gridlines are off.
    for (std::size_t i = 0; i < P; ++i) {
        auto [x, y] = polar(cx, cy, R, angle(i));
        push_line(items, cx, cy, x, y, GRID);
    }
    std::vector<PointLabel> labels;
    for (std::size_t k = 0; k < sc.series.size(); ++k) {
        const SeriesData& ser = sc.series[k];
        if (all_absent(ser.values))
            continue;
        const Rgb colour = ser.color ? *ser.color : palette_at(sc, k);
        std::vector<PathSeg> poly;
        std::vector<std::pair<double, double>> at(P);
        for (std::size_t i = 0; i < P; ++i) {
            // An absent value is placed at the scale's minimum, the centre, so the polygon stays
            // closed with one corner per category. The marker loop below tests the value itself,
            // so such a corner gets no marker.
            const double v = i < ser.values.size() && ser.values[i] ? *ser.values[i] : lo;
            at[i] = polar(cx, cy, R * frac(v), angle(i));
            poly.push_back(i == 0 ? move(at[i].first, at[i].second) : line(at[i].first, at[i].second));
        }
        poly.push_back(close());
        // Fill and outline are two separate items, so an outline is drawn whether or not the radar
        // is filled.
        if (sc.radar_filled)
            push_path(items, poly, colour, std::nullopt, 0);
        push_path(items, poly, std::nullopt, colour, ser.line_width);
        if (sc.radar_markers)
            for (std::size_t i = 0; i < P && i < ser.values.size(); ++i)
                if (ser.values[i])
                    push_rect(items, float(at[i].first - 2.5), float(at[i].second - 2.5), 5, 5, colour, std::nullopt, 0,
                              ShapeKind::Ellipse);
        for (std::size_t i = 0; i < P; ++i)
            if (auto text = point_label_text(ser, i))
                labels.push_back({std::move(*text), float(at[i].first), float(at[i].second), false});
    }
    draw_point_labels(items, labels, false, s);
    if (!sc.value_axis.deleted)
        for (double t : ticks) {
            const std::string text = format_number(sc.value_format, t, scale.value.step);
            const float w = text_width(text, s) + 4;
            // Tick labels end 2 to the left of the upright spoke, right-aligned and centred on the
            // height of their ring.
            push_text_item(items, {float(cx - 2 - w), float(cy - R * frac(t) - h / 2), w, h}, text, 2, false, s);
        }
    if (any_label)
        for (std::size_t i = 0; i < P && i < sc.categories.size(); ++i) {
            if (sc.categories[i].empty())
                continue;
            const double a = angle(i);
            const std::string text = fit_text(sc.categories[i], float(zone - 4), s);
            auto [ax, ay] = polar(cx, cy, R + 4, a);
            const double sn = std::sin(a);
            // The side of the circle decides the alignment, so labels grow away from it. With four
            // categories, index 1 is left-aligned on the right and index 3 right-aligned on the
            // left, while 0 and 2 are centred above and below.
            if (sn > 0.2) {
                push_text_item(items, {float(ax), float(ay - h / 2), float(zone - 4), h}, text, 0, false, s);
            } else if (sn < -0.2) {
                push_text_item(items, {float(ax - (zone - 4)), float(ay - h / 2), float(zone - 4), h}, text, 2, false, s);
            } else {
                const float w = std::max(text_width(text, s) + 4, 1.0f);
                const double y = std::cos(a) > 0 ? ay - h : ay;
                push_text_item(items, {float(ax - w / 2), float(y), w, h}, text, 1, false, s);
            }
        }
}

// ---- cartesian plots ----

void draw_point_labels(Items& items, const std::vector<PointLabel>& labels, bool horizontal, float size) {
    // The point means something different in each case. A centred label lies on it in white, one
    // for horizontal bars starts 2 to its right, and any other stands directly above it.
    const float h = LINE_H * size;
    for (const auto& l : labels) {
        const float w = text_width(l.text, size) + 4;
        if (l.centred)
            push_text_item(items, {l.x - w / 2, l.y - h / 2, w, h}, l.text, 1, false, size, WHITE);
        else if (horizontal)
            push_text_item(items, {l.x + 2, l.y - h / 2, w, h}, l.text, 0, false, size);
        else
            push_text_item(items, {l.x - w / 2, l.y - h, w, h}, l.text, 1, false, size);
    }
}

namespace {

std::vector<std::string> wrap_label(std::string_view text, float width, float size) {
    std::vector<std::string> lines;
    // Words are joined as long as the line fits. At width 60 and size 10, "North East Region"
    // gives "North East" (55) and "Region". A single word wider than the limit keeps its own line
    // uncut.
    for (std::string_view word : white_space_words(text)) {
        std::string w(word);
        if (!lines.empty() && text_width(lines.back() + " " + w, size) <= width)
            lines.back() += " " + w;
        else
            lines.push_back(std::move(w));
    }
    // A blank label still gives one empty line, so the result is never empty, and text beyond
    // three lines is dropped.
    if (lines.empty())
        lines.emplace_back();
    if (lines.size() > 3)
        lines.resize(3);
    return lines;
}

} // namespace

namespace {

// A cartesian plot being drawn: the scene and its value scale, the plot area
// inside the rectangle left for it, the wrapped category labels, and the
// mapping of values and categories to positions in the area.
struct PlotFrame {
    // The frame refers to the scene and the scale without copying them, so both must outlive it.
    // The geometry fields start at 0 and are filled in step by step by draw_cartesian_plot; the
    // position methods give meaningful results only after place_plot_area has returned true.
    PlotFrame(const ChartScene& scene, const ValueScale& value_scale)
        : sc(scene), scale(value_scale), P(scene.points), s(scene.text_size), lh(LINE_H * scene.text_size),
          bars(scene.kind == PlotKind::Bar), scatter(scene.kind == PlotKind::Scatter),
          horizontal(bars && scene.horizontal), stacked(scene.stacking != Stacking::None) {}

    const ChartScene& sc;
    const ValueScale& scale;
    std::size_t P;
    float s, lh;
    bool bars, scatter, horizontal, stacked;
    float gutter = 0; // room for the labels left of the plot
    float slot = 0;   // the share of one category
    std::vector<std::vector<std::string>> wrapped;
    // Starting at 1 reserves one label line below the plot even when there are no category names.
    std::size_t max_lines = 1;
    float widest_line = 0;
    // One category label is drawn for every label_step categories when they would otherwise
    // overlap.
    std::size_t label_step = 1;
    float left = 0, ptop = 0, width = 0, height = 0, pbottom = 0;

    static double fraction(double v, double lo, double hi) {
        // The share is clamped, so a value beyond a fixed bound is drawn at the edge of the plot:
        // on a scale of 0 to 100, 130 gives 1. An empty range gives 0 instead of a division by
        // zero.
        return hi > lo ? std::clamp((v - lo) / (hi - lo), 0.0, 1.0) : 0.0;
    }
    double vpos(double v) const {
        const double vmin = scale.value.min, vmax = scale.value.max;
        // Values run to the right for horizontal bars and upwards otherwise. On a scale of 0 to
        // 120, with the bottom at 200 and a height of 150, the value 30 lies at 200 - 37.5 =
        // 162.5.
        return horizontal ? left + fraction(v, vmin, vmax) * width : pbottom - fraction(v, vmin, vmax) * height;
    }
    double xpos(double v) const { return left + fraction(v, scale.x->min, scale.x->max) * width; }
    double cat_x(std::size_t i) const {
        // With mid_cat the first and last categories lie on the plot's edges, otherwise each is
        // centred in its slot. At width 300 and four categories that is 0, 100, 200, 300 against
        // 37.5, 112.5, 187.5, 262.5. A single category is tested apart because P - 1 would be 0.
        if (sc.value_axis.mid_cat)
            return P == 1 ? left + width / 2.0 : left + width * double(i) / double(P - 1);
        return left + (double(i) + 0.5) * slot;
    }
};

// The left gutter: the category labels of horizontal bars, else the value
// tick labels.
float plot_left_gutter(const PlotFrame& pf, const PlotRect& rc) {
    // This needs only texts and tick labels, so it can run before the plot area is known. Category
    // names may take at most 40 % of the width and are wrapped to that later, while tick labels
    // get the width they need. The extra 4 separates text and plot.
    const ChartScene& sc = pf.sc;
    float gutter = 0;
    if (pf.horizontal) {
        if (!sc.category_axis.deleted) {
            float widest = 0;
            for (const auto& c : sc.categories)
                widest = std::max(widest, text_width(c, pf.s));
            gutter = std::min(widest, 0.4f * rc.w) + 4;
        }
    } else if (!sc.value_axis.deleted) {
        float widest = 0;
        for (const auto& t : pf.scale.value_ticks)
            widest = std::max(widest, text_width(t.label, pf.s));
        gutter = widest + 4;
    }
    return gutter;
}

// Category labels wrapped to their slot, or to the gutter beside
// horizontal bars.
void wrap_category_labels(PlotFrame& pf) {
    // Returning early leaves the wrapped list empty, so no category texts are drawn from it and
    // max_lines keeps its 1.
    if (pf.scatter || pf.sc.category_axis.deleted)
        return;
    // The gutter, or for upright plots the slot, must be set before this runs. The line count then
    // decides the bottom margin, and the widest line how many labels are skipped.
    const float wrap_w = pf.horizontal ? pf.gutter - 4 : pf.slot;
    for (const auto& c : pf.sc.categories) {
        pf.wrapped.push_back(wrap_label(c, wrap_w, pf.s));
        pf.max_lines = std::max(pf.max_lines, pf.wrapped.back().size());
        for (const auto& l : pf.wrapped.back())
            pf.widest_line = std::max(pf.widest_line, text_width(l, pf.s));
    }
}

// The bottom and top margins, then the plot area; false when it is too
// small to draw in.
bool place_plot_area(PlotFrame& pf, const PlotRect& rc) {
    const ChartScene& sc = pf.sc;
    float bottom = 0, top = 0;
    if (pf.horizontal) {
        bottom = sc.value_axis.deleted ? 0 : pf.lh + 4;
    } else if (pf.scatter) {
        bottom = sc.category_axis.deleted ? 0 : pf.lh + 4;
        top = sc.value_axis.deleted ? 0 : 0.65f * pf.s;
    } else {
        bottom = sc.category_axis.deleted ? 0 : pf.lh * float(pf.max_lines) + 4;
        // Half a text line, 0.65 of the size, is kept free above the plot because the label of the
        // topmost tick is centred on the upper edge.
        top = sc.value_axis.deleted ? 0 : 0.65f * pf.s;
        // The step is the number of slots the widest line covers, rounded up. A line of 90 over
        // slots of 40 gives 3, so categories 0, 3, 6 and so on are labelled.
        const double st = std::ceil(double(pf.widest_line) / pf.slot);
        pf.label_step = std::isfinite(st) && st > 1 ? std::size_t(std::min(st, 1e9)) : 1;
    }
    pf.left = rc.x + pf.gutter, pf.ptop = rc.y + top, pf.width = rc.w - pf.gutter, pf.height = rc.h - top - bottom;
    if (pf.width < 1 || pf.height < 1)
        return false;
    pf.pbottom = pf.ptop + pf.height;
    // Only now is the height known that horizontal bars divide among their categories. This
    // replaces the slot taken from the width.
    if (pf.horizontal)
        pf.slot = std::max(pf.height, 1.0f) / float(pf.P);
    return true;
}

// Gridlines: one per value tick, across the plot.
void draw_value_gridlines(Items& items, const PlotFrame& pf) {
    if (!pf.sc.value_axis.gridlines)
        return;
    for (const auto& t : pf.scale.value_ticks) {
        const double p = pf.vpos(t.value);
        if (pf.horizontal)
            push_line(items, p, pf.ptop, p, pf.pbottom, GRID);
        else
            push_line(items, pf.left, p, pf.left + pf.width, p, GRID);
    }
}

// Areas: each series filled down to the one below it when stacked, else to
// the axis.
void draw_area_series(Items& items, const PlotFrame& pf, std::vector<PointLabel>& labels) {
    const ChartScene& sc = pf.sc;
    const std::size_t P = pf.P;
    const bool stacked = pf.stacked;
    // base holds the height reached so far in each category. Absent values count as 0, so a gap in
    // one series leaves those above it unshifted.
    std::vector<double> base(P, 0.0);
    for (std::size_t k = 0; k < sc.series.size(); ++k) {
        const SeriesData& ser = sc.series[k];
        if (all_absent(ser.values))
            continue;
        std::vector<double> tops(P);
        for (std::size_t i = 0; i < P; ++i) {
            const double v = i < ser.values.size() && ser.values[i] ? *ser.values[i] : 0.0;
            tops[i] = stacked ? base[i] + v : v;
        }
        // The outline runs left to right along the new tops and back along the old ones. With 3
        // and 2 stacked, the second band lies between 3 and 5. Without stacking the lower edge is
        // the value 0.
        const std::vector<double> old = stacked ? base : std::vector<double>(P, 0.0);
        std::vector<PathSeg> segs;
        for (std::size_t i = 0; i < P; ++i)
            segs.push_back(i == 0 ? move(pf.cat_x(i), pf.vpos(tops[i])) : line(pf.cat_x(i), pf.vpos(tops[i])));
        for (std::size_t i = P; i-- > 0;)
            segs.push_back(line(pf.cat_x(i), pf.vpos(old[i])));
        segs.push_back(close());
        push_path(items, std::move(segs), series_colour(sc, k), std::nullopt, 0);
        for (std::size_t i = 0; i < P; ++i)
            if (auto text = point_label_text(ser, i))
                labels.push_back(
                    {std::move(*text), float(pf.cat_x(i)), float((pf.vpos(old[i]) + pf.vpos(tops[i])) / 2), true});
        if (stacked)
            base = tops;
    }
}

// Lines: one path per series, broken where a value is absent.
void draw_line_series(Items& items, const PlotFrame& pf, std::vector<PointLabel>& labels) {
    const ChartScene& sc = pf.sc;
    const std::size_t P = pf.P;
    // run sums the stacked values per category over the series. An absent value adds nothing and
    // sets the gap flag, so the next present value starts a new piece of the line with a move.
    std::vector<double> run(P, 0.0);
    for (std::size_t k = 0; k < sc.series.size(); ++k) {
        const SeriesData& ser = sc.series[k];
        std::vector<PathSeg> segs;
        bool gap = true;
        for (std::size_t i = 0; i < P; ++i) {
            if (i >= ser.values.size() || !ser.values[i]) {
                gap = true;
                continue;
            }
            double v = *ser.values[i];
            // The sum is updated and used as the point's value at once: after 3, a second series
            // with 2 is drawn at 5.
            if (pf.stacked)
                v = run[i] += v;
            const double x = pf.cat_x(i), y = pf.vpos(v);
            segs.push_back(gap ? move(x, y) : line(x, y));
            gap = false;
            if (auto text = point_label_text(ser, i))
                labels.push_back({std::move(*text), float(x), float(y), false});
        }
        if (!segs.empty())
            push_path(items, std::move(segs), std::nullopt, series_colour(sc, k), ser.line_width);
    }
}

// Bars: side by side in their slot (overlapping as set), or stacked with
// positive and negative values apart.
void draw_bar_series(Items& items, const PlotFrame& pf, std::vector<PointLabel>& labels) {
    const ChartScene& sc = pf.sc;
    const std::size_t P = pf.P;
    const bool stacked = pf.stacked, horizontal = pf.horizontal;
    const double slot = pf.slot;
    const double n = stacked ? 1.0 : double(std::max<std::size_t>(sc.series.size(), 1));
    const double overlap = stacked ? 0.0 : sc.overlap;
    // The slot holds n bars, less their overlaps, and a gap of gap_width bar thicknesses. With a
    // slot of 100, two bars, an overlap of 0.5 and a gap of 1.5, each is 100 / 3 = 33.3 thick, and
    // the offset of 25 centres the pair.
    const double thick = slot / (sc.gap_width + n - overlap * (n - 1));
    const double offset = (slot - (n - overlap * (n - 1)) * thick) / 2;
    std::vector<double> pos_run(P, 0.0), neg_run(P, 0.0);
    // If zero lies outside the scale, vpos clamps it and the bars start at the nearer edge of the
    // plot.
    const double zero = pf.vpos(0);
    for (std::size_t k = 0; k < sc.series.size(); ++k) {
        const SeriesData& ser = sc.series[k];
        // Stacked bars share one place. For horizontal bars the index is counted backwards because
        // y grows downwards, which puts the first series lowest in its slot.
        const double bar_k = stacked ? 0.0 : horizontal ? n - 1 - double(k) : double(k);
        for (std::size_t j = 0; j < P; ++j) {
            if (j >= ser.values.size() || !ser.values[j])
                continue;
            const double v = *ser.values[j];
            double from = 0, to = v;
            if (stacked) {
                // The reference picks the running sum for the value's sign and is then moved on.
                // The values 5, -2 and 3 give bars from 0 to 5, 0 to -2 and 5 to 8.
                double& r = v >= 0 ? pos_run[j] : neg_run[j];
                from = r;
                to = r + v;
                r = to;
            }
            const double a = stacked ? pf.vpos(from) : zero, b = pf.vpos(to);
            // Horizontal bars place the first category at the bottom and go upwards.
            // draw_category_labels counts from the bottom in the same way, so names and bars stay
            // together.
            const double slot_start = horizontal ? pf.pbottom - double(j + 1) * pf.slot : pf.left + double(j) * pf.slot;
            const double across = slot_start + offset + bar_k * thick * (1 - overlap);
            std::vector<PathSeg> segs;
            if (horizontal) {
                segs = {move(a, across), line(b, across), line(b, across + thick), line(a, across + thick), close()};
            } else {
                segs = {move(across, a), line(across + thick, a), line(across + thick, b), line(across, b), close()};
            }
            Rgb fill;
            if (j < ser.point_colors.size() && ser.point_colors[j])
                fill = *ser.point_colors[j];
            else if (sc.vary_colors)
                fill = palette_at(sc, j);
            else
                fill = series_colour(sc, k);
            push_path(items, std::move(segs), fill, std::nullopt, 0);
            if (auto text = point_label_text(ser, j)) {
                // In a stack the label is centred inside its bar, since the bar's end touches the
                // next one. Otherwise it goes at the bar's end.
                const double mid = across + thick / 2, along = stacked ? (a + b) / 2 : b;
                if (horizontal)
                    labels.push_back({std::move(*text), float(along), float(mid), stacked});
                else
                    labels.push_back({std::move(*text), float(mid), float(along), stacked});
            }
        }
    }
}

// Scatter: points joined by a line, or markers.
void draw_scatter_series(Items& items, const PlotFrame& pf, std::vector<PointLabel>& labels) {
    const ChartScene& sc = pf.sc;
    for (std::size_t k = 0; k < sc.series.size(); ++k) {
        const SeriesData& ser = sc.series[k];
        const Rgb colour = series_colour(sc, k);
        std::vector<PathSeg> segs;
        bool gap = true;
        for (std::size_t i = 0; i < pf.P; ++i) {
            // A point needs both its x and its y value, and a missing one breaks the line as in a
            // line plot.
            const bool ok = i < ser.values.size() && ser.values[i] && i < ser.x_values.size() && ser.x_values[i];
            if (!ok) {
                gap = true;
                continue;
            }
            const double x = pf.xpos(*ser.x_values[i]), y = pf.vpos(*ser.values[i]);
            if (ser.line_visible) {
                segs.push_back(gap ? move(x, y) : line(x, y));
                gap = false;
            } else {
                // Without a line each point becomes a dot of 6 centred on it. No segments are
                // collected then, so no path is added below.
                push_rect(items, float(x - 3), float(y - 3), 6, 6, colour, std::nullopt, 0, ShapeKind::Ellipse);
            }
            // The label is raised by 3, the dot's radius, so it stands clear of the marker.
            if (auto text = point_label_text(ser, i))
                labels.push_back({std::move(*text), float(x), float(y - 3), false});
        }
        if (!segs.empty())
            push_path(items, std::move(segs), std::nullopt, colour, ser.line_width);
    }
}

// The series, by the plot's kind.
void draw_plot_series(Items& items, const PlotFrame& pf, std::vector<PointLabel>& labels) {
    // Each of these adds its shapes to the items but only collects its labels, which the caller
    // draws after the axes.
    if (pf.sc.kind == PlotKind::Area)
        draw_area_series(items, pf, labels);
    else if (pf.sc.kind == PlotKind::Line)
        draw_line_series(items, pf, labels);
    else if (pf.bars)
        draw_bar_series(items, pf, labels);
    else if (pf.scatter)
        draw_scatter_series(items, pf, labels);
}

// The category axis line, the plot border and the value axis line.
void draw_plot_axes(Items& items, const PlotFrame& pf) {
    const ChartScene& sc = pf.sc;
    const float left = pf.left, ptop = pf.ptop, width = pf.width, pbottom = pf.pbottom;
    // The axis lines lie on the plot's edges, also when the scale reaches below zero. For
    // horizontal bars the two axes change places.
    if (!sc.category_axis.deleted && sc.category_axis.line_visible) {
        if (pf.horizontal)
            push_line(items, left, ptop, left, pbottom, AXIS);
        else
            push_line(items, left, pbottom, left + width, pbottom, AXIS);
    }
    if (sc.plot_border)
        push_path(items, {move(left, ptop), line(left + width, ptop), line(left + width, pbottom), line(left, pbottom), close()},
                  std::nullopt, *sc.plot_border, 0.75f);
    if (!sc.value_axis.deleted && sc.value_axis.line_visible) {
        if (pf.horizontal)
            push_line(items, left, pbottom, left + width, pbottom, AXIS);
        else
            push_line(items, left, ptop, left, pbottom, AXIS);
    }
}

// Value tick labels: below horizontal bars, else in the gutter.
void draw_value_tick_labels(Items& items, const PlotFrame& pf, const PlotRect& rc) {
    if (pf.sc.value_axis.deleted)
        return;
    const float s = pf.s, lh = pf.lh;
    for (const auto& t : pf.scale.value_ticks) {
        if (pf.horizontal) {
            const float w = text_width(t.label, s) + 4;
            push_text_item(items, {float(pf.vpos(t.value) - w / 2), pf.pbottom + 2, w, lh}, t.label, 1, false, s);
        } else {
            // The box spans the gutter without its spacing of 4 and is raised by half a line, 6.5
            // at size 10, so the right-aligned text is centred on its tick.
            push_text_item(items, {rc.x, float(pf.vpos(t.value) - 0.65 * s), pf.gutter - 4, lh}, t.label, 2, false, s);
        }
    }
}

// Category labels: the horizontal value ticks of a scatter plot, the
// wrapped labels in the gutter beside horizontal bars, else under every
// label_step-th slot.
void draw_category_labels(Items& items, const PlotFrame& pf, const PlotRect& rc) {
    if (pf.sc.category_axis.deleted)
        return;
    const float s = pf.s, lh = pf.lh, pbottom = pf.pbottom;
    if (pf.scatter) {
        for (const auto& t : pf.scale.x_ticks) {
            const float w = text_width(t.label, s) + 4;
            push_text_item(items, {float(pf.xpos(t.value) - w / 2), pbottom + 2, w, lh}, t.label, 1, false, s);
        }
        return;
    }
    // Names beyond the number of points are ignored, and points without a name stay unlabelled.
    for (std::size_t i = 0; i < pf.wrapped.size() && i < pf.P; ++i) {
        const auto& lines = pf.wrapped[i];
        if (pf.horizontal) {
            const double centre = pbottom - (double(i) + 0.5) * pf.slot;
            // The block of lines is centred on the middle of the slot: two lines of 13 start 13
            // above it.
            const double y0 = centre - double(lines.size()) * lh / 2;
            for (std::size_t k = 0; k < lines.size(); ++k)
                push_text_item(items, {rc.x, float(y0 + k * lh), pf.gutter - 4, lh}, lines[k], 2, false, s);
        } else if (i % pf.label_step == 0) {
            const double x = pf.cat_x(i) - pf.slot / 2;
            for (std::size_t k = 0; k < lines.size(); ++k)
                push_text_item(items, {float(x), pbottom + 2 + float(k) * lh, pf.slot, lh}, lines[k], 1, false, s);
        }
    }
}

} // namespace

void draw_cartesian_plot(Items& items, const ChartScene& sc, const PlotRect& rc) {
    // Leaving here when there are no points protects the divisions by P in the slot widths below.
    if (sc.points == 0)
        return;
    const ValueScale scale = value_scale(sc);
    PlotFrame pf(sc, scale);
    // Each step needs the one before. The tick labels give the gutter, the gutter the slot, the
    // slot the wrapping, and the wrapped lines the margins of the plot area.
    pf.gutter = plot_left_gutter(pf, rc);
    // Categories share the plot's width; horizontal bars share its height
    // instead (set once the height is known).
    pf.slot = std::max(rc.w - pf.gutter, 1.0f) / float(pf.P);
    wrap_category_labels(pf);
    if (!place_plot_area(pf, rc))
        return;
    // The order of these calls is the order of painting: gridlines lie under the series, and the
    // axes and all labels over them.
    draw_value_gridlines(items, pf);
    std::vector<PointLabel> labels;
    draw_plot_series(items, pf, labels);
    draw_plot_axes(items, pf);
    draw_point_labels(items, labels, pf.horizontal, pf.s);
    draw_value_tick_labels(items, pf, rc);
    draw_category_labels(items, pf, rc);
}

// ---- the entry ----

namespace {

std::string_view placeholder_name(std::string_view el) {
    // The names are compared with their prefix, and an unlisted kind is called just "Chart".
    if (el == "c:surfaceChart" || el == "c:surface3DChart")
        return "Surface chart";
    if (el == "c:bubbleChart")
        return "Bubble chart";
    if (el == "c:line3DChart")
        return "3-D line chart";
    if (el == "c:area3DChart")
        return "3-D area chart";
    if (el == "c:stockChart")
        return "Stock chart";
    if (el == "c:ofPieChart")
        return "Pie of pie chart";
    if (el == "c:bar3DChart")
        return "3-D bar chart";
    if (el == "c:pie3DChart")
        return "3-D pie chart";
    return "Chart";
}

bool drawable(std::string_view n) {
    // The 3-D kinds are not in this list, so a chart made only of them gets the placeholder.
    return n == "c:barChart" || n == "c:lineChart" || n == "c:areaChart" || n == "c:pieChart" ||
           n == "c:doughnutChart" || n == "c:scatterChart" || n == "c:radarChart";
}

// A chart of a kind we do not draw: its background, frame and title, and
// the kind's name with "(not supported yet)"; none when it has no plot at all
// or one that is drawn.
std::optional<ChartPlaceholder> read_placeholder(const El& chart_space, const Theme& theme) {
    const El* chart = chart_space.child("c:chart");
    const El* area = chart ? chart->child("c:plotArea") : nullptr;
    if (!area)
        return std::nullopt;
    const El* plot = nullptr;
    // The scan goes on after the first unsupported plot, because a drawable one further on still
    // rules out the placeholder. The first unsupported plot gives the name.
    for (const El* c : area->elements()) {
        if (drawable(c->name))
            return std::nullopt;
        if (!plot && c->name.size() >= 5 && c->name.ends_with("Chart"))
            plot = c;
    }
    if (!plot)
        return std::nullopt;
    ChartPlaceholder out;
    out.text_size = chart_text_size(chart_space);
    // The series are read only for the title, which takes the first series' name and the number of
    // series into account.
    auto series = read_series_list(*plot, false, theme);
    out.title = chart_title(*chart, series.empty() ? std::string_view{} : series.front().name, series.size());
    out.message = std::string(placeholder_name(plot->name)) + " (not supported yet)";
    return out;
}

void draw_placeholder(Items& items, const ChartPlaceholder& ph, const ChartBackground& bg, float w, float h) {
    draw_background(items, bg, w, h);
    // The frame is drawn even if the background already has an outline. The title then takes the
    // same place and height as in layout_frame.
    push_rect(items, 0, 0, w, h, std::nullopt, AXIS, 0.75f);
    const float inner_w = std::max(w - 12, 1.0f);
    float top = 6, space = std::max(h - 12, 1.0f);
    if (ph.title) {
        push_text_item(items, {6, 6, inner_w, 18.2f}, *ph.title, 1, true, 14);
        top = 30.2f;
        space = std::max(space - 18.2f - 6, 1.0f);
    }
    const std::string message = fit_text(ph.message, std::max(w - 12, 1.0f), ph.text_size);
    const float line_h = LINE_H * ph.text_size;
    // The message is centred in the space left. At a height of 100 without a title and a text size
    // of 10, it starts at 6 + (88 - 13) / 2 = 43.5. If the line is higher than the space, it
    // starts at the top.
    push_text_item(items, {6, top + std::max((space - line_h) / 2, 0.0f), std::max(w - 12, 1.0f), line_h}, message, 1,
                   false, ph.text_size);
}

} // namespace

std::shared_ptr<const ChartDrawing> read_chart(const El& chart_space, const Theme& theme) {
    // The result holds a scene, or else a placeholder, or neither when there is nothing to show.
    // The background is read only for the first two. Sizes play no part here, so one result can be
    // drawn at several sizes.
    auto out = std::make_shared<ChartDrawing>();
    out->scene = read_scene(chart_space, theme);
    if (!out->scene)
        out->placeholder = read_placeholder(chart_space, theme);
    if (out->scene || out->placeholder)
        out->background = read_background(chart_space, theme);
    return out;
}

void draw_chart(Items& items, const ChartDrawing& chart, float width, float height) {
    // Sizes that are zero, negative or not finite add no items at all.
    if (!std::isfinite(width) || !std::isfinite(height) || !(width > 0) || !(height > 0))
        return;
    if (!chart.scene) {
        if (chart.placeholder)
            draw_placeholder(items, *chart.placeholder, chart.background, width, height);
        return;
    }
    const ChartScene& scene = *chart.scene;
    draw_background(items, chart.background, width, height);
    // Title and legend are added at this point, after the background, and the plot gets only the
    // rectangle that remains.
    const PlotRect rect = layout_frame(items, scene, width, height);
    switch (scene.kind) {
    case PlotKind::Pie:
    case PlotKind::Doughnut: draw_pie(items, scene, rect); break;
    case PlotKind::Radar: draw_radar(items, scene, rect); break;
    // Bar, line, area and scatter plots share this path and are told apart again in
    // draw_plot_series.
    default: draw_cartesian_plot(items, scene, rect); break;
    }
}

void render_chart(Items& items, const El& chart_space, const Theme& theme, float width, float height) {
    // draw_chart makes the same test, but making it here first saves reading a chart that cannot
    // be drawn.
    if (!std::isfinite(width) || !std::isfinite(height) || !(width > 0) || !(height > 0))
        return;
    draw_chart(items, *read_chart(chart_space, theme), width, height);
}

} // namespace scribola_docx::chart_render
