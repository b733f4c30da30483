#pragma once
// The document settings in the document form ("settings"): every member of
// the model's Settings under its own key, in the model's order but for
// "endnotesOwnPage", which comes last (after the thirty-seven positions of
// the array form) and is left out when false. Flags, fonts,
// the theme, the note formats, compatMode and the grid are always written;
// "pageColor", "pagePicture", "watermark" and "protection" are null when
// unset; "footnotePr"/"endnotePr" are left out when all their members are
// unset; "protectFormatting", "sumParagraphSpacing",
// "doNotExpandShiftReturn", "removePersonalInfo" and "removeDateTime" when
// false; "protectHash" and "romanFonts" when empty; "math", "bibStyle",
// "attachedTemplate" and "zoom" when absent. An absent key reads as a new
// document's value. A watermark's "size" ([width, height]) is left out when
// it has none; null reads as none.
#include "scribola_doc/document.hpp"
#include "scribola_engine/json/form.hpp"

namespace scribola_engine::json {

using scribola_doc::Settings;

Read<Settings> read_settings(jsonkit::Reader& r);
bool write_settings(PrettyWriter& w, const Settings& settings);
jsonkit::Value settings_to_value(const Settings& settings);

} // namespace scribola_engine::json

ENGINE_JSON_EXTERN(scribola_doc::PagePicture);
ENGINE_JSON_EXTERN(scribola_doc::Watermark);
ENGINE_JSON_EXTERN(scribola_doc::Zoom);
ENGINE_JSON_EXTERN(scribola_doc::Settings);
