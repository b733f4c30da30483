#pragma once
// Tracked formatting changes and style kinds of the document form.
//
// A change {"rev", "old"} (both required; [rev, old] in the array form)
// names the revision it belongs to and holds the whole property record as
// it was, which may hold a change again. Its record is described with the
// property record it belongs to; these are the readers that callers name.
// A style kind is "paragraph", "character", "table" or "numbering".
#include <string_view>

#include "scribola_doc/styles.hpp"
#include "scribola_engine/json/char_props.hpp"
#include "scribola_engine/json/form.hpp"
#include "scribola_engine/json/para_props.hpp"
#include "scribola_engine/json/section.hpp"
#include "scribola_engine/json/table_props.hpp"

namespace scribola_engine::json {

using scribola_doc::styles::StyleKind;
template <class P> using PropChange = scribola_doc::props::PropChange<P>;

Read<PropChange<CharProps>> char_prop_change_from_value(const jsonkit::Value& v);
Read<PropChange<CharProps>> char_prop_change_from_buffer(const jsonkit::Value& node);
Read<PropChange<ParaProps>> para_prop_change_from_value(const jsonkit::Value& v);
Read<PropChange<ParaProps>> para_prop_change_from_buffer(const jsonkit::Value& node);
Read<PropChange<TableProps>> table_prop_change_from_buffer(const jsonkit::Value& node);
Read<PropChange<RowProps>> row_prop_change_from_buffer(const jsonkit::Value& node);
Read<PropChange<CellProps>> cell_prop_change_from_buffer(const jsonkit::Value& node);
Read<PropChange<SectionProps>> section_prop_change_from_buffer(const jsonkit::Value& node);

// A style kind from its name, from text (a name or {name: null}) and from a
// buffered node.
Read<StyleKind> style_kind_variant(std::string_view name);
Read<StyleKind> read_style_kind(jsonkit::Reader& r);
Read<StyleKind> style_kind_from_buffer(const jsonkit::Value& node);
jsonkit::Value style_kind_to_value(StyleKind kind);

} // namespace scribola_engine::json

ENGINE_JSON_EXTERN(scribola_doc::styles::StyleKind);
