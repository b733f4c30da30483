// Table style regions and cell margins, and the measurement of columns: the
// narrowest width a column's content takes without overflowing and the widest
// it takes without wrapping.
#include "scribola_layout/table.hpp"
#include "util.hpp"

#include "../ahead.hpp"
#include "scribola_layout/cache.hpp"
#include "scribola_layout/fields.hpp"

#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"

#include <algorithm>
#include <cmath>

namespace scribola_layout::table {
namespace {

using scribola_doc::styles::CellPlace;
using scribola_doc::styles::TablePart;
using para::ClusterKind;

// Index 1 is the left margin, as first_cell_left_margin reads it; the width code adds indexes 1
// and 3.
constexpr std::array<float, 4> default_margins = {0, 5.4f, 0, 5.4f};


// A span of 0 counts as one column and anything above 63 as 63, so callers can divide by the span
// or subtract one from its end.
std::uint32_t span_of(std::uint32_t s) { return std::clamp<std::uint32_t>(s, 1, 63); }

// The first source that states margins wins whole: the table's own, then its style's, then the
// defaults. Sides are not mixed here; that happens per cell in margins_of.
std::array<float, 4> table_margins(const scribola_doc::Document &doc, const Table &t) {
    if (t.props.cell_margins) return *t.props.cell_margins;
    if (t.props.style) {
        if (auto st = doc.styles->table_style(*t.props.style); st && st->parts.cell_margins)
            return *st->parts.cell_margins;
    }
    return default_margins;
}

// A cell's full set of margins replaces the table's, while a partial set overrides only the sides
// it holds. With {0, 5.4, 0, 5.4} from the table and a partial set holding just 10 at index 1, the
// result is {0, 10, 0, 5.4}. A row or cell index out of range gets the table's margins, which is
// how an empty table is answered.
std::array<float, 4> margins_of(const std::array<float, 4> &table_level, const Table &t, std::size_t row,
                                std::size_t cell) {
    if (row >= t.rows.size() || cell >= t.rows[row].cells.size()) return table_level;
    const auto &cp = t.rows[row].cells[cell].props;
    if (cp.margins) return *cp.margins;
    auto m = table_level;
    if (cp.partial_margins)
        for (int i = 0; i < 4; ++i)
            if ((*cp.partial_margins)[i]) m[i] = *(*cp.partial_margins)[i];
    return m;
}

// Static, so the reference cell_part_set takes from it stays valid after the return.
const FoldedTableStyle &no_style() {
    static const FoldedTableStyle s;
    return s;
}

} // namespace

// Works out which of the style's regions apply to a cell from its place and the table's look
// flags. A null style is answered by a default-constructed one, so callers need no branch of their
// own.
PartSet cell_part_set(const Table &t, const FoldedTableStyle *style, std::size_t row, std::uint32_t col,
                      std::uint32_t span, std::uint32_t cols, std::size_t rows) {
    CellPlace c;
    c.rows = rows, c.cols = cols, c.row = row;
    c.first_col = col;
    // The sum is 64-bit so that a large column number cannot wrap. The last column is inclusive:
    // column 2 with span 3 gives 5 here and 4 in last_col.
    const std::uint64_t last = std::uint64_t(col) + span_of(span);
    c.last_col = std::uint32_t(std::min<std::uint64_t>(last, UINT32_MAX) - 1);
    const auto &L = t.props.look;
    c.header_row = L.header_row, c.total_row = L.total_row, c.banded_rows = L.banded_rows;
    c.first_column = L.first_column, c.last_column = L.last_column, c.banded_columns = L.banded_columns;
    return (style ? *style : no_style()).parts_for(c);
}

// Paragraph properties come from the style as a whole, except the alignment, which the cell's
// regions decide; character properties come entirely from the regions.
CellText style_cell_text(const FoldedTableStyle &style, PartSet set) {
    const auto fmt = style.cell_format(set);
    CellText out;
    out.para = style.para;
    out.para.align = fmt.align;
    out.chr = fmt.chr;
    return out;
}

std::array<float, 4> cell_margins(const scribola_doc::Document &doc, const Table &t, std::size_t row,
                                  std::size_t cell) {
    return margins_of(table_margins(doc, t), t, row, cell);
}

float first_cell_left_margin(const scribola_doc::Document &doc, const Table &t) {
    return cell_margins(doc, t, 0, 0)[1];
}

// Gives each column its widest width if all of them fit, its narrowest if even those do not, and
// otherwise the same fraction of the way between the two. For {20, 100} and {40, 60} with 110
// available, the sums are 60 and 160, the fraction is 0.5 and the widths are 60 and 50. Room
// beyond the widest sum is not handed out, and the narrowest widths may add up to more than is
// available.
std::vector<float> autofit_widths(const std::vector<WidthRange> &ranges, float available) {
    auto clean = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1584.0f) : 0.0f; };
    std::vector<WidthRange> r;
    double sn = 0, sw = 0;
    for (auto [n, w] : ranges) {
        // The widest is lifted to the narrowest, so a reversed or non-finite range cannot make a
        // column shrink as room grows.
        n = clean(n), w = std::max(clean(w), n);
        r.emplace_back(n, w);
        sn += n, sw += w;
    }
    available = clean(available);
    std::vector<float> out;
    for (auto [n, w] : r) {
        if (available >= sw) out.push_back(w);
        else if (available <= sn || sn >= sw) out.push_back(n);
        else out.push_back(n + float((available - sn) / (sw - sn)) * (w - n));
    }
    return out;
}

