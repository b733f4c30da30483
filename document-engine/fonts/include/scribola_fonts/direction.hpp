#pragma once
// Cutting text into runs of one writing direction before shaping.
#include <cstddef>
#include <string_view>
#include <vector>

namespace scribola_fonts {

struct DirectionRun {
    size_t start = 0;
    size_t end = 0;
    bool rtl = false;
    bool operator==(const DirectionRun&) const = default;
};

std::vector<DirectionRun> direction_runs(std::string_view text);

} // namespace scribola_fonts
