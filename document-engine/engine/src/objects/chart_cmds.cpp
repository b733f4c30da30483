// Chart commands: a chart is inserted from sample or given data and every
// edit draws its picture afresh from a new copy of that data.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core_base/text.hpp"
#include "jsonkit/write.hpp"
#include "objects/diagram_cmds.hpp"
#include "scribola_doc/diagram_specs.hpp"
#include "scribola_docx/chart_spec.hpp"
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

// Charts are kept as data, and their picture is always derived from it: `chart_graphic` sanitizes
// a spec, draws its items and stores the spec beside them. `insert_chart` builds a spec from a
// sample or from given data and places the picture at the caret. The editing commands check their
// arguments first, then hand `edit_chart` a small change, which it applies to a copy of the
// selected chart's spec before redrawing at the same size with the document's theme colours. An
// error in the arguments therefore comes back before the document is altered. Chart answers carry
// the sanitized spec as JSON.
float first_section_width(const sd::Document& d) {
    const auto sections = d.sections();
    if (sections.empty() || !sections.front().second)
        return 468;
    const auto& sp = *sections.front().second;
    // A page 612 wide with margins of 72 and no gutter leaves 468. Margins wider than the page
    // give 36, not a negative width.
    return std::max(36.0f, sp.page_w - sp.margin_left - sp.margin_right - sp.gutter);
}

float size_arg(const jsonkit::Value& args, std::string_view key, float fallback) {
    const auto v = p::f32(args, key);
    // NaN and infinity take the fallback, not a limit. The fallback is clamped too.
    return std::clamp(v && std::isfinite(*v) ? *v : fallback, 36.0f, 2000.0f);
}

Graphic chart_graphic(ChartSpec spec, const Theme& theme, float w, float h) {
    // Comes before drawing so that the picture and the stored data agree.
    spec.sanitize();
    Graphic g;
    g.kind = sd::graphic::GraphicKind::Chart;
    g.items = scribola_docx::chart_spec::chart_items(spec, theme, w, h);
    // Moved only after the items are drawn, since drawing still reads the spec.
    g.chart = std::move(spec);
    g.w = w;
    g.h = h;
    return g;
}

void redraw_chart(sd::InlineObject& obj, const Theme& theme) {
    auto* gr = obj.as<sd::InlineObject::Graphic>();
    if (!gr || !gr->graphic || !gr->graphic->chart)
        return;
    // The size comes from the object, not from the old graphic. The spec is passed by value, so
    // the new picture is complete before the graphic that held the old data is replaced.
    gr->graphic = chart_graphic(*gr->graphic->chart, theme, gr->w, gr->h);
}

core_base::Result<void, CmdError> insert_graphic(Session& s, Graphic g, float w, float h) {
    // Read before the deletion, so the object takes the properties of the selection as it was.
    const auto props = s.typing_props();
    SEVO_TRY(auto deleted, delete_selection(s));
    sd::InlineObject::Graphic obj;
    obj.w = w;
    obj.h = h;
    obj.graphic = std::move(g);
    SEVO_TRY(auto after, s.document.insert_object(deleted.pos, sd::InlineObject(std::move(obj)), props));
    // Spans the new object, so that an editing command can follow at once.
    s.selection = session::Selection{deleted.pos, after};
    return {};
}

std::optional<Selected> selected_graphic(const Session& s) {
    // Only the first selected object counts: if that is not a graphic the result is empty, even if
    // a later one is.
    auto first = objects::selected_all(s, 1);
    if (first.empty())
        return std::nullopt;
    const auto* gr = first.front().object.as<sd::InlineObject::Graphic>();
    if (!gr)
        return std::nullopt;
    return Selected{first.front().pos, gr->graphic, gr->w, gr->h};
}

