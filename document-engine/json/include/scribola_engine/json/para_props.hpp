#pragma once
// Paragraph properties of the document form: 41 optional members, each
// written only when set, read from the object or the array form. With them
// the numbering reference {"num", "level"} (both required), the numbering
// change {"rev", "original"} (0 and "" by default) and the text frame (twelve
// members, all written; "w", "h", "xAlign" and "yAlign" null when absent).
#include "scribola_doc/props.hpp"
#include "scribola_engine/json/char_props.hpp"
#include "scribola_engine/json/form.hpp"
#include "scribola_engine/json/para_values.hpp"

namespace scribola_engine::json {

using scribola_doc::props::ParaProps;

Read<ParaProps> read_para_props(jsonkit::Reader& r);
Read<ParaProps> para_props_from_value(const jsonkit::Value& v);
Read<ParaProps> para_props_from_buffer(const jsonkit::Value& node);
bool write_para_props(PrettyWriter& w, const ParaProps& props);
jsonkit::Value para_props_to_value(const ParaProps& props);

} // namespace scribola_engine::json

ENGINE_JSON_EXTERN(scribola_doc::props::NumRef);
ENGINE_JSON_EXTERN(scribola_doc::props::NumChange);
ENGINE_JSON_EXTERN(scribola_doc::props::TextFrame);
ENGINE_JSON_EXTERN(scribola_doc::props::ParaProps);
ENGINE_JSON_EXTERN(scribola_doc::props::PropChange<scribola_doc::props::ParaProps>);
ENGINE_JSON_EXTERN(std::optional<scribola_doc::props::NumRef>);
ENGINE_JSON_EXTERN(std::optional<scribola_doc::props::TextFrame>);