namespace {

// Narrowest and widest of a laid-out paragraph by the table commands' rules.
WidthRange command_range(const para::ParaLayout &L) {
    // The narrowest width is the longest run with no break opportunity. Ignorable clusters neither
    // add to a run nor end it; spaces and forced breaks end it without adding their own width.
    float best = 0, run = 0;
    for (const auto &c : L.clusters) {
        const auto k = c.kind;
        if (k == ClusterKind::Ignorable) continue;
        if (k == ClusterKind::Text || k == ClusterKind::Object) {
            run += pos(c.width);
            if (c.break_after) best = std::max(best, run), run = 0;
        } else {
            best = std::max(best, run), run = 0;
        }
    }
    // The last run has no cluster after it to close it, so it is compared here.
    best = std::max(best, run);
    float widest = 0;
    for (const auto &l : L.lines) {
        float left = INFINITY, right = -INFINITY;
        const std::vector<float> stops = l.positions.to_vector(); // read once, every one is asked
        for (std::uint64_t i = l.first; i < l.end && i < L.clusters.size(); ++i) {
            const auto &c = L.clusters[i];
            // Positions are counted from the line's first cluster, not the paragraph's; a cluster
            // without one is taken to stand at 0.
            const float x = i - l.first < stops.size() ? stops[i - l.first] : 0.0f;
            left = std::min(left, x);
            const auto k = c.kind;
            // Spaces may set the left edge but not the right, so trailing spaces do not widen a
            // line. A word of 30 at 0, a space, a word of 20 at 33 and another space measure 53.
            if (k == ClusterKind::Space || is_break(k) || k == ClusterKind::Ignorable)
                continue;
            right = std::max(right, x + pos(c.width));
        }
        // A line of spaces or breaks alone still has its right edge at minus infinity and is
        // passed over.
        if (!(right > left)) continue;
        widest = std::max(widest, right - left);
    }
    const auto &p = L.props;
    // All three indents are added to both widths, whichever line turned out the widest.
    const float ind = pos(p.indent_left) + pos(p.indent_right) + pos(p.indent_first);
    best += ind, widest += ind;
    return {best, std::max(widest, best)};
}

// A width demanded by n grid columns from first on. It is held back until the single-column cells
// are in, because what each column must add depends on what they already give.
struct SpanItem {
    std::uint32_t first = 0, n = 0;
    WidthRange r;
};

void cap_range(WidthRange &r, float cap) { r.first = std::min(r.first, cap), r.second = std::min(r.second, cap); }
void widen(WidthRange &a, const WidthRange &b) {
    a.first = std::max(a.first, b.first), a.second = std::max(a.second, b.second);
}

// Row-level widths before the first and after the last cell.
template <class F> void row_items(const scribola_doc::Row &row, std::uint32_t after_first, F &&add) {
    // A stated width before or after the cells counts only if it is finite, positive and has grid
    // columns to cover. It is passed on as a range with equal ends. The count after the cells is
    // not capped here; the loops that share out the items clip it to the table's columns.
    const std::uint32_t gb = std::min<std::uint32_t>(row.props.grid_before, 63);
    if (row.props.w_before && std::isfinite(*row.props.w_before) && *row.props.w_before > 0 && gb > 0) {
        const float w = std::min(*row.props.w_before, 1584.0f);
        add(SpanItem{0, gb, {w, w}});
    }
    if (row.props.w_after && std::isfinite(*row.props.w_after) && *row.props.w_after > 0 && row.props.grid_after > 0) {
        const float w = std::min(*row.props.w_after, 1584.0f);
        add(SpanItem{after_first, row.props.grid_after, {w, w}});
    }
}

// The width a table asks for itself, or 0 if neither it nor any of its cells states one. With a
// grid of 100 and 50, a percentage alone gives 150, an absolute width of 200 gives 200, and no
// stated width gives 0.
float stated_width(const Table &t) {
    float sum = 0;
    for (float g : t.grid)
        if (std::isfinite(g)) sum += std::max(g, 0.0f);
    const bool table_width = t.props.width || t.props.width_pct;
    float w = 0;
    if (!table_width) {
        bool any = false;
        for (const auto &r : t.rows)
            for (const auto &c : r.cells) any = any || c.props.width || c.props.width_pct;
        w = any ? sum : 0.0f;
    } else {
        w = sum;
        if (t.props.width && std::isfinite(*t.props.width)) w = *t.props.width;
    }
    return std::clamp(fin(w), 0.0f, 100000.0f);
}

} // namespace

