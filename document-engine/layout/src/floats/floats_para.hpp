#pragma once
// The floating objects of a body paragraph: their places on the page, the
// wraps the page's text flows around, their records on the page and the
// content of their text boxes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "scribola_layout/page.hpp"

namespace scribola_doc::para {
struct Paragraph;
}

namespace scribola_layout::floats {

// One floating object of a paragraph on its page.
struct Anchored {
    std::size_t object = 0;  // index among the paragraph's objects
    std::uint64_t offset = 0; // its text offset
    std::array<float, 4> rect{}; // x, y, w, h on the page
    // The area it is anchored in: the column's left and the paragraph's top.
    float anchor_x = 0, anchor_y = 0;
    bool behind = false;
};

// Places the paragraph's floating objects against the current page and
// column (`anchor_y`: the paragraph's top before its space before) and
// registers their wraps in the flow and the pass. `keep` is the number of
// page wraps there were before the paragraph: wraps an earlier try of the
// same paragraph registered are dropped first.
std::vector<Anchored> register_floats(PassCtx &pass, PageFlow &flow, const scribola_doc::para::Paragraph &p,
                                      std::size_t block, std::size_t keep, float col_x, float col_w, float anchor_y);

// The page's wraps (those of its footer's floats, then the flow's) seen from
// a paragraph whose first line's top left is at (x, y).
std::vector<contour::WrapObstacle> page_exclusions(const PageFlow &flow, std::span<const FloatInfo> footer, float x,
                                                   float y);

// The records of the objects on the current page (those behind the text at
// the head of its content) and the text of their text boxes.
void place_anchored(PassCtx &pass, PageFlow &flow, const scribola_doc::para::Paragraph &p, std::size_t block,
                    const std::vector<Anchored> &objects);

// The items of a text box story laid out inside the box (x, y, w, h), in
// page coordinates: insets from the story (7.2 and 3.6 pt by default, at
// most 1584 pt), what does not fit cut off between lines, the vertical
// anchor applied. A box in a chain of linked boxes shows its share of the
// chain's text. Empty when the nesting budget refuses the box.
std::vector<Placed> text_box_items(fields::FieldCtx &ctx, std::uint32_t story, float x, float y, float w, float h);

} // namespace scribola_layout::floats
