// Paragraph ends (the PAPX of a mark and the table-row modifiers it carries)
// and the tables made from runs of table paragraphs.
#include <algorithm>
#include <cmath>

#include "internal.hpp"

namespace scribola_docbin::table {

using namespace scribola_doc::props;
using scribola_doc::table::HeightRule;

std::optional<std::pair<std::uint16_t, std::string_view>>
papx_at(const BinTable& bins, const bin::Stream& wd, std::uint32_t fc) {
    if (bins.fcs.empty() || fc < bins.fcs.front())
        return std::nullopt;
    const std::size_t i =
        static_cast<std::size_t>(std::upper_bound(bins.fcs.begin(), bins.fcs.end(), fc) - bins.fcs.begin()) - 1;
    if (i >= bins.pns.size())
        return std::nullopt;
    const std::uint32_t pn = bins.pns[i];
    if (pn >= 0x800000 || !wd.fits(std::uint64_t(pn) * 512, 512))
        return std::nullopt;
    const std::string_view page = wd.page(std::uint64_t(pn) * 512);
    const std::uint32_t crun = bin::u8(page, 511);
    const std::uint32_t n = crun >= 127 ? 0 : std::min<std::uint32_t>(crun, (507 - 4 * crun) / 13);
    for (std::uint32_t r = n; r-- > 0;) {
        if (bin::u32(page, 4 * r) > fc)
            continue;
        const std::size_t bx = 4 * (std::size_t(n) + 1) + 13 * r;
        if (bx > 511)
            return std::nullopt;
        const std::uint8_t off = bin::u8(page, bx);
        if (off == 0)
            return std::nullopt;
        const std::size_t at = 2 * std::size_t(off);
        const std::uint8_t cb = bin::u8(page, at);
        std::size_t start = 0, len = 0;
        if (cb != 0) {
            start = at + 1;
            len = 2 * std::size_t(cb) - 1;
        } else {
            start = at + 2;
            len = 2 * std::size_t(bin::u8(page, at + 1));
        }
        if (len < 2)
            return std::nullopt;
        const std::uint16_t istd = bin::u16(page, start);
        std::string_view grpprl;
        if (start + len <= 512)
            grpprl = page.substr(start + 2, len - 2);
        return std::pair{istd, grpprl};
    }
    return std::nullopt;
}

std::string_view expand_huge_papx(std::string_view grpprl, std::string_view data, std::string& scratch) {
    bool huge = false;
    fmt::for_each_sprm(grpprl, [&](const fmt::Sprm& s) { huge = huge || s.code == 0x6646 || s.code == 0x6645; });
    if (!huge)
        return grpprl;
    scratch.clear();
    fmt::for_each_sprm(grpprl, [&](const fmt::Sprm& s) {
        if (s.code != 0x6646 && s.code != 0x6645) {
            // The modifier's own bytes: its code sits just before its operand.
            scratch.append(s.operand.data() - 2, s.operand.size() + 2);
            return;
        }
        if (s.operand.size() < 4)
            return;
        // At the offset: a two-byte count, then that many bytes of modifiers.
        const std::uint64_t at = bin::u32(s.operand, 0);
        if (!bin::fits(data, at, 2))
            return;
        const std::uint16_t cb = bin::u16(data, at);
        if (!bin::fits(data, at + 2, cb))
            return;
        scratch.append(data.substr(static_cast<std::size_t>(at) + 2, cb));
    });
    return scratch;
}

namespace {

using fmt::shd;

void shd_range(RowRecord& row, std::string_view op, std::size_t first, std::size_t last, bool raw) {
    // The operand starts with its length byte.
    const std::string_view d = op.substr(std::min<std::size_t>(1, op.size()));
    for (std::size_t k = 0; first + k <= last && 10 * (k + 1) <= d.size(); ++k) {
        const auto [c, ipat] = shd(d.substr(10 * k, 10));
        const auto cell = static_cast<std::uint8_t>(first + k);
        if (ipat == 0xFFFF) {
            if (!raw)
                row.shading.emplace_back(cell, std::nullopt);
            continue;
        }
        row.shading.emplace_back(cell, c);
    }
}

Border brc80_table(std::string_view b) {
    Border out;
    const std::uint8_t type = bin::u8(b, 1);
    switch (type) {
    case 0: out.style = BorderStyle::None; break;
    case 2: out.style = BorderStyle::Thick; break;
    case 3: out.style = BorderStyle::Double; break;
    case 6: out.style = BorderStyle::Dotted; break;
    case 7:
    case 22: out.style = BorderStyle::Dashed; break;
    case 8:
    case 9: out.style = BorderStyle::DotDash; break;
    case 10: out.style = BorderStyle::Triple; break;
    case 20:
    case 21: out.style = BorderStyle::Wave; break;
    default: out.style = BorderStyle::Single; break;
    }
    out.width = std::clamp(float(bin::u8(b, 0)) / 8.0f, 0.25f, 12.0f);
    out.color = fmt::ico_color(bin::u8(b, 2));
    out.space = float(bin::u8(b, 3) & 0x1F);
    return out;
}

// sprmTDefTable: the cell edges, then the cells' descriptors (20 bytes
// each), which say which cells are merged and give their borders; later
// merge modifiers of the row still win.
void read_cell_defs(std::string_view op, ParaOut& out) {
    RowRecord& row = out.row_mut();
    // Length word, then itcMac and the cell edges.
    const std::string_view d = op.substr(std::min<std::size_t>(2, op.size()));
    const std::size_t itc = bin::u8(d, 0);
    // A later definition in the same properties replaces the row's cells
    // whole: nothing of an earlier one's edges, merges or borders is kept.
    row.edges.clear();
    row.hmerges.clear();
    row.cell_vmerges.clear();
    row.cell_borders.clear();
    if (itc == 0)
        return;
    for (std::size_t k = 0; k <= itc && bin::fits(d, 1 + 2 * k, 2); ++k)
        row.edges.push_back(float(bin::i16(d, 1 + 2 * k)) / 20.0f);
    std::optional<std::uint8_t> merge_first;
    auto close_merge = [&](std::size_t limit) {
        if (merge_first && limit - *merge_first >= 2)
            row.hmerges.emplace_back(*merge_first, static_cast<std::uint8_t>(limit));
        merge_first.reset();
    };
    std::size_t k = 0;
    for (; k < itc && bin::fits(d, 1 + 2 * (itc + 1) + 20 * k, 2); ++k) {
        const std::string_view tc = d.substr(1 + 2 * (itc + 1) + 20 * k);
        const std::uint16_t grf = bin::u16(tc, 0);
        const auto cell = static_cast<std::uint8_t>(k);
        switch ((grf >> 5) & 3) {
        case 3: row.cell_vmerges.emplace_back(cell, VMerge::Restart); break;
        case 1: row.cell_vmerges.emplace_back(cell, VMerge::Continue); break;
        default: break;
        }
        // Top, left, bottom and right; a side of all ones is unset.
        if (bin::fits(tc, 4, 16)) {
            Borders b;
            std::optional<Border>* sides[4] = {&b.top, &b.left, &b.bottom, &b.right};
            for (std::size_t e = 0; e < 4; ++e)
                if (bin::u32(tc, 4 + 4 * e) != 0xFFFFFFFF && bin::u32(tc, 4 + 4 * e) != 0)
                    *sides[e] = brc80_table(tc.substr(4 + 4 * e, 4));
            if (b != Borders{})
                row.cell_borders.emplace_back(cell, b);
        }
        const unsigned horz = grf & 3;
        if (horz == 1) {
            close_merge(k);
            merge_first = cell;
        } else if (horz == 0) {
            close_merge(k);
        }
    }
    close_merge(k);
}

// sprmTDyaRowHeight: negative for an exact height, else the least.
void read_row_height(std::string_view op, ParaOut& out) {
    if (op.size() < 2)
        return;
    const std::int16_t dya = bin::i16(op, 0);
    if (dya < 0)
        out.row_mut().height = {std::min(float(-int(dya)) / 20.0f, 1584.0f), HeightRule::Exact};
    else
        out.row_mut().height = {std::min(float(dya) / 20.0f, 1584.0f), HeightRule::AtLeast};
}

// sprmTDefTableShd80: one SHD80 a cell, from the first.
void read_cell_shading80(std::string_view op, ParaOut& out) {
    const std::string_view d = op.substr(std::min<std::size_t>(1, op.size()));
    for (std::size_t k = 0; k < 63 && 2 * (k + 1) <= d.size(); ++k) {
        const std::uint16_t v = bin::u16(d, 2 * k);
        if ((v & 0x1F) == 31 && ((v >> 5) & 0x1F) == 31)
            continue;
        if (auto c = fmt::shd80(v))
            out.row_mut().shading.emplace_back(static_cast<std::uint8_t>(k), c);
    }
}

// sprmTCellShd: one shading for the cells [first, lim).
void read_cell_range_shading(std::string_view op, ParaOut& out) {
    if (op.size() < 13)
        return;
    const auto [c, ipat] = shd(op.substr(3, 10));
    if (ipat == 0xFFFF || !c)
        return;
    const std::uint32_t lim = std::min<std::uint32_t>(bin::u8(op, 2), 63);
    for (std::uint32_t k = bin::u8(op, 1); k < lim; ++k)
        out.row_mut().shading.emplace_back(static_cast<std::uint8_t>(k), c);
}

// sprmTCellWidth: the width of the cells [first, lim), in twips or fiftieths
// of a per cent.
void read_cell_widths(std::string_view op, ParaOut& out) {
    if (op.size() < 6)
        return;
    const std::uint8_t fts = bin::u8(op, 3);
    const std::uint16_t w = bin::u16(op, 4);
    const std::uint32_t lim = std::min<std::uint32_t>(bin::u8(op, 2), 63);
    for (std::uint32_t k = bin::u8(op, 1); k < lim; ++k) {
        if (fts == 3)
            out.row_mut().widths.emplace_back(static_cast<std::uint8_t>(k), std::clamp(float(w) / 20.0f, 0.0f, 1584.0f));
        else if (fts == 2)
            out.row_mut().widths_pct.emplace_back(static_cast<std::uint8_t>(k), std::min(float(w) / 50.0f, 100.0f));
    }
}

// sprmTCellPadding (the cells [first, lim)) and sprmTCellPaddingDefault (the
// row): the sides as bits (top, left, bottom, right), the unit (3: twips)
// and the width. Read although they are no table property the reader is
// otherwise bound to take: a cell's padding is the room round its text, and
// a table without it lays its rows out shorter or taller than the file does.
void read_padding(bool row_default, std::string_view op, ParaOut& out) {
    if (op.size() < 7 || bin::u8(op, 4) != 3)
        return;
    const std::uint8_t sides = bin::u8(op, 3);
    const float w = std::clamp(float(bin::u16(op, 5)) / 20.0f, 0.0f, 1584.0f);
    std::array<std::optional<float>, 4> pad{};
    for (std::size_t k = 0; k < 4; ++k)
        if (sides & (1u << k))
            pad[k] = w;
    if (row_default) {
        for (std::size_t k = 0; k < 4; ++k)
            if (pad[k])
                out.row_mut().padding[k] = pad[k];
        return;
    }
    const std::uint32_t lim = std::min<std::uint32_t>(bin::u8(op, 2), 63);
    for (std::uint32_t k = bin::u8(op, 1); k < lim; ++k)
        out.row_mut().cell_padding.emplace_back(static_cast<std::uint8_t>(k), pad);
}

// sprmTTableBorders80: the table's six borders.
void read_row_borders(std::string_view op, ParaOut& out) {
    RowRecord& row = out.row_mut();
    const std::string_view d = op.substr(std::min<std::size_t>(1, op.size()));
    Borders b;
    std::optional<Border>* sides[6] = {&b.top, &b.left, &b.bottom, &b.right, &b.between, &b.inside_v};
    for (std::size_t k = 0; k < 6; ++k) {
        if (!bin::fits(d, 4 * k, 4))
            break;
        const std::string_view e = d.substr(4 * k, 4);
        if (bin::u32(e, 0) != 0xFFFFFFFF)
            *sides[k] = brc80_table(e);
    }
    row.borders = b;
}

// The merges and the vertical alignment of cells the row names.
void read_cell_merges(const fmt::Sprm& s, ParaOut& out) {
    const std::string_view op = s.operand;
    if (s.code == 0x5624) {
        if (op.size() >= 2 && bin::u8(op, 0) < bin::u8(op, 1))
            out.row_mut().hmerges.emplace_back(bin::u8(op, 0), bin::u8(op, 1));
    } else if (s.code == 0xD62B) {
        const std::uint8_t v = bin::u8(op, 2);
        if (op.size() >= 3 && v == 3)
            out.row_mut().vmerges.emplace_back(bin::u8(op, 1), VMerge::Restart);
        else if (op.size() >= 3 && v == 1)
            out.row_mut().vmerges.emplace_back(bin::u8(op, 1), VMerge::Continue);
    } else if (s.code == 0xD62C && op.size() >= 4) {
        const std::uint8_t v = bin::u8(op, 3);
        const VAlign a = v == 1 ? VAlign::Center : v == 2 ? VAlign::Bottom : VAlign::Top;
        for (std::uint32_t c = bin::u8(op, 1); c < bin::u8(op, 2); ++c)
            out.row_mut().valigns.emplace_back(static_cast<std::uint8_t>(c), a);
    }
}

// The row's left edge, from the table's indent and half the gap between
// cells, as the modifiers give them.
struct RowLeft {
    std::optional<float> dxa_left, gap_half;
};

// One table modifier of a paragraph mark: the paragraph's table flags, or
// the row record, which is made when the first modifier of the row needs it.
void row_sprm(const fmt::Sprm& s, ParaOut& out, RowLeft& left) {
    const std::string_view op = s.operand;
    switch (s.code) {
    case 0x2416: out.in_table = bin::u8(op, 0) != 0; break;
    case 0x2417: out.row_end = bin::u8(op, 0) != 0; break;
    case 0x244B: out.inner_cell_end = bin::u8(op, 0) != 0; break;
    case 0x244C: out.inner_row_end = bin::u8(op, 0) != 0; break;
    case 0x6649: {
        const std::int32_t d = bin::i32(op, 0);
        out.depth = d < 0 ? 0 : static_cast<std::uint32_t>(d);
        break;
    }
    case 0x3404: out.row_mut().header = bin::u8(op, 0) != 0; break;
    case 0x3615:
        if (!op.empty())
            out.row_mut().fixed = bin::u8(op, 0) == 0;
        break;
    case 0xF614:
        // The kind of width (auto, none, fiftieths of a percent, twips) and
        // its value.
        if (op.size() >= 3) {
            const std::uint8_t fts = bin::u8(op, 0);
            const std::uint16_t w = bin::u16(op, 1);
            if (fts == 2 && w > 0)
                out.row_mut().width_pct = std::min(float(w) / 50.0f, 600.0f);
            else if (fts == 3 && w > 0)
                out.row_mut().width = std::min(float(w) / 20.0f, 1584.0f);
        }
        break;
    case 0x3403:
    case 0x3466: out.row_mut().cant_split = bin::u8(op, 0) != 0; break;
    case 0x5400:
    case 0x548A: {
        const std::uint16_t v = op.size() >= 2 ? bin::u16(op, 0) : 0;
        out.row_mut().align = v == 1 ? Align::Center : v == 2 ? Align::Right : Align::Left;
        break;
    }
    case 0x9601:
        if (op.size() >= 2)
            left.dxa_left = float(bin::i16(op, 0)) / 20.0f;
        break;
    case 0x9602:
        if (op.size() >= 2)
            left.gap_half = float(bin::i16(op, 0)) / 20.0f;
        break;
    case 0x9407: read_row_height(op, out); break;
    case 0xD608: read_cell_defs(op, out); break;
    case 0x5624:
    case 0xD62B:
    case 0xD62C: read_cell_merges(s, out); break;
    case 0xD609: read_cell_shading80(op, out); break;
    case 0xD612: shd_range(out.row_mut(), op, 0, 21, false); break;
    case 0xD670: shd_range(out.row_mut(), op, 0, 21, true); break;
    case 0xD616: shd_range(out.row_mut(), op, 22, 43, false); break;
    case 0xD671: shd_range(out.row_mut(), op, 22, 43, true); break;
    case 0xD60C: shd_range(out.row_mut(), op, 44, 62, false); break;
    case 0xD672: shd_range(out.row_mut(), op, 44, 62, true); break;
    case 0xD62D: read_cell_range_shading(op, out); break;
    case 0xD635: read_cell_widths(op, out); break;
    case 0xD632:
    case 0xD634: read_padding(s.code == 0xD634, op, out); break;
    case 0xD605: read_row_borders(op, out); break;
    default: break;
    }
}

} // namespace

void read_row_sprms(std::string_view grpprl, ParaOut& out) {
    RowLeft left;
    fmt::for_each_sprm(grpprl, [&](const fmt::Sprm& s) { row_sprm(s, out, left); });
    if (left.dxa_left)
        out.row_mut().indent = std::clamp(*left.dxa_left - left.gap_half.value_or(0.0f), -1584.0f, 1584.0f);
}

// ---- tables from paragraph marks ----

namespace {

struct TableState {
    scribola_doc::Blocks pending;
    std::vector<scribola_doc::Cell> cells;
    std::vector<scribola_doc::Row> rows;
    std::vector<std::vector<float>> row_edges; // beside rows
    std::vector<float> grid;
    std::optional<Borders> borders;
    std::optional<Align> align;
    std::optional<float> indent;
    std::array<std::optional<float>, 4> padding{};
    std::optional<bool> fixed;
    std::optional<float> width, width_pct;
};

bool empty_para(const scribola_doc::BlockRef& b) {
    const auto* p = b->para();
    return p && p->text.empty();
}

void close_cell(TableState& t) {
    scribola_doc::Cell c;
    if (t.pending.empty())
        c.blocks.push_back(scribola_doc::para_block(scribola_doc::Paragraph()));
    else
        c.blocks = std::move(t.pending);
    t.pending = {};
    t.cells.push_back(std::move(c));
}

template <class V>
std::optional<V> last_of(const std::vector<std::pair<std::uint8_t, V>>& list, std::size_t i) {
    std::optional<V> out;
    for (const auto& [k, v] : list)
        if (k == i)
            out = v;
    return out;
}

void close_row(TableState& t, const RowRecord& rec) {
    std::vector<scribola_doc::Cell> cells = std::move(t.cells);
    t.cells.clear();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        auto& p = cells[i].props;
        bool merge_set = false;
        for (const auto& [k, v] : rec.vmerges)
            if (k == i) {
                p.vmerge = v;
                merge_set = true;
                break;
            }
        if (!merge_set)
            if (auto v = last_of(rec.cell_vmerges, i))
                p.vmerge = *v;
        if (auto b = last_of(rec.cell_borders, i))
            p.borders = *b;
        if (auto w = last_of(rec.widths, i))
            p.width = *w;
        // The row's own default, which the office suite writes row by row,
        // then the cell's.
        for (std::size_t side = 0; side < 4; ++side)
            if (rec.padding[side]) {
                if (!p.partial_margins)
                    p.partial_margins.emplace();
                (*p.partial_margins)[side] = rec.padding[side];
            }
        for (const auto& [k, pad] : rec.cell_padding)
            if (k == i) {
                if (!p.partial_margins)
                    p.partial_margins.emplace();
                for (std::size_t side = 0; side < 4; ++side)
                    if (pad[side])
                        (*p.partial_margins)[side] = pad[side];
            }
        if (auto w = last_of(rec.widths_pct, i))
            p.width_pct = *w;
        // A cell is as wide as its edges are apart, unless it says otherwise:
        // files that give edges but no widths would otherwise lose their
        // columns' widths.
        if (!p.width && !p.width_pct && i + 1 < rec.edges.size() && rec.edges[i + 1] > rec.edges[i])
            p.width = std::min(rec.edges[i + 1] - rec.edges[i], 1584.0f);
        if (auto s = last_of(rec.shading, i))
            p.shading = *s;
        if (auto a = last_of(rec.valigns, i))
            p.valign = *a;
    }
    std::size_t pairs = 0;
    for (const auto& [first, limit] : rec.hmerges) {
        if (++pairs > 63)
            break;
        const std::size_t lim = std::min<std::size_t>(limit, cells.size());
        if (first >= lim || lim - first < 2)
            continue;
        auto& target = cells[first];
        // The merged cell takes the width of every cell it stands for, so
        // the row keeps its width.
        for (std::size_t k = std::size_t(first) + 1; k < lim; ++k)
            if (target.props.width && cells[k].props.width)
                *target.props.width += *cells[k].props.width;
        for (std::size_t k = std::size_t(first) + 1; k < lim; ++k)
            for (const auto& b : cells[k].blocks)
                if (!empty_para(b))
                    target.blocks.push_back(b);
        cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(first) + 1,
                    cells.begin() + static_cast<std::ptrdiff_t>(lim));
        target.props.span = static_cast<std::uint32_t>(std::min<std::size_t>(lim - first, 63));
        if (target.blocks.size() > 1 && empty_para(target.blocks[0]))
            target.blocks.erase(0, 1);
    }
    // The cells and rows grew one at a time; a long document keeps hundreds
    // of them, so their slack is given back here.
    cells.shrink_to_fit();
    scribola_doc::Row row;
    row.cells = std::move(cells);
    if (rec.height) {
        row.props.height = rec.height->first;
        row.props.height_rule = rec.height->second;
    }
    row.props.header = rec.header;
    row.props.cant_split = rec.cant_split;
    t.rows.push_back(std::move(row));
    t.row_edges.push_back(rec.edges);
}

