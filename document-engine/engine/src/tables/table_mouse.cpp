// Clicks and drags around a laid-out table: the move handle, the row and
// column insert buttons, the column and row selectors and the strip along a
// cell's left edge. Borders and the resize handle belong to the resize drag
// and win over every one of these.
#include <algorithm>

#include "core_base/text.hpp"
#include <cmath>

#include "scribola_engine/page_layout.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_engine/table_cmds.hpp"
#include "scribola_layout/hit.hpp"
#include "scribola_layout/table.hpp"
#include "tables/margin_rows.hpp"
#include "tables/ops.hpp"
#include "tables/table_draw.hpp"
#include "tables/table_resize.hpp"

namespace scribola_engine::cmd::table_mouse {

using scribola_doc::StoryRef;
using scribola_doc::Table;
using table_resize::DrawnRow;
using table_resize::DrawnTable;

// A pointer position as the command arguments give it: a 0-based page index, a place on that page
// and how far from a target a hit still counts.
struct PagePoint {
    std::size_t page = 0;
    float x = 0, y = 0, reach = 3;
};

// What the pointer is over, with a copy of the drawn table, so the handlers can go on using its
// path and edges after they have changed the document.
struct TableTarget {
    enum class Kind : std::uint8_t { MoveHandle, InsertRow, InsertColumn, ColumnSelector, RowSelector, CellSelector };
    DrawnTable table;
    Kind kind = Kind::MoveHandle;
    // The meaning depends on the kind. InsertRow: `a` is a row boundary, 0 above the first row, r
    // + 1 below row r. InsertColumn: `a` indexes the table's edges. ColumnSelector: `a` is the
    // grid column. RowSelector: `a` is the row. CellSelector: `a` is the row and `b` the cell's
    // index in that row, which differs from its grid column once an earlier cell spans several.
    // MoveHandle uses neither.
    std::size_t a = 0, b = 0;
};

namespace {

// Reads the arguments the handlers share. `page`, `x` and `y` are required, while a missing or
// non-finite `reach` falls back to 3. Arguments that aren't an object fail at the `page` check, so
// the later `args.get` calls can rely on having an object.
core_base::Result<PagePoint, CmdError> page_point(const jsonkit::Value& args) {
    const jsonkit::Value* pv = args.is_object() ? args.get("page") : nullptr;
    if (!pv || !pv->is_number() || !std::isfinite(pv->get_number().f64()) || pv->get_number().f64() < 0)
        return core_base::err(CmdError::bad_params("`page` (number) is required"));
    PagePoint p;
    // The cap keeps the conversion to an integer in range; a page that large is then turned down
    // by fresh_pages. A fraction is cut off, so 2.7 means page 2.
    p.page = std::size_t(std::min(pv->get_number().f64(), 1e15));
    for (auto [key, out] : {std::pair{"x", &p.x}, std::pair{"y", &p.y}}) {
        const jsonkit::Value* v = args.get(key);
        // NAN stands for a missing or non-numeric value, which lets the one isfinite test below
        // reject it together with infinities.
        const float f = v && v->is_number() ? float(v->get_number().f64()) : NAN;
        if (!std::isfinite(f))
            return core_base::err(CmdError::bad_params(core_base::text::fill("`{}` (number) is required", {key})));
        *out = f;
    }
    const auto r = p::f32(args, "reach");
    p.reach = r && std::isfinite(*r) ? *r : 3;
    return p;
}

// An optional coordinate: missing, non-numeric and non-finite values all give nothing.
// table_select_at then treats the call as a plain click, while table_move_drag reports an error.
std::optional<float> coord(const jsonkit::Value& args, std::string_view key) {
    const jsonkit::Value* v = args.is_object() ? args.get(key) : nullptr;
    const float f = v && v->is_number() ? float(v->get_number().f64()) : NAN;
    return std::isfinite(f) ? std::optional(f) : std::nullopt;
}

// The grid column under `x`, clamped to the table so that a drag past either side still gives a
// column. With edges 0, 50, 120, an `x` of 50 gives column 1, because a border belongs to the
// column on its right; -10 gives 0 and 200 gives 1.
std::size_t column_at(const DrawnTable& t, float x) {
    if (t.edges.size() < 2)
        return 0;
    for (std::size_t k = 0; k + 1 < t.edges.size(); ++k)
        if (t.edges[k + 1] > x)
            return k;
    return t.edges.size() - 2;
}

// The row whose drawn extent holds `y`, both ends included, so a border shared by two rows goes to
// the upper one. The result is the row's index in the table, not its position in `t.rows`, since a
// page may show only later rows. Outside the rows there is no answer; row_at is the variant that
// clamps.
std::optional<std::size_t> row_holding(const DrawnTable& t, float y) {
    for (const auto& r : t.rows)
        if (r.top <= y && y <= r.bottom)
            return r.row;
    return std::nullopt;
}

// Tests the areas around one table in order of priority, and the first match wins: move handle,
// column insert button, column selector, row insert button, row selector, page margin, then the
// strip inside a cell. The areas overlap, so changing the order changes what a click does.
std::optional<TableTarget> classify(const scribola_layout::DocLayout& pages, const scribola_doc::Document& d,
                                    const std::vector<table_draw::PlacedCell>& cells, const DrawnTable& t,
                                    std::size_t page, float x, float y, float reach) {
    using K = TableTarget::Kind;
    const float left = t.edges.empty() ? 0 : t.edges.front(), right = t.edges.empty() ? 0 : t.edges.back();
    const float top = t.rows.empty() ? 0 : t.rows.front().top, bottom = t.rows.empty() ? 0 : t.rows.back().bottom;
    const float h = reach / 2;
    // The page margin beside a top-level table that flows with the text.
    // (Two plain values rather than an optional pair: -O3 warns falsely on that.)
    bool has_band = false;
    float band_from = 0, band_to = 0;
    // A path of one index means the table sits directly in the story and not in another table's
    // cell. Because a row must hold `y` here, has_band also implies that the margin test further
    // down finds a row.
    if (page < pages.pages.size() && t.story.is_body && t.path.size() == 1 && row_holding(t, y)) {
        const auto* block = d.block(t.story, scribola_doc::Path(std::vector<std::uint32_t>(t.path)));
        const Table* table = block ? block->table() : nullptr;
        if (table && !table->props.float_) {
            const auto& body = pages.pages[page].body;
            // The band lies on the side where rows begin: right of the table for bidi_visual,
            // otherwise left. It never reaches into the text column. A table indented past body.x
            // leaves the gap between them out, and one hanging into the margin ends the band at
            // its own edge.
            if (table->props.bidi_visual)
                has_band = true, band_from = std::max(right, body.x + body.width), band_to = pages.pages[page].width;
            else
                has_band = true, band_from = 0.0f, band_to = std::min(left, body.x);
            // Text beside the row that reaches past the table's leading edge
            // keeps the margin for selecting lines.
            const DrawnRow* row = nullptr;
            for (const auto& r : t.rows)
                if (r.top <= y && y <= r.bottom) {
                    row = &r;
                    break;
                }
            if (row && cmd::table::text_beside_row(
                           scribola_layout::hit::page_lines(pages.pages[page], StoryRef::body()), row->top,
                           row->bottom, t.edges, table->props.bidi_visual))
                has_band = false;
        }
    }
    auto make = [&](K kind, std::size_t a = 0, std::size_t b = 0) { return TableTarget{t, kind, a, b}; };
    // The handle belongs to the part of the table that shows row 0, so a continuation on a later
    // page has none. It is an 8 by 8 square starting 10 left of and 10 above the corner, widened
    // by half the reach: with a reach of 3 it takes x from left - 11.5 to left - 0.5.
    if (!t.rows.empty() && t.rows.front().row == 0) {
        float hx = left - 10, hy = top - 10;
        hx = std::isfinite(hx) ? hx : 0;
        hy = std::isfinite(hy) ? hy : 0;
        if (hx - h <= x && x <= hx + 8 + h && hy - h <= y && y <= hy + 8 + h)
            return make(K::MoveHandle);
    }
    // The zone above the table, which also reaches 1.5 into it. Within 3.5 of a column line and
    // above the top edge it is an insert button; otherwise the part from 6 above the edge selects
    // the column. For a line at 100 and y = top - 4, x = 102 inserts and x = 110 selects.
    if (top - 14 <= y && y <= top + 1.5f && left - 3.5f <= x && x <= right + 3.5f) {
        if (y < top && !t.edges.empty() && !t.rows.empty()) {
            std::optional<std::size_t> best;
            // Every drawn row contributes its own lines, so a border that merged cells hide in one
            // row still counts if another row has it. The nearest line wins, and at equal distance
            // the lower index, whatever order the rows list them in.
            for (std::size_t r = 0; r < t.rows.size(); ++r)
                for (std::size_t line : t.rows[r].lines)
                    if (line < t.edges.size() && std::fabs(t.edges[line] - x) <= 3.5f &&
                        (!best || std::fabs(t.edges[line] - x) < std::fabs(t.edges[*best] - x) ||
                         (std::fabs(t.edges[line] - x) == std::fabs(t.edges[*best] - x) && line < *best)))
                        best = line;
            if (best)
                return make(K::InsertColumn, *best);
        }
        if (y >= top - 6 && left <= x && x <= right)
            return make(K::ColumnSelector, column_at(t, x));
    }
    // The zone 24 wide to the left of the table. It runs 3.5 past the top and bottom so that the
    // outer boundaries can be hit from both sides.
    if (left - 24 <= x && x < left && top - 3.5f <= y && y <= bottom + 3.5f && !t.rows.empty()) {
        std::optional<std::pair<float, std::size_t>> best;
        for (const auto& r : t.rows) {
            // The bottom of row 2 and the top of row 3 both yield boundary 3, so it makes no
            // difference which of the two is found first.
            for (auto [edge, boundary] : {std::pair{r.top, std::size_t(r.row)}, std::pair{r.bottom, std::size_t(r.row) + 1}}) {
                const float dist = std::fabs(edge - y);
                if (dist <= 3.5f && (!best || dist < best->first))
                    best = std::pair{dist, boundary};
            }
        }
        if (best)
            return make(K::InsertRow, best->second);
        if (auto r = row_holding(t, y))
            return make(K::RowSelector, *r);
    }
    // Further out than the 24 wide zone, the free margin still selects rows but offers no insert
    // button.
    if (has_band && band_from <= x && x <= band_to)
        if (auto r = row_holding(t, y))
            return make(K::RowSelector, *r);
    // The strip inside a cell's left edge grows with the reach: 5.5 wide for a reach of 3, 26.5
    // for the largest reach of 24. The comparison of story and path keeps cells of nested tables
    // out of the outer table's result.
    const float strip = std::max(reach + 2.5f, 5.5f);
    for (const auto& c : cells)
        if (c.story == t.story && c.path == t.path && c.x <= x && x <= c.x + strip && c.y <= y && y <= c.y + c.h)
            return make(K::CellSelector, c.row, c.cell);
    return std::nullopt;
}

// Finds the target among the tables of one story on a page. Non-finite coordinates give nothing,
// and so does any point where a border or resize handle would be grabbed.
std::optional<TableTarget> target_at(const scribola_layout::DocLayout& pages, const scribola_doc::Document& d,
                                     const StoryRef& story, std::size_t page, float x, float y, float reach) {
    if (!std::isfinite(x) || !std::isfinite(y))
        return std::nullopt;
    reach = std::isfinite(reach) ? std::clamp(reach, 0.5f, 24.0f) : 3;
    const auto cells = table_draw::placed_cells(pages, page);
    const auto tables = table_resize::tables_on_page(d, cells);
    if (table_resize::resize_target(tables, x, y, reach))
        return std::nullopt;
    std::optional<TableTarget> best;
    for (const auto& t : tables) {
        // Only tables in the given story count; target_on_page passes the story that holds the
        // selection's focus.
        if (!(t.story == story))
            continue;
        if (auto found = classify(pages, d, cells, t, page, x, y, reach))
            if (!best || found->table.path.size() >= best->table.path.size())
                best = std::move(found);
    }
    return best;
}

// A layout together with its pages. `keep` holds a share of the layout so that `pages` stays
// usable while a handler works, even if the session lays out again in the meantime.
struct Laid {
    std::shared_ptr<const session::DocLayout> keep;
    const scribola_layout::DocLayout* pages = nullptr;
};

// Fetches the session's layout and checks the page index against it. A layout without pages gives
// the same error as an index past the end.
core_base::Result<Laid, CmdError> fresh_pages(Session& s, std::size_t page) {
    Laid l;
    l.keep = s.layout();
    l.pages = l.keep ? session::pages_of(*l.keep) : nullptr;
    if (!l.pages || page >= l.pages->pages.size())
        return core_base::err(CmdError::bad_params("no page " + std::to_string(page)));
    return l;
}

// The step shared by selecting, inserting and moving. The layout goes into the caller's `laid` so
// that it outlives this call; table_move_drag still reads the pages afterwards.
core_base::Result<TableTarget, CmdError> target_on_page(Session& s, const PagePoint& p, Laid& laid) {
    SEVO_TRY(laid, fresh_pages(s, p.page));
    auto t = target_at(*laid.pages, s.document, s.selection.focus.story, p.page, p.x, p.y, p.reach);
    if (!t)
        return core_base::err(CmdError::failed("there's no table selection area or button there"));
    return std::move(*t);
}

// Looks the table up in the document by its path. The pointer is for short use: after an edit,
// call this again, as table_insert_at does.
const Table* table_of(const Session& s, const TableTarget& t) {
    const auto* block = s.document.block(t.table.story, scribola_doc::Path(std::vector<std::uint32_t>(t.table.path)));
    return block ? block->table() : nullptr;
}

// A table without grid columns gives 0, since subtracting from an unsigned zero would wrap round.
std::uint32_t last_column(const Table& t) {
    const std::uint32_t w = table::grid_width(t);
    return w ? w - 1 : 0;
}

// The row for the end of a drag, clamped to the rows drawn on the page: above them the first,
// below them the last. With rows at 0 to 20 and 20 to 40, a `y` of 20 gives the lower row here but
// the upper one in row_holding.
std::size_t row_at(const DrawnTable& t, float y) {
    for (const auto& r : t.rows)
        if (r.bottom > y)
            return r.row;
    return t.rows.empty() ? 0 : t.rows.back().row;
}

// The fixed end when a row selection is extended to row `r`. With rows 3 to 5 selected, a click on
// row 1 keeps row 5 and gives 1 to 5, while a click on row 8 keeps row 3 and gives 3 to 8.
std::size_t anchor_row(const Session& s, const std::vector<std::uint32_t>& path, std::size_t r) {
    if (const auto* range = s.cell_range(); range && range->path.ix == path)
        return r < range->first_row ? range->last_row : range->first_row;
    const auto& ix = s.selection.anchor.path.ix;
    // With no cell range in this table, the selection's anchor serves if it lies directly in one
    // of the table's cells: its path is then the table's path plus row, cell and block. An anchor
    // in a nested table is longer and doesn't match, which leaves `r` itself.
    if (ix.size() == path.size() + 3 && std::equal(path.begin(), path.end(), ix.begin()))
        return ix[path.size()];
    return r;
}

} // namespace

// The top left corner a drag should lead to, kept on the page. On a page 600 wide, a table 400
// wide at 100 dragged by 150 would land at 250 and is held at 200. Downwards the limit is the
// bottom of the body, not of the page. A table too large for the page goes to 0.
std::pair<float, float> moved_to(const scribola_layout::DocLayout& pages, std::size_t page, const DrawnTable& t,
                                 float dx, float dy) {
    const float left = t.edges.empty() ? 0 : t.edges.front(), top = t.rows.empty() ? 0 : t.rows.front().top;
    const float W = t.edges.empty() ? 0 : t.edges.back() - t.edges.front();
    const float H = t.rows.empty() ? 0 : t.rows.back().bottom - t.rows.front().top;
    auto drag = [](float d) { return std::isfinite(d) ? std::clamp(d, -1584.0f, 1584.0f) : 0.0f; };
    float x = std::max(0.0f, left + drag(dx)), y = std::max(0.0f, top + drag(dy));
    float cap_x = 0, cap_y = 0;
    if (page < pages.pages.size()) {
        const auto& pg = pages.pages[page];
        cap_x = std::max(0.0f, pg.width - W);
        cap_y = std::max(0.0f, pg.body.y + pg.body.height - H);
    }
    return {std::min(x, cap_x), std::min(y, cap_y)};
}

// The first page that shows the table and the top left corner of its cells there. The corner
// starts at infinity, so a page without any of its cells is recognised by the value staying
// infinite.
std::optional<std::pair<std::size_t, std::pair<float, float>>>
corner(const scribola_layout::DocLayout& pages, const StoryRef& story, const std::vector<std::uint32_t>& path) {
    for (std::size_t i = 0; i < pages.pages.size(); ++i) {
        float cx = INFINITY, cy = INFINITY;
        for (const auto& c : table_draw::placed_cells(pages, i))
            if (c.story == story && c.path == path)
                cx = std::min(cx, c.x), cy = std::min(cy, c.y);
        if (std::isfinite(cx))
            return std::pair{i, std::pair{cx, cy}};
    }
    return std::nullopt;
}

// How far right the table may reach when a column is fitted: the edge of the text body, or for a
// nested table the inner edge of the enclosing cell if that comes first. For an unknown page the
// table's own right edge is returned, which leaves no room to grow.
float fit_limit(const scribola_layout::DocLayout& pages, std::size_t page, const scribola_doc::Document& d,
                const table_resize::ResizeTarget& found) {
    if (page >= pages.pages.size())
        return found.bounds.empty() ? 0 : found.bounds.back();
    const auto& pg = pages.pages[page];
    float limit = pg.body.x + pg.body.width;
    const auto& ix = found.path;
    // A nested table's path is the outer table's path followed by row, cell and block, so dropping
    // three indexes gives the outer table, and four is the shortest length that can hold both.
    if (ix.size() >= 4) {
        const std::vector<std::uint32_t> outer(ix.begin(), ix.end() - 3);
        const auto* ob = d.block(found.story, scribola_doc::Path(std::vector<std::uint32_t>(outer)));
        if (const Table* ot = ob ? ob->table() : nullptr)
            for (const auto& c : table_draw::placed_cells(pages, page))
                if (c.story == found.story && c.path == outer && c.row == ix[ix.size() - 3] &&
                    c.cell == ix[ix.size() - 2]) {
                    const auto m = scribola_layout::table::cell_margins(d, *ot, c.row, c.cell);
                    limit = std::min(limit, c.x + c.w - (ot->props.bidi_visual ? m[1] : m[3]));
                    break;
                }
    }
    return limit;
}

} // namespace scribola_engine::cmd::table_mouse

