// Small operations shared by the command families: each turns JSON arguments
// into the items its callers work on, and skips what it cannot use.
#include "shared/command_helpers.hpp"

#include <algorithm>
#include <cmath>

#include "core_base/text.hpp"
#include "scribola_engine/json/char_props.hpp"
#include "scribola_engine/json/para_props.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd::helpers {

// Accepts plain strings, which sort ascending, and objects with `field` and an optional
// `descending`. Keys that are not an array give an empty list, but one bad key fails the whole
// call, so no caller sorts by part of what was asked.
core_base::Result<std::vector<std::pair<std::string, bool>>, std::string>
sort_keys(const jsonkit::Value& keys, const std::vector<std::string>& fields) {
    std::vector<std::pair<std::string, bool>> out;
    const jsonkit::Array* arr = keys.as_array();
    if (!arr)
        return out;
    for (const jsonkit::Value& k : *arr) {
        std::string name;
        bool descending = false;
        if (const std::string* t = k.as_string()) {
            name = *t;
        } else if (const std::string* f = k.is_object() && k.get("field") ? k.get("field")->as_string() : nullptr) {
            name = *f;
            descending = p::boolean(k, "descending").value_or(false);
        } else {
            return core_base::err(std::string("each sort key needs a `field`"));
        }
        // Names match without regard to ASCII case or outer white space: " CITY " finds "City". If
        // two fields differ only in case, the earlier one wins.
        const std::string want = core_base::text::ascii_lower(core_base::text::trim_white_space(name));
        auto it = std::find_if(fields.begin(), fields.end(),
                               [&](const std::string& f) { return core_base::text::ascii_lower(f) == want; });
        if (it == fields.end())
            return core_base::err("no field named `" + name + "` in the recipient list");
        out.emplace_back(*it, descending);
    }
    return out;
}

// Keeps the steps in order and drops those without a string `command`, with no error.
std::vector<std::pair<std::string, jsonkit::Value>> macro_steps(const jsonkit::Value& steps) {
    std::vector<std::pair<std::string, jsonkit::Value>> out;
    const jsonkit::Array* arr = steps.as_array();
    if (!arr)
        return out;
    for (const jsonkit::Value& st : *arr) {
        const jsonkit::Value* id = st.is_object() ? st.get("command") : nullptr;
        if (!id || !id->is_string())
            continue;
        const jsonkit::Value* params = st.get("params");
        // A step without `params` gets an empty object, while `params` that are present are copied
        // whatever their type.
        out.emplace_back(id->get_string(), params ? *params : jsonkit::Value(jsonkit::Object{}));
    }
    return out;
}

std::vector<std::pair<float, float>> ink_points(const jsonkit::Value& points, std::size_t limit, float w,
                                                float h) {
    std::vector<std::pair<float, float>> out;
    const jsonkit::Array* arr = points.as_array();
    if (!arr)
        return out;
    // The limit bounds the elements looked at, so a skipped one uses up a place as well.
    for (std::size_t i = 0; i < arr->size() && i < limit; ++i) {
        const jsonkit::Array* pt = (*arr)[i].as_array();
        if (!pt || pt->size() < 2 || !(*pt)[0].is_number() || !(*pt)[1].is_number())
            continue;
        const float x = static_cast<float>((*pt)[0].get_number().f64());
        const float y = static_cast<float>((*pt)[1].get_number().f64());
        // Tested after the narrowing to float, so a number that turns infinite there is dropped
        // too. A NaN would pass through the min and max below unchanged.
        if (!std::isfinite(x) || !std::isfinite(y))
            continue;
        // With a width of 100, an x of 120 becomes 100 and an x of -5 becomes 0.
        out.emplace_back(std::min(std::max(x, 0.0f), w), std::min(std::max(y, 0.0f), h));
    }
    return out;
}

bool is_control_char(char32_t c) {
    // Tabs and line breaks fall in the first range, so cleaned text is a single line.
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == 0xFFFC;
}

