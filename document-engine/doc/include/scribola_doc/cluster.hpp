#pragma once
// Grapheme clusters as a caret steps over them and layout keeps them
// together: Unicode's extended clusters, with the stacked consonants and
// vowel signs of Myanmar, Khmer and Tai Tham joined, and the extra break
// opportunities between Myanmar syllables.
#include <cstddef>
#include <string_view>
#include <vector>

namespace scribola_doc::cluster {

// Ascending byte offsets where clusters start; 0 first, empty for empty text.
std::vector<std::size_t> cluster_starts(std::string_view text);
// Offsets before syllable-initial Myanmar letters where a line may break,
// ascending; never 0.
std::vector<std::size_t> myanmar_breaks(std::string_view text);
// Whether a cluster boundary lies at `at` (0 and at or past the end are).
bool is_cluster_boundary(std::string_view text, std::size_t at);
// The first cluster boundary after `at` (the text's length when none), and
// the last one before it (0 when none). `at` may lie inside a character.
std::size_t next_cluster_boundary(std::string_view text, std::size_t at);
std::size_t prev_cluster_boundary(std::string_view text, std::size_t at);

} // namespace scribola_doc::cluster