// Uses the position found by `selected_graphic` as it is, so no edit may come between the two
// calls. The object's own width and height stay, which is why the new graphic must be drawn at
// `at.w` by `at.h`.
core_base::Result<void, CmdError> replace_graphic(Session& s, const Selected& at, Graphic g) {
    SEVO_TRY(auto* p, s.document.para_mut(at.pos.story, at.pos.path));
    if (auto* o = p->object_at_mut(at.pos.off))
        if (auto* graphic = o->as<sd::InlineObject::Graphic>())
            graphic->graphic = std::move(g);
    // Renewed whether or not the object was still there to take the graphic.
    p->touch();
    return {};
}

} // namespace scribola_engine::cmd::diagram

namespace scribola_engine::cmd::handlers {

namespace sd = scribola_doc;
using sd::chart::ChartSpec;
using sd::chart::ChartType;

namespace {

// Only shown in error messages. The ids really accepted are those of `chart_type_from_id`, so a
// new type must be added in both places.
constexpr const char* TYPE_NAMES = "column|columnStacked|bar|barStacked|line|area|pie|doughnut|scatter";
constexpr const char* DATA_SCHEMA =
    R"({"categories": [string], "series": [{"name": string, "values": [number|null]}]})";

CmdError bad(std::string text) {
    return CmdError::bad_params(std::move(text));
}

// An absent or null `type` gives an empty optional, and the caller decides what that means:
// `insert_chart` goes on without it, `chart_type` refuses. An unknown name or a value that is not
// a string is an error.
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
    // Other values are written as JSON first, so `true` becomes the label "true".
    return sd::chart::clean_text(jsonkit::to_string(v));
}

core_base::Result<std::vector<std::string>, CmdError> categories_arg(const jsonkit::Value& v) {
    const jsonkit::Array* list = v.as_array();
    if (!list)
        return core_base::err(bad("`categories`: an array of strings"));
    std::vector<std::string> out;
    for (const auto& e : *list) {
        // Categories past the limit are dropped without an error.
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
        // Only the first 255 series are passed on; the rest are dropped without an error.
        if (first.size() == 255)
            break;
        first.push_back(e);
    }
    return list_args::read_chart_series(first);
}

// The outer optional says whether a legend was given, the inner one where it goes. A value that is
// not a string leaves the outer one empty, "none" sets it around an empty inner one, and "left"
// fills both. Callers must test the outer one first, or "not given" would be taken for "no
// legend".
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
    // A graphic may have no chart data, and then there is nothing to redraw from.
    if (!at->graphic || !at->graphic->chart)
        return core_base::err(CmdError::failed("this chart can't be edited"));
    // Changed as a copy, so a change that fails leaves the stored chart as it was.
    ChartSpec spec = *at->graphic->chart;
    SEVO_CHECK(change(spec));
    auto g = diagram::chart_graphic(std::move(spec), s.document.settings->theme_colors, at->w, at->h);
    // Must stand between drawing and replacing: `spec` has been moved into `g`, and `g` itself is
    // moved away next. Reading it here also shows the caller the data after sanitizing.
    jsonkit::Value result(jsonkit::Object{{"chart", json::chart_spec_to_value(*g.chart)}});
    SEVO_CHECK(diagram::replace_graphic(s, *at, std::move(g)));
    return result;
}

using Changed = core_base::Result<void, CmdError>;

} // namespace

