#pragma once
// Script services: script runs, complex-script characters, emoji, and the rank
// of a family as a fallback for a character.
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace scribola_fonts::script {

// Byte ranges of one writing system each, covering the text; never empty.
std::vector<std::pair<size_t, size_t>> script_runs(std::string_view text);
bool needs_layout_tables(char32_t c);
bool is_emoji(char32_t c);
unsigned fallback_rank(char32_t c, std::string_view family);

// The preferred fallback families for a character (emoji first, then its
// script); empty for other characters.
const std::vector<std::string_view>& fallback_families(char32_t c);

} // namespace scribola_fonts::script
