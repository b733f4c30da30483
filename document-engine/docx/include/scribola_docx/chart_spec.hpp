#pragma once
// The chart part of an editable chart: one plot of one chart type, its data
// as literal caches, fixed axis ids and styling.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scribola_doc/chart.hpp"
#include "scribola_doc/graphic.hpp"
#include "scribola_doc/rgb.hpp"

namespace scribola_docx::chart_spec {

// The chart part's text (XML declaration, then one line of markup).
std::string chart_xml(const scribola_doc::chart::ChartSpec& spec);

// The picture of a chart (sanitized first by the caller): its part written,
// read back and drawn by the chart renderer, so that a chart made here is
// drawn by the very code that draws one read from a file.
std::vector<scribola_doc::graphic::GraphicItem> chart_items(const scribola_doc::chart::ChartSpec& spec,
                                                           const std::vector<scribola_doc::props::Rgb>& theme,
                                                           float width, float height);

// The pieces it is made of.
void write_cat_ax(std::string& out, std::string_view position);
void write_val_ax(std::string& out, std::string_view id, std::string_view cross, std::string_view position,
                  bool gridlines, std::string_view cross_between);
void write_num_lit(std::string& out, const std::vector<std::optional<double>>& values);
void write_str_lit(std::string& out, const std::vector<std::string>& texts);

} // namespace scribola_docx::chart_spec
