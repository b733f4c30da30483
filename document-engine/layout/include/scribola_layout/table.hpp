#pragma once
// Table layout: the style regions of a cell, column measurement and autofit,
// the grid and its horizontal place, rows of laid-out cells, the split of a
// row at a page break, and the flow of a table's rows over columns and pages
// (positioned tables included).
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "scribola_doc/pos.hpp"
#include "scribola_doc/styles.hpp"
#include "scribola_doc/table.hpp"
#include "scribola_layout/flow.hpp"

namespace scribola_layout {
struct PageFlow;
struct PassCtx;
struct Rect;
} // namespace scribola_layout

namespace scribola_layout::table {

using scribola_doc::Table;
using scribola_doc::styles::FoldedTableStyle;
using scribola_doc::styles::PartSet;
// What a table style gives the text of a cell.
using CellText = para::TableFormatting;
using WidthRange = std::pair<float, float>; // (narrowest, widest)

// One cell of a laid-out row.
struct CellPart {
    std::uint32_t splittable = 0; // horizontal text, not a merge continuation
    float content_bottom = 0;
    std::size_t start = 0, end = 0; // the cell's range of the row's `placed`
    float content_top = 0;
    std::uint32_t at_least = 1; // `min_height` applies
    float min_height = 0;
    std::uint32_t rows = 1; // the rows a vertical merge starting at the cell covers
    // The cell's own content (text, objects, nested tables) among its items,
    // from `start`, and how far vertical alignment moved it down: the share
    // of the free room above it (0 top, 0.5 centre, 1 bottom) and the shift.
    std::uint32_t content_at = 0, content_n = 0;
    float align = 0, align_offset = 0;
};

struct RowLayout {
    std::vector<Placed> placed; // x from the table's left edge, y from the row's top
    std::vector<CellPart> cells;
    float height = 0;
    float bottom_inset = 0;
    float fit_extra = 0; // added to the height only when testing a fit
    float top_inset = 0;
    float space_after = 0;
};

struct TableLayout {
    std::vector<RowLayout> rows;
    float x = 0; // offset of the table's left edge in the space it was given
    float width = 0;
    // Objects of its cells placed against the page (page coordinates).
    std::vector<Placed> page_placed;
};

// The regions a cell belongs to. `col` is the cell's first grid column, `span`
// its span (0 counts 1), `cols` and `rows` the table's counts; the style gives
// the band sizes (none: no bands).
PartSet cell_part_set(const Table &t, const FoldedTableStyle *style, std::size_t row, std::uint32_t col,
                      std::uint32_t span, std::uint32_t cols, std::size_t rows);
// The layered text formatting of a region set.
CellText style_cell_text(const FoldedTableStyle &style, PartSet set);

// The margins (top, left, bottom, right) of a cell; an index out of range
// gives the table's own.
std::array<float, 4> cell_margins(const scribola_doc::Document &doc, const Table &t, std::size_t row,
                                  std::size_t cell);
float first_cell_left_margin(const scribola_doc::Document &doc, const Table &t);

// Width ranges for the table commands: every column gets at least its
// margins plus 12 pt.
std::vector<WidthRange> measure_table_columns(const scribola_doc::Document &doc, const Table &t);
// Spreads an available width over the ranges.
std::vector<float> autofit_widths(const std::vector<WidthRange> &ranges, float available);
// The table layout's measurement; none when no cell has content.
std::optional<std::vector<WidthRange>> measure_columns(fields::FieldCtx &ctx, const Table &t,
                                                       const FoldedTableStyle *style, std::uint32_t depth);
WidthRange para_width_range(fields::FieldCtx &ctx, const scribola_doc::para::Paragraph &p, const CellText *cell,
                            const std::optional<para::LabelSpec> &label);

// Lays a whole table out at the available width. Never fails.
TableLayout layout_table(fields::FieldCtx &ctx, scribola_doc::StoryRef story, const Table &t, const Path &path,
                         std::uint32_t depth, float width);

// Cuts a laid-out row between lines of its cells so that the head fits in
// `height`; none when nothing can be cut off there.
std::optional<std::pair<RowLayout, RowLayout>> split_row(const RowLayout &row, float height);
// A cell merged over rows (a row layout of that one cell) cut where its rows
// on one page end, `height` below its top: what stays, and the rest, its text
// starting at the cell's top margin and its boxes shortened by that height
// (or as high as that text needs, when it needs more).
std::pair<RowLayout, RowLayout> split_merged_cell(const RowLayout &cell, float height);
// A row whose own content fits in `height` cut there all the same, for the
// merged cell that made it higher: the rest is `rest` high (at least 4 pt);
// none when its content does not fit.
std::optional<std::pair<RowLayout, RowLayout>> clip_row(const RowLayout &row, float height, float rest);

} // namespace scribola_layout::table

namespace scribola_layout {

// Flows a body table over columns and pages (or positions it).
void place_table(PassCtx &pass, PageFlow &flow, const scribola_doc::Table &t, std::size_t block, float body_top);
// Gathers the footnotes the body lines among `items` cite into the page's notes.
void collect_row_notes(PassCtx &pass, PageFlow &flow, std::span<const Placed> items);
// The left edge of a positioned table on the page.
float table_float_x(const PageFlow &flow, const scribola_doc::table::TableFloat &placement, bool mirror, float width,
                    float c);
// Pushes a floating table's rectangle (x, y, w, h) below the obstacles it
// would overlap.
std::array<float, 4> avoid_table_overlap(std::array<float, 4> rect, const scribola_doc::table::TableFloat &placement,
                                         std::span<const Rect> obstacles, bool adjust_x, float left_limit);

} // namespace scribola_layout
