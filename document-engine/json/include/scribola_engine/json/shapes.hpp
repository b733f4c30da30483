#pragma once
// Shapes of the document form: the preset kind, the effects, the extras and
// the canvas style of a group.
//
// A shape kind is one of 19 names ("rectangle" ... "curvedConnector"). The
// effects {"shadow", "glow", "softEdge"} leave out what is absent. The extras
// {"id", "warp", "start", "end", "arrowStart", "arrowEnd", "corner", "dash",
// "cap", "outlineFill"} leave out every member at its default, so a default
// record is {} (and the shape leaves "extra" out). A dash is a name
// ("solid" ... "systemDashDotDot") or {"custom": [[dash, space], ...]}; a
// warp {"preset", "adj": [[name, value], ...]}; a connector end {"id",
// "site"}. A canvas style always writes {"fill", "stroke", "strokeWidth"}.
// Fill members are written as a bare colour when the fill is a solid colour
// of transparency 0, else tagged (fills.hpp); they read either form.
#include <optional>
#include <string_view>

#include "scribola_doc/connector.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_engine/json/effects.hpp"
#include "scribola_engine/json/fills.hpp"
#include "scribola_engine/json/form.hpp"

namespace scribola_engine::json {

using scribola_doc::connector::ConnEnd;
using scribola_doc::connector::ShapeExtra;
using scribola_doc::effects::ShapeEffects;
using scribola_doc::graphic::ShapeKind;
using scribola_doc::line_dash::LineCap;
using scribola_doc::line_dash::LineDash;
using scribola_doc::para::CanvasStyle;
using scribola_doc::wordart::TextWarp;

// Names, exactly as written.
Read<ShapeKind> shape_kind_variant(std::string_view name);
Read<LineCap> line_cap_variant(std::string_view name);
// A command's "kind" argument: a name, or an object whose one key is the
// name and whose value is null.
Read<ShapeKind> shape_kind_from_value(const jsonkit::Value& v);

// Readers of buffered nodes.
Read<ShapeKind> shape_kind_from_buffer(const jsonkit::Value& node);
Read<ShapeEffects> shape_effects_from_buffer(const jsonkit::Value& node);
Read<ShapeExtra> shape_extra_from_buffer(const jsonkit::Value& node);
Read<LineDash> line_dash_from_buffer(const jsonkit::Value& node);
Read<LineCap> line_cap_from_buffer(const jsonkit::Value& node);
Read<ConnEnd> conn_end_from_buffer(const jsonkit::Value& node);
Read<TextWarp> text_warp_from_buffer(const jsonkit::Value& node);
Read<CanvasStyle> canvas_style_from_buffer(const jsonkit::Value& node);

// Members, into the object the writer has open or the value being built.
void shape_kind_to_value(jsonkit::Object& o, ShapeKind kind);
jsonkit::Value shape_effects_to_value(const ShapeEffects& effects);
void shape_extra_to_value(jsonkit::Object& o, const ShapeExtra& extra);
void canvas_style_to_value(jsonkit::Object& o, const std::optional<CanvasStyle>& canvas);

} // namespace scribola_engine::json

ENGINE_JSON_EXTERN(scribola_doc::graphic::ShapeKind);
ENGINE_JSON_EXTERN(scribola_doc::line_dash::LineCap);
ENGINE_JSON_EXTERN(scribola_doc::line_dash::LineDash);
ENGINE_JSON_EXTERN(scribola_doc::connector::ConnEnd);
ENGINE_JSON_EXTERN(std::optional<scribola_doc::connector::ConnEnd>);
ENGINE_JSON_EXTERN(scribola_doc::wordart::TextWarp);
ENGINE_JSON_EXTERN(std::optional<scribola_doc::wordart::TextWarp>);
ENGINE_JSON_EXTERN(scribola_doc::effects::ShapeEffects);
ENGINE_JSON_EXTERN(scribola_doc::connector::ShapeExtra);
ENGINE_JSON_EXTERN(scribola_doc::para::CanvasStyle);
ENGINE_JSON_EXTERN(std::optional<scribola_doc::para::CanvasStyle>);
