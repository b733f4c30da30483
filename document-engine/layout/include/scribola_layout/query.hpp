#pragma once
// Read-only questions a laid-out paragraph answers about one line: its caret
// stops, the x of an offset, the x spans of a range, the offset nearest an x.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "scribola_layout/para.hpp"

namespace scribola_layout::para {

using Span = std::pair<float, float>;

// The (x0, x1) extents of the line's visual pieces of clusters [first, end)
// (clipped to the line) with a positive width, sorted, neighbours closer than
// 0.01 joined; empty for a line without pieces.
std::vector<Span> line_spans(const Line &line, std::uint64_t first, std::uint64_t end);

// Caret stops of a line in logical order.
std::vector<std::uint64_t> line_offsets(const ParaLayout &p, std::size_t line);
// The caret x of an offset on a line.
std::optional<float> x_of(const ParaLayout &p, std::size_t line, std::uint64_t offset);
// The horizontal extents the byte range covers on a line.
std::vector<Span> x_spans(const ParaLayout &p, std::size_t line, std::uint64_t start, std::uint64_t end);
// The caret stop of a line nearest to x; the text length past the last line.
std::uint64_t off_at_x(const ParaLayout &p, std::size_t line, float x);

} // namespace scribola_layout::para
