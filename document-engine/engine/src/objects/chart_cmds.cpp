// Chart commands: a chart is inserted from sample or given data and every
// edit draws its picture afresh from a new copy of that data.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core_base/text.hpp"
#include "jsonkit/write.hpp"
#include "objects/diagram_cmds.hpp"
#include "scribola_doc/diagram_specs.hpp"
#include "scribola_engine/edit.hpp"
#include "scribola_engine/json/graphics.hpp"
#include "scribola_engine/list_args.hpp"
#include "scribola_engine/objects.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd::diagram {

namespace sd = scribola_doc;
using sd::chart::ChartSpec;
using sd::chart::ChartType;
using sd::graphic::Graphic;
using sd::graphic::GraphicItem;
using sd::props::Rgb;

float first_section_width(const sd::Document& d) {
    const auto sections = d.sections();
    if (sections.empty() || !sections.front().second)
        return 468;
    const auto& sp = *sections.front().second;
    return std::max(36.0f, sp.page_w - sp.margin_left - sp.margin_right - sp.gutter);
}

float size_arg(const jsonkit::Value& args, std::string_view key, float fallback) {
    const auto v = p::f32(args, key);
    return std::clamp(v && std::isfinite(*v) ? *v : fallback, 36.0f, 2000.0f);
}