// Single-column cells set the columns directly; spanning cells and the row-level widths are
// collected and then spread over the columns they cover.
std::vector<WidthRange> measure_table_columns(const scribola_doc::Document &doc, const Table &t) {
    const std::uint32_t C = std::clamp<std::uint32_t>(t.cols(), 1, 63);
    std::vector<WidthRange> cols(C, {0, 0});
    std::optional<FoldedTableStyle> style;
    if (t.props.style) style = doc.styles->table_style(*t.props.style);
    const auto tm = table_margins(doc, t);
    std::vector<SpanItem> items;
    fields::FieldCtx ctx;
    LayoutCache cache;
    ctx.cache = &cache;
    // The deleter does nothing because the caller owns the document; the context only borrows it
    // for this call.
    ctx.document = std::shared_ptr<const scribola_doc::Document>(&doc, [](const scribola_doc::Document *) {});
    // Bounds the work for the whole table, not per cell. When a paragraph comes up with nothing
    // left, measuring stops: the cell in progress is dropped, later ones are not visited, and the
    // columns are finished from what was gathered so far.
    std::uint32_t budget = 4000;
    bool stop = false;
    for (std::size_t r = 0; r < t.rows.size() && !stop; ++r) {
        const auto &row = t.rows[r];
        std::uint32_t col = std::min<std::uint32_t>(row.props.grid_before, 63);
        for (std::size_t ci = 0; ci < row.cells.size() && !stop; ++ci) {
            const auto &cell = row.cells[ci];
            const std::uint32_t span = span_of(cell.props.span);
            std::optional<CellText> text;
            if (style) text = style_cell_text(*style, cell_part_set(t, &*style, r, col, span, C, t.rows.size()));
            // Even an empty cell asks for 12 plus its margins. So do a continued vertical merge
            // and a cell with turned text, whose blocks are not measured.
            WidthRange range{12, 12};
            const bool plain = cell.props.vmerge != scribola_doc::props::VMerge::Continue &&
                               cell.props.text_direction == scribola_doc::props::TextDirection::Horizontal;
            for (std::size_t b = 0; plain && b < cell.blocks.size() && !stop; ++b) {
                const auto &blk = *cell.blocks[b];
                if (const auto *nt = std::get_if<Table>(&blk.v)) {
                    // A nested table counts by its grid alone, with both ends equal; its cells are
                    // not looked into.
                    float s = 0;
                    for (float g : nt->grid)
                        if (std::isfinite(g)) s += std::clamp(g, 0.0f, 1584.0f);
                    widen(range, {s, s});
                } else if (const auto *p = std::get_if<scribola_doc::para::Paragraph>(&blk.v)) {
                    if (budget == 0) {
                        stop = true;
                        break;
                    }
                    --budget;
                    auto laid = cache.para(ctx, *p, text ? &*text : nullptr, {}, std::nullopt, 15840);
                    widen(range, command_range(*laid));
                }
            }
            if (stop) break;
            const auto m = margins_of(tm, t, r, ci);
            range.first += pos(m[1]) + pos(m[3]), range.second += pos(m[1]) + pos(m[3]);
            // The cap comes after the margins, so it holds for the whole cell.
            cap_range(range, 1584);
            if (span == 1 && col < C) widen(cols[col], range);
            else items.push_back({col, span, range});
            // The column stops at 63, which is never below C here, so cells pushed that far are
            // skipped when the items are shared out.
            col = std::uint32_t(std::min<std::uint64_t>(std::uint64_t(col) + span, 63));
        }
        if (!stop) row_items(row, col, [&](SpanItem it) { items.push_back(it); });
    }
    // Items are applied in the order collected, each seeing the growth of those before it. Only a
    // shortage is spread, in equal parts: a span of two asking {100, 200} over {30, 50} and {40,
    // 70} adds 15 and 40 to each, giving {45, 90} and {55, 110}.
    for (const auto &it : items) {
        const std::uint32_t end = std::uint32_t(std::min<std::uint64_t>(C, std::uint64_t(it.first) + it.n));
        if (it.first >= end) continue;
        const float n = float(end - it.first);
        float sn = 0, sw = 0;
        for (std::uint32_t c = it.first; c < end; ++c) sn += cols[c].first, sw += cols[c].second;
        const float dn = std::max((it.r.first - sn) / n, 0.0f), dw = std::max((it.r.second - sw) / n, 0.0f);
        for (std::uint32_t c = it.first; c < end; ++c) {
            cols[c].first += dn;
            cols[c].second = std::max(cols[c].second + dw, cols[c].first);
        }
    }
    // Also gives a width to columns that no cell reached. It uses the table's margins, not those
    // of single cells.
    const float floor = pos(tm[1]) + pos(tm[3]) + 12;
    for (auto &c : cols) c.first = std::max(c.first, floor), c.second = std::max(c.second, c.first);
    return cols;
}

