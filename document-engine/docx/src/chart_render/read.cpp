// What the chart renderer reads of a chart part: axes, caches, the title,
// the series, and the scene it draws from. Only cached and literal data is
// used; formulas and embedded workbooks are never evaluated.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "chart_render/scene.hpp"
#include "core_base/number.hpp"
#include "core_base/text.hpp"
#include "read/drawing.hpp"
#include "read/props.hpp"

namespace scribola_docx::chart_render {

namespace {

// Turns the XML tree of a chart part into the ChartScene that is drawn. read_scene drives it: it
// picks the first plot of a supported kind, reads the series and categories from their caches,
// brings them to a common point count, and then settles labels, stacking, axes and style. The
// order matters, as labels keep the values from before percent stacking and the value format
// depends on the stacking and axes. Faulty or absent input mostly becomes a gap or a default; only
// a chart with no plot area, supported plot or series gives no scene. Caps on depth, points and
// series bound the work a file can cause.
constexpr std::size_t MAX_DEPTH = 256;
constexpr std::size_t MAX_LABEL = 200;

std::string_view trimmed(std::string_view s) { return core_base::text::trim_white_space(s); }

// Text that is no number, or a number that is not finite, gives nothing, so later sums and scaling
// start from finite values.
std::optional<double> finite_number(std::string_view text) {
    const auto d = core_base::number::read(trimmed(text));
    if (!d || !std::isfinite(*d))
        return std::nullopt;
    return d;
}

// A missing element, a missing val and an unreadable val all give the same empty result; callers
// that need to tell them apart test the element first.
std::optional<std::int64_t> int_val(const El* el) {
    if (!el)
        return std::nullopt;
    auto v = el->attr("val");
    return v ? xml::parse_number(*v) : std::nullopt;
}

// Names the plots that can be drawn. read_scene skips any other element of the plot area, so a
// kind added here must also be handled there.
std::optional<PlotKind> plot_kind(std::string_view name) {
    if (name == "c:barChart")
        return PlotKind::Bar;
    if (name == "c:lineChart")
        return PlotKind::Line;
    if (name == "c:areaChart")
        return PlotKind::Area;
    if (name == "c:pieChart")
        return PlotKind::Pie;
    if (name == "c:doughnutChart")
        return PlotKind::Doughnut;
    if (name == "c:scatterChart")
        return PlotKind::Scatter;
    if (name == "c:radarChart")
        return PlotKind::Radar;
    return std::nullopt;
}

// The first element of that name below `el` (never `el`), depth first.
const El* find_deep(const El& el, std::string_view name, std::size_t depth = 0) {
    // The recursion stops here to protect the stack; anything nested deeper counts as not found.
    if (depth >= MAX_DEPTH)
        return nullptr;
    for (const El* c : el.elements()) {
        if (c->name == name)
            return c;
        if (const El* f = find_deep(*c, name, depth + 1))
            return f;
    }
    return nullptr;
}

// Joins the text of all a:t elements in document order with nothing between them, so the runs of
// two paragraphs follow each other directly.
void collect_runs(const El& el, std::string& out, std::size_t depth) {
    if (depth >= MAX_DEPTH)
        return;
    for (const El* c : el.elements()) {
        if (c->name == "a:t")
            out += c->text();
        else
            collect_runs(*c, out, depth + 1);
    }
}

// A cache's number format when one stands (1 to 255 bytes).
std::optional<std::string> cache_format(const El& cache) {
    const El* fc = cache.child("c:formatCode");
    if (!fc)
        return std::nullopt;
    std::string t = fc->text();
    if (t.empty() || t.size() > 255)
        return std::nullopt;
    return t;
}

} // namespace

// Only direct children are looked at, so a shape's own fill is found but not the one inside its
// a:ln. The first fill element decides, even if it yields no colour.
std::optional<Rgb> first_fill_colour(const El* el, const Theme& theme) {
    if (!el)
        return std::nullopt;
    for (const El* c : el->elements())
        if (c->name == "a:gradFill" || c->name == "a:pattFill" || c->name == "a:solidFill")
            return read::fill_colour(*c, theme);
    return std::nullopt;
}

bool true_value(std::string_view v) {
    v = trimmed(v);
    return v == "true" || v == "1";
}

std::size_t char_count(std::string_view text) {
    return core_base::text::utf8_count(text);
}

std::string first_chars(std::string_view text, std::size_t n) {
    return std::string(core_base::text::utf8_first(text, n));
}

// Reads one axis. A missing axis counts as deleted, which lets read_scene pass a null pointer when
// the chart has none.
AxisSettings read_axis_settings(const El* axis) {
    AxisSettings a;
    if (!axis) {
        a.deleted = true;
        return a;
    }
    if (const El* d = axis->child("c:delete"))
        a.deleted = true_value(d->attr("val").value_or(""));
    a.gridlines = axis->child("c:majorGridlines") != nullptr;
    a.line_visible = true;
    if (const El* sp = axis->child("c:spPr"))
        if (const El* ln = sp->child("a:ln"); ln && ln->child("a:noFill"))
            a.line_visible = false;
    if (const El* cb = axis->child("c:crossBetween"))
        a.mid_cat = cb->attr("val").value_or("") == "midCat";
    if (const El* sc = axis->child("c:scaling")) {
        if (const El* m = sc->child("c:min"))
            a.min = finite_number(m->attr("val").value_or(""));
        if (const El* m = sc->child("c:max"))
            a.max = finite_number(m->attr("val").value_or(""));
    }
    if (const El* nf = axis->child("c:numFmt"))
        if (nf->attr("sourceLinked").value_or("") != "1")
            if (auto code = nf->attr("formatCode"); code && code->size() <= 255)
                a.number_format = std::string(*code);
    return a;
}

// Puts the points of a cache at their idx, with gaps left empty: a count of 4 with points 0 and 2
// gives four entries, 1 and 3 empty. A point past the count extends the list, a repeated idx
// overwrites the earlier one, and the result is never longer than cap.
std::vector<std::optional<std::string>> read_cache_points(const El& cache, std::size_t cap) {
    std::vector<std::optional<std::string>> out;
    if (const El* pc = cache.child("c:ptCount"))
        if (auto n = int_val(pc); n && *n >= 0)
            out.resize(std::min<std::uint64_t>(std::uint64_t(*n), cap));
    for (const El* pt : cache.elements()) {
        if (pt->name != "c:pt")
            continue;
        auto idx_text = pt->attr("idx");
        auto idx = idx_text ? xml::parse_number(*idx_text) : std::nullopt;
        // This test must come before the resize below; without it one large idx could demand a
        // huge list.
        if (!idx || *idx < 0 || std::uint64_t(*idx) >= cap)
            continue;
        const auto i = std::size_t(*idx);
        if (i >= out.size())
            out.resize(i + 1);
        if (const El* v = pt->child("c:v"))
            out[i] = v->text();
        else
            out[i].reset();
    }
    return out;
}

void collect_run_text(const El& el, std::string& out) { collect_runs(el, out, 0); }

// Finds the title text. A c:title without text of its own falls back on the series name, but only
// with a single named series and if the automatic title was not deleted. Without a c:title there
// is no title at all.
std::optional<std::string> chart_title(const El& chart, std::string_view first_series_name, std::size_t series) {
    std::optional<std::string> fallback;
    if (series == 1 && !first_series_name.empty()) {
        const El* atd = chart.child("c:autoTitleDeleted");
        if (!atd || !true_value(atd->attr("val").value_or("")))
            fallback = std::string(first_series_name);
    }
    const El* title = chart.child("c:title");
    if (!title)
        return std::nullopt;
    const El* tx = title->child("c:tx");
    if (!tx)
        return fallback;
    std::string text;
    if (const El* rich = tx->child("c:rich"))
        collect_run_text(*rich, text);
    else if (const El* v = find_deep(*tx, "c:v"))
        text = v->text();
    text = first_chars(trimmed(text), MAX_LABEL);
    if (text.empty())
        return fallback;
    return text;
}

// Reads the values and number format of a reference, from its cache or else from literal numbers.
// Text that is no number becomes a gap rather than being dropped, so later points keep their
// index.
std::pair<Values, std::optional<std::string>> read_number_ref(const El* el, std::size_t cap) {
    if (!el)
        return {};
    const El* cache = find_deep(*el, "c:numCache");
    if (!cache)
        cache = find_deep(*el, "c:numLit");
    if (!cache)
        return {};
    std::pair<Values, std::optional<std::string>> out;
    out.second = cache_format(*cache);
    for (const auto& t : read_cache_points(*cache, cap))
        out.first.push_back(t ? finite_number(*t) : std::nullopt);
    return out;
}

// Unset means that this level says nothing, and lets read_scene use the plot's setting for a
// series. A deletion wins over c:showVal, and a c:showVal without val counts as on.
ShowValues show_values_setting(const El* dlbls) {
    if (!dlbls || dlbls->elements().empty())
        return ShowValues::Unset;
    if (const El* d = dlbls->child("c:delete"); d && true_value(d->attr("val").value_or("")))
        return ShowValues::Hidden;
    const El* show = dlbls->child("c:showVal");
    if (!show)
        return ShowValues::Unset;
    auto v = show->attr("val");
    return !v || true_value(*v) ? ShowValues::Shown : ShowValues::Hidden;
}

// Reads the series of one plot under three limits: 256 series, 10,000 points each and 100,000
// points together. Once the total is spent, later series are still listed but have no values: of
// twelve with 10,000 points each, the last two are empty.
std::vector<SeriesData> read_series_list(const El& plot, bool scatter, const Theme& theme) {
    std::vector<SeriesData> out;
    std::size_t budget = 100'000;
    for (const El* ser : plot.elements()) {
        if (ser->name != "c:ser")
            continue;
        if (out.size() == 256)
            break;
        const std::size_t cap = std::min<std::size_t>(budget, 10'000);
        SeriesData s;
        if (const El* tx = ser->child("c:tx"))
            if (const El* v = find_deep(*tx, "c:v"))
                s.name = first_chars(trimmed(v->text()), MAX_LABEL);
        const El* sp = ser->child("c:spPr");
        const El* ln = sp ? sp->child("a:ln") : nullptr;
        std::optional<Rgb> marker;
        if (const El* m = ser->child("c:marker"))
            if (const El* msp = m->child("c:spPr"))
                marker = first_fill_colour(msp, theme);
        // The colour comes from the shape's fill, then from its line, then from the marker. Line
        // charts often set only the line.
        s.color = first_fill_colour(sp, theme);
        if (!s.color && ln && !ln->elements().empty())
            s.color = first_fill_colour(ln, theme);
        if (!s.color)
            s.color = marker;
        if (ln)
            if (auto w = read::measure_attr(*ln, "w", 12700))
                s.line_width = std::clamp(*w, 0.0f, 20.0f);
        s.line_visible = !(ln && ln->child("a:noFill"));
        auto [values, format] = read_number_ref(ser->child(scatter ? "c:yVal" : "c:val"), cap);
        s.values = std::move(values);
        s.format = std::move(format);
        if (scatter) {
            auto [xs, xf] = read_number_ref(ser->child("c:xVal"), cap);
            s.x_format = std::move(xf);
            // Without x values the points are placed at 1, 2, 3 and so on. This needs s.values, so
            // the y values must be read first.
            if (xs.empty())
                for (std::size_t i = 0; i < s.values.size(); ++i)
                    xs.emplace_back(double(i + 1));
            s.x_values = std::move(xs);
        }
        // Sized by the values as read. read_scene may lengthen values later but not this list, so
        // an index into it has to be checked against its own size.
        s.point_colors.assign(s.values.size(), std::nullopt);
        for (const El* dpt : ser->elements()) {
            if (dpt->name != "c:dPt")
                continue;
            auto idx = int_val(dpt->child("c:idx"));
            if (!idx || *idx < 0 || std::uint64_t(*idx) >= s.values.size())
                continue;
            s.point_colors[std::size_t(*idx)] = first_fill_colour(dpt->child("c:spPr"), theme);
        }
        s.show_values = show_values_setting(ser->child("c:dLbls"));
        // For scatter series the longer of the two lists is charged. The test before the
        // subtraction keeps the unsigned budget from wrapping.
        const std::size_t used = std::max(s.values.size(), s.x_values.size());
        budget = used >= budget ? 0 : budget - used;
        out.push_back(std::move(s));
    }
    return out;
}

namespace {

// read_scene takes palette colours from here for entries the document's theme does not have; the
// index is the same in both.
constexpr Rgb BUILT_IN_THEME[12] = {{0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF}, {0x0E, 0x28, 0x41}, {0xE8, 0xE8, 0xE8},
                                    {0x15, 0x60, 0x82}, {0xE9, 0x71, 0x32}, {0x19, 0x6B, 0x24}, {0x0F, 0x9E, 0xD5},
                                    {0xA0, 0x2B, 0x93}, {0x4E, 0xA7, 0x2E}, {0x46, 0x78, 0x86}, {0x96, 0x60, 0x7D}};

} // namespace

float chart_text_size(const El& chart_space) {
    const El* tx = chart_space.child("c:txPr");
    const El* def = tx ? find_deep(*tx, "a:defRPr") : nullptr;
    auto sz = def ? def->attr("sz") : std::nullopt;
    auto n = sz ? xml::parse_number(*sz) : std::nullopt;
    if (!n)
        return 9;
    // sz counts hundredths of a point, so 1200 gives 12. The result is held between 6 and 24, and
    // 9 stands in when no size can be read.
    return std::clamp(float(double(*n) / 100.0), 6.0f, 24.0f);
}

// Builds the whole scene, or gives nothing when there is nothing to draw. Once it returns, each
// series has at least sc.points values, with gaps as empty entries, and its show_values is Shown
// or Hidden, never Unset.
std::optional<ChartScene> read_scene(const El& chart_space, const Theme& theme) {
    const El* chart = chart_space.child("c:chart");
    const El* area = chart ? chart->child("c:plotArea") : nullptr;
    if (!area)
        return std::nullopt;
    const El* plot = nullptr;
    ChartScene sc;
    // Only the first supported plot is drawn; in a combined chart the others are ignored.
    for (const El* c : area->elements())
        if (auto k = plot_kind(c->name)) {
            plot = c;
            sc.kind = *k;
            break;
        }
    if (!plot)
        return std::nullopt;
    if (const El* d = chart_space.child("c:date1904")) {
        auto v = d->attr("val");
        sc.date1904 = !v || true_value(*v);
    }
    const bool scatter = sc.kind == PlotKind::Scatter;
    sc.series = read_series_list(*plot, scatter, theme);
    if (sc.series.empty())
        return std::nullopt;

    // Categories from the first series that has them.
    std::vector<std::string> cats;
    for (const El* ser : plot->elements()) {
        if (ser->name != "c:ser")
            continue;
        const El* cat = ser->child("c:cat");
        if (!cat)
            continue;
        const El* cache = nullptr;
        // Text caches are tried before numeric ones, and cached data of each type before literals.
        for (std::string_view n : {"c:strCache", "c:numCache", "c:strLit", "c:numLit"})
            if ((cache = find_deep(*cat, n)))
                break;
        if (cache) {
            auto format = cache_format(*cache);
            // With no format, or the general one, numeric categories keep their cached text as it
            // stands, so they are not rounded or rewritten.
            if (format && core_base::text::ascii_iequal(*format, read::general_format()))
                format.reset();
            for (const auto& t : read_cache_points(*cache, 10'000)) {
                std::string label;
                if (t) {
                    // With a real format, numeric categories may be dates, which is why date1904
                    // must be known by now. Text that is no number is kept, and a gap gives an
                    // empty label.
                    auto num = format ? finite_number(*t) : std::nullopt;
                    label = num ? format_value(*format, sc.date1904, *num, 1) : *t;
                }
                cats.push_back(first_chars(label, MAX_LABEL));
            }
        }
        // Only the first series with a c:cat counts, even if that element holds no data.
        break;
    }

    std::size_t points = 0;
    // A radar chart has one spoke per point, held to 100. Elsewhere the longest series sets the
    // count, except for pies and doughnuts, where the first series does. More categories than
    // values raise it.
    if (sc.kind == PlotKind::Radar) {
        for (const auto& s : sc.series)
            points = std::max(points, s.values.size());
        points = std::min<std::size_t>(std::max(points, cats.size()), 100);
    } else {
        if (sc.kind == PlotKind::Pie || sc.kind == PlotKind::Doughnut || sc.series.size() == 1)
            points = sc.series.front().values.size();
        else
            for (const auto& s : sc.series)
                points = std::max(points, s.values.size());
        points = std::max(points, cats.size());
    }
    if (points > 0)
        sc.series.resize(std::min(sc.series.size(), std::max<std::size_t>(1, 100'000 / points)));
    if (sc.kind == PlotKind::Radar && sc.series.size() > 50)
        sc.series.resize(50);
    sc.points = points;

    if (sc.kind == PlotKind::Bar || sc.kind == PlotKind::Line || sc.kind == PlotKind::Area)
        if (const El* g = plot->child("c:grouping")) {
            const auto v = g->attr("val").value_or("");
            sc.stacking = v == "percentStacked" ? Stacking::Percent : v == "stacked" ? Stacking::Stacked : Stacking::None;
        }
    // Pads missing categories with empty labels and cuts those past the spoke limit of a radar
    // chart.
    cats.resize(points);
    sc.categories = std::move(cats);
    for (auto& s : sc.series) {
        // Short series are filled up with gaps; longer ones are not cut, so loops should run to
        // sc.points and not to the size of the list.
        if (s.values.size() < points)
            s.values.resize(points);
        if (scatter && s.x_values.size() < points)
            s.x_values.resize(points);
    }
    const ShowValues plot_labels = show_values_setting(plot->child("c:dLbls"));
    for (auto& s : sc.series) {
        ShowValues v = s.show_values == ShowValues::Unset ? plot_labels : s.show_values;
        s.show_values = v == ShowValues::Shown ? ShowValues::Shown : ShowValues::Hidden;
        // The copy must be made before percent stacking rewrites the values; otherwise the labels
        // would show shares.
        if (s.show_values == ShowValues::Shown)
            s.label_values = s.values;
    }
    // Turns each value into its share of the absolute sum at that point, with its sign kept: 30,
    // -10 and 60 add up to 100 and become 0.3, -0.1 and 0.6. If all are zero the shares are 0,
    // which avoids dividing by zero.
    if (sc.stacking == Stacking::Percent)
        for (std::size_t i = 0; i < points; ++i) {
            double sum = 0;
            for (const auto& s : sc.series)
                if (i < s.values.size() && s.values[i])
                    sum += std::fabs(*s.values[i]);
            for (auto& s : sc.series)
                if (i < s.values.size() && s.values[i])
                    s.values[i] = sum > 0 ? *s.values[i] / sum : 0.0;
        }

    std::vector<const El*> val_axes;
    const El* cat_axis = nullptr;
    for (const El* c : area->elements()) {
        if (c->name == "c:valAx")
            val_axes.push_back(c);
        else if (!cat_axis && (c->name == "c:catAx" || c->name == "c:dateAx"))
            cat_axis = c;
    }
    const El* value_axis = val_axes.empty() ? nullptr : val_axes.front();
    // A scatter chart has two value axes and no category axis, so position tells them apart: the
    // first at the bottom or top is horizontal, and the first anywhere else, or with no position,
    // is vertical.
    if (scatter) {
        const El* hx = nullptr;
        const El* vx = nullptr;
        for (const El* a : val_axes) {
            const El* pos = a->child("c:axPos");
            const auto v = pos ? pos->attr("val").value_or("") : std::string_view{};
            if (!hx && (v == "b" || v == "t"))
                hx = a;
        }
        if (!hx && !val_axes.empty())
            hx = val_axes.front();
        for (const El* a : val_axes) {
            const El* pos = a->child("c:axPos");
            const auto v = pos ? pos->attr("val").value_or("") : std::string_view{};
            if (v != "b" && v != "t") {
                vx = a;
                break;
            }
        }
        // If all axes claim the bottom or top, the vertical one is the first whose content differs
        // from the horizontal one. If there is none, vx stays null and reads as a deleted axis.
        if (!vx)
            for (const El* a : val_axes)
                if (!hx || !read::tree_eq(*a, *hx)) {
                    vx = a;
                    break;
                }
        cat_axis = hx;
        value_axis = vx;
    }
    sc.category_axis = read_axis_settings(cat_axis);
    sc.value_axis = read_axis_settings(value_axis);

    // Percent stacking comes first because the values are now shares, and "0%" scales them back:
    // 0.3 reads "30%". Next comes the axis' own format, then the first one cached with a series.
    if (sc.stacking == Stacking::Percent)
        sc.value_format = "0%";
    else if (sc.value_axis.number_format)
        sc.value_format = *sc.value_axis.number_format;
    else
        for (const auto& s : sc.series)
            if (s.format) {
                sc.value_format = *s.format;
                break;
            }

    if (sc.kind == PlotKind::Bar)
        if (const El* d = plot->child("c:barDir"))
            sc.horizontal = d->attr("val").value_or("") == "bar";
    if (const El* g = plot->child("c:gapWidth")) {
        auto n = int_val(g);
        // Gap, overlap and hole size are percentages in the file and fractions in the scene: 150
        // becomes 1.5. Values out of range are clamped and an unreadable one gets the default
        // given here; without the element the scene's own default stays.
        sc.gap_width = n ? float(std::clamp<std::int64_t>(*n, 0, 500)) / 100.0f : 1.5f;
    }
    if (const El* o = plot->child("c:overlap")) {
        auto n = int_val(o);
        sc.overlap = n ? float(std::clamp<std::int64_t>(*n, -100, 100)) / 100.0f : 0.0f;
    }
    if (const El* hs = plot->child("c:holeSize")) {
        auto n = int_val(hs);
        sc.doughnut_hole = n ? float(std::clamp<std::int64_t>(*n, 10, 90)) / 100.0f : 0.5f;
    }
    if (const El* fa = plot->child("c:firstSliceAng")) {
        auto n = int_val(fa);
        sc.first_slice_angle = n ? double(std::clamp<std::int64_t>(*n, 0, 360)) : 0.0;
    }
    if (const El* rs = plot->child("c:radarStyle")) {
        // A style that is neither "filled" nor "marker" leaves both flags off, which means plain
        // lines.
        const auto v = rs->attr("val").value_or("");
        sc.radar_filled = v == "filled";
        sc.radar_markers = v == "marker";
    }
    if (sc.kind == PlotKind::Pie || sc.kind == PlotKind::Doughnut) {
        // Pies and doughnuts colour each slice differently unless the file says otherwise; for
        // other plots c:varyColors is not read.
        sc.vary_colors = true;
        if (const El* vc = plot->child("c:varyColors"))
            if (auto v = vc->attr("val"))
                sc.vary_colors = true_value(*v);
    }

    sc.title = chart_title(*chart, sc.series.front().name, sc.series.size());
    for (std::size_t k = 0; k < 6; ++k)
        sc.palette.push_back(theme.size() > 4 + k ? theme[4 + k] : BUILT_IN_THEME[4 + k]);
    if (const El* lg = chart->child("c:legend")) {
        sc.legend = Legend::Right;
        if (const El* pos = lg->child("c:legendPos")) {
            const auto v = pos->attr("val").value_or("");
            // The top right corner is treated as top, and an unknown or missing position as right.
            sc.legend = v == "b" ? Legend::Bottom : v == "l" ? Legend::Left : (v == "t" || v == "tr") ? Legend::Top : Legend::Right;
        }
    }
    sc.text_size = chart_text_size(chart_space);
    if (const El* sp = area->child("c:spPr"))
        if (const El* ln = sp->child("a:ln"))
            sc.plot_border = first_fill_colour(ln, theme);
    return sc;
}

} // namespace scribola_docx::chart_render
