// The split of a laid-out table row at a page break: the cut runs between
// text lines of the cells' paragraphs, keeps widow and orphan control, and
// never goes through an object that cannot be divided.
#include "scribola_layout/table.hpp"
#include "util.hpp"

#include <algorithm>
#include <cmath>

namespace scribola_layout::table {
namespace {


bool valid_lines(const Placed::Lines &l) {
    return l.layout && l.first < l.end && l.end <= l.layout->lines.size();
}

// The extent of a turned piece: its widest line.
float turned_extent(const Placed::Lines &l) {
    float w = 0;
    for (std::uint64_t i = l.first; i < l.end; ++i) {
        const auto &ln = l.layout->lines[i];
        const float lw = ln.positions.empty() ? ln.x_end - ln.x_start : ln.positions.back();
        w = std::max(w, fin(lw));
    }
    return w;
}
// Top and bottom of a turned piece.
std::pair<float, float> turned_span(const Placed::Lines &l) {
    const float w = turned_extent(l);
    return l.turn == 2 ? std::pair{l.y - w, l.y} : std::pair{l.y, l.y + w};
}

// The box of a record that carries one.
std::optional<std::array<float, 4>> box_of(const Placed &p) {
    if (const auto *o = std::get_if<Placed::Object>(&p.v)) return std::array{o->x, o->y, o->w, o->h};
    return std::nullopt;
}


// What the search for the cut found in one cell.
struct SplitCellCut {
    std::optional<float> cut;
    std::vector<std::optional<std::uint64_t>> line_cut; // per item: first line for the next page
    float consumed = 0;
};

// A row being split at a height: the room above the cut, each cell's cut, the
// row's highest cut and the height of what goes on to the next page.
struct RowSplit {
    RowSplit(const RowLayout &r, float h)
        : row(r), height(h), avail(h - std::clamp(fin(r.top_inset), 0.0f, h)), cuts(r.cells.size()) {
        for (const auto &p : row.placed)
            if (const auto *t = std::get_if<Placed::TableBox>(&p.v)) min_path = std::min(min_path, t->path.size());
    }

    const RowLayout &row;
    float height;
    float avail;                     // the room below the row's top inset
    std::size_t min_path = SIZE_MAX; // the depth of the row's own cell boxes
    std::vector<SplitCellCut> cuts;
    bool anything_stays = false;
    float row_cut = INFINITY; // the lowest cell cut; none while infinite
    float cont = 0; // the height of the row's continuation

