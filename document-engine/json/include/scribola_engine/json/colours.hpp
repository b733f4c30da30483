#pragma once
// Colours of the document form. An Rgb is read from a colour text
// ("1F4E79", "#1f4e79", white space around ignored) or from [r, g, b], and
// written as [r, g, b]. A text colour is read from "auto"/"automatic" (any
// case), a colour text, {"Auto": null} or {"Rgb": colour}; it is written as
// "Auto" or {"Rgb": [r, g, b]}.
#include <optional>

#include "scribola_doc/props.hpp"
#include "scribola_engine/json/form.hpp"

namespace jsonkit {
class Reader;
}

namespace scribola_engine::json {

using scribola_doc::props::Rgb;
using scribola_doc::props::TextColor;

Read<Rgb> read_rgb(jsonkit::Reader& r);
Read<std::optional<Rgb>> read_opt_rgb(jsonkit::Reader& r);
Read<Rgb> rgb_from_value(const jsonkit::Value& v);
Read<Rgb> rgb_from_buffer(const jsonkit::Value& node);

Read<std::optional<TextColor>> read_opt_text_color(jsonkit::Reader& r);
Read<std::optional<TextColor>> opt_text_color_from_value(const jsonkit::Value& v);
// The tagged form alone: "Auto", {"Auto": null} or {"Rgb": colour}.
Read<TextColor> text_color_from_value(const jsonkit::Value& v);
jsonkit::Value text_color_to_value(const TextColor& c);

} // namespace scribola_engine::json

ENGINE_JSON_EXTERN(scribola_doc::props::Rgb);
ENGINE_JSON_EXTERN(scribola_doc::props::TextColor);
ENGINE_JSON_EXTERN(std::optional<scribola_doc::props::Rgb>);
ENGINE_JSON_EXTERN(std::optional<scribola_doc::props::TextColor>);
