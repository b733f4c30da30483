/*
 * Turns already parsed JSON arrays into the document model's gradient stops, chart series and
 * SmartArt items. Each reader walks its array once, builds a fresh vector in input order and
 * returns it whole; an error returns at once and drops what was built so far. Readers differ in
 * strictness: a bad colour or an item of the wrong type is refused, while bad numbers fall back to
 * zero, a gap or a clamped level. No state is kept between calls.
 */
#include "scribola_engine/list_args.hpp"

#include <cmath>
#include <string>

#include "core_base/number.hpp"
#include "core_base/text.hpp"
#include "jsonkit/write.hpp"
#include "scribola_doc/diagram_specs.hpp"

namespace scribola_engine::cmd::list_args {

namespace {

namespace sd = scribola_doc;

constexpr const char* STOP_ERROR = "`color`: \"RRGGBB\"";
constexpr const char* SERIES_ERROR = "`values`: an array of numbers (null for none)";
constexpr const char* ITEMS_ERROR =
    "`items`: [string | {\"text\": string, \"level\"?: 0-7}] (a string's leading tabs are its "
    "level)";

// A member as a finite 32-bit float, else 0.
float percent(const jsonkit::Value& obj, std::string_view key) {
    const jsonkit::Value* v = obj.get(key);
    if (!v || !v->is_number())
        return 0;
    // Finiteness is tested after narrowing, so a double beyond float range, such as 1e300, also
    // ends up as 0.
    const float f = static_cast<float>(v->get_number().f64());
    return std::isfinite(f) ? f : 0;
}

// A member as text: absent or null empty, a string as it is, anything else as JSON.
std::string text_of(const jsonkit::Value* v) {
    if (!v || v->is_null())
        return {};
    if (const std::string* s = v->as_string())
        return *s;
    return jsonkit::to_string(*v);
}

// An empty result stands for a gap, not an error: null, booleans, arrays, objects, unreadable
// strings and non-finite numbers all give one. Strings are trimmed first, so " 12 " reads as 12.
std::optional<double> value_of(const jsonkit::Value& v) {
    double d = 0;
    if (v.is_number()) {
        d = v.get_number().f64();
    } else if (const std::string* s = v.as_string()) {
        const auto read = core_base::number::read(core_base::text::trim_white_space(*s));
        if (!read)
            return std::nullopt;
        d = *read;
    } else {
        return std::nullopt;
    }
    return std::isfinite(d) ? std::optional(d) : std::nullopt;
}

} // namespace

core_base::Result<std::vector<sd::wordart::GradStop>, CmdError>
read_grad_stops(const jsonkit::Array& elements) {
    std::vector<sd::wordart::GradStop> out;
    for (const auto& e : elements) {
        // An element that is no object, a missing colour and a non-string colour all become null
        // here and share the one error below.
        const jsonkit::Value* color = e.is_object() ? e.get("color") : nullptr;
        const std::string* text = color ? color->as_string() : nullptr;
        auto rgb = text ? sd::props::Rgb::parse(*text) : std::nullopt;
        if (!rgb)
            return core_base::err(CmdError::bad_params(STOP_ERROR));
        out.push_back({percent(e, "pos"), *rgb, percent(e, "transparency")});
    }
    return out;
}

core_base::Result<std::vector<sd::chart::ChartSeries>, CmdError>
read_chart_series(const jsonkit::Array& elements) {
    std::vector<sd::chart::ChartSeries> out;
    for (const auto& e : elements) {
        sd::chart::ChartSeries series;
        // An element that is not an object still adds an empty series, so later series keep their
        // positions.
        if (e.is_object()) {
            series.name = sd::chart::clean_text(text_of(e.get("name")));
            const jsonkit::Value* values = e.get("values");
            if (values && !values->is_null()) {
                const jsonkit::Array* list = values->as_array();
                if (!list)
                    return core_base::err(CmdError::bad_params(SERIES_ERROR));
                for (const auto& v : *list) {
                    // Values past the cap are dropped without an error.
                    if (series.values.size() == MAX_SERIES_VALUES)
                        break;
                    // Gaps are pushed too, keeping each value at its index: [1, null, "3"] gives
                    // 1, none, 3.
                    series.values.push_back(value_of(v));
                }
            }
        }
        out.push_back(std::move(series));
    }
    return out;
}

core_base::Result<std::vector<sd::smart_art::SmartArtItem>, CmdError>
read_smart_art_items(const jsonkit::Array& elements) {
    std::vector<sd::smart_art::SmartArtItem> out;
    for (const auto& e : elements) {
        sd::smart_art::SmartArtItem item;
        if (const std::string* s = e.as_string()) {
            std::size_t tabs = 0;
            while (tabs < s->size() && (*s)[tabs] == '\t')
                ++tabs;
            // Capped before narrowing, since 256 tabs would otherwise wrap to level 0.
            item.level = static_cast<std::uint8_t>(std::min<std::size_t>(tabs, 7));
            item.text = sd::smart_art::clean_text(*s);
        } else if (e.is_object()) {
            item.text = sd::smart_art::clean_text(text_of(e.get("text")));
            double level = 0;
            if (const jsonkit::Value* l = e.get("level"); l && l->is_number()) {
                const auto& n = l->get_number();
                // Fractions are cut, so 2.9 gives 2; negative or non-numeric levels stay 0.
                if (n.is_u64())
                    level = static_cast<double>(std::min<std::uint64_t>(n.u64(), 7));
                else if (n.is_f64() && std::isfinite(n.f64()) && n.f64() >= 0)
                    level = std::trunc(n.f64());
            }
            // Large fractional-type values such as 1e9 are capped only here, before the cast to
            // eight bits.
            item.level = static_cast<std::uint8_t>(std::min(level, 7.0));
        } else {
            return core_base::err(CmdError::bad_params(ITEMS_ERROR));
        }
        out.push_back(std::move(item));
    }
    return out;
}

} // namespace scribola_engine::cmd::list_args
