// Border lines and the borders of paragraphs, tables, cells and pages.
#include "colour_codecs.hpp"
#include "describe.hpp"
#include "scribola_engine/json/props.hpp"

namespace props = scribola_doc::props;

// Maps borders to and from JSON through compile-time descriptions: a name list for the style, and
// tables of keys and members for one border and for a set. The functions at the end are thin typed
// entries over the shared templates: readers take a text Reader or a Value tree and return a Read
// result, and writers go through Out.
template <> struct jsonkit::Enum<props::BorderStyle> {
    static constexpr const auto& names = props::border_style_names;
};

// Only "color" takes null; the numbers are written always, so one that is
// not finite cannot be written.
template <> struct jsonkit::Record<props::Border> {
    static constexpr std::string_view name = "Border";
    static constexpr auto fields = std::make_tuple(
        defaulted("style", &props::Border::style), defaulted("width", &props::Border::width),
        defaulted("color", &props::Border::color).write(Written::NullWhenAbsent),
        defaulted("space", &props::Border::space));
};

template <> struct jsonkit::Record<props::Borders> {
    static constexpr std::string_view name = "Borders";
    // Each side keeps its key when unset: with only top set, the other five are still written, as
    // null. Keys repeat the member names, underscore in inside_v included; a renamed key no longer
    // matches JSON already written.
    static constexpr auto fields = std::make_tuple(
        defaulted("top", &props::Borders::top).write(Written::NullWhenAbsent),
        defaulted("left", &props::Borders::left).write(Written::NullWhenAbsent),
        defaulted("bottom", &props::Borders::bottom).write(Written::NullWhenAbsent),
        defaulted("right", &props::Borders::right).write(Written::NullWhenAbsent),
        defaulted("between", &props::Borders::between).write(Written::NullWhenAbsent),
        defaulted("inside_v", &props::Borders::inside_v).write(Written::NullWhenAbsent));
};

// Kept below the Enum and Record specialisations, since C++ needs a specialisation declared before
// its first implicit instantiation.
ENGINE_JSON_DESCRIBED(props::BorderStyle);
ENGINE_JSON_DESCRIBED(props::Border);
ENGINE_JSON_DESCRIBED(props::Borders);
ENGINE_JSON_DESCRIBED(std::optional<props::Border>);
ENGINE_JSON_DESCRIBED(std::optional<props::Borders>);

namespace scribola_engine::json {

Read<std::optional<Border>> read_border(jsonkit::Reader& r) {
    return scribola_engine::json::read<std::optional<Border>>(r);
}
Read<std::optional<Border>> border_from_value(const jsonkit::Value& v) {
    return scribola_engine::json::from_value<std::optional<Border>>(v);
}
// Gives a plain Border, not an optional, so the result cannot stand for "no border".
Read<Border> border_from_buffer(const jsonkit::Value& node) {
    return from_buffer<Border>(node);
}
Read<std::optional<Borders>> read_borders(jsonkit::Reader& r) {
    return scribola_engine::json::read<std::optional<Borders>>(r);
}
Read<std::optional<Borders>> borders_from_value(const jsonkit::Value& v) {
    return scribola_engine::json::from_value<std::optional<Borders>>(v);
}
Read<Borders> borders_from_buffer(const jsonkit::Value& node) {
    return from_buffer<Borders>(node);
}

// The key is written before the border is looked at, set or not, so the caller must have an object
// open.
bool write_border(PrettyWriter& w, std::string_view key, const std::optional<Border>& border) {
    w.write_key(key);
    return Out<std::optional<Border>>::text(w, border, true);
}
jsonkit::Value border_to_value(const std::optional<Border>& border) {
    return Out<std::optional<Border>>::value(border);
}
jsonkit::Value borders_to_value(const std::optional<Borders>& borders) {
    return Out<std::optional<Borders>>::value(borders);
}

} // namespace scribola_engine::json
