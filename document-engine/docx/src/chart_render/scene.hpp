#pragma once
// What the chart renderer reads out of a chart part before it draws: the
// axes, the series, the scene, the value scale, and the drawing steps
// (internal).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scribola_doc/graphic.hpp"
#include "scribola_doc/rgb.hpp"
#include "read/drawing.hpp"
#include "scribola_docx/chart_render.hpp"
#include "scribola_docx/xml.hpp"

namespace scribola_docx::chart_render {

using scribola_doc::graphic::GraphicItem;
using scribola_doc::graphic::PathSeg;
using scribola_doc::props::Rgb;
using El = xml::El;
using Items = std::vector<GraphicItem>;
using Theme = std::vector<Rgb>;
using Values = std::vector<std::optional<double>>;

enum class PlotKind : std::uint8_t { Bar, Line, Area, Pie, Doughnut, Scatter, Radar };
enum class Stacking : std::uint8_t { None, Stacked, Percent };
enum class ShowValues : std::uint8_t { Hidden, Shown, Unset };
enum class Legend : std::uint8_t { Right, Left, Top, Bottom, None = 255 };

struct AxisSettings {
    std::optional<double> min, max;
    std::optional<std::string> number_format;
    bool deleted = false;
    bool gridlines = false;
    bool line_visible = false;
    bool mid_cat = false;
};

struct SeriesData {
    std::string name;
    Values values;
    Values x_values;
    std::vector<std::optional<Rgb>> point_colors;
    Values label_values;
    std::optional<std::string> format;
    std::optional<std::string> x_format;
    std::optional<Rgb> color;
    float line_width = 2.25f;
    bool line_visible = true;
    ShowValues show_values = ShowValues::Unset;
};

struct PointLabel {
    std::string text;
    float x = 0, y = 0;
    bool centred = false;
};

struct ChartScene {
    AxisSettings category_axis, value_axis;
    std::vector<std::string> categories;
    std::vector<SeriesData> series;
    std::vector<Rgb> palette;
    std::string value_format{read::general_format()};
    std::optional<std::string> title;
    double first_slice_angle = 0;
    std::size_t points = 0;
    std::optional<Rgb> plot_border;
    float gap_width = 1.5f;
    float overlap = 0;
    float doughnut_hole = 0.5f;
    float text_size = 9;
    bool horizontal = false;
    bool radar_filled = false;
    bool radar_markers = false;
    bool vary_colors = false;
    bool date1904 = false;
    Stacking stacking = Stacking::None;
    Legend legend = Legend::None;
    PlotKind kind = PlotKind::Bar;
};

// The chart space's own fill and outline (white, no outline by default).
struct ChartBackground {
    std::optional<Rgb> fill, stroke;
    float width = 0.75f;
};

// A chart of a kind not drawn: its title and the message in its frame.
struct ChartPlaceholder {
    std::optional<std::string> title;
    std::string message;
    float text_size = 9;
};

struct PlotRect {
    float x = 0, y = 0, w = 0, h = 0;
};

struct AxisScale {
    double min = 0, max = 1, step = 0.2;
};
struct AxisTick {
    double value = 0;
    std::string label;
};
struct ValueScale {
    std::optional<AxisScale> x;
    std::vector<AxisTick> value_ticks, x_ticks;
    AxisScale value;
};

struct LegendEntry {
    std::string text;
    Rgb color;
    float width = 0;
};

} // namespace scribola_docx::chart_render

// What the renderer keeps of a chart part: a drawable scene, else the
// placeholder of a kind not drawn, else nothing to draw.
struct scribola_docx::chart_render::ChartDrawing {
    ChartBackground background;
    std::optional<ChartScene> scene;
    std::optional<ChartPlaceholder> placeholder;
};

namespace scribola_docx::chart_render {

// ---- element readers ----
bool true_value(std::string_view v);
// The colour of an element's first gradient, pattern or solid fill child.
std::optional<Rgb> first_fill_colour(const El* el, const Theme& theme);
// The base text size of axis labels, legend and data labels (6 to 24, else 9).
float chart_text_size(const El& chart_space);
AxisSettings read_axis_settings(const El* axis);
std::vector<std::optional<std::string>> read_cache_points(const El& cache, std::size_t cap);
std::optional<std::string> chart_title(const El& chart, std::string_view first_series_name, std::size_t series);
void collect_run_text(const El& el, std::string& out);

// ---- series ----
std::vector<SeriesData> read_series_list(const El& plot, bool scatter, const Theme& theme);
std::pair<Values, std::optional<std::string>> read_number_ref(const El* el, std::size_t cap);
ShowValues show_values_setting(const El* dlbls);

// ---- the scene as read, before drawing; none when no plot can be drawn ----
std::optional<ChartScene> read_scene(const El& chart_space, const Theme& theme);

// ---- labels ----
std::optional<std::string> point_label_text(const SeriesData& series, std::size_t index);
std::size_t char_count(std::string_view text);
std::string first_chars(std::string_view text, std::size_t n);

// ---- layout ----
void push_text_item(Items& items, std::array<float, 4> rect, std::string text, int align, bool bold, float size,
                    Rgb color = Rgb{0x59, 0x59, 0x59});
std::string fit_text(std::string_view text, float max_width, float size);
ChartBackground read_background(const El& chart_space, const Theme& theme);
void draw_background(Items& items, const ChartBackground& background, float w, float h);
std::vector<LegendEntry> legend_entries(const ChartScene& scene);
// Title and legend: the rectangle left for the plot.
PlotRect layout_frame(Items& items, const ChartScene& scene, float w, float h);

// ---- plots ----
ValueScale value_scale(const ChartScene& scene);
void arc_to_beziers(std::vector<PathSeg>& segs, double cx, double cy, double r, double a0, double a1);
void draw_pie(Items& items, const ChartScene& scene, const PlotRect& rect);
void draw_radar(Items& items, const ChartScene& scene, const PlotRect& rect);
void draw_cartesian_plot(Items& items, const ChartScene& scene, const PlotRect& rect);
void draw_point_labels(Items& items, const std::vector<PointLabel>& labels, bool horizontal, float size);

} // namespace scribola_docx::chart_render
