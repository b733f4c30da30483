/*
 * Reads and writes card values: bindings between their text form and the typed variants, whole
 * values between JSON and a tree of Value. Value::from_json descends through arrays and hands the
 * text of an object {"@": text} to Binding::from_str, which chooses the variant by the shape of
 * the text and checks its parts in a fixed order. The first part that fails gives the error text,
 * and nothing partial is returned. to_json and fmt go the other way and check nothing.
 */
#include "core_views/value.hpp"

#include <utility>

namespace core_views::value {
namespace {

using Error = std::string;

// Plain ASCII ranges, independent of the locale. The bytes of a non-ASCII letter fail all of these
// tests, also where char is signed.
bool is_lower(char c) {
    return c >= 'a' && c <= 'z';
}
bool is_upper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_hex_lower(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f');
}

// One or more characters, every one accepted by `ok`.
template <class Pred> bool all_of_nonempty(std::string_view s, Pred ok) {
    if (s.empty()) return false;
    for (char c : s)
        if (!ok(c)) return false;
    return true;
}

// A UUID in its one canonical text: lower-case, hyphenated, 36 characters.
bool is_asset_id(std::string_view s) {
    if (s.size() != 36) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The places leave groups of 8, 4, 4, 4 and 12 digits. The version and variant digits are
        // not checked.
        bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen_place ? s[i] != '-' : !is_hex_lower(s[i])) return false;
    }
    return true;
}

bool is_kind(std::string_view s) {
    return all_of_nonempty(s, is_lower);
}

bool is_entity_id(std::string_view s) {
    return all_of_nonempty(s, [](char c) {
        return is_lower(c) || is_upper(c) || is_digit(c) || c == '_' || c == '-';
    });
}

bool is_field(std::string_view s) {
    return all_of_nonempty(
        s, [](char c) { return is_lower(c) || is_digit(c) || c == '_' || c == '.'; });
}

bool is_metric_name(std::string_view s) {
    return all_of_nonempty(
        s, [](char c) { return is_lower(c) || is_digit(c) || c == '-' || c == '.' || c == '_'; });
}

// Digits and one unit: minutes, hours or days.
bool is_window(std::string_view s) {
    // Guards s.back(), which needs a non-empty text. The window is kept as text, so leading zeros
    // survive: "024h" is written back as "024h".
    if (s.size() < 2) return false;
    char unit = s.back();
    if (unit != 'm' && unit != 'h' && unit != 'd') return false;
    return all_of_nonempty(s.substr(0, s.size() - 1), is_digit);
}

// "<before>@<text><after>", the shape of every binding error.
Error message(const char* before, std::string_view text, const char* after) {
    std::string m(before);
    m += '@';
    m += text;
    m += after;
    return m;
}

core_base::Result<Binding, Error> parse_metric(std::string_view text, std::string_view rest) {
    auto slash = rest.find('/');
    if (slash == std::string_view::npos)
        return core_base::err(message("metric binding ", text, " has no window"));
    std::string_view name = rest.substr(0, slash);
    std::string_view window = rest.substr(slash + 1);
    if (!is_metric_name(name))
        return core_base::err(message("metric name in ", text, " is not a name"));
    if (!is_window(window))
        return core_base::err(message("window in ", text, " is not like 15m, 24h or 7d"));
    return Binding(Binding::Metric{std::string(name), std::string(window)});
}

} // namespace

