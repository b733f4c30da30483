#pragma once
// Section properties of the document form: 29 members in declared order.
// The 22 plain ones are always written ("pageNumStart", "lineNumbers",
// "pageBorders" and "docGrid" as null when absent); "pageNumSet" and
// "textDirectionSet" only when true, "textDirection" only when not
// "horizontal", "formProt" and "fmtChange" only when set, "footnotePr" and
// "endnotePr" only when one of their values is set. Absent keys read as a new
// document's section (612 by 792 points, margins 72, header and footer 36).
//
// With it: Columns ("count", "space", "separator", "widths" as [width, space
// after] pairs), HeaderSet ("default", "first", "even", each a story id or
// null), the section's tracked change {"rev", "old"} (both required), and
// the vertical alignment, read from "both", "justified" or "justify" alike
// and written as "justify".
#include <optional>
#include <string_view>

#include "scribola_doc/section.hpp"
#include "scribola_engine/json/form.hpp"
#include "scribola_engine/json/grid.hpp"
#include "scribola_engine/json/notes.hpp"
#include "scribola_engine/json/para_values.hpp"
#include "scribola_engine/json/props.hpp"

namespace scribola_engine::json {

using scribola_doc::section::Columns;
using scribola_doc::section::HeaderSet;
using scribola_doc::section::SectionVAlign;
using scribola_doc::section::SectionProps;
using scribola_doc::section::SectionStart;
using SectionChange = scribola_doc::props::PropChange<SectionProps>;

Read<SectionProps> read_section_props(jsonkit::Reader& r);
Read<SectionProps> section_props_from_value(const jsonkit::Value& v);
Read<SectionProps> section_props_from_buffer(const jsonkit::Value& node);
// A paragraph's "section": null is none.
Read<std::optional<SectionProps>> opt_section_props_from_buffer(const jsonkit::Value& node);
Read<std::optional<SectionChange>> opt_section_prop_change_from_value(const jsonkit::Value& v);
Read<Columns> columns_from_value(const jsonkit::Value& v);
Read<HeaderSet> header_set_from_value(const jsonkit::Value& v);
Read<SectionStart> section_start_from_value(const jsonkit::Value& v);
Read<SectionVAlign> section_v_align_from_value(const jsonkit::Value& v);

bool write_section_props(PrettyWriter& w, const SectionProps& section);
jsonkit::Value section_props_to_value(const SectionProps& section);

} // namespace scribola_engine::json

ENGINE_JSON_EXTERN(scribola_doc::section::SectionStart);
ENGINE_JSON_EXTERN(scribola_doc::section::SectionVAlign);
ENGINE_JSON_EXTERN(scribola_doc::section::Columns);
ENGINE_JSON_EXTERN(scribola_doc::section::HeaderSet);
ENGINE_JSON_EXTERN(scribola_doc::section::SectionProps);
ENGINE_JSON_EXTERN(scribola_doc::props::PropChange<scribola_doc::section::SectionProps>);
ENGINE_JSON_EXTERN(std::optional<scribola_doc::section::SectionProps>);
ENGINE_JSON_EXTERN(
    std::optional<scribola_doc::props::PropChange<scribola_doc::section::SectionProps>>);
