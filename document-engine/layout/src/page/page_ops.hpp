#pragma once
// Helpers the page flow, the section loop and the post-passes share.
#include <cstddef>
#include <vector>

#include "scribola_layout/page.hpp"

namespace scribola_doc::para {
struct Paragraph;
}

namespace scribola_layout::pageflow {

// The page height and body limit of the continuous views.
inline constexpr float unbounded_height = 8.5070587e37f;
inline constexpr float unbounded_limit = 4.2535293e37f;
inline constexpr float largest = 3.4028235e38f;

inline float finite_or(float v, float d = 0) { return v == v && v - v == 0 ? v : d; }

// The top and bottom of an item as the note area and the continuous page
// height read them.
std::pair<float, float> extent(const Placed &item);

// The items of the page's border and of the separators between its columns.
std::vector<Placed> decorations(const scribola_doc::section::SectionProps &s, float body_top, float body_bottom);

// Height of the waiting notes with the separator they start with; 0 without notes.
float notes_height(const PageFlow &flow);

// Moves to the next column, or opens a page for the block when the page has no
// further column.
void next_column(PageFlow &flow, std::size_t block, float body_top);

// Moves every item from `first` on by (dx, dy).
void move_items(std::vector<Placed> &items, std::size_t first, float dx, float dy);

} // namespace scribola_layout::pageflow
