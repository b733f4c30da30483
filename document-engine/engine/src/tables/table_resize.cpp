// Sizing the table at the caret without a mouse: AutoFit, distributing
// columns and rows, exact column widths and row heights, the default cell
// margins and the border painter.
#include "tables/table_resize.hpp"

#include <algorithm>

#include "core_base/text.hpp"
#include <cmath>

#include "page/handlers.hpp"
#include "scribola_engine/page_layout.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_engine/table_cmds.hpp"
#include "scribola_layout/table.hpp"
#include "tables/ops.hpp"
#include "tables/table_draw.hpp"
#include "scribola_engine/table_drag.hpp"

namespace scribola_engine::cmd::table {

float text_width(const Session& s) {
    const auto sections = s.document.sections();
    const std::size_t k = page::section_index_of_focus(s);
    if (k >= sections.size() || !sections[k].second)
        return 468;
    const auto& sp = *sections[k].second;
    return std::max(18.0f, sp.page_w - sp.margin_left - sp.margin_right - sp.gutter);
}

} // namespace scribola_engine::cmd::table

namespace scribola_engine::cmd::handlers {

using scribola_doc::Table;
using scribola_doc::table::HeightRule;

namespace {

struct Sized {
    table::CaretPlace at;
    Table* t = nullptr;
};

core_base::Result<Sized, CmdError> size_borrow(Session& s) {
    auto at = table::caret_place(s);
    if (!at)
        return core_base::err(table::not_in_table(s));
    SEVO_TRY(Table * t, table::borrow_table(s, *at));
    return Sized{*at, t};
}

CmdResult size_done(Session& s, const table::CaretPlace& at) {
    auto m = table::mark_table_changed(s, at.table);
    if (!m)
        return std::move(m).take_err();
    return sel_result(s);
}

core_base::Result<float, CmdError> finite_number(const jsonkit::Value& args, std::string_view key) {
    auto v = p::f32(args, key);
    if (!v || !std::isfinite(*v))
        return core_base::err(CmdError::bad_params(core_base::text::fill("`{}` (number) is required", {key})));
    return *v;
}

} // namespace

CmdResult table_autofit(Session& s, const jsonkit::Value& args) {
    const std::string mode(p::str(args, "mode").value_or("window"));
    const float width = table::text_width(s);
    auto at = table::caret_place(s);
    if (!at)
        return core_base::err(table::not_in_table(s));
    if (mode == "contents") {
        const auto* block = s.document.block(at->story, at->table);
        const Table* current = block ? block->table() : nullptr;
        if (!current)
            return core_base::err(table::not_in_table(s));
        float indent = current->props.indent && std::isfinite(*current->props.indent)
                           ? std::max(0.0f, *current->props.indent)
                           : 0.0f;
        const float available = std::max(72.0f, width - indent);
        auto widths = scribola_layout::table::autofit_widths(
            scribola_layout::table::measure_table_columns(s.document, *current), available);
        for (float& w : widths)
            w = std::isfinite(w) ? std::max(w, 6.0f) : 6.0f;
        SEVO_TRY(auto b, size_borrow(s));
        b.t->props.fixed = false;
        b.t->props.width.reset();
        b.t->props.width_pct.reset();
        b.t->grid = std::move(widths);
        table::fit_cells_to_grid(*b.t);
        return size_done(s, b.at);
    }
    SEVO_TRY(auto b, size_borrow(s));
    if (mode == "fixed") {
        b.t->props.fixed = true;
        return size_done(s, b.at);
    }
    b.t->props.fixed = false;
    b.t->props.width_pct = 100.0f;
    if (!b.t->grid.empty()) {
        const float each = width / float(b.t->grid.size());
        for (float& w : b.t->grid)
            w = each;
    }
    table::fit_cells_to_grid(*b.t);
    return size_done(s, b.at);
}

CmdResult table_distribute_columns(Session& s, const jsonkit::Value&) {
    SEVO_TRY(auto b, size_borrow(s));
    if (!b.t->grid.empty()) {
        float sum = 0;
        for (float w : b.t->grid)
            sum += w;
        const float each = sum / float(b.t->grid.size());
        for (float& w : b.t->grid)
            w = each;
    }
    table::fit_cells_to_grid(*b.t);
    return size_done(s, b.at);
}

CmdResult table_distribute_rows(Session& s, const jsonkit::Value&) {
    SEVO_TRY(auto b, size_borrow(s));
    float height = 18;
    for (const auto& r : b.t->rows)
        if (r.props.height && std::isfinite(*r.props.height))
            height = std::max(height, *r.props.height);
    for (auto& r : b.t->rows)
        r.props.height = height;
    return size_done(s, b.at);
}

CmdResult table_column_width(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(float width, finite_number(args, "width"));
    width = std::clamp(width, 6.0f, 1584.0f);
    const auto cells = table::selected_cells(s);
    SEVO_TRY(auto b, size_borrow(s));
    std::vector<std::uint32_t> cols;
    // A pair past the last cell of a short row names the grid column after
    // that row's cells.
    for (auto [r, c] : cells)
        if (r < b.t->rows.size())
            cols.push_back(table::grid_start(*b.t, r, c));
    std::sort(cols.begin(), cols.end());
    cols.erase(std::unique(cols.begin(), cols.end()), cols.end());
    bool any = false;
    for (auto c : cols)
        if (c < b.t->grid.size()) {
            b.t->grid[c] = width;
            any = true;
        }
    if (any) {
        b.t->props.width.reset();
        b.t->props.width_pct.reset();
        table::fit_cells_to_grid(*b.t);
    }
    return size_done(s, b.at);
}

CmdResult table_row_height(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(float height, finite_number(args, "height"));
    height = std::clamp(height, 1.0f, 1584.0f);
    HeightRule rule = HeightRule::AtLeast;
    if (auto r = p::str(args, "rule")) {
        if (*r == "exact")
            rule = HeightRule::Exact;
        else if (*r != "atLeast")
            return core_base::err(CmdError::bad_params("unknown height rule `" + std::string(*r) + "`"));
    }
    const auto cells = table::selected_cells(s);
    SEVO_TRY(auto b, size_borrow(s));
    std::optional<std::uint32_t> last;
    for (auto [r, c] : cells) {
        if (last && *last == r)
            continue;
        last = r;
        if (r < b.t->rows.size()) {
            b.t->rows[r].props.height = height;
            b.t->rows[r].props.height_rule = rule;
        }
    }
    return size_done(s, b.at);
}

CmdResult table_cell_margins(Session& s, const jsonkit::Value& args) {
    auto at = table::caret_place(s);
    if (!at)
        return core_base::err(CmdError{CmdError::Kind::Unavailable, "not in a table"});
    const auto* block = s.document.block(at->story, at->table);
    const Table* current = block ? block->table() : nullptr;
    if (!current)
        return core_base::err(CmdError::failed("no table"));
    // Sides not given keep what the table shows now.
    std::array<float, 4> m = current->props.cell_margins
                                 ? *current->props.cell_margins
                                 : scribola_layout::table::cell_margins(s.document, *current, SIZE_MAX, SIZE_MAX);
    static constexpr std::string_view keys[4] = {"top", "left", "bottom", "right"};
    for (std::size_t i = 0; i < 4; ++i)
        if (auto v = p::f32(args, keys[i]); v && std::isfinite(*v))
            m[i] = *v;
    // The sides kept are held to the same bounds as the ones given.
    for (float& v : m)
        v = std::clamp(v, 0.0f, 144.0f);
    SEVO_TRY(auto b, size_borrow(s));
    b.t->props.cell_margins = m;
    return size_done(s, b.at);
}

CmdResult table_border_painter(Session& s, const jsonkit::Value& args) {
    jsonkit::Object forwarded;
    forwarded.push("kind", jsonkit::Value(std::string(p::str(args, "kind").value_or("all"))));
    forwarded.push("width", jsonkit::Value(double(p::f32(args, "width").value_or(0.5f))));
    if (const auto color = p::str(args, "color"))
        forwarded.push("color", jsonkit::Value(std::string(*color)));
    else
        forwarded.push("color", jsonkit::Value());
    // Through the dispatcher, so that the borders command's own checks apply.
    return s.run("table.borders", jsonkit::Value(std::move(forwarded)));
}

} // namespace scribola_engine::cmd::handlers

