// The pen draws tables on the laid-out pages: a rectangle away from tables
// inserts one, a straight line across cells splits them; the eraser takes
// away the border between two cells. Both decide from the page geometry
// which table and cells are meant and then edit the table by its path.
#include "tables/table_draw.hpp"

#include <algorithm>

#include "core_base/text.hpp"
#include <cmath>
#include <functional>
#include <set>

#include "page/handlers.hpp"
#include "scribola_engine/page_layout.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_engine/table_cmds.hpp"
#include "scribola_layout/flow.hpp"
#include "scribola_layout/table.hpp"
#include "tables/ops.hpp"
#include "tables/table_resize.hpp"

namespace scribola_engine::cmd::table_draw {

namespace {

using scribola_doc::Path;
using scribola_doc::StoryRef;
using scribola_doc::Table;
using scribola_doc::props::VMerge;

// A placed cell carries the path of its table, with row and cell kept apart, so equal story and
// path mean the same table. A cell of a nested table has a longer path and doesn't match.
bool same_table(const PlacedCell& c, const StoryRef& story, const std::vector<std::uint32_t>& path) {
    return c.story == story && c.path == path;
}

std::uint32_t grid_of(const Table& t, std::size_t row, std::size_t cell) {
    return table::grid_start(t, row, cell);
}
// A cell that isn't there counts as one column wide, so a region built from it still has a width.
std::uint32_t span_of(const Table& t, std::size_t row, std::size_t cell) {
    if (row >= t.rows.size() || cell >= t.rows[row].cells.size())
        return 1;
    return scribola_doc::table::effective_span(t.rows[row].cells[cell].props);
}

// The cell of a row that covers grid column g.
std::optional<std::size_t> covering(const Table& t, std::size_t row, std::uint32_t g) {
    if (row >= t.rows.size())
        return std::nullopt;
    const auto& r = t.rows[row];
    // Columns skipped at the start of the row belong to no cell, so counting begins after them.
    // With grid_before 1 and spans 2 and 1, column 0 gives nothing, columns 1 and 2 give cell 0,
    // column 3 gives cell 1, and column 4 is past the end.
    std::uint32_t at = std::min<std::uint32_t>(r.props.grid_before, 63);
    if (g < at)
        return std::nullopt;
    for (std::size_t i = 0; i < r.cells.size(); ++i) {
        at += scribola_doc::table::effective_span(r.cells[i].props);
        if (g < at)
            return i;
    }
    return std::nullopt;
}

// The cell must begin exactly at g. One that merely reaches over g from further left belongs to a
// different vertical merge.
bool starts_continue(const Table& t, std::size_t row, std::uint32_t g) {
    auto c = covering(t, row, g);
    return c && grid_of(t, row, *c) == g && t.rows[row].cells[*c].props.vmerge == VMerge::Continue;
}

} // namespace

// First and last row of the vertical merge the cell belongs to, both inclusive; an unmerged or
// absent cell gives just its own row. Cells are matched by grid column, since the same cell index
// can lie at different columns in different rows.
std::pair<std::size_t, std::size_t> merged_rows(const Table& t, std::size_t row, std::size_t cell) {
    if (row >= t.rows.size() || cell >= t.rows[row].cells.size() ||
        t.rows[row].cells[cell].props.vmerge == VMerge::None)
        return {row, row};
    const std::uint32_t g = grid_of(t, row, cell);
    std::size_t first = row;
    // Each Continue cell sends the walk one row up, and it stops on the first row that isn't
    // Continue, which holds the Restart. With Restart in row 2 and Continue in rows 3 and 4,
    // starting at row 3 gives first 2, and the downward walk gives last 4.
    while (first > 0) {
        auto c = covering(t, first, g);
        if (!c || grid_of(t, first, *c) != g || t.rows[first].cells[*c].props.vmerge != VMerge::Continue)
            break;
        --first;
    }
    std::size_t last = row;
    while (last + 1 < t.rows.size() && starts_continue(t, last + 1, g))
        ++last;
    return {first, last};
}

// Rows are inclusive at both ends, while columns are half-open. A cell at grid column 2 with span
// 2, merged over rows 1 to 3, gives {1, 3, 2, 4}.
CellRegion cell_region(const Table& t, std::size_t row, std::size_t cell) {
    auto [a, b] = merged_rows(t, row, cell);
    const std::uint32_t g = row < t.rows.size() ? grid_of(t, row, cell) : 0;
    return {a, b, g, g + span_of(t, row, cell)};
}

// Tells whether region b can be joined onto a from the right, row by row. It only reads, so the
// eraser can ask first and fall back to hiding the border without having changed half of the rows.
std::optional<std::pair<std::size_t, std::size_t>> mergeable_rows(const Table& t, const CellRegion& a,
                                                                  const CellRegion& b) {
    // Both regions must cover the same rows and touch at one grid line; otherwise the joined shape
    // wouldn't be a rectangle.
    if (a.row_first != b.row_first || a.row_last != b.row_last || b.col_start != a.col_end)
        return std::nullopt;
    for (std::size_t r = a.row_first; r <= a.row_last; ++r) {
        if (r >= t.rows.size() || t.rows[r].props.grid_before > a.col_start || t.rows[r].cells.empty())
            return std::nullopt;
        auto c = covering(t, r, a.col_start);
        if (!c || grid_of(t, r, *c) != a.col_start || *c + 1 >= t.rows[r].cells.size())
            return std::nullopt;
        const auto& left = t.rows[r].cells[*c].props;
        const auto& right = t.rows[r].cells[*c + 1].props;
        // The two cells must fill their regions exactly in this row, and share one vmerge value
        // because the joined cell can carry only one.
        if (scribola_doc::table::effective_span(left) != a.col_end - a.col_start ||
            scribola_doc::table::effective_span(right) != b.col_end - b.col_start || left.vmerge != right.vmerge)
            return std::nullopt;
    }
    return std::pair{a.row_first, a.row_last};
}

namespace {

scribola_doc::props::Border hidden_border() {
    scribola_doc::props::Border b;
    b.style = scribola_doc::props::BorderStyle::None;
    b.width = 0;
    b.space = 0;
    b.color.reset();
    return b;
}

// Creates the border set on first use, so calling this changes a cell that had none. The reference
// points into the cell and mustn't be kept across an insertion into the row.
scribola_doc::props::Borders& borders_of(scribola_doc::Cell& c) {
    if (!c.props.borders)
        c.props.borders = scribola_doc::props::Borders{};
    return *c.props.borders;
}

} // namespace

// The arguments change meaning with the direction. For a vertical edge, `line` is a grid line and
// from..to are rows, inclusive; for a horizontal one, `line` is the row just below the edge and
// from..to are grid columns, with `to` excluded. The border is hidden on both neighbours, as each
// cell stores its own side of the shared edge.
void hide_edge(Table& t, bool vertical, std::uint32_t line, std::uint32_t from, std::uint32_t to) {
    if (vertical) {
        if (t.rows.empty())
            return;
        to = std::min<std::uint32_t>(to, std::uint32_t(t.rows.size() - 1));
        for (std::uint32_t r = from; r <= to && r < t.rows.size(); ++r) {
            const std::uint32_t before = t.rows[r].props.grid_before;
            if (line == 0) {
                if (before == 0 && !t.rows[r].cells.empty())
                    borders_of(t.rows[r].cells[0]).left = hidden_border();
                continue;
            }
            if (before <= line - 1)
                if (auto c = covering(t, r, line - 1)) {
                    auto& cell = t.rows[r].cells[*c];
                    auto& b = borders_of(cell);
                    // Only a cell that ends at the line has its right side there. One that spans
                    // across the line has no border at that place to hide.
                    if (grid_of(t, r, *c) + span_of(t, r, *c) == line)
                        b.right = hidden_border();
                }
            if (before <= line)
                if (auto c = covering(t, r, line)) {
                    auto& b = borders_of(t.rows[r].cells[*c]);
                    if (grid_of(t, r, *c) == line)
                        b.left = hidden_border();
                }
        }
        return;
    }
    to = std::min<std::uint32_t>(to, 63);
    // Only edges between two rows are handled here; the outer top and bottom edges are left alone.
    // This also keeps line - 1 below from wrapping.
    if (line == 0 || line >= t.rows.size())
        return;
    for (std::uint32_t g = from; g < to; ++g) {
        auto below = covering(t, line, g);
        // A Continue cell below means this stretch of the line runs through the inside of a merged
        // cell, where there is no border.
        if (below && t.rows[line].cells[*below].props.vmerge == VMerge::Continue)
            continue;
        if (auto above = covering(t, line - 1, g))
            borders_of(t.rows[line - 1].cells[*above]).bottom = hidden_border();
        if (below)
            borders_of(t.rows[line].cells[*below]).top = hidden_border();
    }
}

// The line must stay more than 3 units from the cell's top and bottom, so drawing along a border
// doesn't count as crossing, and must cover at least half the width. For a cell at x 100 with
// width 80, a stroke from 90 to 145 covers 45 and counts; one from 90 to 135 covers 35 and
// doesn't.
bool cell_under_horizontal_stroke(const PlacedCell& c, float y, float x0, float x1) {
    return y > c.y + 3 && y < c.y + c.h - 3 && std::min(x1, c.x + c.w) - std::max(x0, c.x) >= c.w / 2;
}

// The same test with the axes swapped: clear of the left and right borders, and along at least
// half the height.
bool cell_under_vertical_stroke(const PlacedCell& c, float x, float y0, float y1) {
    return x > c.x + 3 && x < c.x + c.w - 3 && std::min(y1, c.y + c.h) - std::max(y0, c.y) >= c.h / 2;
}

// A page past the end gives an empty list, which the callers then treat as no table being there.
std::vector<PlacedCell> placed_cells(const scribola_layout::DocLayout& layout, std::size_t page) {
    std::vector<PlacedCell> out;
    if (page >= layout.pages.size())
        return out;
    for (const auto& item : layout.pages[page].items)
        if (const auto* b = std::get_if<scribola_layout::Placed::TableBox>(&item.v))
            out.push_back({b->path, b->story, b->x, b->y, b->w, b->h, std::size_t(b->row), std::size_t(b->cell)});
    return out;
}

// Returns the table around the point, not the cell. Where boxes overlap the longest path wins, so
// a point in a nested table picks the inner table rather than the one holding it.
std::optional<std::pair<StoryRef, std::vector<std::uint32_t>>> cell_at_point(const std::vector<PlacedCell>& cells,
                                                                              float x, float y) {
    const PlacedCell* best = nullptr;
    for (const auto& c : cells)
        if (c.x <= x && x <= c.x + c.w && c.y <= y && y <= c.y + c.h && (!best || c.path.size() >= best->path.size()))
            best = &c;
    if (!best)
        return std::nullopt;
    return std::pair{best->story, best->path};
}

// Decides what was drawn. An empty result means the stroke fits no shape, and pen turns that into
// its error message.
PenStroke stroke(const scribola_layout::DocLayout& layout, std::size_t page, float x0, float y0, float x1, float y1) {
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return {};
    const float dx = std::fabs(x1 - x0), dy = std::fabs(y1 - y0);
    const auto cells = placed_cells(layout, page);
    const float mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
    // The midpoint is tested as well as the start, so a line begun just outside the table's edge
    // and pulled across it still counts as a line in the table.
    const bool in_table = cell_at_point(cells, x0, y0) || cell_at_point(cells, mx, my);
    if (!in_table) {
        if (dx >= 12 && dy >= 12)
            return RectStroke{std::min(x0, x1), std::min(y0, y1), dx, dy};
        return {};
    }
    // A hand-drawn line may lean: the sideways drift may be a fifth of the length, or 12 if that
    // is more. A stroke 100 tall may drift 20, one 40 tall may drift 12. The midpoint then stands
    // for the whole line. When dx equals dy this branch is tried first, and the horizontal one
    // requires dx to be larger.
    if (dy >= dx && dy >= 6 && dx <= std::max(0.2f * dy, 12.0f))
        return VerticalStroke{mx, std::min(y0, y1), std::max(y0, y1)};
    if (dx >= 6 && dx > dy && dy <= std::max(0.2f * dx, 12.0f))
        return HorizontalStroke{my, std::min(x0, x1), std::max(x0, x1)};
    return {};
}

// Finds the border nearest to the point among those with a cell on both sides. Looking only at
// right and bottom sides is enough, because an inner border is the right or bottom side of one of
// its two cells. Outer borders have no neighbour and so never become a target.
std::optional<EraseTarget> erase_target(const scribola_layout::DocLayout& layout, std::size_t page, float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y))
        return std::nullopt;
    const auto cells = placed_cells(layout, page);
    std::optional<EraseTarget> best;
    float best_d = 0;
    auto offer = [&](EraseTarget t, float d) {
        // Distances within 0.01 count as equal, and then the deeper table wins, so a nested
        // table's border is preferred over an outer one at the same place.
        if (!best || d < best_d - 0.01f || (std::fabs(d - best_d) <= 0.01f && t.path.size() > best->path.size())) {
            best = std::move(t);
            best_d = d;
        }
    };
    for (const auto& c : cells) {
        const float right = c.x + c.w, bottom = c.y + c.h;
        if (c.y <= y && y <= bottom && std::fabs(x - right) <= 4) {
            // The neighbour must be the next cell of the same row and really start at this border;
            // 1.5 units of slack allow for small differences in placement.
            for (const auto& n : cells)
                if (same_table(n, c.story, c.path) && n.row == c.row && n.cell == c.cell + 1 &&
                    std::fabs(n.x - right) <= 1.5f) {
                    // The target runs only along the stretch both cells share, which matters when
                    // their heights differ.
                    offer(EraseTarget{c.path, c.story, {right, std::max(c.y, n.y)}, {right, std::min(bottom, n.y + n.h)},
                                      {c.row, c.cell}, {n.row, n.cell}, true},
                          std::fabs(x - right));
                    break;
                }
        }
        if (c.x <= x && x <= right && std::fabs(y - bottom) <= 4) {
            // One cell can have several neighbours below it, so the one under the point's x is
            // taken.
            for (const auto& n : cells)
                if (same_table(n, c.story, c.path) && n.row == c.row + 1 && std::fabs(n.y - bottom) <= 1.5f &&
                    n.x <= x && x <= n.x + n.w) {
                    offer(EraseTarget{c.path, c.story, {std::max(c.x, n.x), bottom},
                                      {std::min(right, n.x + n.w), bottom}, {c.row, c.cell}, {n.row, n.cell}, false},
                          std::fabs(y - bottom));
                    break;
                }
        }
    }
    return best;
}