namespace {

Rgb accent(const Theme& theme, std::size_t i) {
    static const Rgb fallback[6] = {{0x15, 0x60, 0x82}, {0xE9, 0x71, 0x32}, {0x19, 0x6B, 0x24},
                                    {0x0F, 0x9E, 0xD5}, {0xA0, 0x2B, 0x93}, {0x4E, 0xA7, 0x2E}};
    const std::size_t k = i % 6;
    return theme.size() > 4 + k ? theme[4 + k] : fallback[k];
}

GraphicItem text_item(float x, float y, float w, float h, std::string text, float size,
                      sd::graphic::TextAlign align = sd::graphic::TextAlign::Center, bool bold = false) {
    sd::graphic::TextItem t;
    t.rect = {x, y, w, h};
    t.text = std::move(text);
    t.size = size;
    t.color = Rgb{0x40, 0x40, 0x40};
    t.bold = bold;
    t.align = align;
    return GraphicItem{t};
}

GraphicItem rect_item(float x, float y, float w, float h, std::optional<Rgb> fill, std::optional<Rgb> stroke,
                      float stroke_width = 0, sd::graphic::ShapeKind kind = sd::graphic::ShapeKind::Rectangle) {
    sd::graphic::ShapeItem s;
    s.rect = {x, y, w, h};
    s.kind = kind;
    s.fill = fill;
    s.stroke = stroke;
    s.stroke_width = stroke_width;
    return GraphicItem{s};
}

std::string number_text(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// The picture of a chart: frame, title, plot and legend.
std::vector<GraphicItem> chart_items(const ChartSpec& spec, const Theme& theme, float w, float h) {
    std::vector<GraphicItem> items;
    items.push_back(rect_item(0, 0, w, h, Rgb{0xFF, 0xFF, 0xFF}, Rgb{0xD9, 0xD9, 0xD9}, 0.75f));
    float top = 8, bottom = h - 8, left = 8, right = w - 8;
    if (spec.title) {
        items.push_back(text_item(0, 4, w, 20, *spec.title, 14));
        top += 22;
    }
    const std::size_t n_series = spec.series.size();
    if (spec.legend && n_series > 0) {
        using LP = sd::chart::LegendPos;
        const float lh = 14;
        for (std::size_t i = 0; i < n_series; ++i) {
            float x = 0, y = 0;
            if (*spec.legend == LP::Bottom || *spec.legend == LP::Top) {
                const float slot = (right - left) / float(n_series);
                x = left + slot * float(i);
                y = *spec.legend == LP::Bottom ? bottom - lh : top;
            } else {
                x = *spec.legend == LP::Right ? right - 80 : left;
                y = top + lh * float(i);
            }
            items.push_back(rect_item(x, y + 3, 8, 8, accent(theme, i), std::nullopt));
            items.push_back(text_item(x + 11, y, 70, lh, spec.series[i].name, 9, sd::graphic::TextAlign::Left));
        }
        if (*spec.legend == LP::Bottom)
            bottom -= lh + 4;
        else if (*spec.legend == LP::Top)
            top += lh + 4;
        else if (*spec.legend == LP::Right)
            right -= 84;
        else
            left += 84;
    }
    const std::size_t points = spec.categories.size();
    const float pw = std::max(1.0f, right - left), ph = std::max(1.0f, bottom - top - 14);
    if (points == 0 || n_series == 0)
        return items;
    if (spec.kind == ChartType::Pie || spec.kind == ChartType::Doughnut) {
        const auto& values = spec.series[0].values;
        double total = 0;
        for (const auto& v : values)
            total += v && *v > 0 ? *v : 0;
        const float r = std::min(pw, ph) / 2, cx = left + pw / 2, cy = top + ph / 2 + 7;
        double angle = -std::numbers::pi / 2;
        for (std::size_t i = 0; i < values.size() && total > 0; ++i) {
            const double v = values[i] && *values[i] > 0 ? *values[i] : 0;
            const double sweep = 2 * std::numbers::pi * v / total;
            sd::graphic::PathItem path;
            path.segs.push_back({sd::graphic::PathSeg::Move{cx, cy}});
            const int steps = std::max(2, int(sweep / 0.2));
            for (int k = 0; k <= steps; ++k) {
                const double a = angle + sweep * k / steps;
                path.segs.push_back({sd::graphic::PathSeg::Line{float(cx + r * std::cos(a)), float(cy + r * std::sin(a))}});
            }
            path.segs.push_back({sd::graphic::PathSeg::Close{}});
            path.fill = accent(theme, i);
            path.stroke = Rgb{0xFF, 0xFF, 0xFF};
            path.stroke_width = 1;
            items.push_back(GraphicItem{path});
            angle += sweep;
        }
        if (spec.kind == ChartType::Doughnut)
            items.push_back(rect_item(cx - r / 2, cy - r / 2, r, r, Rgb{0xFF, 0xFF, 0xFF}, std::nullopt, 0,
                                      sd::graphic::ShapeKind::Ellipse));
        return items;
    }
    const bool stacked = spec.kind == ChartType::ColumnStacked || spec.kind == ChartType::BarStacked;
    const bool horizontal = spec.kind == ChartType::Bar || spec.kind == ChartType::BarStacked;
    double lo = 0, hi = 0;
    for (std::size_t c = 0; c < points; ++c) {
        double pos = 0, neg = 0;
        for (const auto& s : spec.series) {
            const double v = c < s.values.size() && s.values[c] ? *s.values[c] : 0;
            if (stacked)
                (v >= 0 ? pos : neg) += v;
            else
                hi = std::max(hi, v), lo = std::min(lo, v);
        }
        if (stacked)
            hi = std::max(hi, pos), lo = std::min(lo, neg);
    }
    if (hi - lo <= 0)
        hi = lo + 1;
    auto scale = [&](double v) { return float((v - lo) / (hi - lo)); };
    // Axis lines.
    items.push_back(rect_item(left, top + ph, pw, 0.75f, Rgb{0xBF, 0xBF, 0xBF}, std::nullopt));
    const float slot = (horizontal ? ph : pw) / float(points);
    for (std::size_t c = 0; c < points; ++c) {
        if (horizontal)
            items.push_back(text_item(left - 4, top + slot * float(c), 0.0f + 4, slot, spec.categories[c], 8));
        else
            items.push_back(text_item(left + slot * float(c), top + ph + 1, slot, 12, spec.categories[c], 8));
    }
    if (spec.kind == ChartType::Line || spec.kind == ChartType::Area || spec.kind == ChartType::Scatter) {
        for (std::size_t i = 0; i < n_series; ++i) {
            sd::graphic::PathItem path;
            bool started = false;
            for (std::size_t c = 0; c < points; ++c) {
                const auto& vals = spec.series[i].values;
                if (c >= vals.size() || !vals[c])
                    continue;
                const float x = left + slot * (float(c) + 0.5f), y = top + ph - ph * scale(*vals[c]);
                if (spec.kind == ChartType::Scatter) {
                    items.push_back(rect_item(x - 3, y - 3, 6, 6, accent(theme, i), std::nullopt, 0,
                                              sd::graphic::ShapeKind::Ellipse));
                } else if (!started) {
                    path.segs.push_back({sd::graphic::PathSeg::Move{x, y}});
                    started = true;
                } else {
                    path.segs.push_back({sd::graphic::PathSeg::Line{x, y}});
                }
                if (spec.data_labels)
                    items.push_back(text_item(x - 20, y - 14, 40, 12, number_text(*vals[c]), 8));
            }
            if (started) {
                if (spec.kind == ChartType::Area) {
                    path.segs.push_back({sd::graphic::PathSeg::Line{left + slot * (float(points) - 0.5f), top + ph}});
                    path.segs.push_back({sd::graphic::PathSeg::Line{left + slot * 0.5f, top + ph}});
                    path.segs.push_back({sd::graphic::PathSeg::Close{}});
                    path.fill = accent(theme, i);
                } else {
                    path.stroke = accent(theme, i);
                    path.stroke_width = 2;
                }
                items.push_back(GraphicItem{path});
            }
        }
        return items;
    }
    const float zero = scale(0);
    for (std::size_t c = 0; c < points; ++c) {
        double pos = 0, neg = 0;
        for (std::size_t i = 0; i < n_series; ++i) {
            const auto& vals = spec.series[i].values;
            const double v = c < vals.size() && vals[c] ? *vals[c] : 0;
            float a = 0, b = 0, band0 = 0, band = 0;
            if (stacked) {
                double& base = v >= 0 ? pos : neg;
                a = scale(base), b = scale(base + v);
                base += v;
                band0 = slot * 0.2f, band = slot * 0.6f;
            } else {
                a = zero, b = scale(v);
                band = slot * 0.8f / float(n_series);
                band0 = slot * 0.1f + band * float(i);
            }
            const float from = std::min(a, b), to = std::max(a, b);
            if (horizontal)
                items.push_back(rect_item(left + pw * from, top + slot * float(c) + band0, pw * (to - from), band,
                                          accent(theme, i), std::nullopt));
            else
                items.push_back(rect_item(left + slot * float(c) + band0, top + ph - ph * to, band, ph * (to - from),
                                          accent(theme, i), std::nullopt));
            if (spec.data_labels && !horizontal)
                items.push_back(text_item(left + slot * float(c) + band0, top + ph - ph * to - 12, band, 12,
                                          number_text(v), 8));
        }
    }
    return items;
}

} // namespace

Graphic chart_graphic(ChartSpec spec, const Theme& theme, float w, float h) {
    sd::chart::sanitize(spec);
    Graphic g;
    g.kind = sd::graphic::GraphicKind::Chart;
    g.items = chart_items(spec, theme, w, h);
    g.chart = std::move(spec);
    g.w = w;
    g.h = h;
    return g;
}

void redraw_chart(sd::InlineObject& obj, const Theme& theme) {
    auto* gr = obj.as<sd::InlineObject::Graphic>();
    if (!gr || !gr->graphic || !gr->graphic->chart)
        return;
    gr->graphic = chart_graphic(*gr->graphic->chart, theme, gr->w, gr->h);
}

core_base::Result<void, CmdError> insert_graphic(Session& s, Graphic g, float w, float h) {
    const auto props = s.typing_props();
    SEVO_TRY(auto deleted, delete_selection(s));
    sd::InlineObject::Graphic obj;
    obj.w = w;
    obj.h = h;
    obj.graphic = std::move(g);
    SEVO_TRY(auto after, s.document.insert_object(deleted.pos, sd::InlineObject(std::move(obj)), props));
    s.selection = session::Selection{deleted.pos, after};
    return {};
}

std::optional<Selected> selected_graphic(const Session& s) {
    auto first = objects::selected_all(s, 1);
    if (first.empty())
        return std::nullopt;
    const auto* gr = first.front().object.as<sd::InlineObject::Graphic>();
    if (!gr)
        return std::nullopt;
    return Selected{first.front().pos, gr->graphic, gr->w, gr->h};
}

core_base::Result<void, CmdError> replace_graphic(Session& s, const Selected& at, Graphic g, bool chart) {
    // The object may have gone since it was selected: the edit then fails
    // and changes nothing.
    const std::string gone = chart ? "the selected object is not a chart" : "the selected object is not a SmartArt graphic";
    const auto* para = s.document.para_at(at.pos);
    const auto* obj = para ? para->object_at(at.pos.off) : nullptr;
    const auto* gr = obj ? obj->as<sd::InlineObject::Graphic>() : nullptr;
    if (!gr || !gr->graphic || !(chart ? bool(gr->graphic->chart) : bool(gr->graphic->smart_art)))
        return core_base::err(CmdError::failed(gone));
    SEVO_TRY(auto* p, s.document.para_mut(at.pos.story, at.pos.path));
    if (auto* o = p->object_at_mut(at.pos.off))
        if (auto* graphic = o->as<sd::InlineObject::Graphic>())
            graphic->graphic = std::move(g);
    p->touch();
    return {};
}

} // namespace scribola_engine::cmd::diagram