// ---- resizing by dragging a border or the corner handle ----

namespace scribola_engine::cmd::table_resize {

namespace td = table_draw;
using scribola_doc::StoryRef;
using scribola_doc::Table;

namespace {

// The page's picture of one table, its edges and drawn rows: a resize target
// copies what it needs of it.
std::optional<DrawnTable> geometry(const scribola_doc::Document& d, const StoryRef& story,
                                   const std::vector<std::uint32_t>& path, const std::vector<td::PlacedCell>& cells) {
    const auto* block = d.block(story, scribola_doc::Path(std::vector<std::uint32_t>(path)));
    const Table* t = block ? block->table() : nullptr;
    if (!t)
        return std::nullopt;
    const std::uint32_t W = table::grid_width(*t);
    std::vector<const td::PlacedCell*> pieces;
    for (const auto& c : cells)
        if (c.story == story && c.path == path)
            pieces.push_back(&c);
    if (pieces.empty() || W == 0 || W > 63)
        return std::nullopt;
    std::vector<std::optional<float>> slots(W + 1);
    DrawnTable g{story, path, {}, {}, false};
    for (const auto* p : pieces) {
        const std::uint32_t s = p->row < t->rows.size() ? table::grid_start(*t, p->row, p->cell) : 0;
        std::uint32_t e = p->row < t->rows.size() && p->cell < t->rows[p->row].cells.size()
                              ? s + table::effective_span(t->rows[p->row].cells[p->cell])
                              : s + 1;
        e = std::min(e, W);
        if (s <= W && !slots[s])
            slots[s] = p->x;
        if (!slots[e])
            slots[e] = p->x + p->w;
        auto it = std::find_if(g.rows.begin(), g.rows.end(), [&](const DrawnRow& r) { return r.row == p->row; });
        if (it != g.rows.end()) {
            it->top = std::min(it->top, p->y);
            it->bottom = std::min(it->bottom, p->y + p->h);
            it->lines.insert(it->lines.end(), {s, e});
        } else {
            g.rows.push_back({std::uint32_t(p->row), p->y, p->y + p->h, {s, e}});
        }
    }
    if (!slots[0] || !slots[W])
        return std::nullopt;
    auto weight = [&](std::size_t j) {
        const bool own = t->grid.size() == W && std::isfinite(t->grid[j]) && t->grid[j] > 0;
        return own ? t->grid[j] : 1.0f;
    };
    std::size_t k = 0;
    float kv = *slots[0];
    for (std::size_t i = 0; i <= W; ++i) {
        float v = 0;
        if (slots[i]) {
            v = *slots[i];
        } else {
            std::size_t n = i + 1;
            while (!slots[n])
                ++n;
            float part = 0, whole = 0;
            for (std::size_t j = k; j < i; ++j)
                part += weight(j);
            for (std::size_t j = k; j < n; ++j)
                whole += weight(j);
            v = kv + (*slots[n] - kv) * (whole > 0 ? part / whole : 0);
        }
        if (!g.edges.empty())
            v = std::max(v, g.edges.back());
        if (slots[i]) {
            k = i;
            kv = v;
        }
        g.edges.push_back(v);
    }
    for (auto& r : g.rows) {
        std::sort(r.lines.begin(), r.lines.end());
        r.lines.erase(std::unique(r.lines.begin(), r.lines.end()), r.lines.end());
    }
    DrawnTable sorted = std::move(g);
    std::stable_sort(sorted.rows.begin(), sorted.rows.end(),
                     [](const DrawnRow& a, const DrawnRow& b) { return a.row < b.row; });
    for (std::size_t i = 0; i + 1 < sorted.rows.size(); ++i)
        if (sorted.rows[i + 1].row == sorted.rows[i].row + 1 && sorted.rows[i + 1].top < sorted.rows[i].bottom)
            sorted.rows[i].bottom = std::max(sorted.rows[i + 1].top, sorted.rows[i].top);
    sorted.ends_here = !sorted.rows.empty() && sorted.rows.back().row + 1 == t->rows.size();
    return sorted;
}

} // namespace

std::vector<DrawnTable> tables_on_page(const scribola_doc::Document& d, const std::vector<td::PlacedCell>& cells) {
    std::vector<std::pair<StoryRef, std::vector<std::uint32_t>>> groups;
    for (const auto& c : cells)
        if (std::none_of(groups.begin(), groups.end(),
                         [&](const auto& g) { return g.first == c.story && g.second == c.path; }))
            groups.push_back({c.story, c.path});
    std::vector<DrawnTable> out;
    for (const auto& [story, path] : groups)
        if (auto g = geometry(d, story, path, cells))
            out.push_back(std::move(*g));
    return out;
}

void offer_resize_candidate(float tolerance, std::optional<ResizeCandidate>& best, std::size_t depth,
                            ResizeTarget::Kind kind, std::size_t index, const DrawnTable& table, float distance) {
    if (!(distance <= tolerance))
        return;
    if (best && !(distance < best->distance - 0.01f ||
                  (std::fabs(distance - best->distance) <= 0.01f && depth > best->depth)))
        return;
    ResizeTarget r;
    r.kind = kind;
    r.index = index;
    r.path = table.path;
    r.bounds = table.edges;
    r.rows = table.rows;
    r.story = table.story;
    r.ends_here = table.ends_here;
    best = ResizeCandidate{depth, distance, std::move(r)};
}

CmdError no_resize_target_error() {
    return CmdError::failed("there's no table border or resize handle there");
}

std::optional<ResizeTarget> resize_target(const std::vector<DrawnTable>& tables, float x, float y, float reach) {
    if (!std::isfinite(x) || !std::isfinite(y))
        return std::nullopt;
    std::optional<ResizeCandidate> best;
    auto offer = [&](const DrawnTable& t, ResizeTarget::Kind kind, std::size_t index, float d) {
        offer_resize_candidate(reach, best, t.path.size(), kind, index, t, d);
    };
    for (const auto& t : tables) {
        if (t.ends_here) {
            float R = t.edges.empty() ? 1 : t.edges.back() + 1;
            float B = t.rows.empty() ? 1 : t.rows.back().bottom + 1;
            R = std::isfinite(R) ? R : 0;
            B = std::isfinite(B) ? B : 0;
            if (R - reach / 2 <= x && x <= R + 6 + reach / 2 && B - reach / 2 <= y && y <= B + 6 + reach / 2)
                offer(t, ResizeTarget::Kind::Corner, 0, 0);
        }
        const float left = t.edges.empty() ? 0 : t.edges.front(), right = t.edges.empty() ? 0 : t.edges.back();
        const float top = t.rows.empty() ? 0 : t.rows.front().top, bottom = t.rows.empty() ? 0 : t.rows.back().bottom;
        if (!(left - reach <= x && x <= right + reach && top - reach <= y && y <= bottom + reach))
            continue;
        for (std::size_t r = 0; r < t.rows.size(); ++r)
            if (t.rows[r].top <= y && y <= t.rows[r].bottom) {
                for (std::size_t i : t.rows[r].lines)
                    if (i < t.edges.size() && (i > 0 || x <= t.edges[0] + 1))
                        offer(t, ResizeTarget::Kind::ColumnBorder, i, std::fabs(x - t.edges[i]));
                break;
            }
        if (!t.edges.empty() && t.edges.front() <= x && x <= t.edges.back())
            for (const auto& row : t.rows)
                offer(t, ResizeTarget::Kind::RowBorder, row.row, std::fabs(y - row.bottom));
    }
    if (!best)
        return std::nullopt;
    return std::move(best->target);
}

void next_generation(Session& s) {
    if (s.generation != UINT64_MAX)
        ++s.generation;
    s.modified = true;
}

// The grid is written only when the widths name every column.
void set_grid(Table& t, const std::vector<float>& widths) {
    std::uint64_t cols = t.grid.size();
    for (const auto& r : t.rows) {
        std::uint64_t w = std::min<std::uint32_t>(r.props.grid_before, 63) + r.props.grid_after;
        for (const auto& c : r.cells)
            w += table::effective_span(c);
        cols = std::max(cols, w);
    }
    if (widths.size() != cols)
        return;
    t.grid = widths;
    t.props.width.reset();
    t.props.width_pct.reset();
    table::fit_cells_to_grid(t);
}

namespace {

// The selected rows and grid columns [first, end) of the table, if cells of
// it are selected.
struct Picked {
    std::uint32_t top = 0, bottom = 0, first = 0, end = 0;
};

std::optional<Picked> picked_cells(const Session& s, const Table& t, const StoryRef& story,
                                   const std::vector<std::uint32_t>& path) {
    std::vector<std::pair<std::size_t, std::size_t>> cells;
    Picked p;
    if (const auto* range = s.cell_range(); range && range->story == story && range->path.ix == path) {
        for (auto [r, c] : range->cells(t))
            cells.push_back({r, c});
        p.top = range->first_row;
        p.bottom = range->last_row;
    } else {
        const auto [a, b] = s.selection.ordered();
        if (a == b || !(a.story == story) || !(b.story == story))
            return std::nullopt;
        auto inside = [&](const scribola_doc::Pos& q) {
            return q.path.ix.size() >= path.size() + 3 && std::equal(path.begin(), path.end(), q.path.ix.begin());
        };
        if (!inside(a) || !inside(b))
            return std::nullopt;
        const std::size_t k = path.size();
        const std::pair<std::size_t, std::size_t> ca{a.path.ix[k], a.path.ix[k + 1]}, cb{b.path.ix[k], b.path.ix[k + 1]};
        if (ca == cb)
            return std::nullopt;
        cells = {ca, cb};
        p.top = std::uint32_t(std::min(ca.first, cb.first));
        p.bottom = std::uint32_t(std::max(ca.first, cb.first));
    }
    auto range = cells_column_range(t, cells);
    if (!range)
        return std::nullopt;
    p.first = range->first;
    p.end = range->second;
    return p;
}

} // namespace

void ResizeTarget::limit_to_selection(const Session& s, float y) {
    limits.clear();
    if (kind != Kind::ColumnBorder || index == 0)
        return;
    const auto* block = s.document.block(story, scribola_doc::Path(std::vector<std::uint32_t>(path)));
    const Table* t = block ? block->table() : nullptr;
    if (!t || t->rows.empty())
        return;
    const auto picked = picked_cells(s, *t, story, path);
    if (!picked)
        return;
    std::optional<std::uint32_t> under;
    for (const auto& r : rows)
        if (r.top <= y && y <= r.bottom) {
            under = r.row;
            break;
        }
    if (!under || *under < picked->top || *under > picked->bottom || index < picked->first || index > picked->end)
        return;
    const std::size_t line = index;
    const std::uint32_t last = std::min<std::uint32_t>(picked->bottom, std::uint32_t(t->rows.size() - 1));
    decltype(limits) out;
    for (std::uint32_t r = picked->top; r <= last; ++r) {
        std::vector<std::size_t> edges{0};
        std::size_t at = 0;
        for (const auto& cell : t->rows[r].cells) {
            const std::size_t from = at;
            at = at > SIZE_MAX - 63 ? SIZE_MAX : at + table::effective_span(cell);
            edges.push_back(at);
            const bool on_line = from == line || at == line;
            const auto vm = cell.props.vmerge;
            if (on_line && r == picked->top && vm == scribola_doc::props::VMerge::Continue)
                return;
            if (on_line && r == last && vm != scribola_doc::props::VMerge::None && r + 1 < t->rows.size()) {
                const std::uint32_t g = table::grid_start(*t, r, std::size_t(&cell - t->rows[r].cells.data()));
                if (auto below = t->cell_at_grid(r + 1, g);
                    below && table::grid_start(*t, r + 1, *below) == g &&
                    t->rows[r + 1].cells[*below].props.vmerge == scribola_doc::props::VMerge::Continue)
                    return;
            }
        }
        out.push_back({r, std::move(edges)});
    }
    limits = std::move(out);
}

namespace {

// Writes the per-row cell widths of a limited drag into a grid shared by every row.
core_base::Result<void, CmdError> apply_row_widths(Table& t, const std::vector<float>& edges,
                                                   const std::vector<std::pair<std::uint32_t, std::vector<float>>>& rows) {
    if (edges.empty())
        return {};
    std::vector<std::vector<float>> positions;
    std::vector<float> all;
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
        std::vector<float> pos{0};
        const auto it = std::find_if(rows.begin(), rows.end(), [&](const auto& e) { return e.first == r; });
        if (it != rows.end() && it->second.size() == t.rows[r].cells.size()) {
            float x = 0;
            for (float w : it->second)
                pos.push_back(x += w);
        } else {
            std::size_t g = 0;
            for (const auto& cell : t.rows[r].cells) {
                g += table::effective_span(cell);
                pos.push_back(edges[std::min(g, edges.size() - 1)] - edges[0]);
            }
        }
        all.insert(all.end(), pos.begin(), pos.end());
        positions.push_back(std::move(pos));
    }
    std::sort(all.begin(), all.end());
    std::vector<float> merged;
    for (float v : all)
        if (merged.empty() || v - merged.back() >= 0.01f)
            merged.push_back(v);
    if (merged.size() > 64)
        return core_base::err(CmdError::failed("a table can't have more than 63 columns"));
    auto nearest = [&](float v) {
        std::size_t best = 0;
        for (std::size_t i = 1; i < merged.size(); ++i)
            if (std::fabs(merged[i] - v) < std::fabs(merged[best] - v))
                best = i;
        return best;
    };
    std::vector<std::vector<std::uint32_t>> spans;
    for (const auto& pos : positions) {
        std::vector<std::uint32_t> row;
        for (std::size_t k = 0; k + 1 < pos.size(); ++k) {
            const std::size_t a = nearest(pos[k]), b = nearest(pos[k + 1]);
            if (b <= a)
                return core_base::err(CmdError::failed("the cells there are too narrow to move that border"));
            row.push_back(std::uint32_t(b - a));
        }
        spans.push_back(std::move(row));
    }
    t.grid.clear();
    for (std::size_t i = 0; i + 1 < merged.size(); ++i)
        t.grid.push_back(merged[i + 1] - merged[i]);
    for (std::size_t r = 0; r < t.rows.size(); ++r)
        for (std::size_t c = 0; c < t.rows[r].cells.size() && c < spans[r].size(); ++c)
            t.rows[r].cells[c].props.span = spans[r][c];
    t.props.width.reset();
    t.props.width_pct.reset();
    table::fit_cells_to_grid(t);
    return {};
}

} // namespace

