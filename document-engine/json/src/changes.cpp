// Readers of tracked formatting changes, and the style kinds.
#include "scribola_engine/json/changes.hpp"

#include "describe.hpp"

namespace styles = scribola_doc::styles;

// Gives typed entry points for reading tracked changes of character, paragraph, table, row, cell
// and section properties, and reads and writes style kinds. The change readers only pick the type
// for the shared from_value and from_buffer templates; the style kind is described here by its
// names.
template <> struct jsonkit::Enum<styles::StyleKind> {
    // The array holds no enumerators, so position is the only link to them: "table" stands at
    // index 2, and reordering the strings would change what they mean.
    static constexpr std::array<std::string_view, 4> names = {"paragraph", "character", "table",
                                                              "numbering"};
};

ENGINE_JSON_DESCRIBED(styles::StyleKind);

namespace scribola_engine::json {

// The record behind this is described in char_props.cpp, where both "rev" and "old" are required
// keys.
Read<PropChange<CharProps>> char_prop_change_from_value(const jsonkit::Value& v) {
    return scribola_engine::json::from_value<PropChange<CharProps>>(v);
}
Read<PropChange<CharProps>> char_prop_change_from_buffer(const jsonkit::Value& node) {
    return from_buffer<PropChange<CharProps>>(node);
}
Read<PropChange<ParaProps>> para_prop_change_from_value(const jsonkit::Value& v) {
    return scribola_engine::json::from_value<PropChange<ParaProps>>(v);
}
Read<PropChange<ParaProps>> para_prop_change_from_buffer(const jsonkit::Value& node) {
    return from_buffer<PropChange<ParaProps>>(node);
}
Read<PropChange<TableProps>> table_prop_change_from_buffer(const jsonkit::Value& node) {
    return from_buffer<PropChange<TableProps>>(node);
}
Read<PropChange<RowProps>> row_prop_change_from_buffer(const jsonkit::Value& node) {
    return from_buffer<PropChange<RowProps>>(node);
}
Read<PropChange<CellProps>> cell_prop_change_from_buffer(const jsonkit::Value& node) {
    return from_buffer<PropChange<CellProps>>(node);
}
Read<PropChange<SectionProps>> section_prop_change_from_buffer(const jsonkit::Value& node) {
    return from_buffer<PropChange<SectionProps>>(node);
}

// Wraps the bare name in a Value, so it is matched by the same rules as a kind read from a tree.
Read<StyleKind> style_kind_variant(std::string_view name) {
    return scribola_engine::json::from_value<StyleKind>(jsonkit::Value(name));
}
Read<StyleKind> read_style_kind(jsonkit::Reader& r) {
    return scribola_engine::json::read<StyleKind>(r);
}
Read<StyleKind> style_kind_from_buffer(const jsonkit::Value& node) {
    return from_buffer<StyleKind>(node);
}
jsonkit::Value style_kind_to_value(StyleKind kind) {
    return to_value(kind);
}

} // namespace scribola_engine::json
