// A whole table laid out at a width: the grid's columns and their edges, the
// table's horizontal place, then every row's cells with their borders,
// margins, shading and content, the row heights (exact, at least, automatic,
// vertical merges, hidden end marks) and the vertical alignment of each cell.
#include "scribola_layout/table.hpp"
#include "util.hpp"

#include "scribola_layout/cache.hpp"
#include "scribola_layout/fields.hpp"

#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"

#include <algorithm>
#include <cmath>

namespace scribola_layout::table {
namespace {

using scribola_doc::props::Border;
using scribola_doc::props::Borders;
using scribola_doc::props::TextDirection;
using scribola_doc::props::VAlign;
using scribola_doc::props::VMerge;
using scribola_doc::styles::TablePart;
using scribola_doc::table::HeightRule;



// A border's width as spacing counts it.
float counted(const std::optional<Border> &b) {
    return b && b->visible() && std::isfinite(b->width) ? std::min(b->width, 12.0f) : 0.0f;
}
bool counts(const std::optional<Border> &b) { return b && b->visible(); }

struct RegionFormat {
    PartSet parts = 0;
    std::vector<std::pair<TablePart, Borders>> borders;
    std::optional<scribola_doc::props::Rgb> fill;
    std::optional<VAlign> v_align;
};

RegionFormat region_format(const FoldedTableStyle &style, PartSet set) {
    RegionFormat out;
    out.parts = set;
    for (std::size_t bit = 0; bit < scribola_doc::styles::parts_in_applied_order.size(); ++bit) {
        if (!(set & (1u << bit))) continue;
        const TablePart p = scribola_doc::styles::parts_in_applied_order[bit];
        const auto f = style.part(p);
        if (f.fill) out.fill = f.fill;
        if (f.v_align) out.v_align = f.v_align;
        if (p != TablePart::WholeTable && f.borders) out.borders.emplace_back(p, *f.borders);
    }
    return out;
}

struct CellBox {
    std::vector<Placed> items;
    Borders borders; // top, left, bottom, right
    std::array<float, 4> margins{};
    std::uint32_t col = 0, span = 1;
    std::optional<scribola_doc::props::Rgb> shading;
    float needed = 0, x = 0, width = 0, content_w = 0, top_space = 0;
    VAlign valign = VAlign::Top;
    VMerge vmerge = VMerge::None;
    std::uint8_t turn = 0; // 1 down, 2 up
    float length = 0, thickness = 0, insets = 0;
    std::size_t cell = 0;
    scribola_doc::numbering::Counters counters;
    std::uint32_t equations = 0;
    bool hidden_mark = false;
    bool exact_clip = false;
};

struct Grid {
    std::uint32_t C = 1;
    std::vector<float> edges;
    float total = 0, x = 0;
};

// The table-level borders: the style's, each side replaced by the table's own.
Borders table_level_borders(const Table &t, const FoldedTableStyle *st) {
    Borders tb;
    if (st && st->parts.borders) tb = *st->parts.borders;
    if (t.props.borders) {
        const auto &o = *t.props.borders;
        for (auto [d, s] : {std::pair{&tb.top, &o.top}, {&tb.left, &o.left}, {&tb.bottom, &o.bottom},
                            {&tb.right, &o.right}, {&tb.between, &o.between}, {&tb.inside_v, &o.inside_v}})
            if (*s) *d = *s;
    }
    return tb;
}

Grid grid_of(fields::FieldCtx &ctx, const Table &t, const FoldedTableStyle *style, std::uint32_t depth,
             float available) {
    Grid g;
    g.C = std::max<std::uint32_t>(t.cols(), 1);
    const std::uint32_t C = g.C;
    std::vector<float> w(C);
    if (t.grid.size() != C) {
        std::fill(w.begin(), w.end(), available / float(C));
    } else {
        for (std::uint32_t i = 0; i < C; ++i) {
            const float v = t.grid[i];
            w[i] = !std::isfinite(v) ? 72.0f : v <= 0 ? 4.0f : v;
        }
    }
    auto sum = [&] {
        double s = 0;
        for (float v : w) s += v;
        return float(s);
    };
    // The first row's cell widths stand when every row states the same ones.
    if (!t.rows.empty() && t.rows[0].cells.size() == C) {
        bool ok = true;
        float s = 0;
        for (const auto &c : t.rows[0].cells) {
            if (!c.props.width || !std::isfinite(*c.props.width) || !(*c.props.width > 0)) ok = false;
            else s += *c.props.width;
        }
        ok = ok && std::fabs(s - sum()) <= eps;
        for (const auto &r : t.rows) {
            if (!ok) break;
            if (r.cells.size() != C) ok = false;
            for (std::size_t i = 0; ok && i < r.cells.size(); ++i) {
                const auto &cp = r.cells[i].props;
                ok = cp.span <= 1 && !cp.width_pct && cp.width && *cp.width == *t.rows[0].cells[i].props.width;
            }
        }
        if (ok)
            for (std::uint32_t i = 0; i < C; ++i) w[i] = *t.rows[0].cells[i].props.width;
    }
    float T = sum();
    std::optional<float> W;
    if (t.props.width_pct && *t.props.width_pct > 0 && std::isfinite(*t.props.width_pct))
        W = (ctx.percent_base && depth < 2 ? *ctx.percent_base : available) *
            std::min(*t.props.width_pct / 100.0f, 10.0f);
    else if (t.props.width && *t.props.width > 0 && std::isfinite(*t.props.width))
        W = *t.props.width;
    if (W) {
        const float s = sum();
        const float d = s > 0 && s < 1 ? s : std::max(s, 1.0f);
        for (auto &v : w) v *= *W / d;
        T = *W;
    } else if (sum() > 1.5f * available && !t.props.fixed) {
        const float s = std::max(sum(), 1.0f);
        for (auto &v : w) v *= available / s;
        T = available;
    }
    if (!t.props.fixed && std::isfinite(available)) {
        const std::uint32_t eq = ctx.equation_number;
        auto m = measure_columns(ctx, t, style, depth);
        ctx.equation_number = eq;
        if (m && m->size() == C) {
            bool cell_widths = false;
            for (const auto &r : t.rows)
                for (const auto &c : r.cells) cell_widths = cell_widths || c.props.width || c.props.width_pct;
            if (!t.props.width && !t.props.width_pct && !cell_widths) {
                double sn = 0, sw = 0;
                for (auto [n, x] : *m) sn += n, sw += std::max(x, n);
                float f = 1;
                if (available >= sw) f = 1;
                else if (available <= sn || sw - sn < eps) f = 0;
                else f = float((available - sn) / (sw - sn));
                for (std::uint32_t i = 0; i < C; ++i) {
                    const auto [n, x] = (*m)[i];
                    w[i] = std::max(n + f * (std::max(x, n) - n), 4.0f);
                }
            } else {
                float D = 0;
                std::vector<float> surplus;
                for (std::uint32_t i = 0; i < C; ++i) {
                    D += std::max((*m)[i].first - w[i], 0.0f);
                    if (w[i] - (*m)[i].first > 0) surplus.push_back(w[i] - (*m)[i].first);
                }
                if (D >= eps) {
                    std::stable_sort(surplus.begin(), surplus.end());
                    std::size_t k = surplus.size();
                    float share = 0;
                    for (float s : surplus) {
                        share = D / float(k);
                        if (share <= s) break;
                        D -= s, --k;
                        if (k == 0) break;
                    }
                    for (std::uint32_t i = 0; i < C; ++i) {
                        const float n = (*m)[i].first;
                        if (w[i] < n) w[i] = n;
                        else w[i] -= std::min(w[i] - n, share);
                    }
                }
            }
            const float cap = std::max(available, T), s = sum();
            if (s > cap && s > 0)
                for (auto &v : w) v *= cap / s;
        }
    }
    g.edges.assign(C + 1, 0);
    for (std::uint32_t i = 0; i < C; ++i) g.edges[i + 1] = g.edges[i] + w[i];
    g.total = g.edges[C];
    // Horizontal place.
    const scribola_doc::Document *doc = ctx.document.get();
    const float indent = t.props.indent ? fin(*t.props.indent) : 0.0f;
    const std::uint32_t compat = doc ? doc->settings->compat_mode : 15;
    if (compat >= 15) {
        std::optional<Border> b;
        const bool cell_sets = !t.rows.empty() && !t.rows[0].cells.empty() && t.rows[0].cells[0].props.borders &&
                               t.rows[0].cells[0].props.borders->left;
        if (cell_sets) b = t.rows[0].cells[0].props.borders->left;
        else b = table_level_borders(t, style).left;
        g.x = indent + counted(b) / 2;
    } else {
        g.x = indent - (doc ? first_cell_left_margin(*doc, t) : 5.4f);
    }
    using scribola_doc::props::Align;
    const auto align = t.props.align.value_or(Align::Left);
    if (align == Align::Center) g.x = (available - g.total) / 2;
    else if (align == Align::Right) g.x = t.props.bidi_visual ? 0.0f : available - g.total;
    else if (t.props.bidi_visual) g.x = available - g.total - g.x;
    g.x = fin(g.x);
    return g;
}

float edge(const Grid &g, std::uint64_t i) { return i < g.edges.size() ? g.edges[i] : g.total; }

// The first of the candidates that is set.
std::optional<Border> first_set(std::initializer_list<const std::optional<Border> *> list) {
    for (const auto *b : list)
        if (b && *b) return **b;
    return std::nullopt;
}

// The regions' border for one side: later regions replace earlier ones.
std::optional<Border> region_side(const RegionFormat *rf, int side, bool first_row) {
    std::optional<Border> out;
    if (!rf) return out;
    for (const auto &[part, b] : rf->borders) {
        const bool vertical_region = part == TablePart::FirstCol || part == TablePart::LastCol ||
                                     part == TablePart::Band1Vert || part == TablePart::Band2Vert;
        const std::optional<Border> *pick = nullptr;
        switch (side) {
        case 0: pick = vertical_region && !first_row ? &b.between : &b.top; break;
        case 1: pick = &b.left; break;
        case 2: pick = vertical_region && !first_row ? &b.between : &b.bottom; break;
        default: pick = &b.right; break;
        }
        if (*pick) out = *pick;
    }
    return out;
}

// A table being laid out: its input, grid and table-level borders, the region
// look-ups, and the cell boxes and row heights that the first pass over the
// rows hands on to the vertical merges and to the second pass.
struct TableBuild {
    TableBuild(fields::FieldCtx &context, scribola_doc::StoryRef table_story, const Table &table,
               const Path &table_path, std::uint32_t nesting, const FoldedTableStyle *table_style, const Grid &grid,
               TableLayout &layout)
        : ctx(context), story(table_story), t(table), path(table_path), depth(nesting), doc(context.document.get()),
          st(table_style), g(grid), out(layout), C(grid.C), R(table.rows.size()),
          tb(table_level_borders(table, table_style)), boxes(R), heights(R, 0), largest_bottom(R, 0),
          exact_rows(R, false) {}

