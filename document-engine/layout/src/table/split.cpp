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
    return l.direction == 2 ? std::pair{l.y - w, l.y} : std::pair{l.y, l.y + w};
}

// The box of a record that carries one.
std::optional<std::array<float, 4>> box_of(const Placed &p) {
    if (const auto *o = std::get_if<Placed::Object>(&p.v)) return std::array{o->x, o->y, o->w, o->h};
    return std::nullopt;
}

} // namespace

std::optional<std::pair<RowLayout, RowLayout>> split_row(const RowLayout &row, float height) {
    if (!(height > 0) || !std::isfinite(height) || height >= row.height) return std::nullopt;
    const float inset = std::clamp(fin(row.top_inset), 0.0f, height);
    const float avail = height - inset;
    auto fits = [&](float bottom) { return bottom <= avail + eps; };
    std::size_t min_path = SIZE_MAX;
    for (const auto &p : row.placed)
        if (const auto *t = std::get_if<Placed::TableBox>(&p.v)) min_path = std::min(min_path, t->path.size());

    struct CellCut {
        std::optional<float> cut;
        std::vector<std::optional<std::uint64_t>> line_cut; // per item: first line for the next page
        float consumed = 0;
    };
    std::vector<CellCut> cuts(row.cells.size());
    bool anything_stays = false;
    std::optional<float> row_cut;
    for (std::size_t ci = 0; ci < row.cells.size(); ++ci) {
        const auto &cp = row.cells[ci];
        auto &cc = cuts[ci];
        const std::size_t s = std::min(cp.start, row.placed.size()), e = std::min(cp.end, row.placed.size());
        cc.line_cut.assign(e > s ? e - s : 0, std::nullopt);
        // The lowest bottom of the cell's upright pieces.
        float lowest = 0;
        for (std::size_t i = s; i < e; ++i)
            if (const auto *l = std::get_if<Placed::Lines>(&row.placed[i].v); l && l->direction == 0 && valid_lines(*l)) {
                const auto &L = l->layout->lines;
                lowest = std::max(lowest, l->y + L[l->end - 1].top + L[l->end - 1].height - L[l->first].top);
            }
        auto lower = [&](float v) { cc.cut = cc.cut ? std::min(*cc.cut, v) : v; };
        for (std::size_t i = s; i < e; ++i) {
            const auto &item = row.placed[i];
            if (const auto *l = std::get_if<Placed::Lines>(&item.v)) {
                if (!valid_lines(*l)) continue;
                const auto &L = l->layout->lines;
                const float top0 = L[l->first].top;
                if (l->direction != 0) {
                    const auto [a, b] = turned_span(*l);
                    if (fits(b)) anything_stays = true;
                    else lower(a);
                    continue;
                }
                auto bottom_of = [&](std::uint64_t k) {
                    float b = l->y + L[k].top + L[k].height - top0;
                    if (k + 1 == L.size() && l->end == L.size() && cp.at_least == 1 &&
                        l->y + L[l->end - 1].top + L[l->end - 1].height - top0 >= lowest - eps)
                        b = std::max(b, cp.min_height);
                    return b;
                };
                std::uint64_t cut = l->end;
                for (std::uint64_t k = l->first; k < l->end; ++k)
                    if (!fits(bottom_of(k))) {
                        cut = k;
                        break;
                    }
                if (cut == l->end) {
                    anything_stays = true;
                    continue;
                }
                const bool widows = l->layout->props.widow_control;
                if (widows && cut > l->first) {
                    if (L.size() - cut == 1 && cut > 0) --cut;
                    if (l->first == 0 && cut == 1) cut = 0;
                }
                // Orphan control would carry the whole paragraph although its
                // first line fits: the row is kept whole.
                if (widows && cut <= l->first && l->end - l->first > 1 && fits(bottom_of(l->first))) return std::nullopt;
                cc.line_cut[i - s] = cut;
                if (cut > l->first) anything_stays = true;
                lower(cut < L.size() ? l->y + L[cut].top - top0 : l->y);
            } else if (auto b = box_of(item)) {
                if (fits((*b)[1] + (*b)[3])) anything_stays = true;
                else lower((*b)[1]);
            } else if (const auto *t = std::get_if<Placed::TableBox>(&item.v)) {
                if (t->path.size() > min_path && t->y < height && t->y + t->h > height + eps) lower(height);
            }
        }
        if (cc.cut) row_cut = row_cut ? std::min(*row_cut, *cc.cut) : *cc.cut;
    }
    if (!anything_stays || !row_cut) return std::nullopt;
    float cont = 0, min_consumed = INFINITY;
    for (std::size_t ci = 0; ci < row.cells.size(); ++ci) {
        auto &cc = cuts[ci];
        const auto &cp = row.cells[ci];
        cc.consumed = std::max((cc.cut ? *cc.cut : *row_cut) - cp.content_top, 0.0f);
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
    cont = std::clamp(cont, 4.0f, std::max(row.height - min_consumed, 4.0f));

    RowLayout head, tail;
    head.height = height, head.top_inset = row.top_inset, head.space_after = 0;
    tail.height = cont, tail.top_inset = row.top_inset, tail.space_after = row.space_after;
    tail.bottom_inset = row.bottom_inset, tail.fit_extra = row.fit_extra;
    for (std::size_t ci = 0; ci < row.cells.size(); ++ci) {
        const auto &cp = row.cells[ci];
        const auto &cc = cuts[ci];
        const float shift_c = cc.consumed;
        CellPart np = cp;
        np.start = tail.placed.size();
        if (cp.at_least == 1) np.min_height = std::max(cp.min_height - shift_c, 0.0f);
        const std::size_t s = std::min(cp.start, row.placed.size()), e = std::min(cp.end, row.placed.size());
        auto shift_for = [&](float bottom) {
            return std::fabs(bottom - row.height) <= eps ? row.height - cont : shift_c;
        };
        for (std::size_t i = s; i < e; ++i) {
            const Placed &item = row.placed[i];
            if (const auto *l = std::get_if<Placed::Lines>(&item.v); l && valid_lines(*l)) {
                if (l->direction != 0) {
                    const auto [a, b] = turned_span(*l);
                    if (fits(b)) head.placed.push_back(item);
                    else {
                        Placed m = item;
                        m.offset(0, -shift_c);
                        tail.placed.push_back(std::move(m));
                    }
                    continue;
                }
                const auto cut = cc.line_cut[i - s];
                if (!cut) {
                    head.placed.push_back(item);
                    continue;
                }
                const auto &L = l->layout->lines;
                if (*cut > l->first) {
                    Placed h = item;
                    std::get<Placed::Lines>(h.v).end = *cut;
                    head.placed.push_back(std::move(h));
                }
                if (*cut < l->end) {
                    Placed n = item;
                    auto &nl = std::get<Placed::Lines>(n.v);
                    nl.first = *cut;
                    nl.y = l->y + (L[*cut].top - L[l->first].top) - shift_c;
                    tail.placed.push_back(std::move(n));
                }
            } else if (const auto *f = std::get_if<Placed::Fill>(&item.v)) {
                const float top = f->y, bottom = f->y + std::max(f->h, 0.0f);
                if (top < height) {
                    Placed h = item;
                    auto &hf = std::get<Placed::Fill>(h.v);
                    hf.h = std::max(std::min(bottom, height) - top, 0.0f);
                    head.placed.push_back(std::move(h));
                }
                if (bottom > height) {
                    const float sh = shift_for(bottom);
                    Placed n = item;
                    auto &nf = std::get<Placed::Fill>(n.v);
                    nf.y = std::max(top - sh, 0.0f);
                    nf.h = std::max(bottom - sh - nf.y, 0.0f);
                    tail.placed.push_back(std::move(n));
                }
            } else if (const auto *t = std::get_if<Placed::TableBox>(&item.v)) {
                const float top = t->y, bottom = t->y + std::max(t->h, 0.0f);
                if (top < height) {
                    Placed h = item;
                    auto &ht = std::get<Placed::TableBox>(h.v);
                    ht.h = std::max(std::min(bottom, height) - top, 0.0f);
                    head.placed.push_back(std::move(h));
                }
                if (bottom > height) {
                    const float sh = shift_for(bottom);
                    Placed n = item;
                    auto &nt = std::get<Placed::TableBox>(n.v);
                    nt.y = std::max(top - sh, 0.0f);
                    nt.h = std::max(bottom - sh - nt.y, 0.0f);
                    tail.placed.push_back(std::move(n));
                }
            } else if (const auto *r = std::get_if<Placed::Rule>(&item.v)) {
                const float y0 = std::min(r->from.second, r->to.second), y1 = std::max(r->from.second, r->to.second);
                if (y1 - y0 > eps) {
                    // A vertical segment is cut like a rectangle.
                    if (y0 < height) {
                        Placed h = item;
                        auto &hr = std::get<Placed::Rule>(h.v);
                        hr.from.second = y0, hr.to.second = std::min(y1, height);
                        head.placed.push_back(std::move(h));
                    }
                    if (y1 > height) {
                        const float sh = shift_for(y1);
                        Placed n = item;
                        auto &nr = std::get<Placed::Rule>(n.v);
                        nr.from.second = std::max(y0 - sh, 0.0f), nr.to.second = y1 - sh;
                        tail.placed.push_back(std::move(n));
                    }
                } else if (y0 <= eps) {
                    head.placed.push_back(item);
                } else if (y0 >= row.height - eps) {
                    Placed h = item;
                    auto &hr = std::get<Placed::Rule>(h.v);
                    hr.from.second = hr.to.second = height;
                    head.placed.push_back(std::move(h));
                    Placed n = item;
                    auto &nr = std::get<Placed::Rule>(n.v);
                    nr.from.second = nr.to.second = y0 - row.height + cont;
                    tail.placed.push_back(std::move(n));
                } else if (y0 <= height) {
                    head.placed.push_back(item);
                } else {
                    Placed n = item;
                    n.offset(0, -shift_c);
                    tail.placed.push_back(std::move(n));
                }
            } else if (auto b = box_of(item)) {
                if (fits((*b)[1] + (*b)[3])) head.placed.push_back(item);
                else {
                    Placed n = item;
                    n.offset(0, -shift_c);
                    tail.placed.push_back(std::move(n));
                }
            } else {
                head.placed.push_back(item);
            }
        }
        np.end = tail.placed.size();
        tail.cells.push_back(np);
    }
    return std::pair{std::move(head), std::move(tail)};
}

} // namespace scribola_layout::table
