#pragma once
// Number formats and note properties of the document form: a NumFormat is
// one of its 62 names; NoteProps holds "pos", "numFmt", "numStart" and
// "numRestart", each optional and written only when set. Null in place of
// the whole record is refused: where it is used the record is always there.
#include <optional>

#include "scribola_doc/section.hpp"
#include "scribola_engine/json/form.hpp"

namespace scribola_engine::json {

using scribola_doc::section::NoteProps;
using scribola_doc::section::NumFormat;

Read<NumFormat> read_num_format(jsonkit::Reader& r);
Read<std::optional<NumFormat>> read_opt_num_format(jsonkit::Reader& r);
Read<NumFormat> num_format_from_value(const jsonkit::Value& v);
Read<NumFormat> num_format_from_buffer(const jsonkit::Value& node);
jsonkit::Value num_format_name(NumFormat f);
Read<NoteProps> read_note_props(jsonkit::Reader& r);
Read<NoteProps> note_props_from_buffer(const jsonkit::Value& node);

} // namespace scribola_engine::json

ENGINE_JSON_EXTERN(scribola_doc::section::NumFormat);
ENGINE_JSON_EXTERN(scribola_doc::section::NotePosition);
ENGINE_JSON_EXTERN(scribola_doc::section::NoteRestart);
ENGINE_JSON_EXTERN(scribola_doc::section::NoteProps);
ENGINE_JSON_EXTERN(std::optional<scribola_doc::section::NumFormat>);
