// What a formatting change record changes, as a list of properties in the
// document form's names, and its one-line description for the reviewing pane.
#include <cmath>
#include <cstdio>

#include "jsonkit/write.hpp"
#include "scribola_engine/fmt_revisions.hpp"
#include "scribola_engine/json/char_props.hpp"
#include "scribola_engine/json/para_props.hpp"
#include "scribola_engine/json/section.hpp"
#include "scribola_engine/json/table_props.hpp"
#include "core_base/number.hpp"

namespace scribola_engine::cmd::fmt_revisions {

namespace {

// The keys of `now` that differ from `old`, then the keys only `old` has.
jsonkit::Value diff_objects(const jsonkit::Value& old, const jsonkit::Value& now) {
    // An argument that isn't an object counts as having no keys, so diffing against nothing lists
    // each key of the other side. With `old` {a: 1, b: true} and `now` {a: 2}, the result is a
    // with 2, then b with false.
    jsonkit::Array out;
    const jsonkit::Object* o = old.as_object();
    const jsonkit::Object* n = now.as_object();
    auto item = [](const std::string& key, jsonkit::Value v) {
        jsonkit::Object it;
        it.push("prop", jsonkit::Value(key));
        it.push("value", std::move(v));
        return jsonkit::Value(std::move(it));
    };
    if (n)
        for (const auto& [key, value] : *n) {
            const jsonkit::Value* was = o ? o->find(key) : nullptr;
            if (was && *was == value)
                continue;
            out.push_back(item(key, value));
        }
    if (o)
        for (const auto& [key, value] : *o) {
            if (n && n->contains(key))
                continue;
            // A property that is gone has no new value to show. A boolean is listed as false,
            // which describe words as "Not ...", and a value of another type as null, which it
            // words as "(default)".
            out.push_back(item(key, value.is_bool() ? jsonkit::Value(false) : jsonkit::Value()));
        }
    return jsonkit::Value(std::move(out));
}

// Compares a record with the older one kept in its formatting change. Both sides go through the
// same `plain` and `write`, so a difference in the output comes from the properties and not from
// the way they were written. A record without a formatting change gives an empty array.
template <class T, class Plain, class Write>
jsonkit::Value diff(const T& record, Plain plain, Write write) {
    if (!scribola_doc::props::fmt_change_of(record))
        return jsonkit::Value(jsonkit::Array{});
    return diff_objects(write(plain(scribola_doc::props::fmt_change_of(record)->old)),
                        write(plain(record)));
}

// Infinity and NaN have no digits to show, so they read as 0 in the description.
std::string shown_number(double v) {
    if (!std::isfinite(v))
        return "0";
    return core_base::number::text(v, {core_base::number::Format::Form::Fixed, 2, true});
}

// "fontCs" reads Font cs, "underlineColor" Underline color.
std::string prop_name(std::string_view key) {
    // Works byte by byte on at most 64 bytes of the key. Each capital after the first character
    // starts a new word, so "abcDE" becomes "Abc d e"; digits and bytes outside ASCII pass through
    // unchanged.
    key = key.substr(0, 64);
    std::string out;
    for (std::size_t i = 0; i < key.size(); ++i) {
        const char c = key[i];
        if (i == 0) {
            out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        } else if (c >= 'A' && c <= 'Z') {
            out += ' ';
            out += static_cast<char>(c - 'A' + 'a');
        } else {
            out += c;
        }
    }
    return out;
}

// Changes ASCII letters only, so the bytes of a longer UTF-8 character stay intact.
std::string lowered(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

} // namespace

jsonkit::Value table_diff(const scribola_doc::table::TableProps& p) {
    return diff(p, plain_table_props, json::table_props_to_value);
}
jsonkit::Value row_diff(const scribola_doc::table::RowProps& p) {
    return diff(p, bare_row_props, json::row_props_to_value);
}
jsonkit::Value cell_diff(const scribola_doc::table::CellProps& p) {
    return diff(p, plain_cell_props, json::cell_props_to_value);
}
// The plain step for character and paragraph properties is their own formatting() member, wrapped
// in a lambda because the template takes a callable; the other four pass a free function.
jsonkit::Value char_diff(const scribola_doc::CharProps& p) {
    return diff(
        p, [](const scribola_doc::CharProps& c) { return c.formatting(); },
        json::char_props_to_value);
}
jsonkit::Value para_diff(const scribola_doc::props::ParaProps& p) {
    return diff(
        p, [](const scribola_doc::props::ParaProps& c) { return c.formatting(); },
        json::para_props_to_value);
}
jsonkit::Value section_diff(const scribola_doc::SectionProps& p) {
    return diff(p, plain_section_props, json::section_props_to_value);
}

// Expects the prop and value items that the diff functions build. The items bold = false and
// underlineColor = "red" give "Formatted: Not bold, Underline color: red". Anything but a list
// with entries gives the bare word.
std::string describe(const jsonkit::Value& items) {
    const jsonkit::Array* list = items.as_array();
    if (!list || list->empty())
        return "Formatted";
    std::string out = "Formatted: ";
    bool first = true;
    for (const auto& it : *list) {
        const jsonkit::Value* prop = it.get("prop");
        const std::string name =
            prop && prop->as_string() ? prop_name(*prop->as_string()) : std::string();
        const jsonkit::Value* value = it.is_object() ? it.get("value") : nullptr;
        std::string phrase;
        if (!value || value->is_null()) {
            phrase = name + ": (default)";
        } else if (const bool* b = value->as_bool()) {
            phrase = *b ? name : "Not " + lowered(name);
        } else if (const auto* n = value->as_number()) {
            phrase = name + ": " + shown_number(n->f64());
        } else if (const std::string* s = value->as_string()) {
            phrase = name + ": " + *s;
        } else {
            // Arrays and objects have no wording of their own and appear as their JSON text.
            phrase = name + ": " + jsonkit::to_string(*value);
        }
        if (!first)
            out += ", ";
        first = false;
        out += phrase;
    }
    return out;
}

} // namespace scribola_engine::cmd::fmt_revisions
