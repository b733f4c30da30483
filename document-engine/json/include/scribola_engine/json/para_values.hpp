#pragma once
// Small values of paragraph formatting in the document form: the names of
// Align, TabAlign, TabLeader and TextDirection; a line spacing as {"rule":
// "multiple" | "atLeast" | "exactly", "value": number} (both required, in
// either order, the rule also as {"atLeast": null}; [rule, value] in the
// array form, the rule there a name, or in buffered content its index); a
// tab stop as {"pos", "align", "leader"} with "pos" required, "left" and
// "none" by default.
#include <optional>
#include <vector>

#include "scribola_doc/props.hpp"
#include "scribola_engine/json/form.hpp"

namespace scribola_engine::json {

using scribola_doc::props::LineSpacing;
using scribola_doc::props::TabStop;

Read<std::optional<LineSpacing>> read_line_spacing(jsonkit::Reader& r);
Read<std::optional<LineSpacing>> line_spacing_from_value(const jsonkit::Value& v);
jsonkit::Value line_spacing_to_value(const LineSpacing& spacing);
Read<std::optional<std::vector<TabStop>>> read_tab_stop(jsonkit::Reader& r);
Read<std::vector<TabStop>> tab_stops_from_value(const jsonkit::Value& v);
jsonkit::Value tab_stop_to_value(const std::vector<TabStop>& stops);

} // namespace scribola_engine::json

ENGINE_JSON_EXTERN(scribola_doc::props::Align);
ENGINE_JSON_EXTERN(scribola_doc::props::TabAlign);
ENGINE_JSON_EXTERN(scribola_doc::props::TabLeader);
ENGINE_JSON_EXTERN(scribola_doc::props::TextDirection);
ENGINE_JSON_EXTERN(scribola_doc::props::LineSpacing::Rule);
ENGINE_JSON_EXTERN(scribola_doc::props::LineSpacing);
ENGINE_JSON_EXTERN(scribola_doc::props::TabStop);
ENGINE_JSON_EXTERN(std::optional<scribola_doc::props::Align>);
ENGINE_JSON_EXTERN(std::optional<scribola_doc::props::LineSpacing>);
ENGINE_JSON_EXTERN(std::vector<scribola_doc::props::TabStop>);
ENGINE_JSON_EXTERN(std::optional<std::vector<scribola_doc::props::TabStop>>);