namespace scribola_engine::cmd::handlers {

namespace sd = scribola_doc;
using sd::chart::ChartSpec;
using sd::chart::ChartType;

namespace {

constexpr const char* TYPE_NAMES = "column|columnStacked|bar|barStacked|line|area|pie|doughnut|scatter";
constexpr const char* DATA_SCHEMA =
    R"({"categories": [string], "series": [{"name": string, "values": [number|null]}]})";

CmdError bad(std::string text) {
    return CmdError::bad_params(std::move(text));
}

core_base::Result<std::optional<ChartType>, CmdError> chart_type_arg(const jsonkit::Value& args) {
    const jsonkit::Value* t = args.is_object() ? args.get("type") : nullptr;
    if (!t || t->is_null())
        return std::optional<ChartType>{};
    if (const std::string* name = t->as_string()) {
        auto kind = sd::chart::chart_type_from_id(*name);
        if (!kind)
            return core_base::err(bad("unknown chart type `" + *name + "`: " + TYPE_NAMES));
        return std::optional<ChartType>(*kind);
    }
    return core_base::err(bad(std::string("`type`: ") + TYPE_NAMES));
}

std::string chart_text(const jsonkit::Value& v) {
    if (v.is_null())
        return {};
    if (const std::string* s = v.as_string())
        return sd::chart::clean_text(*s);
    return sd::chart::clean_text(jsonkit::to_string(v));
}

core_base::Result<std::vector<std::string>, CmdError> categories_arg(const jsonkit::Value& v) {
    const jsonkit::Array* list = v.as_array();
    if (!list)
        return core_base::err(bad("`categories`: an array of strings"));
    std::vector<std::string> out;
    for (const auto& e : *list) {
        if (out.size() == list_args::MAX_SERIES_VALUES)
            break;
        out.push_back(chart_text(e));
    }
    return out;
}

core_base::Result<std::vector<sd::chart::ChartSeries>, CmdError> series_arg(const jsonkit::Value& v) {
    const jsonkit::Array* list = v.as_array();
    if (!list)
        return core_base::err(bad(std::string("`series`: ") + DATA_SCHEMA));
    jsonkit::Array first;
    for (const auto& e : *list) {
        if (first.size() == 255)
            break;
        first.push_back(e);
    }
    return list_args::read_chart_series(first);
}

core_base::Result<std::optional<std::optional<sd::chart::LegendPos>>, CmdError>
legend_arg(const jsonkit::Value& v, std::string_view error) {
    const std::string* text = v.as_string();
    if (!text)
        return std::optional<std::optional<sd::chart::LegendPos>>{};
    if (core_base::text::ascii_iequal(*text, "none"))
        return std::optional<std::optional<sd::chart::LegendPos>>(std::optional<sd::chart::LegendPos>{});
    auto pos = sd::chart::legend_pos_from_id(*text);
    if (!pos)
        return core_base::err(bad(std::string(error)));
    return std::optional<std::optional<sd::chart::LegendPos>>(pos);
}

const jsonkit::Value* member(const jsonkit::Value& args, std::string_view key) {
    return args.is_object() ? args.get(key) : nullptr;
}

jsonkit::Value finite_or_null(float v) {
    return std::isfinite(v) ? jsonkit::Value(double(v)) : jsonkit::Value();
}

// The shared road of the editing commands: a copy of the selected chart's
// data, changed, drawn and put in place of the old picture.
template <class Change> CmdResult edit_chart(Session& s, Change&& change) {
    auto at = diagram::selected_graphic(s);
    if (!at)
        return core_base::err(CmdError::failed("select a chart first"));
    if (!at->graphic || !at->graphic->chart)
        return core_base::err(CmdError::failed("this chart can't be edited"));
    ChartSpec spec = *at->graphic->chart;
    SEVO_CHECK(change(spec));
    auto g = diagram::chart_graphic(std::move(spec), s.document.settings->theme_colors, at->w, at->h);
    jsonkit::Value result(jsonkit::Object{{"chart", json::chart_spec_to_value(*g.chart)}});
    SEVO_CHECK(diagram::replace_graphic(s, *at, std::move(g), true));
    return result;
}

using Changed = core_base::Result<void, CmdError>;

} // namespace

CmdResult insert_chart(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(auto kind, chart_type_arg(args));
    const jsonkit::Value* data = member(args, "data");
    if (!kind && !data) {
        s.push_ui_request(jsonkit::Value(jsonkit::Object{{"open", "insertChart"}}));
        return sel_result(s);
    }
    ChartSpec spec = sd::chart::sample(kind.value_or(ChartType::Column));
    if (data) {
        spec.categories.clear();
        spec.series.clear();
        if (data->is_object()) {
            if (const jsonkit::Value* c = data->get("categories")) {
                SEVO_TRY(spec.categories, categories_arg(*c));
            }
            if (const jsonkit::Value* sr = data->get("series")) {
                SEVO_TRY(spec.series, series_arg(*sr));
            }
        }
        if (spec.series.empty())
            return core_base::err(bad(std::string("`data.series` needs at least one series: ") + DATA_SCHEMA));
    }
    if (const jsonkit::Value* t = member(args, "title"); t && t->as_string())
        spec.title = *t->as_string();
    else
        spec.title.reset();
    if (const jsonkit::Value* l = member(args, "legend")) {
        SEVO_TRY(auto legend, legend_arg(*l, "`legend`: right|left|top|bottom|none"));
        if (legend)
            spec.legend = *legend;
    }
    spec.data_labels = p::boolean(args, "dataLabels").value_or(false);
    const float w = std::min(diagram::size_arg(args, "width", 425.19684f), diagram::first_section_width(s.document));
    const float h = diagram::size_arg(args, "height", 212.59842f);
    auto g = diagram::chart_graphic(std::move(spec), s.document.settings->theme_colors, w, h);
    jsonkit::Value result(jsonkit::Object{
        {"chart", json::chart_spec_to_value(*g.chart)}, {"width", finite_or_null(w)}, {"height", finite_or_null(h)}});
    SEVO_CHECK(diagram::insert_graphic(s, std::move(g), w, h));
    return result;
}

CmdResult chart_type(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(auto kind, chart_type_arg(args));
    if (!kind)
        return core_base::err(bad(std::string("`type` is required: ") + TYPE_NAMES));
    return edit_chart(s, [&](ChartSpec& spec) -> Changed {
        spec.kind = *kind;
        return {};
    });
}

CmdResult chart_edit_data(Session& s, const jsonkit::Value& args) {
    const jsonkit::Value* data = member(args, "data");
    const jsonkit::Value& d = data ? *data : args;
    const jsonkit::Value* cats = d.is_object() ? d.get("categories") : nullptr;
    const jsonkit::Value* series = d.is_object() ? d.get("series") : nullptr;
    if (!cats && !series)
        return core_base::err(bad(std::string("`data` is required: ") + DATA_SCHEMA));
    std::optional<std::vector<std::string>> new_cats;
    std::optional<std::vector<sd::chart::ChartSeries>> new_series;
    if (cats) {
        SEVO_TRY(new_cats, categories_arg(*cats));
    }
    if (series) {
        SEVO_TRY(new_series, series_arg(*series));
    }
    return edit_chart(s, [&](ChartSpec& spec) -> Changed {
        if (new_cats)
            spec.categories = std::move(*new_cats);
        if (new_series)
            spec.series = std::move(*new_series);
        return {};
    });
}

CmdResult chart_title(Session& s, const jsonkit::Value& args) {
    const jsonkit::Value* t = member(args, "text");
    if (t && !t->is_null() && !t->as_string())
        return core_base::err(bad("`text`: a string, or null for no title"));
    return edit_chart(s, [&](ChartSpec& spec) -> Changed {
        if (!t)
            spec.title = spec.title ? std::nullopt : std::optional<std::string>("Chart Title");
        else if (t->is_null())
            spec.title.reset();
        else
            spec.title = *t->as_string();
        return {};
    });
}

CmdResult chart_legend(Session& s, const jsonkit::Value& args) {
    const jsonkit::Value* pos = member(args, "pos");
    if (!pos || !pos->as_string())
        pos = member(args, "position");
    std::optional<std::optional<sd::chart::LegendPos>> given;
    if (pos) {
        SEVO_TRY(given, legend_arg(*pos, "`pos`: right|left|top|bottom|none"));
    }
    return edit_chart(s, [&](ChartSpec& spec) -> Changed {
        if (given)
            spec.legend = *given;
        else
            spec.legend = spec.legend ? std::nullopt : std::optional(sd::chart::LegendPos::Bottom);
        return {};
    });
}

CmdResult chart_data_labels(Session& s, const jsonkit::Value& args) {
    auto on = p::boolean(args, "on");
    if (!on)
        on = p::boolean(args, "value");
    return edit_chart(s, [&](ChartSpec& spec) -> Changed {
        spec.data_labels = on ? *on : !spec.data_labels;
        return {};
    });
}

} // namespace scribola_engine::cmd::handlers
