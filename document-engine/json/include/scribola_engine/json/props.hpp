#pragma once
// Character property values and borders of the document form.
//
// Enumerations are written as their names (the model's name tables) and read
// from a name or {"name": null}. Ligatures: four flags, each true or false,
// absent ones false. EastAsianLayout: five optional members, written when
// set. Border: "style", "width", "color" (null when absent), "space", all
// written. Borders: the six sides "top", "left", "bottom", "right",
// "between", "inside_v", each a Border or null, all written.
#include <optional>
#include <string_view>

#include "scribola_doc/props.hpp"
#include "scribola_engine/json/colours.hpp"
#include "scribola_engine/json/form.hpp"

namespace scribola_engine::json {

using scribola_doc::props::Border;
using scribola_doc::props::Borders;

Read<std::optional<Border>> read_border(jsonkit::Reader& r);
Read<std::optional<Border>> border_from_value(const jsonkit::Value& v);
Read<Border> border_from_buffer(const jsonkit::Value& node);
Read<std::optional<Borders>> read_borders(jsonkit::Reader& r);
Read<std::optional<Borders>> borders_from_value(const jsonkit::Value& v);
Read<Borders> borders_from_buffer(const jsonkit::Value& node);

// The member `key` holding a Border, or null when absent.
bool write_border(PrettyWriter& w, std::string_view key, const std::optional<Border>& border);
jsonkit::Value border_to_value(const std::optional<Border>& border);
jsonkit::Value borders_to_value(const std::optional<Borders>& borders);

} // namespace scribola_engine::json

ENGINE_JSON_EXTERN(scribola_doc::props::Underline);
ENGINE_JSON_EXTERN(scribola_doc::props::VertAlign);
ENGINE_JSON_EXTERN(scribola_doc::props::Highlight);
ENGINE_JSON_EXTERN(scribola_doc::props::CombineBrackets);
ENGINE_JSON_EXTERN(scribola_doc::props::Ligatures);
ENGINE_JSON_EXTERN(scribola_doc::props::EastAsianLayout);
ENGINE_JSON_EXTERN(std::optional<scribola_doc::props::Underline>);
ENGINE_JSON_EXTERN(std::optional<scribola_doc::props::VertAlign>);
ENGINE_JSON_EXTERN(std::optional<scribola_doc::props::Highlight>);
ENGINE_JSON_EXTERN(std::optional<scribola_doc::props::Ligatures>);
ENGINE_JSON_EXTERN(std::optional<scribola_doc::props::EastAsianLayout>);
ENGINE_JSON_EXTERN(scribola_doc::props::BorderStyle);
ENGINE_JSON_EXTERN(scribola_doc::props::Border);
ENGINE_JSON_EXTERN(scribola_doc::props::Borders);
ENGINE_JSON_EXTERN(std::optional<scribola_doc::props::Border>);
ENGINE_JSON_EXTERN(std::optional<scribola_doc::props::Borders>);
