// Value trees of command results.
#include "scribola_engine/json/results.hpp"

#include "core_base/text.hpp"
#include "describe.hpp"
#include "scribola_doc/math_edit.hpp"
#include "scribola_doc/pos.hpp"
#include "scribola_doc/resolve.hpp"
#include "scribola_engine/json/blocks.hpp"
#include "scribola_engine/json/colours.hpp"
#include "scribola_engine/json/effects.hpp"
#include "scribola_engine/json/notes.hpp"
#include "scribola_engine/json/props.hpp"

namespace doc = scribola_doc;
using doc::resolve::ResolvedChar;

// Written only: the inspector's summary is never read back.
template <> struct jsonkit::Record<ResolvedChar> {
    using C = ResolvedChar;
    // The strings in the field list below are the written keys and may differ from the member they
    // point at: "fmt" is filled from fmt_change_rev, "vertAlign" from vert_align. Renaming a
    // member leaves the output alone, while renaming a string changes what the consumer sees.
    static constexpr std::string_view name = "ResolvedChar";
    static constexpr auto fields = std::make_tuple(
        defaulted("font", &C::font), defaulted("size", &C::size), defaulted("bold", &C::bold),
        defaulted("italic", &C::italic), defaulted("underline", &C::underline),
        defaulted("underlineColor", &C::underline_color).write(Written::NullWhenAbsent),
        defaulted("strike", &C::strike), defaulted("doubleStrike", &C::double_strike),
        defaulted("color", &C::color),
        defaulted("highlight", &C::highlight).write(Written::NullWhenAbsent),
        defaulted("shading", &C::shading).write(Written::NullWhenAbsent),
        defaulted("border", &C::border).write(Written::NullWhenAbsent),
        defaulted("vertAlign", &C::vert_align), defaulted("caps", &C::caps),
        defaulted("smallCaps", &C::small_caps), defaulted("hidden", &C::hidden),
        defaulted("spacing", &C::spacing), defaulted("scale", &C::scale),
        defaulted("position", &C::position), defaulted("kern", &C::kern),
        defaulted("ligatures", &C::ligatures).write(Written::NullWhenAbsent),
        defaulted("outline", &C::outline), defaulted("shadow", &C::shadow),
        defaulted("emboss", &C::emboss), defaulted("engrave", &C::engrave),
        defaulted("textEffects", &C::text_effects),
        defaulted("link", &C::link).write(Written::NullWhenAbsent),
        defaulted("ins", &C::ins).write(Written::NullWhenAbsent),
        defaulted("del", &C::del).write(Written::NullWhenAbsent),
        defaulted("fmt", &C::fmt_change_rev).write(Written::NullWhenAbsent),
        defaulted("noProof", &C::no_proof),
        defaulted("lang", &C::lang).write(Written::NullWhenAbsent), defaulted("rtl", &C::rtl),
        defaulted("cs", &C::cs), defaulted("fontCs", &C::font_cs),
        defaulted("fontEa", &C::font_ea), defaulted("sizeCs", &C::size_cs),
        defaulted("boldCs", &C::bold_cs), defaulted("italicCs", &C::italic_cs));
};

// Instantiated after the description above, because a specialisation of Record must be declared
// before anything uses it. Only the writers are made here, which is what char_format_to_value
// needs.
template struct scribola_engine::json::Writers<ResolvedChar>;

