#pragma once
// Character properties of the document form: 44 optional members, each
// written only when set (false and "none" are values, not absence), read
// from the object or the array form; null or an absent key leaves a field
// unset. "fmtChange" holds {"rev", "old"}, the formatting before a tracked
// change, itself character properties.
#include "scribola_doc/props.hpp"
#include "scribola_engine/json/effects.hpp"
#include "scribola_engine/json/form.hpp"
#include "scribola_engine/json/props.hpp"

namespace scribola_engine::json {

using scribola_doc::props::CharProps;

Read<CharProps> read_char_props(jsonkit::Reader& r);
Read<CharProps> char_props_from_value(const jsonkit::Value& v);
Read<CharProps> char_props_from_buffer(const jsonkit::Value& node);
bool write_char_props(PrettyWriter& w, const CharProps& props);
jsonkit::Value char_props_to_value(const CharProps& props);

} // namespace scribola_engine::json

// Read and written through a flat form of the record, defined with it.
template <> const jsonkit::TypeReader jsonkit::Readers<scribola_doc::props::CharProps>::table;
extern template struct ::scribola_engine::json::Writers<scribola_doc::props::CharProps>;
ENGINE_JSON_EXTERN(scribola_doc::props::PropChange<scribola_doc::props::CharProps>);
ENGINE_JSON_EXTERN(std::optional<scribola_doc::props::CharProps>);