    fields::FieldCtx &ctx;
    scribola_doc::StoryRef story;
    const Table &t;
    const Path &path;
    std::uint32_t depth;
    const scribola_doc::Document *doc;
    const FoldedTableStyle *st;
    const Grid &g;
    TableLayout &out;
    std::uint32_t C;
    std::size_t R;
    Borders tb;
    std::vector<std::pair<PartSet, CellText>> texts;
    std::vector<RegionFormat> formats;
    std::vector<std::vector<CellBox>> boxes;
    std::vector<float> heights;
    std::vector<float> largest_bottom;
    std::vector<bool> exact_rows;
    std::vector<std::vector<std::size_t>> covers; // rows each box's vertical merge covers

    // Cell texts and region formats are worked out once per region set.
    const CellText *text_of(PartSet s) {
        if (!st) return nullptr;
        for (const auto &[k, v] : texts)
            if (k == s) return &v;
        texts.emplace_back(s, style_cell_text(*st, s));
        return &texts.back().second;
    }
    const RegionFormat *format_of(PartSet s) {
        if (!st) return nullptr;
        for (const auto &f : formats)
            if (f.parts == s) return &f;
        formats.push_back(region_format(*st, s));
        return &formats.back();
    }
};

// What the cells of one row share in the first pass.
struct RowPass {
    const scribola_doc::Row &row;
    std::size_t r = 0;
    bool first_row = false, last_row = false;
    float mt = 0, mb = 0; // the row's largest top and bottom margins
    const Borders *exb = nullptr; // the borders of the row's property exceptions
    std::uint32_t grid_before = 0;
    std::uint64_t right_limit = 0;
    bool has_cont = false; // a cell of the row continues a vertical merge
    bool exact = false;    // the row has an exact height
    bool all_hidden = false, any_vertical = false;
};

std::array<float, 4> table_cell_margins(const TableBuild &s, std::size_t r, std::size_t ci) {
    return s.doc ? cell_margins(*s.doc, s.t, r, ci) : std::array<float, 4>{0, 5.4f, 0, 5.4f};
}

// Row-wide margins, grid limits and merge state, the same for every cell.
RowPass start_row_pass(TableBuild &s, std::size_t r) {
    const auto &row = s.t.rows[r];
    RowPass rp{row};
    rp.r = r;
    rp.first_row = r == 0, rp.last_row = r + 1 == s.R;
    for (std::size_t ci = 0; ci < row.cells.size(); ++ci) {
        const auto m = table_cell_margins(s, r, ci);
        rp.mt = std::max(rp.mt, fin(m[0])), rp.mb = std::max(rp.mb, fin(m[2]));
    }
    s.largest_bottom[r] = rp.mb;
    const scribola_doc::table::TableProps *ex = row.props.exceptions ? row.props.exceptions.get() : nullptr;
    rp.exb = ex && ex->borders ? &*ex->borders : nullptr;
    rp.grid_before = std::min<std::uint32_t>(row.props.grid_before, 63);
    rp.right_limit = s.C > row.props.grid_after ? s.C - row.props.grid_after : 0;
    for (const auto &c : row.cells) rp.has_cont = rp.has_cont || c.props.vmerge == VMerge::Continue;
    rp.exact = row.props.height_rule == HeightRule::Exact && row.props.height && *row.props.height > 0 &&
               std::isfinite(*row.props.height);
    if (!row.cells.empty()) s.exact_rows[r] = rp.exact;
    rp.all_hidden = !row.cells.empty();
    return rp;
}

// Cell geometry: the cell's edges (mirrored in a right-to-left table), its
// margins with the row's top and bottom ones, and its content width.
void place_cell_geometry(const TableBuild &s, const RowPass &rp, std::size_t ci, CellBox &b) {
    float left = edge(s.g, b.col), right = edge(s.g, std::min<std::uint64_t>(std::uint64_t(b.col) + b.span, s.C));
    if (s.t.props.bidi_visual) {
        const float l = std::max(s.g.total - right, 0.0f), rr = std::max(s.g.total - left, 0.0f);
        left = l, right = rr;
    }
    auto m = table_cell_margins(s, rp.r, ci);
    if (s.t.props.bidi_visual) std::swap(m[1], m[3]);
    m[0] = rp.mt, m[2] = rp.mb;
    b.margins = m;
    b.x = left, b.width = std::max(right - left, 0.0f);
    b.content_w = std::max(right - left - fin(m[1]) - fin(m[3]), 4.0f);
}

// Borders: each side the first set of the cell's own, the row exceptions',
// the regions' and the table's.
void choose_cell_borders(const TableBuild &s, const RowPass &rp, const scribola_doc::Cell &cell,
                         const RegionFormat *rf, CellBox &b) {
    const Borders &tb = s.tb;
    const Borders *own = cell.props.borders ? &*cell.props.borders : nullptr;
    const Borders *exb = rp.exb;
    auto own_side = [&](const std::optional<Border> Borders::*side) -> const std::optional<Border> * {
        return own ? &(own->*side) : nullptr;
    };
    auto ex_side = [&](const std::optional<Border> Borders::*side) -> const std::optional<Border> * {
        return exb ? &(exb->*side) : nullptr;
    };
    const bool first_row = rp.first_row, last_row = rp.last_row;
    const auto reg_top = region_side(rf, 0, first_row), reg_bottom = region_side(rf, 2, last_row);
    const auto reg_left = region_side(rf, 1, false), reg_right = region_side(rf, 3, false);
    b.borders.top = first_set({own_side(&Borders::top), ex_side(first_row ? &Borders::top : &Borders::between),
                               &reg_top, first_row ? &tb.top : &tb.between});
    b.borders.bottom = first_set({own_side(&Borders::bottom), ex_side(last_row ? &Borders::bottom : &Borders::between),
                                  &reg_bottom, last_row ? &tb.bottom : &tb.between});
    const bool first_cell = b.col == rp.grid_before;
    const bool last_cell = std::uint64_t(b.col) + b.span >= rp.right_limit;
    b.borders.left = first_cell ? first_set({own_side(&Borders::left), ex_side(&Borders::left), &reg_left, &tb.left})
                                : first_set({own_side(&Borders::left), ex_side(&Borders::inside_v), &tb.inside_v});
    b.borders.right = last_cell
                          ? first_set({own_side(&Borders::right), ex_side(&Borders::right), &reg_right, &tb.right})
                          : first_set({own_side(&Borders::right), ex_side(&Borders::inside_v), &tb.inside_v});
    if (s.t.props.bidi_visual) std::swap(b.borders.left, b.borders.right);
}

// Top border space: the cell's own, else the widest bottom border of the
// previous row's boxes above it.
float top_border_space(const TableBuild &s, const RowPass &rp, const CellBox &b) {
    float top_space = counted(b.borders.top);
    if (top_space != 0 || b.vmerge == VMerge::Continue || rp.r == 0) return top_space;
    const std::uint64_t c0 = b.col, c1 = std::uint64_t(b.col) + b.span;
    for (const auto &pb : s.boxes[rp.r - 1]) {
        const std::uint64_t p0 = pb.col, p1 = std::uint64_t(pb.col) + pb.span;
        if (p1 <= c0 || p0 >= c1) continue;
        if (pb.vmerge != VMerge::None) {
            bool continues = false;
            std::uint32_t gc = std::min<std::uint32_t>(rp.row.props.grid_before, 63);
            for (const auto &c2 : rp.row.cells) {
                if (gc == pb.col && c2.props.vmerge == VMerge::Continue) continues = true;
                gc = std::uint32_t(
                    std::min<std::uint64_t>(std::uint64_t(gc) + std::clamp<std::uint32_t>(c2.props.span, 1, 63), 63));
            }
            if (continues && rp.has_cont) continue;
        }
        top_space = std::max(top_space, counted(pb.borders.bottom));
    }
    return top_space;
}

// Insets, shading and vertical alignment of the cell.
void settle_cell_format(const RowPass &rp, const scribola_doc::Cell &cell, const RegionFormat *rf, float top_space,
                        CellBox &b) {
    const float bottom_space = rp.last_row ? counted(b.borders.bottom) : 0.0f;
    b.top_space = top_space;
    b.insets = top_space + rp.mt + rp.mb + bottom_space;
    b.shading = cell.props.shading ? cell.props.shading : rf ? rf->fill : std::nullopt;
    b.valign = cell.props.valign ? *cell.props.valign : rf && rf->v_align ? *rf->v_align : VAlign::Top;
}

Path table_cell_path(const Path &path, std::size_t r, std::size_t ci) {
    Path cpath = path;
    cpath.push_back(std::uint32_t(std::min<std::size_t>(r, UINT32_MAX)));
    cpath.push_back(std::uint32_t(std::min<std::size_t>(ci, UINT32_MAX)));
    return cpath;
}

// The empty paragraph that closes a cell right after a nested table: every
// format ends a cell with a paragraph, so a cell that ends with a table gets
// one that nobody wrote, and the office suite gives it no room (a second
// empty paragraph, or one holding a bookmark, keeps its line there too).
bool closes_after_table(const scribola_doc::Blocks &blocks) {
    if (blocks.size() < 2) return false;
    const auto *lp = std::get_if<scribola_doc::para::Paragraph>(&blocks.back()->v);
    return lp && lp->text.empty() && lp->objects.empty() &&
           std::holds_alternative<scribola_doc::Table>(blocks[blocks.size() - 2]->v);
}

// Horizontal text: the cell's blocks at the content width, moved into place;
// a hidden empty end mark, or the empty paragraph closing a cell after a
// nested table, does not count towards the height.
void lay_out_horizontal_cell(TableBuild &s, RowPass &rp, const scribola_doc::Cell &cell, const Path &cpath,
                             const CellText *text, CellBox &b) {
    auto f = flow_blocks(s.ctx, s.story, cell.blocks, cpath, true, b.content_w, text, s.depth, AnchorArea{});
    float h1 = f.height;
    bool hidden = false;
    if (cell.props.hide_mark && !cell.blocks.empty()) {
        const auto *lp = std::get_if<scribola_doc::para::Paragraph>(&cell.blocks.back()->v);
        if (lp && lp->text.empty()) h1 = f.last_top, hidden = true;
    }
    if (!hidden && closes_after_table(cell.blocks)) h1 = f.last_top;
    rp.all_hidden = rp.all_hidden && hidden;
    b.needed = std::max(h1, f.floats_bottom) + b.insets;
    b.items = std::move(f.placed);
    for (auto &o : f.page_placed) s.out.page_placed.push_back(std::move(o));
    const float ox = b.x + fin(b.margins[1]), oy = b.top_space + rp.mt;
    for (auto &it : b.items) it.offset(ox, oy);
}

// The length of vertical text in a row without exact height: its longest
// line in a trial layout, which leaves the counters as they were.
float measure_vertical_length(TableBuild &s, const scribola_doc::Cell &cell, const Path &cpath,
                              const CellText *text, const CellBox &b) {
    auto trial = flow_blocks(s.ctx, s.story, cell.blocks, cpath, true, 648, text, s.depth, AnchorArea{});
    float longest = 0;
    for (const auto &it : trial.placed) {
        const auto *l = std::get_if<Placed::Lines>(&it.v);
        if (!l || !l->layout) continue;
        for (std::uint64_t i = l->first; i < l->end && i < l->layout->lines.size(); ++i) {
            const auto &ln = l->layout->lines[i];
            const float lw = ln.positions.empty() ? ln.x_end - ln.x_start : ln.positions.back();
            longest = std::max(longest, fin(lw));
        }
    }
    s.ctx.counters = b.counters, s.ctx.equation_number = b.equations;
    return std::clamp(longest + 0.5f, 4.0f, 648.0f);
}

// Vertical text: the counters are kept for a later re-layout, and the blocks
// laid out at the text's length.
void lay_out_vertical_cell(TableBuild &s, RowPass &rp, const scribola_doc::Cell &cell, const Path &cpath,
                           const CellText *text, CellBox &b) {
    rp.any_vertical = true;
    rp.all_hidden = false;
    b.turn = cell.props.text_direction == TextDirection::Up ? 2 : 1;
    b.counters = s.ctx.counters, b.equations = s.ctx.equation_number;
    const float len = rp.exact ? std::clamp(*rp.row.props.height + rp.mb - b.insets, 4.0f, 1584.0f)
                               : measure_vertical_length(s, cell, cpath, text, b);
    b.length = len;
    auto f = flow_blocks(s.ctx, s.story, cell.blocks, cpath, true, len, text, s.depth, AnchorArea{});
    b.thickness = f.height;
    b.needed = len + b.insets;
    b.items = std::move(f.placed);
    for (auto &o : f.page_placed) s.out.page_placed.push_back(std::move(o));
}

// Content: a merge continuation is not laid out and needs only its insets.
void lay_out_cell_content(TableBuild &s, RowPass &rp, const scribola_doc::Cell &cell, std::size_t ci,
                          const CellText *text, CellBox &b) {
    if (b.vmerge == VMerge::Continue) {
        // Merge continuations neither keep nor lift the row's collapse.
        b.needed = b.insets;
        return;
    }
    const Path cpath = table_cell_path(s.path, rp.r, ci);
    if (cell.props.text_direction == TextDirection::Horizontal) lay_out_horizontal_cell(s, rp, cell, cpath, text, b);
    else lay_out_vertical_cell(s, rp, cell, cpath, text, b);
}

// Row height before merges: the cells' needs, then the row's height rule; a
// row of hidden end marks only may collapse.
float row_height_before_merges(const TableBuild &s, const RowPass &rp) {
    float h = 0, insets = 0;
    for (const auto &b : s.boxes[rp.r]) {
        insets = std::max(insets, b.insets);
        if (b.vmerge != VMerge::Restart) h = std::max(h, b.needed);
    }
    const auto &p = rp.row.props;
    if (p.height && std::isfinite(*p.height) && *p.height > 0) {
        if (p.height_rule == HeightRule::Exact) h = *p.height + rp.mb;
        else h = std::max(h, *p.height + insets); // a height given with the auto rule counts as at least
    }
    const bool collapse = !rp.row.cells.empty() && rp.all_hidden && !rp.any_vertical;
    return collapse ? std::max(h, 0.0f) : std::max(h, 4.0f);
}

// First pass over a row: every cell's geometry, borders and content, then the
// row's height.
void lay_out_row_cells(TableBuild &s, std::size_t r) {
    RowPass rp = start_row_pass(s, r);
    std::uint32_t col = rp.grid_before;
    for (std::size_t ci = 0; ci < rp.row.cells.size(); ++ci) {
        const auto &cell = rp.row.cells[ci];
        CellBox b;
        b.cell = ci;
        b.span = std::clamp<std::uint32_t>(cell.props.span, 1, 63);
        b.col = col;
        col = std::uint32_t(std::min<std::uint64_t>(std::uint64_t(col) + b.span, 63));
        b.vmerge = cell.props.vmerge;
        place_cell_geometry(s, rp, ci, b);
        const PartSet parts = cell_part_set(s.t, s.st, r, b.col, b.span, s.C, s.R);
        const CellText *text = s.text_of(parts);
        const RegionFormat *rf = s.format_of(parts);
        choose_cell_borders(s, rp, cell, rf, b);
        settle_cell_format(rp, cell, rf, top_border_space(s, rp, b), b);
        lay_out_cell_content(s, rp, cell, ci, text, b);
        s.boxes[r].push_back(std::move(b));
    }
    s.heights[r] = row_height_before_merges(s, rp);
}

// Vertical merges: the last covered row grows to the starting cell's need.
void settle_vertical_merges(TableBuild &s) {
    const std::size_t R = s.R;
    s.covers.resize(R);
    for (std::size_t r = 0; r < R; ++r) {
        s.covers[r].assign(s.boxes[r].size(), 1);
        for (std::size_t i = 0; i < s.boxes[r].size(); ++i) {
            const auto &b = s.boxes[r][i];
            if (b.vmerge != VMerge::Restart) continue;
            std::size_t n = 1;
            while (r + n < R) {
                bool found = false;
                for (const auto &o : s.boxes[r + n])
                    if (o.col == b.col && o.vmerge == VMerge::Continue) found = true;
                if (!found) break;
                ++n;
            }
            s.covers[r][i] = n;
            float sum = 0;
            for (std::size_t k = r; k < r + n; ++k) sum += s.heights[k];
            if (sum < b.needed) s.heights[r + n - 1] += b.needed - sum;
        }
    }
}

// Cell height: the row's, or for a merge start the rows it covers.
float merged_cell_height(const TableBuild &s, std::size_t r, std::size_t i) {
    float ch = s.heights[r];
    if (s.boxes[r][i].vmerge == VMerge::Restart)
        for (std::size_t k = r + 1; k < r + s.covers[r][i] && k < s.R; ++k) ch += s.heights[k];
    return ch;
}

// Horizontal text moves down by its vertical alignment; objects the text
// wraps round raise what the cell needs, those behind or in front of it do not.
float align_horizontal_content(CellBox &b, float ch, float content_top, float k) {
    using scribola_doc::para::WrapMode;
    const auto wrapped = [](std::uint8_t w) {
        return w == std::uint8_t(WrapMode::Square) || w == std::uint8_t(WrapMode::Tight) ||
               w == std::uint8_t(WrapMode::Through) || w == std::uint8_t(WrapMode::TopAndBottom);
    };
    float need = b.needed;
    for (const auto &it : b.items)
        if (const auto *o = std::get_if<Placed::Object>(&it.v); o && wrapped(o->wrap_text))
            need = std::max(need, o->y + o->h - content_top + b.insets);
    const float offset = std::max((ch - need) * k, 0.0f);
    for (auto &it : b.items) it.offset(0, offset);
    return offset;
}

// Vertical text is laid out again when the cell's height changed its length,
// from the counters it first met, then aligned across and turned.
float align_vertical_content(TableBuild &s, std::size_t r, CellBox &b, float ch, float content_top, float k) {
    const float want = std::clamp(ch - (b.needed - b.length), 4.0f, 1584.0f);
    if (std::fabs(want - b.length) > eps) {
        const auto keep_c = s.ctx.counters;
        const auto keep_e = s.ctx.equation_number;
        s.ctx.counters = b.counters, s.ctx.equation_number = b.equations;
        const Path cpath = table_cell_path(s.path, r, b.cell);
        const auto &cell = s.t.rows[r].cells[b.cell];
        const PartSet parts = cell_part_set(s.t, s.st, r, b.col, b.span, s.C, s.R);
        auto f = flow_blocks(s.ctx, s.story, cell.blocks, cpath, true, want, s.text_of(parts), s.depth, AnchorArea{});
        b.items = std::move(f.placed), b.thickness = f.height, b.length = want;
        s.ctx.counters = keep_c, s.ctx.equation_number = keep_e;
    }
    const float offset = std::max((b.content_w - b.thickness) * k, 0.0f);
    const float lx = b.x + b.margins[1];
    if (b.turn == 2) {
        for (auto &it : b.items) it.turn(2, lx + offset, content_top + b.length);
    } else {
        for (auto &it : b.items) it.turn(1, lx + b.content_w - offset, content_top);
    }
    return offset;
}

void add_border_rule(RowLayout &row, const Border &br, std::pair<float, float> a, std::pair<float, float> z) {
    row.placed.push_back({Placed::Rule{br.color, br.width, std::uint8_t(br.style), 0, a, z}});
}

// Borders as rules: none between the rows of a vertical merge.
void emit_cell_borders(const TableBuild &s, std::size_t r, const CellBox &b, RowLayout &row) {
    const float rh = s.heights[r];
    const float hl = counts(b.borders.left) ? fin(b.borders.left->width) / 2 : 0.0f;
    const float hr = counts(b.borders.right) ? fin(b.borders.right->width) / 2 : 0.0f;
    const float l = b.x, rr = b.x + b.width;
    if (counts(b.borders.top) && b.vmerge != VMerge::Continue)
        add_border_rule(row, *b.borders.top, {l - hl, 0}, {rr + hr, 0});
    bool next_continues = false;
    if (r + 1 < s.R)
        for (const auto &o : s.boxes[r + 1])
            if (o.col == b.col && o.vmerge == VMerge::Continue && b.vmerge != VMerge::None) next_continues = true;
    if (counts(b.borders.bottom) && !next_continues) add_border_rule(row, *b.borders.bottom, {l - hl, rh}, {rr + hr, rh});
    if (counts(b.borders.left)) add_border_rule(row, *b.borders.left, {l, 0}, {l, rh});
    if (counts(b.borders.right)) add_border_rule(row, *b.borders.right, {rr, 0}, {rr, rh});
}

// Second pass over one cell: its shading, its content aligned, its borders,
// its box and the part of the row that is the cell's.
void emit_cell_items(TableBuild &s, std::size_t r, std::size_t i, RowLayout &row, float &top_inset) {
    auto &b = s.boxes[r][i];
    const float rh = s.heights[r];
    const float ch = merged_cell_height(s, r, i);
    CellPart part;
    part.start = row.placed.size();
    if (b.vmerge != VMerge::Continue && b.shading)
        row.placed.push_back({Placed::Fill{*b.shading, b.x, 0, std::max(b.width, 0.0f), std::max(ch, 0.0f)}});
    const float content_top = b.top_space + b.margins[0];
    const float k = b.valign == VAlign::Center ? 0.5f : b.valign == VAlign::Bottom ? 1.0f : 0.0f;
    const float offset = b.turn == 0 ? align_horizontal_content(b, ch, content_top, k)
                                     : align_vertical_content(s, r, b, ch, content_top, k);
    part.content_at = std::uint32_t(row.placed.size() - part.start);
    part.content_n = std::uint32_t(std::min<std::size_t>(b.items.size(), UINT32_MAX));
    if (b.turn == 0) part.align = k, part.align_offset = offset;
    for (auto &it : b.items) row.placed.push_back(std::move(it));
    b.items.clear();
    emit_cell_borders(s, r, b, row);
    const float box_h = b.vmerge == VMerge::Continue ? rh : ch;
    const bool clipped = s.exact_rows[r] && b.needed > ch + eps;
    row.placed.push_back({Placed::TableBox{s.path, s.story, b.x, 0, std::max(b.width, 0.0f), std::max(box_h, 0.0f), r,
                                           b.cell, b.vmerge == VMerge::Continue, clipped}});
    part.end = row.placed.size();
    part.splittable = b.turn == 0 && b.vmerge != VMerge::Continue ? 1 : 0;
    part.content_top = content_top;
    part.rows = b.vmerge == VMerge::Restart ? std::uint32_t(std::min<std::size_t>(s.covers[r][i], UINT32_MAX)) : 1;
    const float last_bottom = r + 1 == s.R ? counted(b.borders.bottom) : 0.0f;
    part.content_bottom = offset + b.needed - s.largest_bottom[r] - last_bottom;
    const auto &rp = s.t.rows[r].props;
    const bool at_least = rp.height_rule == HeightRule::AtLeast && rp.height && std::isfinite(*rp.height);
    part.at_least = 1;
    part.min_height = at_least ? std::max(*rp.height, 0.0f) : 0.0f;
    top_inset = std::min(top_inset, content_top);
    row.bottom_inset = std::max(row.bottom_inset, s.largest_bottom[r] + last_bottom);
    if (r + 1 < s.R) row.fit_extra = std::max(row.fit_extra, counted(b.borders.bottom));
    row.cells.push_back(part);
}

// Second pass over a row: its height and every cell's items.
void emit_row_items(TableBuild &s, std::size_t r) {
    RowLayout &row = s.out.rows[r];
    row.height = s.heights[r];
    float top_inset = INFINITY;
    for (std::size_t i = 0; i < s.boxes[r].size(); ++i) emit_cell_items(s, r, i, row, top_inset);
    row.top_inset = std::isfinite(top_inset) ? top_inset : 0.0f;
    row.space_after = 0;
}

} // namespace

TableLayout layout_table(fields::FieldCtx &ctx, scribola_doc::StoryRef story, const Table &t, const Path &path,
                         std::uint32_t depth, float width) {
    TableLayout out;
    // A width that is no number counts as 18 pt: the columns would all be NaN.
    width = std::max(fin(width, 18.0f), 1.0f);
    const scribola_doc::Document *doc = ctx.document.get();
    std::optional<FoldedTableStyle> style;
    if (t.props.style && doc) style = doc->styles->table_style(*t.props.style);
    const FoldedTableStyle *st = style ? &*style : nullptr;
    const Grid g = grid_of(ctx, t, st, depth, width);
    out.x = g.x, out.width = g.total;
    TableBuild s(ctx, story, t, path, depth, st, g, out);
    for (std::size_t r = 0; r < s.R; ++r) lay_out_row_cells(s, r);
    settle_vertical_merges(s);
    out.rows.resize(s.R);
    for (std::size_t r = 0; r < s.R; ++r) emit_row_items(s, r);
    return out;
}

} // namespace scribola_layout::table
