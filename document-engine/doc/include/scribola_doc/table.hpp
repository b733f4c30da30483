#pragma once
// Tables: a grid of column widths, rows of cells, and cells holding blocks.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scribola_doc/block.hpp"
#include "scribola_doc/boxed.hpp"
#include "scribola_doc/control.hpp"
#include "scribola_doc/props.hpp"
#include "scribola_doc/wrap.hpp"

namespace scribola_doc::table {

using props::Align;
using props::Borders;
using props::Rgb;
using props::TextDirection;
using props::VAlign;
using props::VMerge;

struct TableLook {
    bool header_row = false, total_row = false, banded_rows = false;
    bool first_column = false, last_column = false, banded_columns = false;
    bool operator==(const TableLook&) const = default;
};

// A floating table is placed like a floating object.
using AnchorKind = wrap::RelativeFrom;
inline constexpr const auto& anchor_kind_names = wrap::relative_from_names;
using PosAlign = wrap::FloatAlign;
inline constexpr const auto& pos_align_names = wrap::float_align_names;

struct TableFloat {
    AnchorKind h_rel = AnchorKind::Column, v_rel = AnchorKind::Paragraph;
    float x = 0, y = 0;
    std::optional<PosAlign> h_align, v_align;
    std::array<float, 4> dist{}; // left, top, right, bottom
    bool overlap = true;
    bool operator==(const TableFloat&) const = default;
};

struct TableProps {
    std::optional<std::string> style;
    std::optional<float> width;
    std::optional<float> width_pct;
    std::optional<Align> align;
    std::optional<float> indent;
    std::optional<Borders> borders;
    std::optional<std::array<float, 4>> cell_margins;
    bool fixed = false;
    TableLook look;
    std::optional<Rgb> shading;
    std::optional<std::string> caption;
    std::optional<std::string> description;
    std::optional<TableFloat> float_;
    Boxed<props::PropChange<TableProps>> fmt_change;
    bool bidi_visual = false;
    bool operator==(const TableProps&) const;
};

enum class HeightRule : std::uint8_t { Auto, AtLeast, Exact };
inline constexpr std::array<std::string_view, 3> height_rule_names = {"auto", "atLeast", "exact"};

struct RowProps {
    std::optional<float> height;
    HeightRule height_rule = HeightRule::Auto;
    bool header = false;
    bool cant_split = false;
    Boxed<TableProps> exceptions;
    std::uint32_t grid_before = 0;
    std::optional<float> w_before;
    std::uint32_t grid_after = 0;
    std::optional<float> w_after;
    Boxed<props::PropChange<RowProps>> fmt_change;
    // The revision of a tracked deletion of the whole row: the row stays until
    // the deletion is accepted (and its text is gone) or rejected.
    std::optional<std::uint32_t> del;
    bool operator==(const RowProps&) const;
};

struct CellProps {
    std::optional<float> width;
    std::optional<float> width_pct;
    std::uint32_t span = 1;
    VMerge vmerge = VMerge::None;
    std::optional<Rgb> shading;
    std::optional<Borders> borders;
    std::optional<VAlign> valign;
    std::optional<std::array<float, 4>> margins;
    std::optional<std::array<std::optional<float>, 4>> partial_margins;
    TextDirection text_direction = TextDirection::Horizontal;
    bool text_direction_set = false;
    bool no_wrap = false;
    bool hide_mark = false;
    Boxed<props::PropChange<CellProps>> fmt_change;
    // The revision of a tracked deletion of the cell (or of the grid columns
    // it lies in), kept like a row's.
    std::optional<std::uint32_t> del;
    bool operator==(const CellProps&) const;
};

// Grid columns a cell covers: 1 for a span of 0, at most 63.
std::uint32_t effective_span(const CellProps& p);

struct Cell {
    Cell();
    Cell(const Cell&);
    Cell(Cell&&) noexcept;
    Cell& operator=(const Cell&);
    Cell& operator=(Cell&&) noexcept;
    ~Cell();
    CellProps props;
    Blocks blocks;
    ControlWrap controls;

    // Default properties and one empty paragraph.
    static Cell empty();
    bool operator==(const Cell&) const;
};

struct Row {
    Row();
    Row(const Row&);
    Row(Row&&) noexcept;
    Row& operator=(const Row&);
    Row& operator=(Row&&) noexcept;
    ~Row();
    RowProps props;
    std::vector<Cell> cells;
    ControlWrap controls;

    std::uint32_t grid_before() const;
    // grid_before + spans + grid_after.
    std::uint64_t extent() const;
    bool operator==(const Row&) const;
};

inline constexpr std::uint32_t MAX_COLS = 63;
inline constexpr std::uint32_t MAX_ROWS = 32767;

struct Table {
    Table();
    Table(const Table&);
    Table(Table&&) noexcept;
    Table& operator=(const Table&);
    Table& operator=(Table&&) noexcept;
    ~Table();
    TableProps props;
    std::vector<float> grid;
    std::vector<Row> rows;
    ControlWrap controls;

    static Table new_(std::uint32_t rows, std::uint32_t cols, float width);
    std::uint32_t cols() const;
    std::uint32_t grid_col(std::size_t row, std::size_t cell) const;
    std::optional<std::size_t> cell_at_grid(std::size_t row, std::uint32_t col) const;
    // (first row, number of rows) of the vertical merge the cell belongs to.
    std::optional<std::pair<std::size_t, std::size_t>> vertical_extent(std::size_t row,
                                                                       std::size_t cell) const;

    // ---- edits; an index out of range or a table at its size limit leaves it unchanged ----
    // A new row at `at`, shaped like the template row (the last row when past the end).
    void insert_row(std::size_t at, std::size_t template_row);
    // Removes a row; a vertical merge it starts passes to the row below.
    void delete_row(std::size_t at);
    // A new grid column at `col` (appended when past the end); cells it falls inside widen.
    void insert_col(std::size_t col);
    // Removes a grid column: spanning cells narrow, others go, rows left empty go.
    void delete_col(std::size_t col);
    // Merges cells first..last of a row into the first; their content moves into it.
    void merge_right(std::size_t row, std::size_t first, std::size_t last);
    // Merges the rectangle of rows r0..r1 and grid columns c0..c1.
    void merge(std::size_t r0, std::size_t r1, std::uint32_t c0, std::uint32_t c1);
    // Cuts the table before row `at`: returns the rows from there on as a new table,
    // closing the content controls the cut crosses and reopening them in it.
    Table split_off(std::size_t at);
    // Divides a cell of one row into `n` cells of about equal width (1 to 63),
    // adding grid columns where no boundary lies near enough and widening the
    // other rows' cells over them. Answers the spans of the cells that stand
    // where the cell stood, left to right; nothing for a missing cell.
    std::vector<std::uint32_t> split_cell(std::size_t row, std::size_t cell, std::uint32_t n);
    // Divides a cell and the rows of its vertical merge into `across` cells and
    // `down` rows. False, with the table unchanged, when the cell is missing,
    // the merge's row count is not a multiple of `down`, or the table would
    // pass its row limit.
    bool split_cell_grid(std::size_t row, std::size_t cell, std::uint32_t across,
                         std::uint32_t down);
    bool operator==(const Table&) const;
};

} // namespace scribola_doc::table

namespace scribola_doc {
using table::Cell;
using table::Row;
using table::Table;
} // namespace scribola_doc
