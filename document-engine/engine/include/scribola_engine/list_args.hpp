#pragma once
// The record lists some commands take as an argument: the gradient stops of
// a shape fill, the data series of a chart and the outline items of a
// SmartArt diagram. Lenient for optional members; the first unusable element
// fails the whole list with one text.
#include <vector>

#include "core_base/result.hpp"
#include "scribola_doc/chart.hpp"
#include "scribola_doc/fill.hpp"
#include "scribola_doc/smart_art.hpp"
#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::list_args {

// At most this many values of a series are read.
inline constexpr std::size_t MAX_SERIES_VALUES = 4000;

core_base::Result<std::vector<scribola_doc::wordart::GradStop>, CmdError>
read_grad_stops(const jsonkit::Array& elements);
core_base::Result<std::vector<scribola_doc::chart::ChartSeries>, CmdError>
read_chart_series(const jsonkit::Array& elements);
core_base::Result<std::vector<scribola_doc::smart_art::SmartArtItem>, CmdError>
read_smart_art_items(const jsonkit::Array& elements);

} // namespace scribola_engine::cmd::list_args