CmdResult insert_chart(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(auto kind, chart_type_arg(args));
    const jsonkit::Value* data = member(args, "data");
    // With neither type nor data the user interface is asked to open its chart dialog, and the
    // document stays unchanged. A `data` of null still counts as given and ends in the error about
    // missing series.
    if (!kind && !data) {
        s.push_ui_request(jsonkit::Value(jsonkit::Object{{"open", "insertChart"}}));
        return sel_result(s);
    }
    ChartSpec spec = ChartSpec::sample(kind.value_or(ChartType::Column));
    if (data) {
        // Both lists are emptied so that given data never mixes with the sample's. Categories
        // alone are therefore refused below, as no series is left.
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
    // A missing title, or one that is not a string, means no title; the sample's own is not kept.
    if (const jsonkit::Value* t = member(args, "title"); t && t->as_string())
        spec.title = *t->as_string();
    else
        spec.title.reset();
    if (const jsonkit::Value* l = member(args, "legend")) {
        SEVO_TRY(auto legend, legend_arg(*l, "`legend`: right|left|top|bottom|none"));
        // Without a usable `legend` the sample's setting stays, while "none" removes it.
        if (legend)
            spec.legend = *legend;
    }
    spec.data_labels = p::boolean(args, "dataLabels").value_or(false);
    // The section's width also limits the default: in a section 468 wide a requested 600 becomes
    // 468, in one 300 wide the default becomes 300. The height has no such limit.
    const float w = std::min(diagram::size_arg(args, "width", 425.19684f), diagram::first_section_width(s.document));
    const float h = diagram::size_arg(args, "height", 212.59842f);
    auto g = diagram::chart_graphic(std::move(spec), s.document.settings->theme_colors, w, h);
    // Built before `g` is moved into the document.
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
        // Only the kind changes here; titles, categories and series carry over to the new type.
        spec.kind = *kind;
        return {};
    });
}

CmdResult chart_edit_data(Session& s, const jsonkit::Value& args) {
    const jsonkit::Value* data = member(args, "data");
    // The lists may stand inside `data` or directly in the arguments. If `data` is present, lists
    // beside it are ignored.
    const jsonkit::Value& d = data ? *data : args;
    const jsonkit::Value* cats = d.is_object() ? d.get("categories") : nullptr;
    const jsonkit::Value* series = d.is_object() ? d.get("series") : nullptr;
    if (!cats && !series)
        return core_base::err(bad(std::string("`data` is required: ") + DATA_SCHEMA));
    // An unset list means "keep the chart's own", so sending only `series` leaves the categories
    // alone. Both are read before the chart is looked up, so an error in either changes nothing.
    std::optional<std::vector<std::string>> new_cats;
    std::optional<std::vector<sd::chart::ChartSeries>> new_series;
    if (cats) {
        SEVO_TRY(new_cats, categories_arg(*cats));
    }
    if (series) {
        SEVO_TRY(new_series, series_arg(*series));
    }
    return edit_chart(s, [&](ChartSpec& spec) -> Changed {
        // The lists are moved out of the captured variables, so this change may run only once, as
        // `edit_chart` does.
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
        // Three cases: no `text` switches the title on or off, null removes it, a string sets it.
        // Switching off drops the old words, so a title "Sales" switched twice comes back as
        // "Chart Title".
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
    // `position` is read whenever `pos` is missing or not a string.
    if (!pos || !pos->as_string())
        pos = member(args, "position");
    std::optional<std::optional<sd::chart::LegendPos>> given;
    if (pos) {
        SEVO_TRY(given, legend_arg(*pos, "`pos`: right|left|top|bottom|none"));
    }
    return edit_chart(s, [&](ChartSpec& spec) -> Changed {
        // Without a usable position the legend is switched on or off. The old place is not
        // remembered: a legend on the right, switched twice, returns at the bottom.
        if (given)
            spec.legend = *given;
        else
            spec.legend = spec.legend ? std::nullopt : std::optional(sd::chart::LegendPos::Bottom);
        return {};
    });
}

CmdResult chart_data_labels(Session& s, const jsonkit::Value& args) {
    auto on = p::boolean(args, "on");
    // `value` is consulted only when `on` gives no boolean.
    if (!on)
        on = p::boolean(args, "value");
    return edit_chart(s, [&](ChartSpec& spec) -> Changed {
        // With neither given the present setting is reversed.
        spec.data_labels = on ? *on : !spec.data_labels;
        return {};
    });
}

} // namespace scribola_engine::cmd::handlers
