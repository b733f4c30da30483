// Table styles: the formats of a table's conditional parts, how a style stores
// them, how they fold along the basedOn chain and which apply to a cell.
#include <algorithm>

#include "scribola_doc/styles.hpp"

namespace scribola_doc::styles {

namespace {

// When one side has no borders the other's stand; otherwise each of the six
// borders comes from `other` where it sets one.
void overlay_borders(std::optional<props::Borders> &self,
                     const std::optional<props::Borders> &other) {
    if (!other)
        return;
    if (!self) {
        self = other;
        return;
    }
    // Works on whole borders: a border set in `other` replaces style, width, colour and distance
    // together, never just one of them.
    auto take = [](std::optional<props::Border> &a, const std::optional<props::Border> &b) {
        if (b)
            a = b;
    };
    take(self->top, other->top);
    take(self->left, other->left);
    take(self->bottom, other->bottom);
    take(self->right, other->right);
    take(self->between, other->between);
    take(self->inside_v, other->inside_v);
}

// An unset `b` leaves `a` alone, so overlaying can change a value but never clear it.
template <class T> void take_if_set(std::optional<T> &a, const std::optional<T> &b) {
    if (b)
        a = b;
}

// The three fields that hold a part's text formatting, fill and borders, for
// the parts that have fields of their own (all but the whole table and the
// total row, which are told apart).
struct PartFields {
    // Pointers to members, so that part() and set_part() share one mapping and cannot disagree
    // about where a part is stored.
    props::CharProps TableStyleParts::*chr;
    std::optional<props::Rgb> TableStyleParts::*fill;
    std::optional<props::Borders> TableStyleParts::*borders;
};

std::optional<PartFields> fields_of(TablePart p) {
    using P = TableStyleParts;
    switch (p) {
    case TablePart::FirstRow: return PartFields{&P::header_chr, &P::header_fill, &P::header_borders};
    case TablePart::FirstCol:
        return PartFields{&P::first_col_chr, &P::first_col_fill, &P::first_col_borders};
    case TablePart::LastCol:
        return PartFields{&P::last_col_chr, &P::last_col_fill, &P::last_col_borders};
    case TablePart::Band1Vert:
        return PartFields{&P::col_band_chr, &P::col_band_fill, &P::col_band_borders};
    case TablePart::Band1Horz: return PartFields{&P::band_chr, &P::band_fill, &P::band_borders};
    // The second bands and the corner cells also end here; they are kept entirely in `regions`.
    default: return std::nullopt;
    }
}

// Band sizes of 0 or 1 count as 1, sizes above 1000 as 1000.
std::uint64_t band_index(std::uint64_t pos, std::uint32_t size) {
    // With a size of 2, positions 0 to 3 give bands 0, 0, 1, 1. The lower bound also rules out a
    // division by zero.
    return pos / std::clamp<std::uint32_t>(size, 1, 1000);
}

} // namespace

std::optional<TablePart> table_part_from_ooxml(std::string_view name) {
    // The index becomes the enum value, so `table_part_names` must list the names in the order of
    // TablePart. The match is exact, case included.
    for (std::size_t i = 0; i < table_part_names.size(); ++i)
        if (table_part_names[i] == name)
            return static_cast<TablePart>(i);
    return std::nullopt;
}

// Where both set something, `o` wins; text formatting and borders are merged piece by piece.
void PartFormat::overlay(const PartFormat &o) {
    chr.overlay(o.chr);
    take_if_set(fill, o.fill);
    overlay_borders(borders, o.borders);
    take_if_set(align, o.align);
    take_if_set(v_align, o.v_align);
}

bool PartFormat::is_empty() const {
    return chr.is_empty() && !fill && !borders && !align && !v_align;
}

// Gathers a part from its two stores: the entry in `regions` comes first, then the fields of its
// own overwrite what they cover. What remains from `regions` is mostly the alignment.
PartFormat TableStyleParts::part(TablePart p) const {
    PartFormat f;
    if (auto it = regions.find(p); it != regions.end())
        f = it->second;
    if (p == TablePart::WholeTable) {
        // The whole table's text formatting and alignment belong to the style itself;
        // Style::table_part() fills them in.
        f.chr = {};
        f.borders = borders;
        f.fill = fill;
        f.align.reset();
    } else if (p == TablePart::LastRow) {
        f.chr = total_chr;
        f.fill = total_fill;
        f.borders = total_borders;
        // A top border in `total_borders` takes precedence over the separate `total_border_top`.
        // With only the latter, as in ListTable3AccentBlue, the row gets borders with just a top.
        if (f.borders && !f.borders->top)
            f.borders->top = total_border_top;
        else if (!f.borders && total_border_top)
            f.borders = props::Borders{.top = total_border_top};
    } else if (auto k = fields_of(p)) {
        f.chr = this->*k->chr;
        f.fill = this->*k->fill;
        f.borders = this->*k->borders;
    }
    return f;
}

// The reverse of part(): fields of its own take what they can, and `rest` collects what has to go
// to `regions`.
void TableStyleParts::set_part(TablePart p, PartFormat fmt) {
    PartFormat rest;
    if (p == TablePart::WholeTable) {
        fill = fmt.fill;
        borders = fmt.borders;
        rest.v_align = fmt.v_align;
    } else if (p == TablePart::LastRow) {
        total_chr = std::move(fmt.chr);
        total_fill = fmt.fill;
        total_border_top = fmt.borders ? fmt.borders->top : std::nullopt;
        total_borders.reset();
        if (fmt.borders) {
            // The top border is stored separately, so it is removed from this copy, and the copy
            // is kept only if another border remains.
            props::Borders b = *fmt.borders;
            b.top.reset();
            if (b != props::Borders{})
                total_borders = b;
        }
        rest.align = fmt.align;
        rest.v_align = fmt.v_align;
    } else if (auto k = fields_of(p)) {
        this->*k->chr = std::move(fmt.chr);
        this->*k->fill = fmt.fill;
        this->*k->borders = fmt.borders;
        rest.align = fmt.align;
        rest.v_align = fmt.v_align;
    } else {
        rest = std::move(fmt);
    }
    // Empty entries are erased, not stored, so that parts with nothing set compare equal to a
    // default record; Style::set_table_part() depends on that.
    if (rest.is_empty())
        regions.erase(p);
    else
        regions[p] = std::move(rest);
}

// Lays a derived style over its base. Fields are listed by hand, so a new one in TableStyleParts
// must be added here or it will not be inherited.
void TableStyleParts::overlay(const TableStyleParts &o) {
    for (auto chr : {&TableStyleParts::header_chr, &TableStyleParts::band_chr,
                     &TableStyleParts::first_col_chr, &TableStyleParts::total_chr,
                     &TableStyleParts::last_col_chr, &TableStyleParts::col_band_chr})
        (this->*chr).overlay(o.*chr);
    for (auto fill : {&TableStyleParts::fill, &TableStyleParts::header_fill,
                      &TableStyleParts::band_fill, &TableStyleParts::first_col_fill,
                      &TableStyleParts::last_col_fill, &TableStyleParts::total_fill,
                      &TableStyleParts::col_band_fill})
        take_if_set(this->*fill, o.*fill);
    take_if_set(band_size, o.band_size);
    take_if_set(col_band_size, o.col_band_size);
    take_if_set(cell_margins, o.cell_margins);
    take_if_set(total_border_top, o.total_border_top);
    for (auto b : {&TableStyleParts::borders, &TableStyleParts::header_borders,
                   &TableStyleParts::band_borders, &TableStyleParts::first_col_borders,
                   &TableStyleParts::last_col_borders, &TableStyleParts::total_borders,
                   &TableStyleParts::col_band_borders})
        overlay_borders(this->*b, o.*b);
    // `regions[p]` creates an empty format if the base has none, and the overlay then amounts to a
    // copy.
    for (const auto &[p, f] : o.regions)
        regions[p].overlay(f);
}

PartFormat Style::table_part(TablePart p) const {
    PartFormat f = table ? table->part(p) : PartFormat{};
    if (p == TablePart::WholeTable) {
        f.chr = chr;
        f.align = para.align;
    }
    return f;
}

void Style::set_table_part(TablePart p, PartFormat fmt) {
    if (p == TablePart::WholeTable) {
        // Copied here because `fmt` is moved into set_part() below, which ignores both values for
        // the whole table.
        chr = fmt.chr;
        para.align = fmt.align;
    }
    TableStyleParts t = table.value_or(TableStyleParts{});
    t.set_part(p, std::move(fmt));
    // Clearing the last setting removes the record, so the style looks as if it never had table
    // formatting.
    if (t == TableStyleParts{})
        table.reset();
    else
        table = std::move(t);
}

// Folds the chain from the root down, so the settings nearest to the requested style win. Styles
// of other kinds in the chain are skipped.
std::optional<FoldedTableStyle> StyleSheet::table_style(std::string_view id) const {
    std::vector<const Style *> kept;
    for (const Style *s : chain(id))
        if (s->kind == StyleKind::Table)
            kept.push_back(s);
    // chain() ends with the requested style, so a different last entry means that this style is
    // not a table style itself, even if an ancestor is.
    if (kept.empty() || kept.back() != get(id))
        return std::nullopt;
    FoldedTableStyle out;
    for (const Style *s : kept) {
        out.para.overlay(s->para);
        out.chr.overlay(s->chr);
        if (s->table)
            out.parts.overlay(*s->table);
    }
    // The values are already folded in, so a style reference picked up on the way is dropped.
    out.para.style.reset();
    out.chr.style.reset();
    return out;
}

PartSet part_bit(TablePart p) {
    auto it = std::find(parts_in_applied_order.begin(), parts_in_applied_order.end(), p);
    // The bit is the part's position in the applied order, which cell_format() uses to get back
    // from bit to part. Every part must therefore be in that list.
    return static_cast<PartSet>(1u << (it - parts_in_applied_order.begin()));
}

PartFormat FoldedTableStyle::part(TablePart p) const {
    PartFormat f = parts.part(p);
    if (p == TablePart::WholeTable) {
        f.chr = chr;
        f.align = para.align;
    }
    return f;
}

PartSet FoldedTableStyle::parts_for(const CellPlace &c) const {
    PartSet set = part_bit(TablePart::WholeTable);
    auto add = [&](TablePart p) { set |= part_bit(p); };
    const bool first_row = c.header_row && c.row == 0;
    // In a table of one row the header wins, and that row is never the total row. The last column
    // follows the same rule.
    const bool last_row = c.total_row && c.rows > 1 && c.row + 1 == c.rows;
    const bool first_col = c.first_column && c.first_col == 0;
    // Uses the last column the cell covers, so a merged cell that reaches the right edge counts.
    const bool last_col = c.last_column && c.cols > 1 && c.last_col + 1 >= c.cols;
    if (first_row)
        add(TablePart::FirstRow);
    if (last_row)
        add(TablePart::LastRow);
    if (first_col)
        add(TablePart::FirstCol);
    if (last_col)
        add(TablePart::LastCol);
    const std::uint32_t band = parts.band_size.value_or(0);
    if (c.banded_rows && band != 0 && !first_row) {
        // The header row is not counted: with a band size of 1, row 1 is at position 0 and gets
        // the first band, row 2 the second.
        std::uint64_t pos = c.header_row && c.row > 0 ? c.row - 1 : c.row;
        add(band_index(pos, band) % 2 == 0 ? TablePart::Band1Horz : TablePart::Band2Horz);
    }
    const std::uint32_t col_band = parts.col_band_size.value_or(0);
    if (c.banded_columns && col_band != 0 && !first_col) {
        std::uint64_t pos = c.first_column && c.first_col > 0 ? c.first_col - 1 : c.first_col;
        add(band_index(pos, col_band) % 2 == 0 ? TablePart::Band1Vert : TablePart::Band2Vert);
    }
    // Corners need both the row and the column to be switched on, as each flag above already
    // includes its option.
    if (first_row && last_col)
        add(TablePart::NeCell);
    if (first_row && first_col)
        add(TablePart::NwCell);
    if (last_row && last_col)
        add(TablePart::SeCell);
    if (last_row && first_col)
        add(TablePart::SwCell);
    return set;
}

PartFormat FoldedTableStyle::cell_format(PartSet set) const {
    PartFormat out;
    // Goes from the lowest bit up, so a part later in the applied order overrides an earlier one.
    // Borders are not merged, and `out.borders` stays unset.
    for (std::size_t bit = 0; bit < parts_in_applied_order.size(); ++bit) {
        if (!(set & (1u << bit)))
            continue;
        PartFormat f = part(parts_in_applied_order[bit]);
        out.chr.overlay(f.chr);
        take_if_set(out.fill, f.fill);
        take_if_set(out.align, f.align);
        take_if_set(out.v_align, f.v_align);
    }
    return out;
}

} // namespace scribola_doc::styles

namespace scribola_doc::styles {

// Out of line, so that the files using these records do not each compile them.
bool PartFormat::operator==(const PartFormat&) const = default;

TableStyleParts::TableStyleParts() = default;
TableStyleParts::TableStyleParts(const TableStyleParts&) = default;
TableStyleParts::TableStyleParts(TableStyleParts&&) noexcept = default;
TableStyleParts& TableStyleParts::operator=(const TableStyleParts&) = default;
TableStyleParts& TableStyleParts::operator=(TableStyleParts&&) noexcept = default;
TableStyleParts::~TableStyleParts() = default;
bool TableStyleParts::operator==(const TableStyleParts&) const = default;

} // namespace scribola_doc::styles