bool shift_table(Table& t, float dx) {
    if (t.props.float_) {
        t.props.float_->h_align.reset();
        t.props.float_->x = std::clamp(t.props.float_->x + dx, -1584.0f, 1584.0f);
        return true;
    }
    using scribola_doc::props::Align;
    if (t.props.align == Align::Center || t.props.align == Align::Right)
        return false;
    t.props.indent = std::clamp(t.props.indent.value_or(0) + dx, -1584.0f, 1584.0f);
    return true;
}

} // namespace scribola_engine::cmd::table_resize

namespace scribola_engine::cmd::table_resize {

core_base::Result<void, CmdError> refresh_table(Session& s, scribola_doc::StoryRef story,
                                                const scribola_doc::Path& path) {
    SEVO_CHECK(table::mark_table_changed(s, story, path));
    next_generation(s);
    return {};
}

std::optional<float> table_left_on_page(const std::vector<table_draw::PlacedCell>& cells,
                                        const scribola_doc::StoryRef& story, const std::vector<std::uint32_t>& path) {
    std::optional<float> left;
    for (const auto& c : cells)
        if (c.story == story && c.path == path && (!left || std::isless(c.x, *left)))
            left = c.x;
    return left;
}

std::vector<std::pair<std::uint32_t, float>> drawn_row_heights(const scribola_doc::Document& d,
                                                               const std::vector<table_draw::PlacedCell>& cells,
                                                               const scribola_doc::StoryRef& story,
                                                               const std::vector<std::uint32_t>& path) {
    std::vector<std::pair<std::uint32_t, float>> out;
    for (const auto& t : tables_on_page(d, cells))
        if (t.story == story && t.path == path) {
            for (const auto& r : t.rows)
                out.emplace_back(r.row, r.bottom - r.top);
            break;
        }
    return out;
}

CmdResult resize_drag(Session& s, const jsonkit::Value& args) {
    namespace tr = table_resize;
    using scribola_doc::table::HeightRule;
    const jsonkit::Value* pv = args.get("page");
    if (!pv || !pv->is_number() || !std::isfinite(pv->get_number().f64()) || pv->get_number().f64() < 0)
        return core_base::err(CmdError::bad_params("`page` (number) is required"));
    const std::size_t page = std::size_t(std::min(pv->get_number().f64(), 1e15));
    float xy[4];
    static constexpr std::string_view keys[4] = {"x", "y", "toX", "toY"};
    for (std::size_t i = 0; i < 4; ++i) {
        const jsonkit::Value* v = args.get(keys[i]);
        xy[i] = v && v->is_number() ? float(v->get_number().f64()) : NAN;
        if (!std::isfinite(xy[i]))
            return core_base::err(CmdError::bad_params(core_base::text::fill("`{}` (number) is required", {keys[i]})));
    }
    float reach = p::f32(args, "reach").value_or(3);
    reach = std::isfinite(reach) ? std::clamp(reach, 0.5f, 24.0f) : 3;
    const tr::DragMode mode = p::boolean(args, "ctrl").value_or(false)    ? tr::DragMode::Ctrl
                              : p::boolean(args, "shift").value_or(false) ? tr::DragMode::Shift
                                                                          : tr::DragMode::Plain;
    const auto laid = s.layout();
    const auto* layout = laid ? session::pages_of(*laid) : nullptr;
    if (!layout || page >= layout->pages.size())
        return core_base::err(CmdError::bad_params("no page " + std::to_string(page)));
    const auto tables = tr::tables_on_page(s.document, table_draw::placed_cells(*layout, page));
    auto found = tr::resize_target(tables, xy[0], xy[1], reach);
    if (!found)
        return core_base::err(no_resize_target_error());
    found->limit_to_selection(s, xy[1]);
    const auto plan = tr::drag_plan(*found, mode, xy[2] - xy[0], xy[3] - xy[1]);
    if (plan.is_empty())
        return sel_result(s);
    const scribola_doc::Path tpath(std::vector<std::uint32_t>(found->path));
    SEVO_TRY(Table * t, s.document.table_mut(found->story, tpath));
    if (plan.widths)
        tr::set_grid(*t, *plan.widths);
    for (auto [row, h] : plan.row_heights)
        if (row < t->rows.size()) {
            t->rows[row].props.height = h;
            if (t->rows[row].props.height_rule != HeightRule::Exact)
                t->rows[row].props.height_rule = HeightRule::AtLeast;
        }
    if (plan.indent)
        tr::shift_table(*t, *plan.indent);
    if (!plan.row_widths.empty())
        SEVO_CHECK(tr::apply_row_widths(*t, found->bounds, plan.row_widths));
    const scribola_doc::StoryRef story = found->story;
    const std::vector<std::uint32_t> tix = found->path;
    const float wanted_left = found->bounds.empty() ? 0 : found->bounds.front() + plan.indent.value_or(0);
    SEVO_CHECK(refresh_table(s, story, tpath));
    // The table's pieces as the page now draws them.
    auto drawn_cells = [&]() -> std::optional<std::vector<table_draw::PlacedCell>> {
        const auto again = s.layout();
        const auto* laid = again ? session::pages_of(*again) : nullptr;
        if (!laid || page >= laid->pages.size())
            return std::nullopt;
        return table_draw::placed_cells(*laid, page);
    };
    // A moved left edge lands where the drag asked, whatever the layout made of the indent.
    if (plan.indent)
        if (const auto cells = drawn_cells())
            if (const auto left = table_left_on_page(*cells, story, tix);
                left && std::fabs(*left - wanted_left) > 0.05f) {
                SEVO_TRY(Table * mt, s.document.table_mut(story, tpath));
                tr::shift_table(*mt, wanted_left - *left);
                SEVO_CHECK(refresh_table(s, story, tpath));
            }
    // A row that came out taller than asked (its content, its margins) is asked
    // for less once; when that does not help, it gets the height asked for.
    if (!plan.row_heights.empty()) {
        const auto cells = drawn_cells();
        if (!cells)
            return sel_result(s);
        const auto now = drawn_row_heights(s.document, *cells, story, tix);
        struct Noted {
            std::uint32_t row;
            float wanted, drawn;
        };
        std::vector<Noted> noted;
        SEVO_TRY(Table * mt, s.document.table_mut(story, tpath));
        for (auto [row, wanted] : plan.row_heights)
            for (const auto& [drawn_row, got] : now)
                if (drawn_row == row && row < mt->rows.size() && mt->rows[row].props.height_rule != HeightRule::Auto &&
                    got > wanted + 0.05f) {
                    mt->rows[row].props.height = std::max(wanted - (got - wanted), 1.0f);
                    noted.push_back({row, wanted, got});
                }
        if (noted.empty())
            return sel_result(s);
        SEVO_CHECK(refresh_table(s, story, tpath));
        const auto after_cells = drawn_cells();
        const auto after = after_cells ? drawn_row_heights(s.document, *after_cells, story, tix)
                                       : std::vector<std::pair<std::uint32_t, float>>{};
        SEVO_TRY(Table * mt2, s.document.table_mut(story, tpath));
        for (const auto& n : noted) {
            float got = n.drawn;
            for (const auto& [drawn_row, height] : after)
                if (drawn_row == n.row)
                    got = height;
            if (got >= n.drawn - 0.05f && n.row < mt2->rows.size())
                mt2->rows[n.row].props.height = n.wanted;
        }
        SEVO_CHECK(refresh_table(s, story, tpath));
    }
    return sel_result(s);
}

} // namespace scribola_engine::cmd::table_resize
