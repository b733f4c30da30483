#pragma once
// LaTeX: the reading routines shared by the reader.
#include <optional>
#include <string_view>

namespace scribola_formats::latex {

// A \fontsize argument in points: the length conversion's value when it read
// one, else the trimmed argument as a bare decimal number of points.
std::optional<float> size_or_number(std::optional<float> length, std::string_view argument);

} // namespace scribola_formats::latex
