#pragma once
// Charts and SmartArt diagrams: their identifiers read from outside and the
// cleaning of their texts.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scribola_doc/chart.hpp"
#include "scribola_doc/smart_art.hpp"

namespace scribola_doc {

namespace chart {
// The JSON names, trimmed and in any ASCII case ("ColumnStacked", " pie ").
std::optional<ChartType> chart_type_from_id(std::string_view id);
std::optional<LegendPos> legend_pos_from_id(std::string_view id);
// Control characters as spaces, trimmed, at most 255 characters.
std::string clean_text(std::string_view text);
} // namespace chart

namespace smart_art {
// JSON or display names, without regard to spaces, "-", "_" or ASCII case;
// "list" reads as the basic list.
std::optional<SmartArtLayout> layout_from_id(std::string_view id);
std::optional<SmartArtColors> colors_from_id(std::string_view id);
std::string clean_text(std::string_view text);
} // namespace smart_art

} // namespace scribola_doc
