// Alignment, line spacing, tab stops and text direction.
#include "scribola_engine/json/para_values.hpp"

#include "describe.hpp"
#include "line_spacing_codec.hpp"

namespace props = scribola_doc::props;

template <> struct jsonkit::Enum<props::Align> {
    static constexpr const auto& names = props::align_names;
};
template <> struct jsonkit::Enum<props::TabAlign> {
    static constexpr const auto& names = props::tab_align_names;
};
template <> struct jsonkit::Enum<props::TabLeader> {
    static constexpr const auto& names = props::tab_leader_names;
};
template <> struct jsonkit::Enum<props::TextDirection> {
    static constexpr const auto& names = props::text_direction_names;
};
// rule_at turns a position in this table straight into an enumerator, so the names must stand in
// the order of the enumerators' values. A name put in the middle of one list alone would shift the
// meaning of those after it.
template <> struct jsonkit::Enum<props::LineSpacing::Rule> {
    static constexpr const auto& names = props::LineSpacing::rule_names;
};

// A line spacing is a choice tagged next to its content: the rule under
// "rule" and its amount under "value", both needed, in either order. An
// amount that comes first is held until the rule says how to read it.
namespace {

using props::LineSpacing;
// Used as the "expected" part of the wrong-type and wrong-length errors on both the text and the
// tree road, so a change of wording shows in both.
constexpr std::string_view kLineSpacing = "adjacently tagged enum LineSpacing";
constexpr const auto& kRules = LineSpacing::rule_names;

// The cast checks no range. It relies on callers passing an index that a name reader found within
// kRules.
LineSpacing::Rule rule_at(std::size_t index) {
    return static_cast<LineSpacing::Rule>(index);
}

// The rule after its key in text: its name, or {"name": null}. Any other
// value is the wrong-type error every unit name gives on every road ("…,
// expected string or map"): it is the same reader.
bool read_rule_value(jsonkit::Reader& r, LineSpacing::Rule& out) {
    std::size_t index = 0;
    // The colon is taken here and not by the caller, so this runs directly after the key.
    if (!jsonkit::parse_colon(r) ||
        !jsonkit::detail::read_enum_index(r, kRules.data(), kRules.size(), index))
        return false;
    out = rule_at(index);
    return true;
}

// Reads members until the closing brace, in whichever order they come. On failure the output may
// already hold a new rule or amount, so a caller must not use it then.
bool read_object_text(jsonkit::Reader& r, LineSpacing& out) {
    r.bump(); // the brace, its level counted by the caller
    bool have_rule = false, have_value = false;
    // A "value" met before the rule, as it is written: read once the rule
    // is known, by the same number reader as a value after it.
    std::optional<std::string_view> held;
    bool first = true;
    // For errors found in the meaning and not the syntax. The message is set without a position,
    // the rest of the map is settled, and only then is the position fixed; the result is passed on
    // as this function's own failure.
    auto fail_here = [&r](std::string message) {
        r.fail_unplaced(std::move(message));
        jsonkit::detail::settle_map(r);
        return r.place_error();
    };
    for (;;) {
        const jsonkit::Next n = jsonkit::map_has_next_key(r, first);
        if (n == jsonkit::Next::Failed)
            return false;
        if (n == jsonkit::Next::End)
            break;
        std::string_view key;
        if (!jsonkit::read_key(r, key))
            return false;
        if (key == "rule") {
            // Checked before the second value is read, so a repeated key is reported as such even
            // if its value is malformed too.
            if (have_rule)
                return fail_here(jsonkit::duplicate_field("rule"));
            if (!read_rule_value(r, out.rule))
                return false;
            have_rule = true;
            if (held) {
                // The held text gets a reader of its own, which must carry over the outer reader's
                // settings. Without them the same amount could be read differently depending on
                // whether it stood before or after the rule.
                jsonkit::ParseOptions options;
                options.null_as_unit = r.null_as_unit();
                jsonkit::Reader value(*held, options);
                value.set_floats_as_buffered(r.floats_as_buffered());
                // Only the message is taken from the inner reader: its position would count from
                // the start of the held piece, so the outer reader places the error.
                if (!jsonkit::read_f32(value, out.value))
                    return fail_here(value.take_error().message);
                held.reset();
            }
        } else if (key == "value") {
            // This flag is set for a held amount as well, so two amounts before the rule are also
            // caught as a duplicate.
            if (have_value)
                return fail_here(jsonkit::duplicate_field("value"));
            if (!jsonkit::parse_colon(r))
                return false;
            if (have_rule) {
                if (!jsonkit::read_f32(r, out.value))
                    return false;
            } else {
                // White space is passed first so that the held piece starts at the value itself.
                // In {"value": 1.5, "rule": …} the start is offset 10 and the end 13, which holds
                // the three characters 1.5.
                r.skip_ws();
                const std::size_t start = r.offset();
                if (!jsonkit::skip_value(r))
                    return false;
                // A view into the reader's text and not a copy; it is used only within this call,
                // while that text is still there.
                held = r.text().substr(start, r.offset() - start);
            }
            have_value = true;
        } else if (!jsonkit::parse_colon(r) || !jsonkit::skip_value(r)) {
            // Other keys are ignored, but their values must still be well formed to be skipped.
            return false;
        }
    }
    r.leave();
    // With both members missing, as in {}, the rule is the one reported; "value" is named only
    // when the rule was found.
    if (!have_rule || !have_value)
        return fail_here(jsonkit::missing_field(have_rule ? "value" : "rule"));
    return jsonkit::end_map(r);
}

// The array form has fixed places, the rule first and the amount second, so nothing ever needs to
// be held.
bool read_array_text(jsonkit::Reader& r, LineSpacing& out) {
    r.bump(); // the bracket, its level counted by the caller
    bool first = true;
    for (std::size_t i = 0; i < 2; ++i) {
        const jsonkit::Next n = jsonkit::seq_has_next(r, first);
        if (n == jsonkit::Next::Failed)
            return false;
        if (n == jsonkit::Next::End) {
            r.leave();
            // The index equals the number of elements already read: [] reports length 0 and an
            // array with just a rule reports 1.
            r.fail_unplaced(jsonkit::invalid_length(i, kLineSpacing));
            jsonkit::detail::settle_seq(r);
            return r.place_error();
        }
        std::size_t index = 0;
        if (i == 0 ? !jsonkit::detail::read_tag(r, kRules.data(), kRules.size(), index)
                   : !jsonkit::read_f32(r, out.value))
            return false;
        if (i == 0)
            out.rule = rule_at(index);
    }
    r.leave();
    // The loop does not look past the second element, so anything before the closing bracket is
    // left to this call to judge.
    return jsonkit::end_seq(r);
}

} // namespace