namespace scribola_engine::cmd::handlers {

namespace tm = table_mouse;
using K = tm::TableTarget::Kind;
using scribola_doc::Path;
using scribola_doc::Pos;
using scribola_doc::Table;

// Turns the target under the pointer into a rectangle of rows and grid columns. It starts as the
// whole table, which is what the move handle selects; the other kinds narrow it.
CmdResult table_select_at(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(auto point, tm::page_point(args));
    tm::Laid laid;
    SEVO_TRY(auto target, tm::target_on_page(s, point, laid));
    const auto to_x = tm::coord(args, "toX"), to_y = tm::coord(args, "toY");
    // Both end coordinates are needed; with just one of them the call counts as a click.
    const bool drag = to_x && to_y;
    const Table* t = tm::table_of(s, target);
    if (!t)
        return core_base::err(CmdError::failed("there's no table there"));
    const std::uint32_t last_row = t->rows.empty() ? 0 : std::uint32_t(t->rows.size() - 1);
    const std::uint32_t last_col = tm::last_column(*t);
    std::uint32_t r0 = 0, r1 = last_row, c0 = 0, c1 = last_col;
    switch (target.kind) {
    case K::InsertRow:
    case K::InsertColumn: return core_base::err(CmdError::failed("there's an insert button there, not a selection area"));
    case K::MoveHandle: break;
    case K::ColumnSelector:
        c0 = std::uint32_t(target.a);
        c1 = drag ? std::uint32_t(tm::column_at(target.table, *to_x)) : c0;
        break;
    case K::RowSelector: {
        r1 = std::uint32_t(drag ? tm::row_at(target.table, *to_y) : target.a);
        r0 = std::uint32_t(target.a);
        // When extending, an explicit `anchorRow` is cut to a whole number and held to the last
        // row. A missing, non-numeric or negative one falls back to the row derived from the
        // current selection.
        if (p::boolean(args, "extend").value_or(false)) {
            const jsonkit::Value* a = args.get("anchorRow");
            if (a && a->is_number() && a->get_number().f64() >= 0)
                r0 = std::uint32_t(std::min<double>(std::trunc(a->get_number().f64()), last_row));
            else
                r0 = std::uint32_t(tm::anchor_row(s, target.table.path, target.a));
        }
        break;
    }
    case K::CellSelector: {
        const std::size_t row = target.a, cell = target.b;
        std::uint32_t g0 = 0, g1 = 0;
        if (row < t->rows.size()) {
            // Selections count grid columns, so the cell index is converted first. A cell that
            // starts at column 2 and spans two covers 2 to 3.
            g0 = table::grid_start(*t, row, cell);
            const std::uint32_t span =
                cell < t->rows[row].cells.size() ? table::effective_span(t->rows[row].cells[cell]) : 1;
            g1 = g0 + span - 1;
        }
        r0 = std::uint32_t(row);
        r1 = drag ? std::uint32_t(tm::row_at(target.table, *to_y)) : r0;
        c0 = g0;
        c1 = g1;
        if (drag) {
            const std::uint32_t col = std::uint32_t(tm::column_at(target.table, *to_x));
            // The columns of the starting cell stay selected whichever way the drag goes. From
            // columns 2 to 3, a drag to column 5 gives 2 to 5 and one to column 0 gives 0 to 3.
            c0 = std::min(col, g0);
            c1 = std::max(col, g1);
        }
        break;
    }
    }
    return table::select_cell_range(s, target.table.story, Path(std::vector<std::uint32_t>(target.table.path)), r0, r1,
                                    c0, c1);
}

// Inserts by placing the caret in a cell next to the boundary and calling the ordinary row or
// column insertion, then selects what was added. Anything other than an insert button is refused
// before the document or selection changes.
CmdResult table_insert_at(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(auto point, tm::page_point(args));
    tm::Laid laid;
    SEVO_TRY(auto target, tm::target_on_page(s, point, laid));
    std::size_t row = 0, cell = 0;
    bool after = false;
    if (target.kind == K::InsertRow) {
        // Boundary 3 becomes "after row 2"; boundary 0 has no row before it and becomes "before
        // row 0". Either way the new row ends up at index `target.a`, which is the row selected at
        // the end.
        row = target.a > 0 ? target.a - 1 : 0;
        after = target.a > 0;
    } else if (target.kind == K::InsertColumn) {
        const Table* t = tm::table_of(s, target);
        if (!t)
            return core_base::err(CmdError::failed("there's no table there"));
        bool found = false;
        for (std::size_t r = 0; r < t->rows.size() && !found; ++r)
            for (std::size_t c = 0; c < t->rows[r].cells.size(); ++c) {
                const std::uint32_t g = table::grid_start(*t, r, c);
                if (g == target.a) {
                    row = r, cell = c, after = false, found = true;
                    break;
                }
                if (c + 1 == t->rows[r].cells.size() && g + table::effective_span(t->rows[r].cells[c]) == target.a) {
                    row = r, cell = c, after = true, found = true;
                    break;
                }
            }
        if (!found)
            return core_base::err(CmdError::failed("there's no column border there"));
    } else {
        return core_base::err(CmdError::failed("there's a selection area there, not an insert button"));
    }
    const Table* before = tm::table_of(s, target);
    if (!before)
        return core_base::err(CmdError::failed("there's no table there"));
    // The size before the edit is noted because an insertion can succeed as a call and still add
    // nothing; the comparison further down turns that into an error.
    const std::size_t rows = before->rows.size();
    const std::uint32_t width = table::grid_width(*before);
    s.block_selection.reset();
    auto ix = target.table.path;
    // Row, cell and block 0 extend the table's path to the first block of the chosen cell.
    ix.insert(ix.end(), {std::uint32_t(row), std::uint32_t(cell), 0});
    s.selection = session::Selection::caret(Pos{target.table.story, Path(std::move(ix)), 0});
    if (target.kind == K::InsertRow) {
        SEVO_CHECK(table::insert_rows(s, after));
    } else {
        SEVO_CHECK(table::insert_column(s, after));
    }
    const Table* now = tm::table_of(s, target);
    if (!now || (now->rows.size() == rows && table::grid_width(*now) == width))
        return core_base::err(CmdError::failed("the table can't take another row or column"));
    const Path path(std::vector<std::uint32_t>(target.table.path));
    if (target.kind == K::InsertRow)
        return table::select_cell_range(s, target.table.story, path, std::uint32_t(target.a), std::uint32_t(target.a), 0,
                                        tm::last_column(*now));
    const std::uint32_t last_row = now->rows.empty() ? 0 : std::uint32_t(now->rows.size() - 1);
    return table::select_cell_range(s, target.table.story, path, 0, last_row, std::uint32_t(target.a),
                                    std::uint32_t(target.a));
}

// Moves a table by its handle. It places the table as a floating one, lays the document out again
// and corrects the offsets by the distance still missing.
CmdResult table_move_drag(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(auto point, tm::page_point(args));
    const auto to_x = tm::coord(args, "toX");
    if (!to_x)
        return core_base::err(CmdError::bad_params("`toX` (number) is required"));
    const auto to_y = tm::coord(args, "toY");
    if (!to_y)
        return core_base::err(CmdError::bad_params("`toY` (number) is required"));
    tm::Laid laid;
    SEVO_TRY(auto target, tm::target_on_page(s, point, laid));
    if (target.kind != K::MoveHandle)
        return core_base::err(CmdError::failed("there's no table move handle there"));
    if (!target.table.story.is_body || target.table.path.size() != 1)
        return core_base::err(CmdError::failed("only a table in the main text can be moved"));
    const auto& t = target.table;
    const float left = t.edges.empty() ? 0 : t.edges.front(), top = t.rows.empty() ? 0 : t.rows.front().top;
    const auto [nx, ny] = tm::moved_to(*laid.pages, point.page, t, *to_x - point.x, *to_y - point.y);
    // A click on the handle without real movement must leave the document alone; otherwise it
    // would turn a table in the text flow into a floating one.
    if (std::fabs(nx - left) < 0.01f && std::fabs(ny - top) < 0.01f)
        return sel_result(s);
    const Path path(std::vector<std::uint32_t>(t.path));
    {
        SEVO_TRY(Table * table, s.document.table_mut(t.story, path));
        if (!table->props.float_) {
            scribola_doc::table::TableFloat f;
            f.dist = {9, 0, 9, 0};
            table->props.float_ = f;
        }
        // The alignments are cleared because the drag positions the table through its x and y
        // offsets, which the correction below adjusts.
        table->props.float_->h_align.reset();
        table->props.float_->v_align.reset();
    }
    // Both edits, making the table floating and correcting its offsets, have to be announced this
    // way. The first announcement comes before the new layout is requested.
    auto touch = [&]() -> core_base::Result<void, CmdError> {
        SEVO_CHECK(table::mark_table_changed(s, t.story, path));
        table_resize::next_generation(s);
        return {};
    };
    SEVO_CHECK(touch());
    // Lay out again and move the offsets by what the corner still lacks.
    auto again = s.layout();
    if (const auto* pages = again ? session::pages_of(*again) : nullptr) {
        const auto corner = tm::corner(*pages, t.story, t.path);
        // If the table now starts on another page, its corner can't be compared with the target,
        // so the offsets stay as they are.
        if (corner && corner->first == point.page) {
            SEVO_TRY(Table * table, s.document.table_mut(t.story, path));
            auto fix = [](float v) { return std::isfinite(v) ? std::clamp(v, -1584.0f, 1584.0f) : 0.0f; };
            // Adding the difference avoids having to know what the offset is measured from. If x
            // is 0, the corner landed at 72 and the target is 200, x becomes 128.
            table->props.float_->x = fix(table->props.float_->x + nx - corner->second.first);
            table->props.float_->y = fix(table->props.float_->y + ny - corner->second.second);
            SEVO_CHECK(touch());
        }
    }
    return sel_result(s);
}

// Fits the column left of a border to its contents. It asks for the resize target directly, since
// target_at returns nothing on a border.
CmdResult table_fit_column(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(auto point, tm::page_point(args));
    SEVO_TRY(auto laid, tm::fresh_pages(s, point.page));
    const float reach = std::isfinite(point.reach) ? std::clamp(point.reach, 0.5f, 24.0f) : 3;
    const auto cells = table_draw::placed_cells(*laid.pages, point.page);
    const auto tables = table_resize::tables_on_page(s.document, cells);
    auto found = table_resize::resize_target(tables, point.x, point.y, reach);
    if (!found || found->kind != table_resize::ResizeTarget::Kind::ColumnBorder)
        return core_base::err(CmdError::failed("there's no column border there"));
    const Path path(std::vector<std::uint32_t>(found->path));
    const auto* block = s.document.block(found->story, path);
    const Table* t = block ? block->table() : nullptr;
    if (!t)
        return core_base::err(CmdError::failed("there's no table there"));
    // Border k closes column k - 1, so border 0 has no column to fit.
    const std::size_t k = found->index;
    if (k == 0)
        return core_base::err(CmdError::failed("there's no column left of that border"));
    const auto ranges = scribola_layout::table::measure_table_columns(s.document, *t);
    if (k - 1 >= ranges.size())
        return core_base::err(CmdError::failed("there's no such column"));
    const std::vector<float> widths = found->widths();
    const auto& edges = found->bounds;
    const float cur = k - 1 < widths.size() ? widths[k - 1] : 0;
    const float limit = tm::fit_limit(*laid.pages, point.page, s.document, *found);
    const float right_edge = edges.empty() ? 0 : edges.back();
    const float room = std::max(0.0f, limit - right_edge);
    const auto& range = ranges[k - 1];
    // The column takes the room up to the limit but stays within its measured range. At width 100
    // with 40 of room, a range of 60 to 120 gives 120 and 60 to 300 gives 140. A minimum of 160
    // gives 160, because the minimum counts for more than the room.
    const float want = std::min(range.second, std::max(range.first, cur + room));
    auto grid = widths;
    // The change is worked out on a copy of the widths, so when share_out reports nothing to do,
    // the document stays untouched and isn't marked as changed.
    if (!table_resize::share_out(grid, k - 1, table_resize::DragMode::Shift, want - cur).first)
        return sel_result(s);
    SEVO_TRY(Table * mt, s.document.table_mut(found->story, path));
    table_resize::set_grid(*mt, grid);
    SEVO_CHECK(table::mark_table_changed(s, found->story, path));
    return sel_result(s);
}

} // namespace scribola_engine::cmd::handlers
