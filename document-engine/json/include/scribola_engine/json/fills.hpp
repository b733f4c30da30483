#pragma once
// Fills and gradients of the document form.
//
// A Fill is written tagged: {"type": "solid", "color", "transparency"} or
// {"type": "gradient", "stops", "kind", "tile" (when set), "rotWithShape",
// "flip" (when not "none")}. It is read from a bare colour (a solid fill,
// transparency 0) or from either tagged form, tried in that order; a value
// that fits none fails once, naming the fill. A TextFill is tagged by "type"
// as "none", "solid" or "gradient" (stops and angle).
#include "scribola_doc/fill.hpp"
#include "scribola_engine/json/colours.hpp"
#include "scribola_engine/json/form.hpp"

namespace scribola_engine::json {

using scribola_doc::fill::Fill;
using scribola_doc::wordart::TextFill;

Read<Fill> fill_from_buffer(const jsonkit::Value& node);
jsonkit::Value fill_to_value(const Fill& fill);
bool write_fill(PrettyWriter& w, const Fill& fill);

Read<std::optional<TextFill>> read_text_fill(jsonkit::Reader& r);
Read<std::optional<TextFill>> text_fill_from_value(const jsonkit::Value& v);
Read<TextFill> text_fill_from_buffer(const jsonkit::Value& node);

} // namespace scribola_engine::json

ENGINE_JSON_EXTERN(scribola_doc::fill::PathShape);
ENGINE_JSON_EXTERN(scribola_doc::fill::TileFlip);
ENGINE_JSON_EXTERN(scribola_doc::wordart::GradStop);
ENGINE_JSON_EXTERN(scribola_doc::fill::GradientKind);
ENGINE_JSON_EXTERN(scribola_doc::fill::Gradient);
ENGINE_JSON_EXTERN(scribola_doc::fill::Fill);
ENGINE_JSON_EXTERN(std::optional<scribola_doc::fill::Fill>);
ENGINE_JSON_EXTERN(scribola_doc::wordart::TextFill);
ENGINE_JSON_EXTERN(std::optional<scribola_doc::wordart::TextFill>);