// Measures from the clusters, not from laid-out lines as command_range does, and keeps the result
// in the context's cache. Without such a cache a local one serves this call only.
WidthRange para_width_range(fields::FieldCtx &ctx, const scribola_doc::para::Paragraph &p, const CellText *cell,
                            const std::optional<para::LabelSpec> &label) {
    LayoutCache own;
    LayoutCache &cache = ctx.cache ? *ctx.cache : own;
    const auto heights = inline_box_heights(ctx, p);
    // Copied here so that para_input gets the number as it stood before the key was built.
    const std::uint32_t eq_before = ctx.equation_number;
    Key key = Key::of_para(ctx, p, cell, {}, label, heights, 100000);
    // Marked before the lookup, so that a hit counts as use just as a miss does.
    cache.used.insert(key);
    if (auto it = cache.widths.find(key); it != cache.widths.end()) {
        ++cache.hits;
        return it->second;
    }
    ++cache.misses;
    const auto in = para_input(ctx, key, cell, {}, label, heights, 100000, eq_before);
    const auto L = para::layout_para(p, in);
    auto w = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 100000.0f) : 0.0f; };
    WidthRange best{0, 0}, run{0, 0};
    float pending = 0;
    for (const auto &c : L.clusters) {
        const float cw = w(c.width);
        switch (c.kind) {
        case ClusterKind::LineBreak:
        case ClusterKind::PageBreak:
        case ClusterKind::ColumnBreak:
            widen(best, run);
            run = {0, 0}, pending = 0;
            break;
        // A space ends the narrow run, but its width waits in pending and joins the wide run only
        // when something follows. Widths 30, space 5, 20, space 5 give 30 and 55: the last space
        // is left out.
        case ClusterKind::Space:
            best.first = std::max(best.first, run.first);
            run.first = 0;
            pending += cw;
            break;
        default:
            run.first += cw;
            run.second += pending + cw;
            pending = 0;
            // A break opportunity ends the narrow run only; the wide run goes on, as nothing wraps
            // in it.
            if (c.break_after) best.first = std::max(best.first, run.first), run.first = 0;
        }
    }
    widen(best, run);
    const auto &pp = L.props;
    const float ind = pos(pp.indent_left) + pos(pp.indent_right) + pos(pp.indent_first);
    best.first += ind, best.second += ind;
    // The key is moved from last, after the lookup and para_input have used it.
    cache.widths.emplace(std::move(key), best);
    return best;
}

