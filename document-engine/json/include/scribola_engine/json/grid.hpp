#pragma once
// Line numbering and the document grid of the document form, all members
// always written. Absent keys read as every line counted from 1 ("countBy"
// 1, "start" 1, "distance" 0, "restart" "page") and as no grid with a line
// pitch of 18 points ("type" "default", "linePitch" 18, "charSpace" 0).
#include <optional>

#include "scribola_doc/section.hpp"
#include "scribola_engine/json/form.hpp"

namespace scribola_engine::json {

using scribola_doc::section::DocGrid;
using scribola_doc::section::LineNumbering;

Read<std::optional<LineNumbering>> read_line_numbering(jsonkit::Reader& r);
Read<std::optional<LineNumbering>> opt_line_numbering_from_value(const jsonkit::Value& v);
Read<LineNumbering> line_numbering_from_buffer(const jsonkit::Value& node);
Read<std::optional<DocGrid>> read_doc_grid(jsonkit::Reader& r);
Read<std::optional<DocGrid>> opt_doc_grid_from_value(const jsonkit::Value& v);
Read<DocGrid> doc_grid_from_buffer(const jsonkit::Value& node);

} // namespace scribola_engine::json

ENGINE_JSON_EXTERN(scribola_doc::section::LineNumberRestart);
ENGINE_JSON_EXTERN(scribola_doc::section::DocGridType);
ENGINE_JSON_EXTERN(scribola_doc::section::LineNumbering);
ENGINE_JSON_EXTERN(scribola_doc::section::DocGrid);
ENGINE_JSON_EXTERN(std::optional<scribola_doc::section::LineNumbering>);
ENGINE_JSON_EXTERN(std::optional<scribola_doc::section::DocGrid>);