// Drops paragraphs without text but keeps blocks that aren't paragraphs, even though they have no
// text of their own to test.
void keep_content_blocks(scribola_doc::Blocks& target, scribola_doc::Blocks taken) {
    for (const auto& blk : taken)
        if (!blk->para() || !blk->para()->text.empty())
            target.push_back(blk);
}

// Gives the cells of one table that pass the test, ordered by row and then cell, each once. The
// callers rely on this: the front is the topmost, leftmost cell, and walking backwards meets later
// cells of a row first.
std::vector<CrossedCell> crossed(const std::vector<PlacedCell>& cells, const StoryRef& story,
                                 const std::vector<std::uint32_t>& path,
                                 const std::function<bool(const PlacedCell&)>& test) {
    std::vector<CrossedCell> out;
    for (const auto& c : cells)
        if (same_table(c, story, path) && test(c))
            out.push_back({c.row, c.cell, c});
    const auto key = [](const CrossedCell& c) { return std::pair{c.row, c.cell}; };
    std::stable_sort(out.begin(), out.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
    // std::unique only drops neighbours that are equal, so it has to come after the sort. Of
    // several boxes for one cell, the first placed is kept.
    out.erase(std::unique(out.begin(), out.end(), [&](const auto& a, const auto& b) { return key(a) == key(b); }),
              out.end());
    return out;
}

using scribola_doc::Block;
using scribola_doc::Pos;
using session::Selection;

namespace {

core_base::Result<std::size_t, CmdError> page_arg(const jsonkit::Value& args) {
    const jsonkit::Value* v = args.get("page");
    if (!v || !v->is_number() || !std::isfinite(v->get_number().f64()) || v->get_number().f64() < 0)
        return core_base::err(CmdError::bad_params("`page` (number) is required"));
    // A fraction is cut off, so 2.7 means page 2. The cap keeps the conversion to an integer in
    // range for huge numbers; the callers then reject the page as not existing.
    return std::size_t(std::min(v->get_number().f64(), 1e15));
}

core_base::Result<float, CmdError> coord(const jsonkit::Value& args, std::string_view key) {
    const jsonkit::Value* v = args.get(key);
    // A missing or non-numeric value becomes NAN, so the one test below covers it together with
    // infinities.
    const float f = v && v->is_number() ? float(v->get_number().f64()) : NAN;
    if (!std::isfinite(f))
        return core_base::err(CmdError::bad_params(core_base::text::fill("`{}` (number) is required", {key})));
    return f;
}

CmdError fail(std::string m) {
    return CmdError::failed(std::move(m));
}

Path path_of(const std::vector<std::uint32_t>& ix) {
    return Path(std::vector<std::uint32_t>(ix));
}

// Inserts a one-cell table sized like the rectangle. The paragraph is looked up at x0, y0, where
// the pen went down, which need not be the rectangle's top left corner.
CmdResult new_table(Session& s, const jsonkit::Value& args, const RectStroke& r, std::size_t page, float x0,
                    float y0, const scribola_layout::DocLayout& layout) {
    const StoryRef story = args.get("story") ? story_param(s, args) : StoryRef::body();
    auto hit = layout.hit(page, story, x0, y0);
    if (!hit)
        return core_base::err(fail("there's no text to put a table at there"));
    const Pos at = s.document.clamp(*hit);
    // A position inside a cell has the table's path plus row, cell and block, so at least four
    // indices; a table at block 5 gives {5, 0, 0, 0}. A shorter path is a paragraph outside
    // tables.
    if (at.path.ix.size() >= 4)
        return core_base::err(fail("draw new tables outside a table; inside one, draw a line to split cells"));
    const auto* block = s.document.block(at.story, at.path);
    const auto* para = block ? block->para() : nullptr;
    if (!para)
        return core_base::err(fail("there's no paragraph there"));
    // At least 18, so that the lower bound of the clamp below never exceeds the upper one, which
    // std::clamp requires.
    const float max_w = std::max(18.0f, table::text_width(s));
    const float width = std::clamp(r.w, 18.0f, max_w);
    Table t = Table::new_(1, 1, width);
    t.props.width = width;
    const float text_left = page < layout.pages.size() ? layout.pages[page].body.x : 0;
    const float offset = r.x - text_left;
    // An offset of 1 or less, including a start left of the text, sets no indent. Otherwise the
    // indent is limited so the table ends within the text width: with 450 available and a width of
    // 200, an offset of 300 becomes 250.
    if (offset > 1)
        t.props.indent = std::clamp(offset, 0.0f, std::max(0.0f, max_w - width));
    t.rows[0].props.height_rule = scribola_doc::table::HeightRule::AtLeast;
    t.rows[0].props.height = std::clamp(r.h, 4.0f, 1584.0f);
    Path insert_at = at.path;
    // Only a position past the start of a paragraph with text needs a split. At offset 0, or in an
    // empty paragraph, the table goes in at the paragraph's own index and pushes it down.
    if (!para->text.empty() && at.off != 0) {
        SEVO_TRY(auto split, s.document.split_paragraph(at));
        insert_at = split.path;
    }
    SEVO_CHECK(s.document.insert_block(at.story, insert_at, Block(std::move(t))));
    auto ix = insert_at.ix;
    // Row 0, cell 0, block 0 of the new table, so the caret ends up in its only cell.
    ix.insert(ix.end(), {0, 0, 0});
    s.selection = Selection::caret(Pos{at.story, Path(std::move(ix)), 0});
    return sel_result(s);
}

} // namespace

// Last step of the edits to an existing table: puts the caret in a cell and marks the table as
// changed. Row and cell are clamped to what the table now has, so callers may pass indices worked
// out before the edit. If there is no table at the path, the selection stays as it was.
CmdResult caret_into_cell(Session& s, StoryRef story, const Path& table_path, std::size_t row, std::size_t cell) {
    const auto* block = s.document.block(story, table_path);
    const Table* t = block ? block->table() : nullptr;
    if (!t)
        return sel_result(s);
    if (!t->rows.empty())
        row = std::min(row, t->rows.size() - 1);
    const std::size_t cells = row < t->rows.size() ? t->rows[row].cells.size() : 0;
    cell = cells ? std::min(cell, cells - 1) : 0;
    auto ix = table_path.ix;
    ix.insert(ix.end(), {std::uint32_t(row), std::uint32_t(cell), 0});
    s.selection = Selection::caret(s.document.clamp(Pos{story, Path(std::move(ix)), 0}));
    SEVO_CHECK(table::mark_table_changed(s, table_path));
    return sel_result(s);
}

// Splits the crossed cells of one row by adding a row below it. The checks against the placed
// cells and the current table come before table_mut, so a refused stroke leaves the row as it was.
CmdResult split_rows(Session& s, const scribola_layout::DocLayout& layout, std::size_t page, float y, float x0,
                     float x1) {
    const auto cells = placed_cells(layout, page);
    auto test = [&](const PlacedCell& c) { return cell_under_horizontal_stroke(c, y, x0, x1); };
    auto which = cell_at_point(cells, (x0 + x1) / 2, y);
    if (!which) {
        // The middle of the line may lie outside the cells although the line crosses one. Then the
        // deepest cell that passes the crossing test decides which table is meant.
        const PlacedCell* best = nullptr;
        for (const auto& c : cells)
            if (test(c) && (!best || c.path.size() >= best->path.size()))
                best = &c;
        if (best)
            which = std::pair{best->story, best->path};
    }
    if (!which)
        return core_base::err(fail("the line doesn't cross a table cell"));
    const auto hit = crossed(cells, which->first, which->second, test);
    if (hit.empty())
        return core_base::err(fail("the line doesn't cross a table cell"));
    const std::size_t row = hit.front().row;
    for (const auto& h : hit)
        if (h.row != row)
            return core_base::err(fail("draw the line within one row"));
    // The height is measured over all placed cells of the row, not only the crossed ones, since
    // the new heights apply to the whole row.
    float top = INFINITY, bottom = -INFINITY;
    for (const auto& c : cells)
        if (c.story == which->first && c.path == which->second && c.row == row) {
            top = std::min(top, c.y);
            bottom = std::max(bottom, c.y + c.h);
        }
    const Path tpath = path_of(which->second);
    const auto* block = s.document.block(which->first, tpath);
    const Table* current = block ? block->table() : nullptr;
    if (!current)
        return core_base::err(fail("the table isn't there any more"));
    if (current->rows.size() > 32766)
        return core_base::err(fail("the table has too many rows"));
    float margin = 0;
    if (row < current->rows.size())
        for (std::size_t c = 0; c < current->rows[row].cells.size(); ++c)
            margin = std::max(margin, scribola_layout::table::cell_margins(s.document, *current, row, c)[2]);
    std::set<std::size_t> crossed_cells;
    for (const auto& h : hit) {
        const std::size_t c = h.cell;
        crossed_cells.insert(c);
        // Giving the lower half of a merged cell its own content would cut the merge in two, so
        // this is refused. Uncrossed merged cells are fine, as they are simply carried on into the
        // new row.
        if (row < current->rows.size() && c < current->rows[row].cells.size() &&
            current->rows[row].cells[c].props.vmerge != VMerge::None)
            return core_base::err(fail(
                "splitting a vertically merged cell across rows isn't supported; erase its merge first"));
    }
    SEVO_TRY(Table * t, s.document.table_mut(which->first, tpath));
    if (row >= t->rows.size())
        return core_base::err(fail("the row isn't there any more"));
    auto& old = t->rows[row];
    scribola_doc::Row fresh;
    fresh.props = old.props;
    // The copied properties would otherwise make the lower half a header row too.
    fresh.props.header = false;
    // The lower half is a new row: a deletion marked on the row stays with it.
    fresh.props.del.reset();
    fresh.cells.clear();
    if (std::isfinite(top) && std::isfinite(bottom) && top < bottom) {
        using HR = scribola_doc::table::HeightRule;
        // An exact row stays exact; any other rule becomes AtLeast, so both halves can still grow
        // with their content. Margins are taken off only for exact rows. With top 100, bottom 160
        // and y 130, AtLeast gives 30 and 30, while Exact with a margin of 5 gives 25 and 25.
        const HR rule = old.props.height_rule == HR::Exact ? HR::Exact : HR::AtLeast;
        const float m = rule == HR::Exact ? margin : 0;
        old.props.height_rule = rule;
        old.props.height = std::clamp(y - top - m, 1.0f, 1584.0f);
        fresh.props.height_rule = rule;
        fresh.props.height = std::clamp(bottom - y - m, 1.0f, 1584.0f);
    }
    for (std::size_t c = 0; c < old.cells.size(); ++c) {
        scribola_doc::Cell cell = scribola_doc::Cell::empty();
        cell.props = old.cells[c].props;
        cell.props.del.reset();
        cell.props.vmerge = VMerge::None;
        // A cell the line didn't cross must still look like one cell, so it is merged vertically
        // with its new lower half. In a row of three with only the middle crossed, cells 0 and 2
        // become Restart with Continue below, and the middle one gets a separate empty cell. A
        // cell already Restart or Continue keeps its value.
        if (!crossed_cells.count(c)) {
            if (old.cells[c].props.vmerge == VMerge::None)
                old.cells[c].props.vmerge = VMerge::Restart;
            cell.props.vmerge = VMerge::Continue;
        }
        fresh.cells.push_back(std::move(cell));
    }
    // The insertion may move the rows in memory, so `old` mustn't be used after it.
    t->rows.insert(t->rows.begin() + std::ptrdiff_t(row + 1), std::move(fresh));
    return caret_into_cell(s, which->first, tpath, row + 1, *crossed_cells.begin());
}

// Splits the crossed cells at a vertical line. Near an existing grid line only the spans change;
// elsewhere a grid column is cut in two and the cells in all rows are adjusted to it. `current` is
// read only before table_mut, and `t` takes over from there.
CmdResult split_columns(Session& s, const scribola_layout::DocLayout& layout, std::size_t page, float x, float y0,
                        float y1) {
    const auto cells = placed_cells(layout, page);
    auto test = [&](const PlacedCell& c) { return cell_under_vertical_stroke(c, x, y0, y1); };
    auto which = cell_at_point(cells, x, (y0 + y1) / 2);
    if (!which) {
        const PlacedCell* best = nullptr;
        for (const auto& c : cells)
            if (test(c) && (!best || c.path.size() >= best->path.size()))
                best = &c;
        if (best)
            which = std::pair{best->story, best->path};
    }
    if (!which)
        return core_base::err(fail("the line doesn't cross a table cell"));
    const auto hit = crossed(cells, which->first, which->second, test);
    if (hit.empty())
        return core_base::err(fail("the line doesn't cross a table cell"));
    const Path tpath = path_of(which->second);
    const auto* block = s.document.block(which->first, tpath);
    const Table* current = block ? block->table() : nullptr;
    if (!current)
        return core_base::err(fail("the table isn't there any more"));
    // Running sum of the column widths, one entry more than there are columns: widths 100 and 50
    // give 0, 100, 150. Unusable widths count as 0, so the edges never go backwards.
    std::vector<float> edges{0};
    for (float w : current->grid)
        edges.push_back(edges.back() + (std::isfinite(w) && w > 0 ? w : 0));
    const auto& first = hit.front();
    const std::uint32_t g = grid_of(*current, first.row, first.cell);
    const std::uint32_t span = first.row < current->rows.size() &&
                                       first.cell < current->rows[first.row].cells.size()
                                   ? scribola_doc::table::effective_span(
                                         current->rows[first.row].cells[first.cell].props)
                                   : 1;
    const float left = edges[std::min<std::size_t>(g, edges.size() - 1)];
    const float right = edges[std::min<std::size_t>(g + span, edges.size() - 1)];
    // Turns the page position into a grid position by its share of the first crossed cell, as the
    // cell may be drawn at another width than the grid says. A cell from 100 to 200 in the grid,
    // drawn at x 172 with width 80 and crossed at 212, gives 100 + 100 * 40 / 80 = 150.
    const float pos = left + (right - left) * ((x - first.rect.x) / std::max(first.rect.w, 1.0f));
    if (!std::isfinite(pos) || !(pos > 0))
        return core_base::err(fail("the line doesn't cross a table cell"));
    std::set<std::pair<std::size_t, std::size_t>> crossed_set;
    for (const auto& h : hit)
        crossed_set.insert({h.row, h.cell});
    // A vertical merge only holds together if its cells keep the same columns in each row, so the
    // line has to cross all of its rows or the split is refused.
    for (const auto& h : hit) {
        auto [r0, r1] = merged_rows(*current, h.row, h.cell);
        const std::uint32_t hg = grid_of(*current, h.row, h.cell);
        for (std::size_t r = r0; r <= r1; ++r) {
            std::optional<std::size_t> c;
            if (r < current->rows.size()) {
                std::uint32_t at = std::min<std::uint32_t>(current->rows[r].props.grid_before, 63);
                for (std::size_t i = 0; i < current->rows[r].cells.size(); ++i) {
                    at += scribola_doc::table::effective_span(current->rows[r].cells[i].props);
                    if (hg < at) {
                        c = i;
                        break;
                    }
                }
            }
            if (!c || !crossed_set.count({r, *c}))
                return core_base::err(fail("the line crosses only part of a merged cell; draw it across the whole cell"));
        }
    }
    const std::size_t n = current->grid.size();
    std::optional<std::size_t> existing;
    // Looks at inner grid lines only. A stroke less than 3 from one snaps to it, which avoids a
    // sliver column, and because no column is added the limit below doesn't apply.
    for (std::size_t i = 1; i + 1 <= n && i < edges.size(); ++i)
        if (i < n && std::fabs(edges[i] - pos) < 3) {
            existing = i;
            break;
        }
    if (!existing && n >= 63)
        return core_base::err(fail("a table can't have more than 63 columns"));
    std::size_t k = n ? n - 1 : 0;
    if (!existing) {
        for (std::size_t j = 0; j < n; ++j)
            if (pos < edges[j + 1]) {
                k = j;
                break;
            }
        // Keeps both parts of the cut column at least 3 wide.
        if (pos - edges[k] < 3 || edges[k + 1] - pos < 3)
            return core_base::err(fail("there's already a border there"));
    }
    SEVO_TRY(Table * t, s.document.table_mut(which->first, tpath));
    // The right part gets the same properties, including vmerge, so it continues the merge
    // alongside the left part. It starts empty: the content stays on the left.
    auto fresh_like = [](const scribola_doc::Cell& c, std::uint32_t span) {
        scribola_doc::Cell out = scribola_doc::Cell::empty();
        out.props = c.props;
        out.props.span = span;
        return out;
    };
    if (existing) {
        const std::uint32_t i = std::uint32_t(*existing);
        bool any = false;
        // Goes backwards because an insertion shifts the later cells of its row; the hits still to
        // come lie before it and keep their indices.
        for (auto it = hit.rbegin(); it != hit.rend(); ++it) {
            const std::size_t r = it->row, c = it->cell;
            if (r >= t->rows.size() || c >= t->rows[r].cells.size())
                continue;
            const std::uint32_t cg = grid_of(*t, r, c);
            const std::uint32_t cs = scribola_doc::table::effective_span(t->rows[r].cells[c].props);
            // Only a cell with the line strictly inside it can be split. A cell at column 1 with
            // span 3 and a line at 2 becomes spans 1 and 1 + 3 - 2 = 2.
            if (cg < i && i < cg + cs) {
                auto& cell = t->rows[r].cells[c];
                cell.props.span = i - cg;
                auto added = fresh_like(cell, cg + cs - i);
                t->rows[r].cells.insert(t->rows[r].cells.begin() + std::ptrdiff_t(c + 1), std::move(added));
                any = true;
            }
        }
        if (!any)
            return core_base::err(fail("there's already a border there"));
    } else {
        // The two parts add up to the old width, so the table doesn't change size: widths 100 and
        // 50 cut at 40 become 40, 60, 50.
        const float wk = pos - edges[k], rest = edges[k + 1] - pos;
        t->grid[k] = wk;
        t->grid.insert(t->grid.begin() + std::ptrdiff_t(k + 1), rest);
        for (std::size_t r = 0; r < t->rows.size(); ++r) {
            std::uint32_t at = std::min<std::uint32_t>(t->rows[r].props.grid_before, 63);
            for (std::size_t c = 0; c < t->rows[r].cells.size(); ++c) {
                const std::uint32_t cs = scribola_doc::table::effective_span(t->rows[r].cells[c].props);
                if (k < at + cs && k >= at) {
                    auto& cell = t->rows[r].cells[c];
                    // Rows the line didn't cross also have the extra column now, so their cell
                    // over column k widens by one. Without this the cells to its right would slip
                    // one column to the left against the grid.
                    if (!crossed_set.count({r, c})) {
                        cell.props.span = cs + 1;
                    } else {
                        // The left part takes the columns up to and including k, the right part
                        // the rest, together one more than before. For a cell at column 1 with
                        // span 3 and k = 2, that is 2 + 1 - 1 = 2 and 3 + 1 - 2 = 2.
                        cell.props.span = std::uint32_t(k) + 1 - at;
                        auto added = fresh_like(cell, cs + at - std::uint32_t(k));
                        t->rows[r].cells.insert(t->rows[r].cells.begin() + std::ptrdiff_t(c + 1), std::move(added));
                    }
                    // At most one cell per row covers column k. Stopping here also means
                    // crossed_set is never asked with indices shifted by the insertion.
                    break;
                }
                at += cs;
            }
        }
    }
    // Comes after the grid and all spans are final, since it works on the whole table.
    table::fit_cells_to_grid(*t);
    return caret_into_cell(s, which->first, tpath, first.row, first.cell + 1);
}

CmdResult pen(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(std::size_t page, page_arg(args));
    SEVO_TRY(float x0, coord(args, "x0"));
    SEVO_TRY(float y0, coord(args, "y0"));
    SEVO_TRY(float x1, coord(args, "x1"));
    SEVO_TRY(float y1, coord(args, "y1"));
    const auto laid = s.layout();
    const auto* layout = laid ? session::pages_of(*laid) : nullptr;
    if (!layout || page >= layout->pages.size())
        return core_base::err(CmdError::bad_params("no page " + std::to_string(page)));
    const auto st = stroke(*layout, page, x0, y0, x1, y1);
    if (const auto* r = std::get_if<RectStroke>(&st))
        return new_table(s, args, *r, page, x0, y0, *layout);
    if (const auto* v = std::get_if<VerticalStroke>(&st))
        return split_columns(s, *layout, page, v->x, v->y0, v->y1);
    if (const auto* h = std::get_if<HorizontalStroke>(&st))
        return split_rows(s, *layout, page, h->y, h->x0, h->x1);
    return core_base::err(fail("draw a rectangle (at least 12 pt each way) outside a table, or a straight "
                               "horizontal or vertical line across table cells"));
}

// Removes the border nearest to the point. Cells whose regions line up are merged; otherwise the
// border is only hidden, because joining them wouldn't give a rectangular cell.
CmdResult eraser(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(std::size_t page, page_arg(args));
    SEVO_TRY(float x, coord(args, "x"));
    SEVO_TRY(float y, coord(args, "y"));
    const auto laid = s.layout();
    const auto* layout = laid ? session::pages_of(*laid) : nullptr;
    if (!layout || page >= layout->pages.size())
        return core_base::err(CmdError::bad_params("no page " + std::to_string(page)));
    auto target = erase_target(*layout, page, x, y);
    if (!target)
        return core_base::err(fail("there's no border between two cells there"));
    const Path tpath = path_of(target->path);
    SEVO_TRY(Table * t, s.document.table_mut(target->story, tpath));
    // The target comes from the page layout, so its indices are checked against the table itself
    // before use.
    auto exists = [&](std::pair<std::size_t, std::size_t> rc) {
        return rc.first < t->rows.size() && rc.second < t->rows[rc.first].cells.size();
    };
    if (!exists(target->first) || !exists(target->second))
        return core_base::err(fail("the cells aren't there any more"));
    // Widens both cells to their full vertical merges, so the choice below is made on whole merged
    // cells, not on the single rows that were hit.
    const auto a = cell_region(*t, target->first.first, target->first.second);
    const auto b = cell_region(*t, target->second.first, target->second.second);
    if (target->vertical) {
        if (auto rows = mergeable_rows(*t, a, b)) {
            std::size_t caret_cell = 0;
            for (std::size_t r = rows->first; r <= rows->second; ++r) {
                std::uint32_t at = std::min<std::uint32_t>(t->rows[r].props.grid_before, 63);
                for (std::size_t c = 0; c < t->rows[r].cells.size(); ++c) {
                    // mergeable_rows has confirmed that a cell starts at this column in each of
                    // these rows, with its partner right after it. The cell index is searched anew
                    // per row because it can differ between rows.
                    if (at == a.col_start) {
                        t->merge_right(r, c, c + 1);
                        if (r == rows->first)
                            caret_cell = c;
                        break;
                    }
                    at += scribola_doc::table::effective_span(t->rows[r].cells[c].props);
                }
            }
            table::fit_cells_to_grid(*t);
            return caret_into_cell(s, target->story, tpath, rows->first, caret_cell);
        }
        // Covers the rows of both regions: if a spans rows 0 to 1 and b only row 0, the edge is
        // hidden in rows 0 and 1.
        hide_edge(*t, true, a.col_end, std::uint32_t(std::min(a.row_first, b.row_first)),
                      std::uint32_t(std::max(a.row_last, b.row_last)));
    } else {
        const auto& ca = t->rows[target->first.first].cells[target->first.second];
        auto& cb = t->rows[target->second.first].cells[target->second.second];
        if (a.col_start == b.col_start && a.col_end == b.col_end) {
            if (cb.props.vmerge == VMerge::Continue)
                return core_base::err(fail("those cells are already merged"));
            // The upper cell may itself be in the middle of a merge, so the content and the caret
            // go to that merge's top row.
            const std::size_t top_row = merged_rows(*t, target->first.first, target->first.second).first;
            if (ca.props.vmerge == VMerge::None)
                t->rows[target->first.first].cells[target->first.second].props.vmerge = VMerge::Restart;
            // If the lower cell was the Restart of its own merge, the Continue cells beneath it
            // now follow on from the upper merge, so the two merges become one.
            cb.props.vmerge = VMerge::Continue;
            scribola_doc::Blocks taken = std::move(cb.blocks);
            // The continuing cell gets the blocks of a fresh empty cell instead of being left with
            // none after the move.
            cb.blocks = scribola_doc::Cell::empty().blocks;
            const bool nothing = std::none_of(taken.begin(), taken.end(), [](const auto& blk) {
                return !blk->para() || !blk->para()->text.empty();
            });
            std::size_t top_cell = target->first.second;
            std::uint32_t at = std::min<std::uint32_t>(t->rows[top_row].props.grid_before, 63);
            // The index from the lower row may not fit the top row, so the cell is found by
            // column. If the top row starts with a span of 2, column 2 is cell 1 there, but cell 2
            // in a row of single columns.
            for (std::size_t c = 0; c < t->rows[top_row].cells.size(); ++c) {
                const std::uint32_t cs = scribola_doc::table::effective_span(t->rows[top_row].cells[c].props);
                if (a.col_start < at + cs) {
                    top_cell = c;
                    break;
                }
                at += cs;
            }
            if (!nothing && top_cell < t->rows[top_row].cells.size()) {
                auto& top = t->rows[top_row].cells[top_cell].blocks;
                // A lone empty paragraph in the top cell is removed first, so the moved content
                // doesn't start below a blank line. If there is nothing to move, the top cell
                // isn't touched.
                if (top.size() == 1 && top[0]->para() && top[0]->para()->text.empty())
                    top.clear();
                keep_content_blocks(top, std::move(taken));
            }
            return caret_into_cell(s, target->story, tpath, top_row, top_cell);
        }
        // The edge lies above the row after a's last one, and covers the columns of both cells,
        // from the leftmost start to the rightmost end.
        hide_edge(*t, false, std::uint32_t(a.row_last + 1), std::min(a.col_start, b.col_start),
                      std::max(a.col_end, b.col_end));
    }
    // After hiding a border, the caret goes to the first row of a's region, in the cell there that
    // covers its starting column.
    std::size_t caret_cell = 0;
    if (a.row_first < t->rows.size()) {
        std::uint32_t at = std::min<std::uint32_t>(t->rows[a.row_first].props.grid_before, 63);
        for (std::size_t c = 0; c < t->rows[a.row_first].cells.size(); ++c) {
            const std::uint32_t cs = scribola_doc::table::effective_span(t->rows[a.row_first].cells[c].props);
            if (a.col_start < at + cs) {
                caret_cell = c;
                break;
            }
            at += cs;
        }
    }
    return caret_into_cell(s, target->story, tpath, a.row_first, caret_cell);
}

} // namespace scribola_engine::cmd::table_draw
