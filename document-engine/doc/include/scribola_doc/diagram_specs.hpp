#pragma once
// Charts and SmartArt diagrams: their identifiers read from outside, the
// sample data a new one starts with, and the bounds every spec is brought
// within before it enters a document.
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
ChartSpec sample(ChartType kind);
// At most 4000 points and 255 series (100000 values in all), every series as
// long as the categories, gaps for values that are not finite, texts cleaned.
void sanitize(ChartSpec& spec);
ChartSpec sanitized(ChartSpec spec);
// Control characters as spaces, trimmed, at most 255 characters.
std::string clean_text(std::string_view text);
} // namespace chart

namespace smart_art {
// JSON or display names, without regard to spaces, "-", "_" or ASCII case;
// "list" reads as the basic list.
std::optional<SmartArtLayout> layout_from_id(std::string_view id);
std::optional<SmartArtColors> colors_from_id(std::string_view id);
SmartArtSpec sample(SmartArtLayout layout);
// At most 100 items, levels from 0 rising by at most one (at most 7), texts cleaned.
void sanitize(SmartArtSpec& spec);
SmartArtSpec sanitized(SmartArtSpec spec);
// For each item the index of its parent in the outline, if any.
std::vector<std::optional<std::size_t>> parents(const SmartArtSpec& spec);
// The items below item `i` in the outline, as the range [start, end).
std::pair<std::size_t, std::size_t> descendants(const SmartArtSpec& spec, std::size_t i);
std::string clean_text(std::string_view text);
} // namespace smart_art

} // namespace scribola_doc
