#pragma once
// Hit testing and caret geometry on a laid-out document: which position lies
// under a point of a page, where the caret of a position stands, the line
// around a position, where an anchored object was placed, and the visual
// (left/right on the screen) and vertical (line up/down) caret moves.
//
// Page coordinates are points from the page's top-left corner, y downwards.
// Nothing here fails or changes the layout: what is not laid out, out of
// range or not finite answers nothing, and callers move logically instead.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "scribola_doc/pos.hpp"
#include "scribola_layout/page.hpp"

namespace scribola_layout {

// An upright caret is a vertical bar (width 0); in turned text it is a
// horizontal bar (height 0). (x, y) is its top-left point.
struct Caret {
    std::size_t page = 0;
    float x = 0, y = 0, height = 0, width = 0;
    bool operator==(const Caret &) const = default;
};

// The text of the line holding a position, up to the next line's start.
struct LineSpan {
    scribola_doc::Pos start, end;
    bool last = false; // the paragraph's last line
    bool operator==(const LineSpan &) const = default;
};

// Where an anchored object sits, with the placement values of its record.
struct ObjectPlacement {
    Path path;
    scribola_doc::StoryRef story;
    std::optional<std::uint32_t> text_box; // the text-box story it carries
    float rotation = 0;
    bool flip_h = false, flip_v = false;
    std::size_t page = 0;
    Rect rect;
    std::uint64_t offset = 0;
    std::pair<float, float> anchor; // (x, y)
    std::uint8_t flag = 0;
    bool operator==(const ObjectPlacement &) const = default;
};

// One caret stop left or right on the screen within a line.
struct VisualStep {
    enum class Kind : std::uint8_t { Moved, LineEdge, NoLayout };
    Kind kind = Kind::NoLayout;
    scribola_doc::Pos pos; // Moved
    // LineEdge: no stop further that way; the caller picks the line's end or
    // the place before its start by the line's direction.
    std::uint64_t start = 0, end = 0;
    bool last = false, rtl = false;
    bool operator==(const VisualStep &) const = default;
};

// A vertical move and the goal x it used (page points), which the caller
// passes back for the next move of a run.
struct VerticalMove {
    scribola_doc::Pos pos;
    float goal_x = 0;
    bool operator==(const VerticalMove &) const = default;
};

// One line's part of a column (block) selection; start.off <= end.off.
struct ColumnSegment {
    scribola_doc::Pos start, end;
    bool operator==(const ColumnSegment &) const = default;
};

namespace hit {

// A piece of a paragraph: the page and its `Lines` record.
struct Piece {
    std::size_t page = 0;
    const Placed::Lines *lines = nullptr;
};

// One upright line of a page as hit testing sees it; refers into the page.
struct LineHit {
    scribola_doc::StoryRef story;
    const Path *path = nullptr;
    const para::ParaLayout *layout = nullptr;
    std::uint64_t line = 0;
    float x = 0;                 // the piece's x
    float top = 0, bottom = 0;   // on the page
    float left = 0, right = 0;   // the line's free span on the page
};

// A floating table's path and the union of its cell boxes.
struct TableBounds {
    const Path *path = nullptr;
    Rect rect;
};

// The placed lists searched for a story: the body's `items`; for a part the
// header, the footer, then `items`.
std::vector<std::span<const Placed>> page_items(const Page &page, scribola_doc::StoryRef story);

// The upright lines of the story on the page, in placement and line order.
std::vector<LineHit> page_lines(const Page &page, scribola_doc::StoryRef story);

// Pieces of a paragraph: body pieces from the layout's index; part pieces
// from the hint page first, widened to neighbouring pages until the
// paragraph's lines are covered.
std::vector<Piece> para_pieces(const DocLayout &layout, scribola_doc::StoryRef story, const Path &path,
                               std::size_t hint);
// The pieces of a part paragraph on one page.
std::vector<Piece> pieces_on_page(const std::vector<Page> &pages, std::size_t page, std::uint32_t part,
                                  const Path &path);

// The line of the layout holding the offset; nothing for a paragraph without lines.
std::optional<std::size_t> line_holding(const para::ParaLayout &layout, std::uint64_t offset);

// Whether a line of `path` is skipped because an enclosing box misses the point.
bool outside_boxes(std::span<const TableBounds> boxes, float x, float y, const Path &path);
// The exclusion test that keeps every line.
bool no_filter(const Path &path);
// One entry per floating table of the page that has body cell boxes.
std::vector<TableBounds> table_bounds(std::span<const Path> floating_tables, std::span<const Placed> items);

// The nearest turned (vertical) text of the story to the point, and the
// position in it; `exclude` (may be empty) rejects paths.
using Exclude = std::function<bool(const Path &path)>;
std::optional<scribola_doc::Pos> hit_placed(const Page &page, scribola_doc::StoryRef story, const Exclude &exclude,
                                            float x, float y);

// The line of the next row in the move direction (negative: up) nearest to x
// horizontally, sibling table cells of that row included.
std::optional<LineHit> nearest_line_in_row(std::span<const LineHit> lines, std::int32_t direction, float x);
// Candidates between the caret's line and the target, both on the page and
// in document order, outside the sibling cells of either.
std::vector<LineHit> lines_between(std::span<const LineHit> candidates, std::int32_t direction,
                                   const LineHit &target, const scribola_doc::Pos &caret);
// The line with the greatest top, the later on ties.
std::optional<LineHit> lowest_line(std::span<const LineHit> lines);

} // namespace hit
} // namespace scribola_layout