// Rows whose cells sit on different edges (a cell that spans columns of
// another row is one wide cell in its own row) share one grid of every edge
// of the table; each cell then spans the grid columns between its edges. A
// grid from the first row alone would put the other rows' cells in the
// wrong columns, since the file keeps no grid of its own.
void align_rows_to_grid(TableState& t) {
    std::vector<float> all;
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
        const auto& e = t.row_edges[r];
        if (e.size() < 2 || t.rows[r].cells.size() + 1 != e.size())
            return;
        all.insert(all.end(), e.begin(), e.end());
    }
    std::sort(all.begin(), all.end());
    std::vector<float> edges;
    for (float v : all)
        if (edges.empty() || v - edges.back() > 0.05f)
            edges.push_back(v);
    // Fewer columns than the first row's grid (cells of no width share an
    // edge there): that grid stays.
    if (edges.size() < 2 || edges.size() - 1 > scribola_doc::table::MAX_COLS || edges.size() - 1 < t.grid.size())
        return;
    auto column = [&edges](float v) {
        std::size_t best = 0;
        for (std::size_t i = 1; i < edges.size(); ++i)
            if (std::fabs(edges[i] - v) < std::fabs(edges[best] - v))
                best = i;
        return best;
    };
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
        const auto& e = t.row_edges[r];
        for (std::size_t c = 0; c < t.rows[r].cells.size(); ++c) {
            const std::size_t a = column(e[c]), b = column(e[c + 1]);
            t.rows[r].cells[c].props.span = static_cast<std::uint32_t>(std::clamp<std::size_t>(b > a ? b - a : 1, 1, 63));
        }
    }
    t.grid.clear();
    for (std::size_t i = 0; i + 1 < edges.size(); ++i)
        t.grid.push_back(edges[i + 1] - edges[i]);
}

