#pragma once
// The chart renderer: a chart part ("c:chartSpace") drawn into simple
// graphic items at a given size, and the number and date formats of its
// labels. It only draws: the part is never changed.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "scribola_doc/graphic.hpp"
#include "scribola_doc/rgb.hpp"
#include "scribola_docx/xml.hpp"

namespace scribola_docx::chart_render {

// Appends the drawing of the chart space to `items`; `theme` holds the
// document theme's colours in scheme order (dk1, lt1, dk2, lt2, accent1..6,
// hlink, folHlink) and may be short or empty. A box that is not finite or
// not above 0 draws nothing.
void render_chart(std::vector<scribola_doc::graphic::GraphicItem>& items, const xml::El& chart_space,
                  const std::vector<scribola_doc::props::Rgb>& theme, float width, float height);

// The same in two steps, for a chart drawn at several sizes: what drawing
// needs of the part, read once (its tree may go afterwards), then drawn at a
// size. `render_chart` is `draw_chart` of `read_chart`.
struct ChartDrawing;
std::shared_ptr<const ChartDrawing> read_chart(const xml::El& chart_space,
                                               const std::vector<scribola_doc::props::Rgb>& theme);
void draw_chart(std::vector<scribola_doc::graphic::GraphicItem>& items, const ChartDrawing& chart, float width,
                float height);

// A number written with a spreadsheet number format code; `step` is the axis
// step for tick labels (1 for value labels).
std::string format_number(std::string_view code, double value, double step);
// The same, reading date and time codes as serial dates (1900 or 1904 system).
std::string format_value(std::string_view code, bool date1904, double value, double step);
// The sections of a format code, split at unquoted, unescaped semicolons.
std::vector<std::string_view> split_sections(std::string_view code);
// The ticks of a value scale, ascending, at most 21.
std::vector<double> tick_values(double min, double max, double step);

} // namespace scribola_docx::chart_render
