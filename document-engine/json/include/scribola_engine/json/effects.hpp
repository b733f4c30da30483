#pragma once
// Text effects of the document form: "fill" (a TextFill), "outline",
// "shadow", "glow", "reflection", each left out when absent. Within each
// record every member is written; absent keys read as the model's defaults
// (an outline black and 0.75 pt wide, a shadow black at 60 % with blur 4,
// distance 3 and angle 45, a glow (21, 96, 130) of size 5 at 60 %, a
// reflection of 50 % and 50 % with blur 0.5). Only the outline's colour takes
// null (no colour of its own), which differs from an absent colour (black).
#include <optional>

#include "scribola_doc/wordart.hpp"
#include "scribola_engine/json/fills.hpp"
#include "scribola_engine/json/form.hpp"

namespace scribola_engine::json {

using scribola_doc::wordart::TextEffects;

Read<std::optional<TextEffects>> read_text_effects(jsonkit::Reader& r);
Read<std::optional<TextEffects>> text_effects_from_value(const jsonkit::Value& v);
Read<TextEffects> text_effects_from_buffer(const jsonkit::Value& node);

} // namespace scribola_engine::json

ENGINE_JSON_EXTERN(scribola_doc::wordart::TextOutline);
ENGINE_JSON_EXTERN(scribola_doc::effects::Shadow);
ENGINE_JSON_EXTERN(scribola_doc::effects::Glow);
ENGINE_JSON_EXTERN(scribola_doc::wordart::Reflection);
ENGINE_JSON_EXTERN(scribola_doc::wordart::TextEffects);
ENGINE_JSON_EXTERN(std::optional<scribola_doc::wordart::TextOutline>);
ENGINE_JSON_EXTERN(std::optional<scribola_doc::effects::Shadow>);
ENGINE_JSON_EXTERN(std::optional<scribola_doc::effects::Glow>);
ENGINE_JSON_EXTERN(std::optional<scribola_doc::wordart::Reflection>);
ENGINE_JSON_EXTERN(std::optional<scribola_doc::wordart::TextEffects>);
