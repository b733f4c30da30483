#pragma once
// The style sheet and the list definitions of the document form.
//
// Style sheet: "defaultChr", "defaultPara", "defaultParaPresent", "styles"
// and "latentStyles" (left out when absent); each absent key takes the
// built-in sheet's value, so a sheet without "styles" has the built-in
// catalogue and "styles": [] has none. A style: "id", "name", "kind",
// "basedOn", "next", "linked" (null when absent), "para", "chr", "priority"
// (null when absent), "quick", "hidden", "builtin", "locked" and "default"
// (left out when false), "table" (its table-style parts, or null). Table-style
// parts: borders, fills and band sizes null when absent, the six character
// formats always, "regions" (part name to {"chr", "fill", "borders", "align",
// "vAlign"}, in part order) left out when empty.
//
// Numbering: {"abstracts", "nums"}. A definition: "id", "name" (null when
// absent), "levels", and "nsid", "tmpl", "multi_level_type" when set. An
// instance: "id", "abstractId", "startOverrides" ([level, start] pairs) and
// "levelOverrides" ([level, level] pairs, left out when empty). A level:
// "start", "format", "text", "align", "indent", "hanging", "suffix" ("tab",
// "space", "nothing"), "chr", "restart", "restartAfter" and "tab" when set,
// "legal", "style" (null when absent).
#include "scribola_doc/document.hpp"
#include "scribola_doc/styles.hpp"
#include "scribola_engine/json/form.hpp"

namespace scribola_engine::json {

Read<scribola_doc::styles::StyleSheet> read_style_sheet(jsonkit::Reader& r);
Read<scribola_doc::styles::Style> read_style(jsonkit::Reader& r);
Read<scribola_doc::Numbering> read_numbering(jsonkit::Reader& r);

} // namespace scribola_engine::json

ENGINE_JSON_EXTERN(scribola_doc::styles::TablePart);
ENGINE_JSON_EXTERN(scribola_doc::styles::PartFormat);
ENGINE_JSON_EXTERN(scribola_doc::styles::TableStyleParts);
ENGINE_JSON_EXTERN(std::optional<scribola_doc::styles::TableStyleParts>);
ENGINE_JSON_EXTERN(scribola_doc::styles::Style);
ENGINE_JSON_EXTERN(std::vector<scribola_doc::styles::Style>);
ENGINE_JSON_EXTERN(scribola_doc::styles::StyleSheet);
ENGINE_JSON_EXTERN(scribola_doc::Numbering::LevelSuffix);
ENGINE_JSON_EXTERN(scribola_doc::Numbering::Level);
ENGINE_JSON_EXTERN(scribola_doc::Numbering::AbstractNum);
ENGINE_JSON_EXTERN(scribola_doc::Numbering::Num);
ENGINE_JSON_EXTERN(scribola_doc::Numbering);
