#pragma once
// East Asian line-break rules over a list of break opportunities.
#include <cstdint>
#include <string_view>
#include <vector>

namespace scribola_layout::kinsoku {

// With kinsoku on, removes the opportunities that would start a line with a
// closing mark or end one with an opening mark; with it off, adds one between
// adjacent East Asian characters. With word wrap off, adds one between
// adjacent word clusters. The list comes back ascending without duplicates.
void apply(std::string_view text, std::vector<std::uint64_t>& breaks, bool kinsoku, bool word_wrap);
bool allowed(std::string_view text, std::uint64_t p);
bool is_word_char(std::string_view s);

} // namespace scribola_layout::kinsoku
