// The look of one table cell from the table style's conditional parts, the
// look flags and the cell's place in the grid, with direct formatting on top.
#include "richtext_model/cells.hpp"

#include <algorithm>

#include "scribola_doc/document.hpp"

namespace richtext_model::cells {

using scribola_doc::props::Border;
using scribola_doc::props::Borders;
using scribola_doc::styles::TablePart;

namespace {

// A span of 0 counts as 1, so each cell moves the running column on by at least one and by at most
// 63. The 64-bit result keeps the sums in cell_look from wrapping.
std::uint64_t grid_span(const scribola_doc::table::Cell &c) {
    return std::min<std::uint64_t>(c.props.span == 0 ? 1 : c.props.span, 63);
}
// Columns skipped before the row's first cell. A row with such a gap starts past column 0, so none
// of its cells counts as lying in the first column.
std::uint64_t grid_lead(const scribola_doc::table::Row &r) {
    return std::min<std::uint64_t>(r.props.grid_before, 63);
}

// Where the cell sits: on the table's outer edges or inside.
struct Edges {
    // The flags describe position only and are independent of the table's look flags. A one-cell
    // table can have all four set.
    bool first_row = false, last_row = false, first_col = false, last_col = false;
};

// The four sides a borders record gives a cell: the outer sides on the
// table's edges, the inner lines elsewhere.
void sides_from(const Borders &src, const Edges &at, Borders &out) {
    // Writes four sides and leaves between and inside_v of the target alone. The middle row of
    // three gets src.between both above and below. An unset source side overwrites the target too,
    // so nothing of an earlier layer's side remains.
    out.top = at.first_row ? src.top : src.between;
    out.bottom = at.last_row ? src.bottom : src.between;
    out.left = at.first_col ? src.left : src.inside_v;
    out.right = at.last_col ? src.right : src.inside_v;
}

// The size is held to 1 to 1000, so the division is never by zero. With size 2, places 0 and 1
// give band 0 and places 2 and 3 give band 1; callers use only whether the result is even.
std::size_t band_index(std::uint64_t place, std::uint32_t size) {
    const std::uint64_t s = std::clamp<std::uint64_t>(size, 1, 1000);
    return static_cast<std::size_t>(place / s);
}

} // namespace

// Builds the look in layers, each overriding the one before: the style's table borders, its
// conditional parts, then the borders and shading set directly on the table or cell. A row or cell
// index out of range gives an empty look.
CellLook cell_look(const scribola_doc::Document &doc, const scribola_doc::table::Table &table,
                   std::size_t row, std::size_t cell) {
    CellLook look;
    if (row >= table.rows.size() || cell >= table.rows[row].cells.size())
        return look;
    const auto &cells = table.rows[row].cells;
    // s becomes the cell's first grid column and e the column after its last. With one column
    // skipped before the row and earlier cells spanning 2 and 1, s is 4.
    std::uint64_t s = grid_lead(table.rows[row]);
    for (std::size_t c = 0; c < cell; ++c)
        s += grid_span(cells[c]);
    const std::uint64_t e = s + grid_span(cells[cell]);
    // The table is as wide as its grid or its widest row, whichever is greater. In a table 3
    // columns wide, a row of two single cells ends at column 2, so its last cell is not on the
    // right edge.
    std::uint64_t w = table.grid.size();
    for (const auto &r : table.rows) {
        std::uint64_t width = grid_lead(r) + r.props.grid_after;
        for (const auto &c : r.cells)
            width += grid_span(c);
        w = std::max(w, width);
    }
    const Edges at{row == 0, row + 1 == table.rows.size(), s == 0, e >= w};
    const auto &tp = table.props;

    if (tp.style) {
        if (const auto style = doc.styles->table_style(*tp.style)) {
            const auto &parts = style->parts;
            // The borders of the whole table go in first, so those of a conditional part can
            // replace them below.
            if (parts.borders)
                sides_from(*parts.borders, at, look.borders);
            const auto &lf = tp.look;
            // A part applies only when its look flag is on and the cell lies there. The sole row
            // of a table never counts as the total row, nor a sole column as the last column,
            // though both still count as outer edges for borders.
            const bool first_row = lf.header_row && at.first_row;
            const bool last_row = lf.total_row && table.rows.size() > 1 && at.last_row;
            const bool first_col = lf.first_column && at.first_col;
            const bool last_col = lf.last_column && w > 1 && at.last_col;
            std::vector<TablePart> apply = {TablePart::WholeTable};
            // Cells in a styled first column take no column band, and a band size that is unset or
            // 0 turns banding off.
            if (lf.banded_columns && !first_col && parts.col_band_size.value_or(0) != 0) {
                // Banding starts after a styled first column. With band size 1, columns 1, 2 and 3
                // then give Band1Vert, Band2Vert and Band1Vert.
                const std::uint64_t col = lf.first_column && s > 0 ? s - 1 : s;
                apply.push_back(band_index(col, *parts.col_band_size) % 2 == 0
                                    ? TablePart::Band1Vert
                                    : TablePart::Band2Vert);
            }
            if (lf.banded_rows && !first_row && parts.band_size.value_or(0) != 0) {
                // Rows are counted from below a styled header, so row 1 is place 0 and opens the
                // first band.
                const std::uint64_t r = lf.header_row && row > 0 ? row - 1 : row;
                apply.push_back(band_index(r, *parts.band_size) % 2 == 0 ? TablePart::Band1Horz
                                                                         : TablePart::Band2Horz);
            }
            // Order is precedence, since each part is laid over those before it: bands, then
            // columns, then rows, then corners. A top left cell with header row and first column
            // on takes FirstCol, FirstRow and NwCell in turn.
            const std::pair<bool, TablePart> conditional[] = {
                {first_col, TablePart::FirstCol},
                {last_col, TablePart::LastCol},
                {first_row, TablePart::FirstRow},
                {last_row, TablePart::LastRow},
                {first_row && last_col, TablePart::NeCell},
                {first_row && first_col, TablePart::NwCell},
                {last_row && last_col, TablePart::SeCell},
                {last_row && first_col, TablePart::SwCell},
            };
            for (const auto &[on, part] : conditional)
                if (on)
                    apply.push_back(part);
            // For the whole table the characters come from the style's own chr and the borders are
            // already in place, so only the fill is taken from the part. Fills and borders replace
            // earlier ones outright, while character properties are overlaid.
            for (TablePart part : apply) {
                const auto fmt = parts.part(part);
                look.char_props.overlay(part == TablePart::WholeTable ? style->chr : fmt.chr);
                if (fmt.fill)
                    look.shading = fmt.fill;
                if (part != TablePart::WholeTable && fmt.borders)
                    sides_from(*fmt.borders, at, look.borders);
            }
        } else {
            // A style the sheet lacks still shows the table as a plain grid.
            const Border grid{scribola_doc::props::BorderStyle::Single, 0.5f, std::nullopt, 0};
            look.borders.top = look.borders.left = look.borders.bottom = look.borders.right = grid;
        }
    }

    const auto &own = cells[cell].props;
    // Borders set on the cell replace all four sides, so a side left unset there ends up empty and
    // does not fall back to the style. The table's direct borders count only when the cell has no
    // record of its own.
    if (own.borders) {
        look.borders.top = own.borders->top;
        look.borders.left = own.borders->left;
        look.borders.bottom = own.borders->bottom;
        look.borders.right = own.borders->right;
    } else if (tp.borders) {
        sides_from(*tp.borders, at, look.borders);
    }
    if (own.shading)
        look.shading = own.shading;

    // A border that would not be drawn becomes an empty side, so callers need to test only for
    // presence. The two inner lines are cleared because a single cell has just four sides.
    for (auto *side :
         {&look.borders.top, &look.borders.left, &look.borders.bottom, &look.borders.right})
        if (*side && !(*side)->visible())
            side->reset();
    look.borders.between.reset();
    look.borders.inside_v.reset();
    return look;
}

// Adapts cell_look to the callback type that the table baking takes. The lambda captures nothing,
// so it can be kept for any length of time.
html::CellLookFn html_look() {
    return [](const scribola_doc::Document &doc, const scribola_doc::table::Table &t,
              std::size_t row, std::size_t cell) {
        auto l = cell_look(doc, t, row, cell);
        html::BakedLook out;
        // The look's four sides replace the cell's, drawn ones or not: a
        // table whose style draws no lines is written without them.
        out.borders = l.borders;
        out.shading = l.shading;
        out.chr = std::move(l.char_props);
        return out;
    };
}

} // namespace richtext_model::cells