bool jsonkit::Codec<LineSpacing>::read(Reader& r, LineSpacing& out) {
    if (r.failed())
        return false;
    const int c = r.skip_ws();
    // A negative result means the text has ended, which gets the end-of-input error and not the
    // wrong-type one.
    if (c != '{' && c != '[') {
        if (c < 0)
            return r.fail_peek(msg::eof_value);
        return fail_invalid_type(r, kLineSpacing);
    }
    // Counts one nesting level for either form; the helpers step over the bracket and give the
    // level back with leave.
    if (!r.enter())
        return false;
    return c == '{' ? read_object_text(r, out) : read_array_text(r, out);
}

// From a tree the rule is read as an enumeration is (a name, or a one-key
// object whose value is null, or in buffered content an empty object); in
// the array form it is a name only, or in buffered content its index.
bool jsonkit::Codec<LineSpacing>::read(Tree& t, const Value& v, LineSpacing& out) {
    std::size_t index = 0;
    if (const Array* a = v.as_array()) {
        if (a->empty())
            return t.fail(invalid_length(0, kLineSpacing));
        // The rule is read before the length is checked, so an array with one unknown name reports
        // the name and not the missing amount.
        if (!detail::read_tag(t, a->front(), kRules.data(), kRules.size(), index))
            return false;
        out.rule = rule_at(index);
        if (a->size() < 2)
            return t.fail(invalid_length(1, kLineSpacing));
        if (!Codec<float>::read(t, (*a)[1], out.value))
            return false;
        // Surplus elements are looked at last, after both parts have been read. Three elements
        // report length 3, with the expected part worded differently for buffered content.
        if (a->size() > 2)
            return t.fail(invalid_length(a->size(), t.content() ? elements_in_sequence(2)
                                                                : "fewer elements in array"));
        return true;
    }
    const Object* o = v.as_object();
    if (!o)
        return t.fail(invalid_type(describe(v), kLineSpacing));
    bool have_rule = false;
    // Points at the member inside the tree and doubles as the sign that "value" was seen.
    const Value* value = nullptr;
    bool value_read = false;
    for (const auto& [key, member] : *o) {
        if (key == "rule") {
            if (have_rule)
                return t.fail(duplicate_field("rule"));
            if (!detail::read_enum_index(t, member, kRules.data(), kRules.size(), index))
                return false;
            out.rule = rule_at(index);
            have_rule = true;
        } else if (key == "value") {
            if (value)
                return t.fail(duplicate_field("value"));
            value = &member;
        } else {
            continue;
        }
        // Runs once both members are known, whichever came second, so the amount is never read
        // before its rule. If both are bad, the rule's error is the one reported, as in the text
        // form.
        if (have_rule && value && !value_read) {
            if (!Codec<float>::read(t, *value, out.value))
                return false;
            value_read = true;
        }
    }
    if (!have_rule || !value)
        return t.fail(missing_field(have_rule ? "value" : "rule"));
    return true;
}

