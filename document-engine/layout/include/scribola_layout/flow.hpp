#pragma once
// Placed items and the flow of a story's blocks in a box: paragraphs with
// their spacing, borders and floating objects they wrap around, tables.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "scribola_doc/pos.hpp"
#include "scribola_doc/props.hpp"
#include "scribola_layout/contour.hpp"
#include "scribola_layout/para.hpp"

namespace scribola_doc {
class Blocks;
class Document;
namespace para {
struct Float;
struct Paragraph;
} // namespace para
namespace section {
struct SectionProps;
}
} // namespace scribola_doc

namespace scribola_layout {

namespace fields {
struct FieldCtx;
}

using Path = std::vector<std::uint32_t>;

// One placed record of a page or flow. Pictures, shapes, drawings and groups
// are all `Object` records: the display list draws each from the document
// through the record's story, path and offset, so no record copies their
// crops, shape values or children.
struct Placed {
    // Lines first..end of a laid-out paragraph, top left at (x, y).
    struct Lines {
        Path path;
        scribola_doc::StoryRef story;
        std::shared_ptr<const para::ParaLayout> layout{};
        std::uint32_t first = 0, end = 0;
        float x = 0, y = 0;
        std::uint8_t turn = 0; // 0 upright, 1 and 2 a quarter turn one way or the other
        // A paragraph the layout made itself, which no story holds (the
        // author line of a comment balloon); the path then names nothing.
        // The layout pointer keeps it (see `with_own`): a page holds many
        // records and only those few carry one.
        const scribola_doc::para::Paragraph *own() const;
    };
    // Fields ordered for packing: a page holds many records, each as large
    // as the largest kind.
    struct Object {
        Path path;
        scribola_doc::StoryRef story;
        std::uint32_t story_id = 0;
        float rot = 0;
        float x = 0, y = 0, w = 0, h = 0;
        float anchor_x = 0, anchor_y = 0;
        std::uint32_t offset = 0; // the object's text offset
        // How many items after the record are the object's own (its text
        // box's text): they move with it when the page stacks its objects.
        std::uint16_t span = 0;
        std::uint8_t wrap_text = 0;
        bool text_box : 1 = false;
        bool flip_h : 1 = false, flip_v : 1 = false;
        // An object in a line of text: its line draws it, the record carries
        // where it stands (and where its text box's text goes).
        bool in_line : 1 = false;
        // An object in a line whose record owns no items: its line draws it
        // and holds its room, so the record only tells where it stands and
        // counts in no measure of the flow.
        bool line_held() const { return in_line && span == 0; }
    };
    // A rule: a border or a separator line. It keeps where the line runs, its
    // width, colour and style: what a painter draws; the border's space has
    // already placed it.
    struct Rule {
        std::optional<scribola_doc::props::Rgb> color;
        float width = 0;
        std::uint8_t dash = 0;
        std::uint8_t flag = 0;
        std::pair<float, float> from, to;
    };
    // A shading box.
    struct Fill {
        scribola_doc::props::Rgb color;
        float x = 0, y = 0, w = 0, h = 0;
    };
    // The box of one cell of a table (every cell carries the table's path).
    struct TableBox {
        Path path;
        scribola_doc::StoryRef story;
        float x = 0, y = 0, w = 0, h = 0;
        std::uint64_t row = 0, cell = 0;
        bool continued = false; // the cell continues a vertical merge
        bool clipped = false;   // an exact row height cuts the cell's content
    };
    std::variant<Lines, Object, Rule, Fill, TableBox> v;