namespace scribola_engine::json {

namespace {
// An empty optional becomes null, so a caller can push its key in either case. A held value goes
// through the to_value of its own type.
template <class X> jsonkit::Value or_null(const std::optional<X>& v) {
    return v ? to_value(*v) : jsonkit::Value(nullptr);
}
} // namespace

// For a path of 2, 0 and an offset of 5 the result is {"story": ..., "path": [2, 0], "off": 5}. An
// empty path gives an empty array, not null.
jsonkit::Value pos_to_value(const doc::Pos& pos) {
    jsonkit::Array path;
    path.reserve(pos.path.size());
    for (std::uint32_t i : pos.path.ix)
        path.push_back(jsonkit::Number::from_u64(i));
    jsonkit::Object o;
    o.reserve(3);
    o.push("story", story_ref_to_value(pos.story));
    o.push("path", std::move(path));
    o.push("off", jsonkit::Number::from_u64(pos.off));
    return o;
}

// The two ends are written as given, without sorting them, so a selection made backwards keeps its
// direction. A collapsed selection simply has two equal ends.
jsonkit::Value selection_to_value(const doc::Pos& anchor, const doc::Pos& focus) {
    jsonkit::Object o;
    o.reserve(2);
    o.push("anchor", pos_to_value(anchor));
    o.push("focus", pos_to_value(focus));
    return o;
}

// Unlike a document position this one has no story, and each path step is a pair. Steps (1, 0) and
// (3, 2) with offset 4 give {"path": [[1, 0], [3, 2]], "off": 4}.
jsonkit::Value math_pos_to_value(const doc::math_edit::MathPos& pos) {
    jsonkit::Array path;
    path.reserve(pos.path.size());
    for (const doc::math_edit::MathStep& step : pos.path) {
        jsonkit::Array pair;
        pair.reserve(2);
        pair.push_back(jsonkit::Number::from_u64(step.node));
        pair.push_back(jsonkit::Number::from_u64(step.child));
        path.push_back(std::move(pair));
    }
    jsonkit::Object o;
    o.reserve(2);
    o.push("path", std::move(path));
    o.push("off", jsonkit::Number::from_u64(pos.off));
    return o;
}

jsonkit::Value char_format_to_value(const ResolvedChar& chr) {
    return to_value(chr);
}

// All four keys are pushed whatever is set, with null for a setting that is not stated. Props
// holding only a start of 3 give null for "pos", "numFmt" and "numRestart", and 3 for "numStart".
jsonkit::Value note_props_to_value(const doc::section::NoteProps& props) {
    jsonkit::Object o;
    o.reserve(4);
    o.push("pos", or_null(props.pos));
    o.push("numFmt", or_null(props.num_fmt));
    // The test is whether a number is held, not whether it is nonzero, so a stated start of 0 is
    // written as 0 and not as null.
    o.push("numStart", props.num_start ? jsonkit::Value(jsonkit::Number::from_u64(*props.num_start))
                                       : jsonkit::Value(nullptr));
    o.push("numRestart", or_null(props.num_restart));
    return o;
}

// The mode is an index into the names, so their order is the contract with the caller: 0 gives
// "print", 4 gives "outline", and 5 or more gives null. Inserting a name in the middle would shift
// those after it.
jsonkit::Value view_mode_variant(std::size_t mode) {
    static constexpr std::string_view names[] = {"print", "web", "draft", "read", "outline"};
    return mode < std::size(names) ? jsonkit::Value(names[mode]) : jsonkit::Value(nullptr);
}

// Works by position as well: 0 gives "arabic", 3 gives "system", and from 4 on the result is null.
jsonkit::Value numeral_style_variant(std::size_t style) {
    static constexpr std::string_view names[] = {"arabic", "hindi", "context", "system"};
    return style < std::size(names) ? jsonkit::Value(names[style]) : jsonkit::Value(nullptr);
}

jsonkit::Value outline_view_to_value(std::span<const OutlineHeading> collapsed,
                                     std::uint8_t show_level, bool first_line_only,
                                     bool hide_formatting) {
    jsonkit::Array headings;
    headings.reserve(collapsed.size());
    // Headings keep the order of the span and repeated ones stay. A heading (4, 1) is written as
    // the array [4, 1].
    for (const OutlineHeading& h : collapsed)
        headings.push_back(jsonkit::Array{jsonkit::Value(jsonkit::Number::from_u64(h.first)),
                                          jsonkit::Value(jsonkit::Number::from_u64(h.second))});
    jsonkit::Object o;
    o.reserve(4);
    o.push("collapsed", jsonkit::Value(std::move(headings)));
    o.push("showLevel", jsonkit::Value(jsonkit::Number::from_u64(show_level)));
    o.push("firstLineOnly", first_line_only);
    o.push("hideFormatting", hide_formatting);
    return o;
}

jsonkit::Value strings_to_value(const std::vector<std::string>& items) {
    jsonkit::Array a;
    a.reserve(items.size());
    for (const std::string& s : items)
        a.push_back(jsonkit::Value(s));
    return a;
}

jsonkit::Value numbers_to_value(const std::vector<std::uint32_t>& items) {
    jsonkit::Array a;
    a.reserve(items.size());
    for (std::uint32_t n : items)
        a.push_back(jsonkit::Number::from_u64(n));
    return a;
}

// Rows keep their own lengths, so {{"a", "b"}, {}} becomes [["a", "b"], []].
jsonkit::Value items_to_value(const std::vector<std::vector<std::string>>& items) {
    jsonkit::Array a;
    a.reserve(items.size());
    for (const auto& row : items)
        a.push_back(strings_to_value(row));
    return a;
}

jsonkit::Value str_to_value(std::string_view s) {
    return jsonkit::Value(s);
}

// Only an absent string becomes null; a present but empty one is still written as a string.
jsonkit::Value string_to_value(const std::optional<std::string>& s) {
    return s ? jsonkit::Value(*s) : jsonkit::Value(nullptr);
}

// There are three outcomes: no path is a success holding null, a path of valid UTF-8 is a success
// holding the string, and other bytes give an error.
core_base::Result<jsonkit::Value, std::string> path_to_value(const std::optional<std::string>& path) {
    if (!path)
        return jsonkit::Value(nullptr);
    // The check comes before the string enters the tree, since a path may hold bytes that are not
    // text. A path containing the byte 0xFF, for instance, ends here with the message alone and no
    // value.
    if (!core_base::text::utf8_valid(*path))
        return core_base::err(std::string("path contains invalid UTF-8 characters"));
    return jsonkit::Value(*path);
}

} // namespace scribola_engine::json
