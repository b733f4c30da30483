#pragma once
// The floating objects of a body paragraph: their places on the page, the
// wraps the page's text flows around, their records on the page and the
// content of their text boxes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "scribola_layout/page.hpp"

namespace scribola_doc {
class Blocks;
class Document;
}
namespace scribola_doc::para {
struct Paragraph;
struct InlineObject;
}

namespace scribola_layout::floats {

// The chains of linked text boxes of one pass, found once: every box id of a
// chain with its (chain, position); an id met twice keeps the last.
struct TextBoxChainIndex {
    std::vector<std::vector<std::uint32_t>> chains;
    std::unordered_map<std::uint32_t, std::pair<std::size_t, std::size_t>> places;
    bool built = false;
};
// Fills the index from the document unless it is built already; a document
// without linked boxes leaves it empty.
void text_box_chain_index(TextBoxChainIndex &index, const scribola_doc::Document &doc);
// Whether the text box is one of a chain of linked boxes (by the context's
// index, made on first use).
bool in_chain(fields::FieldCtx &ctx, std::uint32_t story);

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
// chain's text. Empty when the nesting budget refuses the box. `view` is the
// layout's view mode (the read view shows box text at one size); `depth` the
// table depth of the flow the box stands in, its text one level deeper.
std::vector<Placed> text_box_items(fields::FieldCtx &ctx, std::uint32_t story, float x, float y, float w, float h,
                                   std::uint8_t view = ViewPrint, std::uint32_t depth = 0);

// The text of the text boxes a floating object shows, laid out in the
// object's rectangle (the record's x, y, w and h); marks the record as a
// text box (with its chain's first story) and counts the items in its span
// when there is one.
std::vector<Placed> floating_box_content(fields::FieldCtx &ctx, const scribola_doc::para::InlineObject &object,
                                         Placed::Object &record, std::uint8_t view = ViewPrint,
                                         std::uint32_t depth = 0);

// The records of the inline pictures, drawings, shapes and groups on lines
// [first, end) of a paragraph placed at (x, y), each marked as standing in
// its line (which draws it) and anchored at `anchor` (the column's left and
// the paragraph's top before its space before); a shape's record is
// followed by the items of its text box. A turned shape's text is laid out
// in its unturned frame, which the record keeps with the turn.
void place_inline_objects(fields::FieldCtx &ctx, std::vector<Placed> &out, scribola_doc::StoryRef story,
                          const Path &path, const scribola_doc::para::Paragraph &p, const para::ParaLayout &layout,
                          std::size_t first, std::size_t end, float x, float y, std::array<float, 2> anchor,
                          std::uint8_t view = ViewPrint, std::uint32_t depth = 0);

// The shown members of a group drawn in the box (x, y, w, h): each member's
// box and the member, hidden members left out; non-finite places become 0,
// negative or non-finite sizes 0.
std::vector<std::pair<std::array<float, 4>, const scribola_doc::para::InlineObject *>>
group_members(const scribola_doc::para::InlineObject &group, float x, float y, float w, float h);

// The text-box stories a floating object shows and the box each shows in,
// for the object drawn in `rect`: a shape's own box, or each shape member of
// a group, whose centre turns with the group about the group's centre.
std::vector<std::pair<std::uint32_t, std::array<float, 4>>>
text_box_rects(const scribola_doc::Document &doc, const scribola_doc::para::InlineObject &object,
               const std::array<float, 4> &rect);

// Puts a finished list of items (a page's body, its header or its footer)
// into the order its floating objects stack in: each object with the items
// it owns, those behind the text after the leading decorations and before
// everything else, the others after everything else, each layer in z-order
// across the whole list (an object without one stands with the highest
// before it; equal ones keep list order). Objects standing in a line stay
// with it, and records whose object the document no longer holds stay
// where they are.
void stack_objects(const scribola_doc::Document &doc, std::vector<Placed> &items);

} // namespace scribola_layout::floats

namespace scribola_layout {

// The laid-out body of a floating object's text (a text box story) at the
// width, one nesting level below `depth`. In the read view every run shows
// at 12 pt: the paragraphs are laid out from copies with that size and fresh
// stamps, so no cached layout of the document's own text is taken for them.
std::vector<Placed> layout_float_body(fields::FieldCtx &ctx, scribola_doc::StoryRef story, float width,
                                      const scribola_doc::Blocks &blocks, std::uint8_t view, std::uint32_t depth);

// What a text box shows of its items: those within its content height (and
// half a point), paragraphs cut after their last line that fits.
std::vector<Placed> clip_text_box(std::vector<Placed> items, float content_height);

} // namespace scribola_layout