    // Moves the item by (dx, dy).
    void offset(float dx, float dy);
    // Turns the item a quarter turn (direction 1 or 2) and moves it by
    // (ox, oy); direction 0 only moves it.
    void turn(std::uint8_t direction, float ox, float oy);
    // The box (x, y, w, h) of turned lines; none for upright lines and for
    // every other kind.
    std::optional<std::array<float, 4>> turned_bounds() const;
    // The record of an object its line holds (`Object::line_held`).
    bool line_held() const {
        const auto *o = std::get_if<Object>(&v);
        return o && o->line_held();
    }
};

// An object's text offset as its record keeps it.
inline std::uint32_t text_offset(std::uint64_t offset) {
    return std::uint32_t(std::min<std::uint64_t>(offset, UINT32_MAX));
}

// The layout for `Placed::Lines` of a paragraph that no story holds: it
// keeps the paragraph alive with the layout, and `own()` answers it.
std::shared_ptr<const para::ParaLayout> with_own(std::shared_ptr<const para::ParaLayout> layout,
                                                 std::shared_ptr<const scribola_doc::para::Paragraph> own);

// An area following text wraps around, in flow coordinates.
struct FlowObstacle {
    float x = 0, y = 0, w = 0, h = 0;
    contour::ContourRef contour{};
    std::uint8_t no_beside = 0; // 1 no text beside it; 2 no obstacle at all
    std::uint8_t side = 0;      // 0 both sides, 1 left, 2 right, 3 largest
    std::uint8_t exact_probe = 0;
    bool table = false; // the wrap of a floating table
};

// The obstacle a floating object's box and placement make; the polygon is in
// unit coordinates of the box.
FlowObstacle contour_for(float x, float y, float w, float h, const scribola_doc::para::Float &placement,
                         std::span<const std::pair<float, float>> polygon);

// The obstacles seen from (ox, oy); those wholly above it are left out.
std::vector<contour::WrapObstacle> local_obstacles(std::span<const FlowObstacle> obstacles, float ox, float oy);

// The room a paragraph border takes beyond the text: its width and its
// space when it shows, none otherwise.
float border_band(const std::optional<scribola_doc::props::Border> &border);

// Appends the paragraph's shading, lines and border rules for lines
// [first, end) with line first's top at y; returns the bottom of line end - 1.
float place_lines(std::vector<Placed> &out, scribola_doc::StoryRef story, const Path &path,
                  const std::shared_ptr<const para::ParaLayout> &layout, std::uint64_t first, std::uint64_t end,
                  float x, float y, float width, float band_top, float band_bottom, float join);

// Whether blocks a and b are paragraphs whose resolved borders are present and
// equal and whose left and right indents are equal (so they share one box);
// false unless `compare` is 1.
bool same_border_group(const scribola_doc::Document &doc, const scribola_doc::Blocks &blocks, std::size_t count,
                       std::size_t a, std::uint8_t compare, std::size_t b, const para::TableFormatting *cell);

// Where a flow's box sits on its page.
struct AnchorArea {
    const scribola_doc::section::SectionProps *page = nullptr;
    float x = 0, y = 0;
    std::uint32_t page_flags = 0; // bit 0: odd page
    std::uint8_t kind = 0;        // 0 plain page, 1 mirrored margins, 2 no page
};

// Where an anchored object of the given size goes, relative to the area's
// box: from its horizontal and vertical reference (the caller's column and y
// when the area has no page or the reference is the column, paragraph,
// character or line), its alignment or its offset (within 31680 pt). Sizes
// are kept within 0 to 4000 pt; the result is (x, y, w, h).
std::array<float, 4> anchor_position(const AnchorArea &area, const scribola_doc::para::Float &placement,
                                     float caller_x, float caller_w, float caller_y, float width, float height);

// One flag per inline object of the paragraph, in object order, set for an
// object its run keeps out of view (see `para::out_of_view`); empty when the
// view keeps nothing out.
std::vector<std::uint8_t> object_visibility(const scribola_doc::Document &doc, const scribola_doc::para::Paragraph &p,
                                            const para::TableFormatting *cell_text, bool show_hidden,
                                            bool hide_deletions, bool hide_moves);

// A framed paragraph: the width it takes (the frame's, else its widest line
// with its indents), the height (its text's, at least the frame's or exactly
// it), and the frame as a floating object, placed by the same rule.
float frame_width(const scribola_doc::props::TextFrame &frame, const para::ParaLayout &laid);
float frame_height(const scribola_doc::props::TextFrame &frame, const para::ParaLayout &laid);
scribola_doc::para::Float frame_placement(const scribola_doc::props::TextFrame &frame);

struct BlockFlow {
    std::vector<Placed> placed;
    std::vector<std::array<float, 4>> float_tables;
    std::vector<FlowObstacle> page_obstacles;
    // Records of objects in cells placed against the page being built, in
    // page coordinates: the caller carries them to the page, unmoved.
    std::vector<Placed> page_placed;
    float height = 0;
    float floats_bottom = 0;
    float last_top = 0;
};

// Lays the blocks out top to bottom in a box of the given width.
BlockFlow flow_blocks(fields::FieldCtx &ctx, scribola_doc::StoryRef story, const scribola_doc::Blocks &blocks,
                      const Path &path_prefix, bool in_cell, float width, const para::TableFormatting *cell_text,
                      std::uint32_t depth, const AnchorArea &area);

} // namespace scribola_layout