// The limit counts characters kept, not bytes, and dropped ones are free: "a", a line break, "bc"
// with limit 2 gives "ab". Characters are copied whole, so the cut does not split a UTF-8
// sequence.
std::string clean_control_text(std::string_view t, std::size_t limit) {
    std::string out;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < t.size() && kept < limit;) {
        const auto d = core_base::text::utf8_decode(t, i);
        const std::string_view one = t.substr(i, d.length);
        i += d.length;
        if (is_control_char(d.c))
            continue;
        out += one;
        ++kept;
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> list_entries(const jsonkit::Value& items) {
    std::vector<std::pair<std::string, std::string>> out;
    const jsonkit::Array* a = items.as_array();
    if (!a)
        return out;
    // The bound counts the elements looked at, skipped ones included, so a
    // long array costs the same whatever it holds; no more than 1000 entries
    // can come of it.
    for (std::size_t i = 0; i < a->size() && i < 1000; ++i) {
        const jsonkit::Value& item = (*a)[i];
        std::string display, value;
        if (const std::string* s = item.as_string()) {
            display = clean_control_text(*s, CONTROL_TEXT_CHARS);
            value = display;
        } else if (item.as_object()) {
            const jsonkit::Value* d = item.get("display");
            if (!d || !d->as_string())
                continue;
            display = clean_control_text(*d->as_string(), CONTROL_TEXT_CHARS);
            const jsonkit::Value* v = item.get("value");
            // A missing `value`, or one that is not a string, falls back to the display text. An
            // empty string is a value of its own and stays empty.
            value = v && v->as_string() ? clean_control_text(*v->as_string(), CONTROL_TEXT_CHARS) : display;
        } else {
            continue;
        }
        // Tested after cleaning, so a display text made up of control characters alone is skipped
        // too.
        if (display.empty())
            continue;
        out.emplace_back(std::move(display), std::move(value));
    }
    return out;
}

namespace {
// Takes the value by copy or move, so its object can be moved out without touching anything the
// caller holds.
jsonkit::Object object_or_empty(jsonkit::Value v) {
    if (jsonkit::Object* o = v.as_object())
        return std::move(*o);
    return {};
}
} // namespace

jsonkit::Object char_props_map(const scribola_doc::props::CharProps& p) {
    return object_or_empty(json::char_props_to_value(p));
}

jsonkit::Object para_props_map(const scribola_doc::props::ParaProps& p) {
    return object_or_empty(json::para_props_to_value(p));
}

// Looks one way only: a key that just `b` has leaves no trace. {size: 12, bold: true} against
// {size: 10, bold: true, italic: true} gives {size: 12}.
jsonkit::Object differing_entries(const jsonkit::Object& a, const jsonkit::Object& b,
                                  bool (*always_kept)(std::string_view key)) {
    jsonkit::Object out;
    for (const auto& [k, v] : a) {
        const jsonkit::Value* other = b.find(k);
        if (always_kept(k) || !other || !(*other == v))
            out.push(k, v);
    }
    return out;
}

bool char_key_always_kept(std::string_view k) {
    return k == "ins" || k == "del" || k == "link" || k == "style" || k == "fmtChange";
}

// Compares in JSON form and reads the remainder back into properties, so new properties take part
// as soon as the JSON conversion covers them.
scribola_doc::props::CharProps char_props_difference(const scribola_doc::props::CharProps& a,
                                                     const jsonkit::Object& b_map) {
    auto read = json::char_props_from_value(
        jsonkit::Value(differing_entries(char_props_map(a), b_map, char_key_always_kept)));
    if (!read)
        return a;
    return std::move(read).value();
}

scribola_doc::props::CharProps char_props_difference(const scribola_doc::props::CharProps& a,
                                                     const scribola_doc::props::CharProps& b) {
    // Converts `b` on each call; a loop against one `b` saves that work by passing the map.
    return char_props_difference(a, char_props_map(b));
}

std::optional<std::string> fallback_lang(const Session& s) {
    // An empty string counts as unset, both for the document's language and for the region.
    if (std::string lang = doc_lang(s.document); !lang.empty())
        return lang;
    if (s.prefs.region && !s.prefs.region->empty())
        return *s.prefs.region;
    return std::nullopt;
}

} // namespace scribola_engine::cmd::helpers

namespace scribola_engine::cmd::draw {

jsonkit::Value CustomPen::into_value() const {
    // Indexed by the value of `kind`, so the order must follow its enumerators.
    static constexpr std::string_view KINDS[] = {"pen", "pencil", "highlighter"};
    jsonkit::Object o;
    o.reserve(3);
    o.push("kind", KINDS[static_cast<std::size_t>(kind)]);
    o.push("color", color.hex());
    // JSON has no NaN or infinity, so such a width is written as an empty Value.
    o.push("width", std::isfinite(width) ? jsonkit::Value(static_cast<double>(width)) : jsonkit::Value());
    return jsonkit::Value(std::move(o));
}

} // namespace scribola_engine::cmd::draw
