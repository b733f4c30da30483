#pragma once
// Where a picture, drawing, shape or group sits, in the document form.
//
// Float: twenty members in declared order. "wrap", "hRel", "vRel", "x", "y",
// "dist", "distTop", "distBottom" and "effect" (left, top, right, bottom) are
// always written; "wrapText" only when not "bothSides", "hAlign" and "vAlign"
// only when set, "rot" only when not 0, "flipH", "flipV", "hidden" and
// "outsideCell" only when true, "wrapPolygon" only when present, "alt" only
// when it states something, "z" only when not 0. Every key may be left out
// when reading: the wrap is "inline" on "bothSides", both references the
// column, every number 0. Only "hAlign", "vAlign" and "wrapPolygon" take
// null (none). A turn that is not a number cannot be written: the write fails
// naming "rot".
//
// AltText: "text", "title" (written when not empty), "decorative" (when
// true). WrapPolygon: "edited" and "points" ([x, y] pairs of signed 32-bit
// integers), both always written.
#include <optional>

#include "scribola_doc/para.hpp"
#include "scribola_engine/json/form.hpp"
#include "scribola_engine/json/table_props.hpp"

namespace jsonkit {
class Object;
}

namespace scribola_engine::json {

using scribola_doc::para::AltText;
using scribola_doc::para::Float;
using scribola_doc::wrap::FloatAlign;
using scribola_doc::wrap::RelativeFrom;
using scribola_doc::wrap::WrapMode;
using scribola_doc::wrap::WrapPolygon;
using scribola_doc::wrap::WrapText;

// --- the placement of one inline object ----------------------------------------------
// Readers of the value under an object's "float".
Read<Float> read_float(jsonkit::Reader& r);
Read<Float> float_from_buffer(const jsonkit::Value& node);
Read<Float> float_from_value(const jsonkit::Value& v);
// The member "float" of the object being written.
void float_to_value(jsonkit::Object& object, const Float& f);
// The placement alone, as a value.
bool write_float(PrettyWriter& w, const Float& f);
jsonkit::Value float_value(const Float& f);

// --- its parts ------------------------------------------------------------------------------
Read<AltText> alt_text_from_buffer(const jsonkit::Value& node);
Read<WrapPolygon> wrap_polygon_from_buffer(const jsonkit::Value& node);
Read<WrapMode> wrap_mode_from_buffer(const jsonkit::Value& node);
// A command's "wrap" argument: a name, or an object with the name as its one
// key and null.
Read<WrapMode> wrap_mode_from_value(const jsonkit::Value& v);
Read<WrapText> wrap_text_from_buffer(const jsonkit::Value& node);
Read<RelativeFrom> relative_from_from_buffer(const jsonkit::Value& node);
Read<FloatAlign> pos_align_from_buffer(const jsonkit::Value& node);

} // namespace scribola_engine::json

ENGINE_JSON_EXTERN(scribola_doc::wrap::WrapMode);
ENGINE_JSON_EXTERN(scribola_doc::wrap::WrapText);
ENGINE_JSON_EXTERN(scribola_doc::wrap::WrapPolygon);
ENGINE_JSON_EXTERN(scribola_doc::para::AltText);
ENGINE_JSON_EXTERN(scribola_doc::para::Float);
