#pragma once
// The data a chart is drawn from: its type, category labels, series, title,
// legend and whether values are labelled.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scribola_doc::chart {

enum class ChartType : std::uint8_t {
    Column,
    ColumnStacked,
    Bar,
    BarStacked,
    Line,
    Area,
    Pie,
    Doughnut,
    Scatter,
};
inline constexpr std::array<std::string_view, 9> chart_type_names = {
    "column", "columnStacked", "bar", "barStacked", "line", "area", "pie", "doughnut", "scatter"};

enum class LegendPos : std::uint8_t { Right, Left, Top, Bottom };
inline constexpr std::array<std::string_view, 4> legend_pos_names = {"right", "left", "top",
                                                                     "bottom"};

struct ChartSeries {
    std::string name;
    // One value per category; none is a gap.
    std::vector<std::optional<double>> values;
    bool operator==(const ChartSeries&) const = default;
};

struct ChartSpec {
    ChartType kind = ChartType::Column;
    std::vector<std::string> categories;
    std::vector<ChartSeries> series;
    std::optional<std::string> title;
    std::optional<LegendPos> legend; // none: no legend
    bool data_labels = false;
    // The sample data a new chart of the type starts with.
    static ChartSpec sample(ChartType kind);
    // At most 4000 points and 255 series (100000 values in all), every series
    // as long as the categories, gaps for values that are not finite, texts cleaned.
    void sanitize();
    ChartSpec sanitized() const&;
    ChartSpec sanitized() &&;
    bool operator==(const ChartSpec&) const = default;
};

} // namespace scribola_doc::chart