void close_table(TableState& t, scribola_doc::Blocks& out) {
    if (!t.cells.empty() || !t.pending.empty()) {
        if (!t.pending.empty())
            close_cell(t);
        close_row(t, RowRecord{});
        auto& row = t.rows.back();
        for (std::size_t i = 0; i < row.cells.size(); ++i)
            if (row.cells[i].props.span == 1 && !row.cells[i].props.width && i < t.grid.size())
                row.cells[i].props.width = t.grid[i];
    }
    if (!t.rows.empty()) {
        align_rows_to_grid(t);
        scribola_doc::Table table;
        table.props.borders = t.borders;
        table.props.align = t.align;
        table.props.indent = t.indent;
        // A table that does not ask to fit its text keeps the widths
        // the file gives its columns, as the format's own readers lay
        // it out; the row's autofit modifier says when it does fit.
        table.props.fixed = t.fixed.value_or(true);
        table.props.width = t.width;
        table.props.width_pct = t.width_pct;
        if (std::any_of(t.padding.begin(), t.padding.end(), [](const auto& v) { return v.has_value(); })) {
            // A side the file leaves out keeps the usual padding.
            const std::array<float, 4> usual{0, 5.4f, 0, 5.4f};
            std::array<float, 4> m{};
            for (std::size_t side = 0; side < 4; ++side)
                m[side] = t.padding[side].value_or(usual[side]);
            table.props.cell_margins = m;
        }
        t.grid.shrink_to_fit();
        t.rows.shrink_to_fit();
        table.grid = std::move(t.grid);
        table.rows = std::move(t.rows);
        out.push_back(scribola_doc::table_block(std::move(table)));
    }
    t = TableState{};
}

} // namespace

