#pragma once
// The chart and SmartArt commands: pictures drawn afresh from their data on
// every change (internal).
#include <vector>

#include "scribola_doc/chart.hpp"
#include "scribola_doc/graphic.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_doc/rgb.hpp"
#include "scribola_doc/smart_art.hpp"
#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::diagram {

using Theme = std::vector<scribola_doc::props::Rgb>;

// The text width of the document's first section, at least 36 pt (468
// without a section): what a new chart or diagram may be wide.
float first_section_width(const scribola_doc::Document& d);
// A size argument: a finite number, else the default; held to 36..2000.
float size_arg(const jsonkit::Value& args, std::string_view key, float fallback);

// A chart's picture and data at that size (the data sanitized).
scribola_doc::graphic::Graphic chart_graphic(scribola_doc::chart::ChartSpec spec, const Theme& theme, float w,
                                             float h);
scribola_doc::graphic::Graphic smart_art_graphic(scribola_doc::smart_art::SmartArtSpec spec, const Theme& theme,
                                                 float w, float h);
// Draws a chart or diagram object afresh at its own size; other objects stay.
void redraw_chart(scribola_doc::InlineObject& obj, const Theme& theme);
void redraw_smart_art(scribola_doc::InlineObject& obj, const Theme& theme);

// Puts a new graphic at the caret (the selection deleted first) and selects it.
core_base::Result<void, CmdError> insert_graphic(Session& s, scribola_doc::graphic::Graphic g, float w, float h);
// The first selected object's graphic, when it is one.
struct Selected {
    scribola_doc::Pos pos;
    scribola_doc::Shared<scribola_doc::graphic::Graphic> graphic;
    float w = 0, h = 0;
};
std::optional<Selected> selected_graphic(const Session& s);
// Puts the new graphic into the selected object, when it is a graphic.
core_base::Result<void, CmdError> replace_graphic(Session& s, const Selected& at, scribola_doc::graphic::Graphic g);

} // namespace scribola_engine::cmd::diagram

namespace scribola_engine::cmd::handlers {
CmdResult insert_chart(Session& s, const jsonkit::Value& args);
CmdResult chart_type(Session& s, const jsonkit::Value& args);
CmdResult chart_edit_data(Session& s, const jsonkit::Value& args);
CmdResult chart_title(Session& s, const jsonkit::Value& args);
CmdResult chart_legend(Session& s, const jsonkit::Value& args);
CmdResult chart_data_labels(Session& s, const jsonkit::Value& args);

CmdResult insert_smart_art(Session& s, const jsonkit::Value& args);
CmdResult smart_art_items(Session& s, const jsonkit::Value& args);
CmdResult smart_art_add_shape(Session& s, const jsonkit::Value& args);
CmdResult smart_art_promote(Session& s, const jsonkit::Value& args);
CmdResult smart_art_demote(Session& s, const jsonkit::Value& args);
CmdResult smart_art_layout(Session& s, const jsonkit::Value& args);
CmdResult smart_art_colors(Session& s, const jsonkit::Value& args);
CmdResult smart_art_reset(Session& s, const jsonkit::Value& args);
} // namespace scribola_engine::cmd::handlers