core_base::Result<Binding, std::string> Binding::from_str(std::string_view text) {
    constexpr std::string_view metric_prefix = "metric:";
    // Must come before the split at the dot: a metric name may hold dots, and
    // "metric:cpu.load/15m" would lose "load/15m" to a field.
    if (text.substr(0, metric_prefix.size()) == metric_prefix)
        return parse_metric(text, text.substr(metric_prefix.size()));

    std::string_view head = text;
    std::optional<std::string> field;
    // The first dot ends the head, so "task:42.status.label" has the head "task:42" and the field
    // "status.label".
    if (auto dot = text.find('.'); dot != std::string_view::npos) {
        head = text.substr(0, dot);
        std::string_view f = text.substr(dot + 1);
        // The field is checked after the head, so keep it unchecked for now.
        field = std::string(f);
    }
    auto check_field = [&]() -> core_base::Result<void, Error> {
        // A trailing dot leaves an empty field, not an absent one, and is_field refuses it.
        if (field && !is_field(*field))
            return core_base::err(message("field in ", text, " is not a field name"));
        return core_base::ok;
    };

    // Searched in the head only, so a colon in the field cannot turn an asset into an entity.
    auto colon = head.find(':');
    if (colon == std::string_view::npos) {
        if (!is_asset_id(head))
            return core_base::err(message("", text, " does not name an asset id"));
        SEVO_CHECK(check_field());
        return Binding(Asset{std::string(head), std::move(field)});
    }
    std::string_view kind = head.substr(0, colon);
    std::string_view id = head.substr(colon + 1);
    if (!is_kind(kind)) return core_base::err(message("kind in ", text, " is not a kind"));
    if (!is_entity_id(id)) return core_base::err(message("id in ", text, " is not an id"));
    SEVO_CHECK(check_field());
    return Binding(Entity{std::string(kind), std::string(id), std::move(field)});
}

std::string Binding::fmt() const {
    // std::visit needs an overload for each alternative, so a new kind of binding does not compile
    // until it is written here.
    struct Writer {
        std::string operator()(const Asset& a) const {
            return a.field ? a.id + "." + *a.field : a.id;
        }
        std::string operator()(const Entity& e) const {
            std::string s = e.kind + ":" + e.id;
            if (e.field) s += "." + *e.field;
            return s;
        }
        std::string operator()(const Metric& m) const {
            return "metric:" + m.name + "/" + m.window;
        }
    };
    return std::visit(Writer{}, v_);
}

core_base::Result<Value, std::string> Value::from_json(const jsonkit::Value& v) {
    switch (v.type()) {
    case jsonkit::Type::Null: return Value();
    case jsonkit::Type::Bool: return Value(v.get_bool());
    case jsonkit::Type::Number: return Value(v.get_number());
    case jsonkit::Type::String: return Value(v.get_string());
    case jsonkit::Type::Array: {
        List items;
        items.reserve(v.get_array().size());
        for (const jsonkit::Value& element : v.get_array()) {
            // Returns the error of the first element that fails; later elements are not read.
            SEVO_TRY(Value item, from_json(element));
            items.push_back(std::move(item));
        }
        return Value(std::move(items));
    }
    case jsonkit::Type::Object: break;
    }
    const jsonkit::Object& o = v.get_object();
    // The size test comes first, so that at(0) has a member to read. A member "@" whose value is
    // no string gets the general error below.
    if (o.size() == 1 && o.at(0).first == "@" && o.at(0).second.is_string()) {
        SEVO_TRY(Binding b, Binding::from_str(o.at(0).second.get_string()));
        return Value(std::move(b));
    }
    return core_base::err(std::string("a value is a literal or a binding, not an object"));
}

jsonkit::Value Value::to_json() const {
    // kind() is the index of the variant cast to Kind, so the enum and the variant must list their
    // alternatives in the same order, or the accessors used here would give null.
    switch (kind()) {
    case Kind::Null: return jsonkit::Value();
    case Kind::Bool: return jsonkit::Value(*as_bool());
    case Kind::Number: return jsonkit::Value(*as_number());
    case Kind::Text: return jsonkit::Value(*as_text());
    case Kind::List: {
        jsonkit::Array a;
        a.reserve(as_list()->size());
        for (const Value& item : *as_list()) a.push_back(item.to_json());
        return jsonkit::Value(std::move(a));
    }
    case Kind::Binding: break;
    }
    return jsonkit::Value(jsonkit::Object{{"@", jsonkit::Value(as_binding()->fmt())}});
}

bool operator==(const Value& a, const Value& b) {
    return a.v_ == b.v_;
}

} // namespace core_views::value