    bool fits(float bottom) const { return bottom <= avail + eps; }
    std::pair<std::size_t, std::size_t> items_of(const CellPart &cp) const {
        return {std::min(cp.start, row.placed.size()), std::min(cp.end, row.placed.size())};
    }
};

void lower_cell_cut(SplitCellCut &cc, float v) { cc.cut = cc.cut ? std::min(*cc.cut, v) : v; }

// The lowest bottom of the cell's upright pieces.
float lowest_upright_bottom(const RowLayout &row, std::size_t start, std::size_t end) {
    float lowest = 0;
    for (std::size_t i = start; i < end; ++i)
        if (const auto *l = std::get_if<Placed::Lines>(&row.placed[i].v); l && l->turn == 0 && valid_lines(*l)) {
            const auto &L = l->layout->lines;
            lowest = std::max(lowest, l->y + L[l->end - 1].top + L[l->end - 1].height - L[l->first].top);
        }
    return lowest;
}

// The first line of an upright piece that does not fit, moved by widow and
// orphan control; false when orphan control keeps the whole row together.
bool cut_upright_lines(RowSplit &s, const CellPart &cp, SplitCellCut &cc, std::size_t k_item,
                       const Placed::Lines &l, float lowest) {
    const auto &L = l.layout->lines;
    const float top0 = L[l.first].top;
    auto bottom_of = [&](std::uint64_t k) {
        float b = l.y + L[k].top + L[k].height - top0;
        if (k + 1 == L.size() && l.end == L.size() && cp.at_least == 1 &&
            l.y + L[l.end - 1].top + L[l.end - 1].height - top0 >= lowest - eps)
            b = std::max(b, cp.min_height);
        return b;
    };
    std::uint64_t cut = l.end;
    for (std::uint64_t k = l.first; k < l.end; ++k)
        if (!s.fits(bottom_of(k))) {
            cut = k;
            break;
        }
    if (cut == l.end) {
        s.anything_stays = true;
        return true;
    }
    const bool widows = l.layout->props.widow_control;
    if (widows && cut > l.first) {
        if (L.size() - cut == 1 && cut > 0) --cut;
        if (l.first == 0 && cut == 1) cut = 0;
    }
    // Orphan control would carry the whole paragraph although its
    // first line fits: the row is kept whole.
    if (widows && cut <= l.first && l.end - l.first > 1 && s.fits(bottom_of(l.first))) return false;
    cc.line_cut[k_item] = cut;
    if (cut > l.first) s.anything_stays = true;
    lower_cell_cut(cc, cut < L.size() ? l.y + L[cut].top - top0 : l.y);
    return true;
}

// Where one cell is cut: above the first line, object or nested cell box
// that does not fit; false when the row must be kept whole.
bool find_cell_cut(RowSplit &s, std::size_t ci) {
    const auto &cp = s.row.cells[ci];
    auto &cc = s.cuts[ci];
    const auto [start, end] = s.items_of(cp);
    cc.line_cut.assign(end > start ? end - start : 0, std::nullopt);
    const float lowest = lowest_upright_bottom(s.row, start, end);
    for (std::size_t i = start; i < end; ++i) {
        const auto &item = s.row.placed[i];
        if (const auto *l = std::get_if<Placed::Lines>(&item.v)) {
            if (!valid_lines(*l)) continue;
            if (l->turn != 0) {
                const auto [a, b] = turned_span(*l);
                if (s.fits(b)) s.anything_stays = true;
                else lower_cell_cut(cc, a);
                continue;
            }
            if (!cut_upright_lines(s, cp, cc, i - start, *l, lowest)) return false;
        } else if (item.line_held()) {
            continue; // its line decides
        } else if (auto b = box_of(item)) {
            if (s.fits((*b)[1] + (*b)[3])) s.anything_stays = true;
            else lower_cell_cut(cc, (*b)[1]);
        } else if (const auto *t = std::get_if<Placed::TableBox>(&item.v)) {
            if (t->path.size() > s.min_path && t->y < s.height && t->y + t->h > s.height + eps)
                lower_cell_cut(cc, s.height);
        }
    }
    if (cc.cut) s.row_cut = std::min(s.row_cut, *cc.cut);
    return true;
}

// What each cell gives up above the cut, and the continuation's height.
void settle_continuation_height(RowSplit &s) {
    const RowLayout &row = s.row;
    float cont = 0, min_consumed = INFINITY;
    for (std::size_t ci = 0; ci < row.cells.size(); ++ci) {
        auto &cc = s.cuts[ci];
        const auto &cp = row.cells[ci];
        cc.consumed = std::max((cc.cut ? *cc.cut : s.row_cut) - cp.content_top, 0.0f);
        min_consumed = std::min(min_consumed, cc.consumed);
        if (cc.cut) {
            // What is left of the cell below the cut: the row's height less
            // what stays, and never below a minimum the row sets. (The minimum
            // alone would shrink a row without a set height to a sliver and
            // its remaining text would run over the rows below.)
            const float remaining =
                cp.at_least == 0 ? row.height : std::max(row.height, row.top_inset + cp.min_height);
            cont = std::max(cont, remaining - cc.consumed);
        }
    }
    if (!std::isfinite(min_consumed)) min_consumed = 0;
    s.cont = std::clamp(cont, 4.0f, std::max(row.height - min_consumed, 4.0f));
}

// A piece that ends at the row's bottom ends at the continuation's.
float tail_shift(const RowSplit &s, float shift_c, float bottom) {
    return std::fabs(bottom - s.row.height) <= eps ? s.row.height - s.cont : shift_c;
}

void move_to_tail(const Placed &item, float shift_c, RowLayout &tail) {
    Placed n = item;
    n.offset(0, -shift_c);
    tail.placed.push_back(std::move(n));
}

// Lines go above or below the cut as found; a turned piece whole.
void divide_lines(const RowSplit &s, const SplitCellCut &cc, std::size_t k_item, const Placed &item,
                  const Placed::Lines &l, RowLayout &head, RowLayout &tail) {
    const float shift_c = cc.consumed;
    if (l.turn != 0) {
        const auto [a, b] = turned_span(l);
        if (s.fits(b)) head.placed.push_back(item);
        else move_to_tail(item, shift_c, tail);
        return;
    }
    const auto cut = cc.line_cut[k_item];
    if (!cut) {
        head.placed.push_back(item);
        return;
    }
    const auto &L = l.layout->lines;
    if (*cut > l.first) {
        Placed h = item;
        std::get<Placed::Lines>(h.v).end = *cut;
        head.placed.push_back(std::move(h));
    }
    if (*cut < l.end) {
        Placed n = item;
        auto &nl = std::get<Placed::Lines>(n.v);
        nl.first = *cut;
        nl.y = l.y + (L[*cut].top - L[l.first].top) - shift_c;
        tail.placed.push_back(std::move(n));
    }
}

// A fill or a cell box is cut like a rectangle.
template <class Rect>
void divide_rect(const RowSplit &s, float shift_c, const Placed &item, const Rect &rect, RowLayout &head,
                 RowLayout &tail) {
    const float top = rect.y, bottom = rect.y + std::max(rect.h, 0.0f);
    if (top < s.height) {
        Placed h = item;
        auto &hr = std::get<Rect>(h.v);
        hr.h = std::max(std::min(bottom, s.height) - top, 0.0f);
        head.placed.push_back(std::move(h));
    }
    if (bottom > s.height) {
        const float sh = tail_shift(s, shift_c, bottom);
        Placed n = item;
        auto &nr = std::get<Rect>(n.v);
        nr.y = std::max(top - sh, 0.0f);
        nr.h = std::max(bottom - sh - nr.y, 0.0f);
        tail.placed.push_back(std::move(n));
    }
}

// A vertical rule is cut like a rectangle; a horizontal one stays above,
// goes below, or at the row's bottom is drawn at both bottoms.
void divide_rule(const RowSplit &s, float shift_c, const Placed &item, const Placed::Rule &r, RowLayout &head,
                 RowLayout &tail) {
    const float height = s.height;
    const float y0 = std::min(r.from.second, r.to.second), y1 = std::max(r.from.second, r.to.second);
    if (y1 - y0 > eps) {
        if (y0 < height) {
            Placed h = item;
            auto &hr = std::get<Placed::Rule>(h.v);
            hr.from.second = y0, hr.to.second = std::min(y1, height);
            head.placed.push_back(std::move(h));
        }
        if (y1 > height) {
            const float sh = tail_shift(s, shift_c, y1);
            Placed n = item;
            auto &nr = std::get<Placed::Rule>(n.v);
            nr.from.second = std::max(y0 - sh, 0.0f), nr.to.second = y1 - sh;
            tail.placed.push_back(std::move(n));
        }
    } else if (y0 <= eps) {
        head.placed.push_back(item);
    } else if (y0 >= s.row.height - eps) {
        Placed h = item;
        auto &hr = std::get<Placed::Rule>(h.v);
        hr.from.second = hr.to.second = height;
        head.placed.push_back(std::move(h));
        Placed n = item;
        auto &nr = std::get<Placed::Rule>(n.v);
        nr.from.second = nr.to.second = y0 - s.row.height + s.cont;
        tail.placed.push_back(std::move(n));
    } else if (y0 <= height) {
        head.placed.push_back(item);
    } else {
        move_to_tail(item, shift_c, tail);
    }
}

// One item of a cell put above the cut, below it, or cut in two.
void divide_item(const RowSplit &s, const SplitCellCut &cc, std::size_t k, const Placed &item, RowLayout &head,
                 RowLayout &tail) {
    const float shift_c = cc.consumed;
    if (const auto *l = std::get_if<Placed::Lines>(&item.v); l && valid_lines(*l)) {
        divide_lines(s, cc, k, item, *l, head, tail);
    } else if (const auto *f = std::get_if<Placed::Fill>(&item.v)) {
        divide_rect(s, shift_c, item, *f, head, tail);
    } else if (const auto *t = std::get_if<Placed::TableBox>(&item.v)) {
        divide_rect(s, shift_c, item, *t, head, tail);
    } else if (const auto *r = std::get_if<Placed::Rule>(&item.v)) {
        divide_rule(s, shift_c, item, *r, head, tail);
    } else if (auto b = box_of(item)) {
        if (s.fits((*b)[1] + (*b)[3])) head.placed.push_back(item);
        else move_to_tail(item, shift_c, tail);
    } else {
        head.placed.push_back(item);
    }
}

// One cell's items shared out between head and tail.
void divide_cell_items(const RowSplit &s, std::size_t ci, RowLayout &head, RowLayout &tail) {
    const auto &cp = s.row.cells[ci];
    const auto &cc = s.cuts[ci];
    CellPart np = cp;
    np.start = tail.placed.size();
    if (cp.at_least == 1) np.min_height = std::max(cp.min_height - cc.consumed, 0.0f);
    const auto [start, end] = s.items_of(cp);
    // The content's records stand together: the tail's run of them.
    std::size_t content_from = SIZE_MAX, content_to = 0;
    for (std::size_t i = start; i < end; ++i) {
        const std::size_t before = tail.placed.size(), k = i - start;
        divide_item(s, cc, k, s.row.placed[i], head, tail);
        if (k >= cp.content_at && k - cp.content_at < cp.content_n && tail.placed.size() > before)
            content_from = std::min(content_from, before), content_to = tail.placed.size();
    }
    np.end = tail.placed.size();
    const bool any = content_from != SIZE_MAX;
    np.content_at = any ? std::uint32_t(content_from - np.start) : 0;
    np.content_n = any ? std::uint32_t(content_to - content_from) : 0;
    np.align_offset = 0;
    tail.cells.push_back(np);
}

// A merged cell's lines that stay above the cut: where widow and orphan
// control would keep the cell whole, none of them.
void cut_merged_lines(RowSplit &s) {
    if (find_cell_cut(s, 0)) return;
    const auto &cp = s.row.cells[0];
    auto &cc = s.cuts[0];
    const auto [start, end] = s.items_of(cp);
    for (std::size_t i = start; i < end; ++i)
        if (const auto *l = std::get_if<Placed::Lines>(&s.row.placed[i].v); l && l->turn == 0 && valid_lines(*l))
            cc.line_cut[i - start] = l->first;
    cc.cut = cp.content_top;
}

// A cell of one row whose content vertical alignment moved down.
bool aligned_down(const CellPart &cp) { return cp.align_offset > eps && cp.rows == 1 && cp.splittable == 1; }

std::pair<std::size_t, std::size_t> content_of(const RowLayout &row, const CellPart &cp) {
    const std::size_t end = std::min(cp.end, row.placed.size());
    const std::size_t a = std::min(cp.start + cp.content_at, end);
    return {a, std::min(a + cp.content_n, end)};
}

void shift_content(RowLayout &row, CellPart &cp, float dy) {
    const auto [a, b] = content_of(row, cp);
    for (std::size_t i = a; i < b; ++i) row.placed[i].offset(0, dy);
    cp.align_offset += dy;
}

// The row with every cell's content at the cell's top.
RowLayout from_tops(const RowLayout &row) {
    RowLayout top = row;
    for (auto &cp : top.cells)
        if (aligned_down(cp)) shift_content(top, cp, -cp.align_offset);
    return top;
}

// The continuation's cells aligned in its own height, as whole cells are.
void align_in_height(RowLayout &tail) {
    for (auto &cp : tail.cells) {
        if (!(cp.align > 0) || cp.rows != 1 || cp.splittable != 1) continue;
        const auto [a, b] = content_of(tail, cp);
        if (a == b) continue;
        float low = std::max(cp.content_top, lowest_upright_bottom(tail, a, b));
        for (std::size_t i = a; i < b; ++i) {
            const Placed &p = tail.placed[i];
            if (const auto *f = std::get_if<Placed::Fill>(&p.v)) {
                low = std::max(low, f->y + f->h);
            } else if (const auto *t = std::get_if<Placed::TableBox>(&p.v)) {
                low = std::max(low, t->y + t->h);
            } else if (auto box = box_of(p)) {
                low = std::max(low, (*box)[1] + (*box)[3]);
            }
        }
        const float free = tail.height - std::max(fin(tail.bottom_inset), 0.0f) - fin(low);
        if (free * cp.align > eps) shift_content(tail, cp, free * cp.align);
    }
}

std::optional<std::pair<RowLayout, RowLayout>> split_from_tops(const RowLayout &row, float height) {
    RowSplit s(row, height);
    for (std::size_t ci = 0; ci < row.cells.size(); ++ci)
        if (!find_cell_cut(s, ci)) return std::nullopt;
    if (!s.anything_stays || std::isinf(s.row_cut)) return std::nullopt;
    settle_continuation_height(s);
    RowLayout head, tail;
    head.height = height, head.top_inset = row.top_inset, head.space_after = 0;
    tail.height = s.cont, tail.top_inset = row.top_inset, tail.space_after = row.space_after;
    tail.bottom_inset = row.bottom_inset, tail.fit_extra = row.fit_extra;
    for (std::size_t ci = 0; ci < row.cells.size(); ++ci) divide_cell_items(s, ci, head, tail);
    align_in_height(tail);
    return std::pair{std::move(head), std::move(tail)};
}

} // namespace

std::pair<RowLayout, RowLayout> split_merged_cell(const RowLayout &cell, float height) {
    RowSplit s(cell, std::max(height, 0.0f));
    // Its lines stay where they end above the cell's bottom margin there.
    s.avail = s.height - std::clamp(fin(cell.bottom_inset), 0.0f, s.height);
    RowLayout head, tail;
    head.height = s.height, head.top_inset = cell.top_inset;
    tail.height = std::max(cell.height - s.height, 0.0f), tail.top_inset = cell.top_inset;
    tail.bottom_inset = cell.bottom_inset, tail.fit_extra = cell.fit_extra, tail.space_after = cell.space_after;
    if (cell.cells.empty()) return {std::move(head), std::move(tail)};
    cut_merged_lines(s);
    s.cont = tail.height;
    const auto &cp = cell.cells[0];
    const auto &cc = s.cuts[0];
    // The text below the cut starts the rest at the cell's top margin; the
    // boxes go on for the rows that are left.
    const float consumed = cc.cut ? std::max(*cc.cut - cp.content_top, 0.0f) : s.height;
    CellPart np = cp;
    np.start = 0;
    const auto [start, end] = s.items_of(cp);
    for (std::size_t i = start; i < end; ++i) {
        const Placed &item = cell.placed[i];
        if (const auto *l = std::get_if<Placed::Lines>(&item.v); l && valid_lines(*l)) {
            SplitCellCut at = cc;
            at.consumed = consumed;
            divide_lines(s, at, i - start, item, *l, head, tail);
        } else if (const auto *f = std::get_if<Placed::Fill>(&item.v)) {
            divide_rect(s, s.height, item, *f, head, tail);
        } else if (const auto *t = std::get_if<Placed::TableBox>(&item.v)) {
            divide_rect(s, s.height, item, *t, head, tail);
        } else if (const auto b = box_of(item); b && !s.fits((*b)[1] + (*b)[3])) {
            move_to_tail(item, consumed, tail);
        } else {
            head.placed.push_back(item);
        }
    }
    np.end = tail.placed.size();
    tail.cells.push_back(np);
    // The rest is at least as high as its text needs; boxes that reached the
    // cell's foot reach the new one.
    const float need = lowest_upright_bottom(tail, 0, tail.placed.size()) +
                       std::max(fin(cell.bottom_inset), 0.0f);
    if (need > tail.height + eps) {
        for (auto &item : tail.placed) {
            float *h = nullptr, y = 0;
            if (auto *f = std::get_if<Placed::Fill>(&item.v)) h = &f->h, y = f->y;
            else if (auto *t = std::get_if<Placed::TableBox>(&item.v)) h = &t->h, y = t->y;
            if (h && std::fabs(y + *h - tail.height) <= eps) *h = need - y;
        }
        tail.height = need;
    }
    CellPart hp = cp;
    hp.start = 0, hp.end = head.placed.size();
    head.cells.push_back(hp);
    return {std::move(head), std::move(tail)};
}

std::optional<std::pair<RowLayout, RowLayout>> clip_row(const RowLayout &row, float height, float rest) {
    if (!(height > 0) || !std::isfinite(height) || height >= row.height) return std::nullopt;
    RowSplit s(row, height);
    for (std::size_t ci = 0; ci < row.cells.size(); ++ci)
        if (!find_cell_cut(s, ci) || s.cuts[ci].cut) return std::nullopt;
    s.cont = std::max(rest, 4.0f);
    RowLayout head, tail;
    head.height = height, head.top_inset = row.top_inset, head.space_after = 0;
    tail.height = s.cont, tail.top_inset = row.top_inset, tail.space_after = row.space_after;
    tail.bottom_inset = row.bottom_inset, tail.fit_extra = row.fit_extra;
    for (std::size_t ci = 0; ci < row.cells.size(); ++ci) {
        s.cuts[ci].consumed = height;
        divide_cell_items(s, ci, head, tail);
    }
    return std::pair{std::move(head), std::move(tail)};
}

std::optional<std::pair<RowLayout, RowLayout>> split_row(const RowLayout &row, float height) {
    if (!(height > 0) || !std::isfinite(height) || height >= row.height) return std::nullopt;
    // A row cut by a page break sets its cells' content from their tops on
    // this page; the continuation aligns what it takes in its own height.
    if (std::any_of(row.cells.begin(), row.cells.end(), aligned_down)) return split_from_tops(from_tops(row), height);
    return split_from_tops(row, height);
}

} // namespace scribola_layout::table