// Measures nested tables by calling itself, one level deeper each time. Returns nothing if no cell
// has content with a width, which lets a caller tell an empty table from a narrow one. The style
// must be the one folded for this table, since it is not looked up here.
std::optional<std::vector<WidthRange>> measure_columns(fields::FieldCtx &ctx, const Table &t,
                                                       const FoldedTableStyle *style, std::uint32_t depth) {
    const std::uint32_t C = std::max<std::uint32_t>({std::uint32_t(std::min<std::size_t>(t.grid.size(), UINT32_MAX)),
                                                     t.cols(), 1});
    std::vector<WidthRange> cols(C, {0, 0});
    const scribola_doc::Document *doc = ctx.document.get();
    std::array<float, 4> tm = default_margins;
    if (t.props.cell_margins) tm = *t.props.cell_margins;
    else if (style && style->parts.cell_margins) tm = *style->parts.cell_margins;
    std::vector<SpanItem> items;
    bool present = false;
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
        const auto &row = t.rows[r];
        std::uint32_t col = std::min<std::uint32_t>(row.props.grid_before, 63);
        for (std::size_t ci = 0; ci < row.cells.size(); ++ci) {
            const auto &cell = row.cells[ci];
            const std::uint32_t span = span_of(cell.props.span);
            const std::uint32_t here = col;
            // The column moves on before a continued merge is skipped; otherwise the cells to its
            // right would be counted one place too far left. The cell's own column stays in here.
            col = std::uint32_t(std::min<std::uint64_t>(std::uint64_t(col) + span, 63));
            if (cell.props.vmerge == scribola_doc::props::VMerge::Continue) continue;
            std::optional<CellText> text;
            if (style) text = style_cell_text(*style, cell_part_set(t, style, r, here, span, C, t.rows.size()));
            WidthRange range{0, 0};
            for (std::size_t b = 0; b < cell.blocks.size(); ++b) {
                const auto &blk = *cell.blocks[b];
                if (const auto *nt = std::get_if<Table>(&blk.v)) {
                    // Tables nested deeper than this add nothing, which bounds the recursion.
                    if (depth >= 8) continue;
                    const float W = stated_width(*nt);
                    // A fixed table with a stated width takes exactly that, so its content is not
                    // measured.
                    if (nt->props.fixed && W > 0) {
                        widen(range, {W, W});
                        continue;
                    }
                    std::optional<FoldedTableStyle> ns;
                    if (nt->props.style && doc) ns = doc->styles->table_style(*nt->props.style);
                    WidthRange sum{0, 0};
                    if (auto m = measure_columns(ctx, *nt, ns ? &*ns : nullptr, depth + 1))
                        for (auto [n, w] : *m) sum.first += n, sum.second += w;
                    // The stated width is a lower bound for both ends: 150 stated over columns
                    // adding up to {90, 240} gives {150, 240}. A nested table without content
                    // leaves the sums at 0 and counts by its stated width alone.
                    widen(range, {std::max(W, sum.first), std::max(W, sum.second)});
                } else if (const auto *p = std::get_if<scribola_doc::para::Paragraph>(&blk.v)) {
                    std::optional<para::LabelSpec> label;
                    if (doc) label = pattern_list_label(*doc, *p);
                    widen(range, para_width_range(ctx, *p, text ? &*text : nullptr, label));
                }
            }
            // Tested before the margins go in, since margins alone would make an empty cell look
            // filled.
            if (range.second > 0) present = true;
            const auto m = margins_of(tm, t, r, ci);
            range.first += m[1] + m[3], range.second += m[1] + m[3];
            if (span == 1 && here < C) widen(cols[here], range);
            else items.push_back({here, span, range});
        }
        row_items(row, col, [&](SpanItem it) { items.push_back(it); });
    }
    for (const auto &it : items) {
        // An item starting past the last column is dropped; for the others at least one column
        // remains, so the division by n below is never by zero.
        if (it.first >= C) continue;
        const std::uint32_t end = std::uint32_t(std::min<std::uint64_t>(C, std::uint64_t(it.first) + it.n));
        const float n = float(end - it.first);
        float sn = 0, sw = 0;
        for (std::uint32_t c = it.first; c < end; ++c) sn += cols[c].first, sw += cols[c].second;
        const float dn = std::max(it.r.first - sn, 0.0f) / n, dw = std::max(it.r.second - sw, 0.0f) / n;
        for (std::uint32_t c = it.first; c < end; ++c) cols[c].first += dn, cols[c].second += dw;
    }
    if (!present) return std::nullopt;
    return cols;
}

} // namespace scribola_layout::table