// Writes the object form only, rule first, so output read back never takes the held-amount path.
template <> struct scribola_engine::json::OwnWriters<LineSpacing> {
    static bool text(PrettyWriter& w, const LineSpacing& s) {
        if (!w.begin_object())
            return false;
        w.write_plain_key("rule");
        write_enum_text(w, s.rule);
        w.write_plain_key("value");
        // The object is closed only if the amount was written; a failure goes up with the object
        // left open.
        return Out<float>::text(w, s.value, false) && w.end_object();
    }
    static jsonkit::Value value(const LineSpacing& s) {
        jsonkit::Object o;
        o.push("rule", enum_to_value(s.rule));
        o.push("value", Out<float>::value(s.value));
        return o;
    }
};

template <> struct jsonkit::Record<props::TabStop> {
    static constexpr std::string_view name = "TabStop";
    // Only the position is required, so an object with just "pos" makes a valid tab stop.
    static constexpr auto fields = std::make_tuple(required("pos", &props::TabStop::pos),
                                                   defaulted("align", &props::TabStop::align),
                                                   defaulted("leader", &props::TabStop::leader));
};

ENGINE_JSON_DESCRIBED(props::Align);
ENGINE_JSON_DESCRIBED(props::TabAlign);
ENGINE_JSON_DESCRIBED(props::TabLeader);
ENGINE_JSON_DESCRIBED(props::TextDirection);
ENGINE_JSON_DESCRIBED(props::LineSpacing::Rule);
ENGINE_JSON_DESCRIBED(props::LineSpacing);
ENGINE_JSON_DESCRIBED(props::TabStop);
// The optional and list forms are listed as types of their own because the functions below read
// and write them whole.
ENGINE_JSON_DESCRIBED(std::optional<props::Align>);
ENGINE_JSON_DESCRIBED(std::optional<props::LineSpacing>);
ENGINE_JSON_DESCRIBED(std::vector<props::TabStop>);
ENGINE_JSON_DESCRIBED(std::optional<std::vector<props::TabStop>>);

namespace scribola_engine::json {

// The optional sits inside Read, so a failed read and a line spacing that is absent stay two
// different results.
Read<std::optional<LineSpacing>> read_line_spacing(jsonkit::Reader& r) {
    return scribola_engine::json::read<std::optional<LineSpacing>>(r);
}
Read<std::optional<LineSpacing>> line_spacing_from_value(const jsonkit::Value& v) {
    return scribola_engine::json::from_value<std::optional<LineSpacing>>(v);
}
jsonkit::Value line_spacing_to_value(const LineSpacing& spacing) {
    return to_value(spacing);
}
// Reads a whole list of stops, not one, and the list may be absent; tab_stops_from_value below has
// no such case and always yields a list when it succeeds.
Read<std::optional<std::vector<TabStop>>> read_tab_stop(jsonkit::Reader& r) {
    return scribola_engine::json::read<std::optional<std::vector<TabStop>>>(r);
}
Read<std::vector<TabStop>> tab_stops_from_value(const jsonkit::Value& v) {
    return scribola_engine::json::from_value<std::vector<TabStop>>(v);
}
jsonkit::Value tab_stop_to_value(const std::vector<TabStop>& stops) {
    return to_value(stops);
}

} // namespace scribola_engine::json
