#pragma once
// Graphics, charts, SmartArt, kept markup and freeforms of the document form.
//
// A graphic {"kind", "items", "w", "h", "source", "smartArt", "chart"}
// always writes its first four members and the three shared parts only when
// present. Items are tagged by "type" ("shape", "path", "text", "image") and
// write every member ("stroke_width" keeps its underscore). Path steps are
// {"move": [x, y]}, {"line": [x, y]}, {"cubic": [x1, y1, x2, y2, x, y]} or
// "close". A chart {"type", "categories", "series", "title", "legend",
// "dataLabels"} writes null for a missing title, legend or value; SmartArt
// {"layout", "items": [{"text", "level"}], "colors"}. Kept markup {"xml",
// "refs": [{"id", "kind", "target", "external"}]} is text carried as read:
// never parsed, resolved or opened here.
//
// A freeform {"w", "h", "paths": [{"pts": [[x, y], ...], "closed"}],
// "alpha", "ink", "order"} leaves out "ink" and "order" when absent.
#include <optional>
#include <string_view>
#include <vector>

#include "scribola_doc/freeform.hpp"
#include "scribola_doc/graphic.hpp"
#include "scribola_engine/json/colours.hpp"
#include "scribola_engine/json/form.hpp"
#include "scribola_engine/json/shapes.hpp"

namespace scribola_engine::json {

using scribola_doc::Shared;
using scribola_doc::chart::ChartSeries;
using scribola_doc::chart::ChartSpec;
using scribola_doc::chart::ChartType;
using scribola_doc::chart::LegendPos;
using scribola_doc::freeform::Freeform;
using scribola_doc::freeform::FreePath;
using scribola_doc::freeform::InkTool;
using scribola_doc::graphic::Embedded;
using scribola_doc::graphic::EmbeddedRef;
using scribola_doc::graphic::Graphic;
using scribola_doc::graphic::GraphicItem;
using scribola_doc::graphic::GraphicKind;
using scribola_doc::graphic::PathSeg;
using scribola_doc::smart_art::SmartArtItem;
using scribola_doc::smart_art::SmartArtSpec;

// Readers of buffered nodes (inline objects are internally tagged, so these
// records always arrive buffered). A graphic comes back shared, made anew.
Read<Shared<Graphic>> graphic_from_buffer(const jsonkit::Value& node);
Read<GraphicKind> graphic_kind_from_buffer(const jsonkit::Value& node);
Read<std::vector<GraphicItem>> graphic_items_from_buffer(const jsonkit::Value& node);
Read<GraphicItem> graphic_item_from_buffer(const jsonkit::Value& node);
Read<std::vector<PathSeg>> path_segs_from_buffer(const jsonkit::Value& node);
Read<Shared<Embedded>> opaque_refs_from_buffer(const jsonkit::Value& node);
Read<std::vector<EmbeddedRef>> embedded_refs_from_buffer(const jsonkit::Value& node);
Read<Shared<ChartSpec>> chart_spec_from_buffer(const jsonkit::Value& node);
Read<ChartType> chart_type_from_buffer(const jsonkit::Value& node);
Read<LegendPos> legend_pos_from_buffer(const jsonkit::Value& node);
Read<std::vector<ChartSeries>> chart_series_list_from_buffer(const jsonkit::Value& node);
Read<Shared<SmartArtSpec>> smart_art_spec_from_buffer(const jsonkit::Value& node);
Read<std::vector<SmartArtItem>> smart_art_items_from_buffer(const jsonkit::Value& node);
Read<Shared<Freeform>> freeform_from_buffer(const jsonkit::Value& node);
Read<std::vector<FreePath>> free_paths_from_buffer(const jsonkit::Value& node);
Read<InkTool> ink_tool_from_buffer(const jsonkit::Value& node);

// Writers: a whole record where the value goes, or a member into the object
// the writer has open or the value being built.
bool write_graphic(PrettyWriter& w, const Graphic& graphic);
void graphic_to_value(jsonkit::Object& o, const Graphic& graphic);
jsonkit::Value chart_spec_to_value(const ChartSpec& chart);
jsonkit::Value smart_art_spec_to_value(const SmartArtSpec& spec);
// Kept markup under the caller's key ("source" of a graphic, "ole" of an
// image).
bool write_opaque(PrettyWriter& w, std::string_view key, const Embedded& embedded);
void opaque_to_value(jsonkit::Object& o, std::string_view key, const Embedded& embedded);
void freeform_to_value(jsonkit::Object& o, const Freeform& freeform);
jsonkit::Value ink_tool_to_value(InkTool tool);

} // namespace scribola_engine::json

ENGINE_JSON_EXTERN(scribola_doc::graphic::GraphicKind);
ENGINE_JSON_EXTERN(scribola_doc::graphic::TextAlign);
ENGINE_JSON_EXTERN(scribola_doc::graphic::PathSeg);
ENGINE_JSON_EXTERN(std::vector<scribola_doc::graphic::PathSeg>);
ENGINE_JSON_EXTERN(scribola_doc::graphic::GraphicItem);
ENGINE_JSON_EXTERN(std::vector<scribola_doc::graphic::GraphicItem>);
ENGINE_JSON_EXTERN(scribola_doc::graphic::EmbeddedRef);
ENGINE_JSON_EXTERN(std::vector<scribola_doc::graphic::EmbeddedRef>);
ENGINE_JSON_EXTERN(scribola_doc::graphic::Embedded);
ENGINE_JSON_EXTERN(scribola_doc::chart::ChartType);
ENGINE_JSON_EXTERN(scribola_doc::chart::LegendPos);
ENGINE_JSON_EXTERN(std::optional<scribola_doc::chart::LegendPos>);
ENGINE_JSON_EXTERN(scribola_doc::chart::ChartSeries);
ENGINE_JSON_EXTERN(std::vector<scribola_doc::chart::ChartSeries>);
ENGINE_JSON_EXTERN(scribola_doc::chart::ChartSpec);
ENGINE_JSON_EXTERN(scribola_doc::smart_art::SmartArtLayout);
ENGINE_JSON_EXTERN(scribola_doc::smart_art::SmartArtColors);
ENGINE_JSON_EXTERN(scribola_doc::smart_art::SmartArtItem);
ENGINE_JSON_EXTERN(std::vector<scribola_doc::smart_art::SmartArtItem>);
ENGINE_JSON_EXTERN(scribola_doc::smart_art::SmartArtSpec);
ENGINE_JSON_EXTERN(scribola_doc::graphic::Graphic);
ENGINE_JSON_EXTERN(scribola_doc::freeform::InkTool);
ENGINE_JSON_EXTERN(std::optional<scribola_doc::freeform::InkTool>);
ENGINE_JSON_EXTERN(scribola_doc::freeform::FreePath);
ENGINE_JSON_EXTERN(std::vector<scribola_doc::freeform::FreePath>);
ENGINE_JSON_EXTERN(scribola_doc::freeform::Freeform);