struct BlockMaker::State {
    scribola_doc::Blocks out;
    // The tables open at each depth, the outermost first: a table in a
    // cell is closed into that cell's blocks.
    std::vector<TableState> open;
    std::size_t nested = 0;

    void close_innermost() {
        TableState t = std::move(open.back());
        open.pop_back();
        close_table(t, open.empty() ? out : open.back().pending);
    }
};

BlockMaker::BlockMaker() : s_(std::make_unique<State>()) {}
BlockMaker::~BlockMaker() = default;

void BlockMaker::add(ParaOut item) {
    const bool marked = item.in_table || item.cell_end || item.row_end;
    // Depth 1 for a table paragraph that gives none; deeper than the model
    // nests tables (or past the budget of nested tables), the paragraph is
    // text of the innermost table's cell.
    const std::size_t given = marked ? std::max<std::size_t>(item.depth, 1) : 0;
    std::size_t depth = std::min(given, scribola_doc::MAX_TABLE_NESTING);
    while (s_->open.size() > depth)
        s_->close_innermost();
    if (depth == 0) {
        scribola_doc::push_para_after_drop_cap(s_->out, std::move(item.paragraph));
        return;
    }
    while (s_->open.size() < depth && (s_->open.empty() || s_->nested < NESTED_TABLES)) {
        s_->nested += !s_->open.empty();
        s_->open.emplace_back();
    }
    depth = s_->open.size();
    TableState& t = s_->open.back();
    // The outermost table's cells and rows end at cell marks; a nested
    // table's at paragraph marks that say so.
    bool cell_end = item.cell_end, row_end = item.row_end;
    if (depth > 1) {
        cell_end = item.inner_cell_end && given == depth;
        row_end = item.inner_row_end && given == depth;
        // A row end of a table not made holds nothing.
        if (given > depth && item.inner_row_end && item.paragraph.text.empty())
            return;
    }
    // A table's paragraphs placed on their own say where the whole table
    // stands, not a frame of each cell's text.
    item.paragraph.props.frame = std::nullopt;
    // The row record of a table nested too deep is not this table's.
    static const RowRecord none;
    const RowRecord& rec = given == depth ? item.row() : none;
    if (t.grid.empty() && rec.edges.size() >= 2)
        for (std::size_t i = 0; i + 1 < rec.edges.size() && i < 63; ++i)
            t.grid.push_back(std::max(rec.edges[i + 1] - rec.edges[i], 0.0f));
    if (!t.borders && rec.borders)
        t.borders = rec.borders;
    if (!t.align && rec.align)
        t.align = rec.align;
    if (!t.indent && rec.indent)
        t.indent = rec.indent;
    if (!t.fixed && rec.fixed)
        t.fixed = rec.fixed;
    if (!t.width && !t.width_pct) {
        t.width = rec.width;
        t.width_pct = rec.width_pct;
    }
    for (std::size_t side = 0; side < 4; ++side)
        if (!t.padding[side] && rec.padding[side])
            t.padding[side] = rec.padding[side];
    const bool has_text = !item.paragraph.text.empty();
    if (row_end) {
        if (has_text) {
            scribola_doc::push_para_after_drop_cap(t.pending, std::move(item.paragraph));
            close_cell(t);
        } else if (!t.pending.empty() || rec.edges.empty() || t.cells.empty() ||
                   t.cells.size() + 1 < rec.edges.size()) {
            close_cell(t);
        }
        close_row(t, rec);
    } else if (cell_end) {
        // An empty cell keeps its mark's paragraph: its style sizes the row.
        if (has_text || t.pending.empty())
            scribola_doc::push_para_after_drop_cap(t.pending, std::move(item.paragraph));
        close_cell(t);
    } else {
        scribola_doc::push_para_after_drop_cap(t.pending, std::move(item.paragraph));
    }
}

scribola_doc::Blocks BlockMaker::finish() {
    while (!s_->open.empty())
        s_->close_innermost();
    return std::move(s_->out);
}

scribola_doc::Blocks blocks_from_paras(ParaOuts paras) {
    BlockMaker maker;
    for (; !paras.empty(); paras.pop_front())
        maker.add(std::move(paras.front()));
    return maker.finish();
}

} // namespace scribola_docbin::table
