// Column (block) selection and the interceptor through which every command
// handler runs: it keeps the block and the column mode consistent, extends
// the block with the caret keys in column mode, turns extended caret moves
// across table cells into cell ranges, and decides how a command acts on a
// block: segment by segment, replacing it, collapsing it first, or directly.
#include <algorithm>
#include <cmath>

#include "core_base/text.hpp"
#include "scribola_engine/clipboard.hpp"
#include "scribola_engine/edit.hpp"
#include "scribola_engine/page_layout.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_engine/table_cmds.hpp"
#include "scribola_layout/hit.hpp"
#include "selection/column_handlers.hpp"

namespace scribola_engine::cmd::column {

using scribola_doc::Paragraph;
using scribola_doc::Path;
using scribola_doc::Pos;
using session::BlockSelection;
using session::Selection;

namespace {

// The returned pointer looks into the layout that `keep` holds, so the caller must keep `keep`
// alive for as long as it reads the pages. Null means no layout could be had.
const scribola_layout::DocLayout* pages(Session& s, std::shared_ptr<const session::DocLayout>& keep) {
    keep = s.fresh_layout(s.typing_word());
    return keep ? session::pages_of(*keep) : nullptr;
}

// Empty both when there is no layout and when the layout has no caret place for the position;
// callers either report that or fall back to another x.
std::optional<float> caret_x(Session& s, const Pos& p) {
    std::shared_ptr<const session::DocLayout> keep;
    const auto* doc = pages(s, keep);
    if (!doc)
        return std::nullopt;
    if (auto c = doc->caret_on(p, s.page_hint()))
        return c->x;
    return std::nullopt;
}

// Compares story and path but not the offset, so two places in one paragraph count as equal here.
bool same_para(const Pos& a, const Pos& b) { return a.story == b.story && a.path == b.path; }

} // namespace

// The single place here that builds a block: selection, segments and edges are written together,
// so that they agree. Without a layout the block is still recorded, with no segments.
void set_block(Session& s, const Pos& anchor, const Pos& focus, float ax, float fx) {
    // A NaN or infinite edge would spoil the min and max below, so it becomes 0.
    if (!std::isfinite(ax))
        ax = 0;
    if (!std::isfinite(fx))
        fx = 0;
    std::vector<std::pair<Pos, Pos>> segments;
    std::shared_ptr<const session::DocLayout> keep;
    // The search needs its edges in ascending order, while the block keeps them as given. Dragging
    // leftwards from x 300 to x 120 searches 120 to 300 but stores x_from 300 and x_to 120, so the
    // anchor edge stays known when the block is extended.
    if (const auto* doc = pages(s, keep))
        for (const auto& sg : doc->column_segments(s.document, anchor, focus, s.page_hint(), 100000,
                                                   std::min(ax, fx), std::max(ax, fx)))
            segments.emplace_back(sg.start, sg.end);
    s.selection = Selection{anchor, focus};
    BlockSelection b;
    // Records the selection this block belongs to. `intercept` compares the two on the next
    // command and drops the block once they differ, so code that moves the selection and wants to
    // keep the block has to renew this as well.
    b.made_for = s.selection;
    b.segments = std::move(segments);
    b.x_from = ax;
    b.x_to = fx;
    s.block_selection = std::move(b);
    s.pending_typing_props.reset();
}

std::string segment_text(const Session& s, const Pos& a, const Pos& b) {
    const Pos x = s.document.clamp(a), y = s.document.clamp(b);
    // A row is a piece of one paragraph; ends that clamp into different paragraphs give an empty
    // string instead of joined text.
    if (!same_para(x, y))
        return {};
    const Paragraph* p = s.document.para_at(x);
    if (!p)
        return {};
    const std::size_t lo = std::min(x.off, y.off), hi = std::max(x.off, y.off);
    // Offsets count bytes, so a cut could fall inside a multi-byte character. For a two-byte "é"
    // at the start of the text, offset 1 is no boundary and the result is empty.
    if (!core_base::text::utf8_boundary(p->text, lo) || !core_base::text::utf8_boundary(p->text, hi))
        return {};
    return p->text.substr(lo, hi - lo);
}

jsonkit::Value block_result(const Session& s) {
    jsonkit::Array rows;
    // With no current segments the result still has its `rows` array, just an empty one.
    if (const auto* segs = s.column_segments())
        for (const auto& [a, b] : *segs)
            rows.push_back(jsonkit::Value(segment_text(s, a, b)));
    jsonkit::Object o;
    o.push("anchor", pos_json(s.selection.anchor));
    o.push("focus", pos_json(s.selection.focus));
    o.push("rows", std::move(rows));
    o.push("columnMode", s.column_mode);
    return jsonkit::Value(std::move(o));
}

// Builds the plain text and the rich fragment side by side with one row per segment. Segments
// "ab", "" and "cd" give the text "ab\n\ncd" and three paragraphs, so row i is the same line in
// both forms.
CmdResult copy_block(Session& s, const std::vector<std::pair<Pos, Pos>>& segments) {
    scribola_doc::Fragment frag;
    std::string text;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const Pos a = s.document.clamp(segments[i].first), b = s.document.clamp(segments[i].second);
        bool added = false;
        if (same_para(a, b) && a != b) {
            const auto [lo, hi] = scribola_doc::edit::ordered(a, b);
            auto piece = s.document.copy_range(lo, hi);
            if (!piece.blocks.empty() && piece.blocks.front().is_para()) {
                frag.blocks.push_back(piece.blocks.front());
                added = true;
            }
            // Parts the copied content refers to travel along, keyed by id; when two rows bring
            // the same id, the later one replaces the earlier.
            for (auto& [id, part] : piece.parts)
                frag.parts[id] = std::move(part);
        }
        // A row that is empty or could not be copied still gets an empty paragraph, otherwise the
        // rows after it would move up against the text form.
        if (!added)
            frag.blocks.emplace_back(scribola_doc::Paragraph());
        // The separator goes before each row except the first, so the text does not end in an
        // extra newline.
        if (i)
            text += '\n';
        text += segment_text(s, a, b);
    }
    s.clipboard_text = text;
    s.clipboard = std::move(frag);
    return edit::clipboard_payload(s);
}

// Deletes the content of each segment and leaves a plain caret where the first one began, with
// block and column mode ended. The segments come in by reference, so they must not be those stored
// in the block, which is reset here.
core_base::Result<void, CmdError> clear_block(Session& s, const std::vector<std::pair<Pos, Pos>>& segments) {
    // Runs from last to first because several segments can share a wrapped paragraph. With 2..5
    // and 12..15 in one paragraph, deleting 2..5 first would move the other to 9..12; backwards,
    // its offsets still hold.
    for (std::size_t i = segments.size(); i-- > 0;) {
        const Pos a = s.document.clamp(segments[i].first), b = s.document.clamp(segments[i].second);
        if (a == b || !same_para(a, b))
            continue;
        // The ends of a segment may come in either order, and the calls below are given the lower
        // one first.
        const auto [lo, hi] = scribola_doc::edit::ordered(a, b);
        if (s.track_changes()) {
            // Checked before a revision is made, so a segment with nothing left to mark does not
            // use up a revision.
            if (!cmd::has_untracked_content(s, lo, hi))
                continue;
            const std::uint32_t rev = new_revision(s, scribola_doc::Revision::Kind::Delete);
            SEVO_TRY(auto done, cmd::delete_para_range(s, lo, hi, rev));
            (void)done;
        } else {
            auto r = s.document.delete_range(lo, hi);
            if (!r)
                return core_base::err(CmdError::failed(r.error().text()));
        }
    }
    // Taken after the deletions, so the clamp fits the position to the text as it is now.
    const Pos caret = segments.empty() ? s.selection.focus : s.document.clamp(segments.front().first);
    s.selection = Selection::caret(caret);
    s.block_selection.reset();
    s.column_mode = false;
    s.goal_x.reset();
    s.pending_typing_props.reset();
    return {};
}

namespace handlers {

// Accepts three forms, tried in this order: `anchor` with `focus` as document positions, `from`
// with `to` as points on pages, and otherwise a switch of column mode. A pair with one half absent
// is skipped, so `anchor` alone ends up at the switch.
CmdResult select_column(Session& s, const jsonkit::Value& args) {
    const jsonkit::Value* a = args.is_object() ? args.get("anchor") : nullptr;
    const jsonkit::Value* f = args.is_object() ? args.get("focus") : nullptr;
    if (a && f) {
        auto pa = parse_pos(*a);
        if (!pa)
            return core_base::err(CmdError::bad_params("bad `anchor`"));
        auto pf = parse_pos(*f);
        if (!pf)
            return core_base::err(CmdError::bad_params("bad `focus`"));
        const Pos anchor = s.document.clamp(*pa), focus = s.document.clamp(*pf);
        if (!(anchor.story == focus.story))
            return core_base::err(CmdError::bad_params("`anchor` and `focus` must be in the same story"));
        // Positions carry no x of their own, so the edges are read from the layout, and a position
        // without a caret place there is an error instead of a block at x 0.
        auto ax = caret_x(s, anchor);
        if (!ax)
            return core_base::err(table::not_laid_out("anchor"));
        auto fx = caret_x(s, focus);
        if (!fx)
            return core_base::err(table::not_laid_out("focus"));
        set_block(s, anchor, focus, *ax, *fx);
        return block_result(s);
    }
    const jsonkit::Value* from = args.is_object() ? args.get("from") : nullptr;
    const jsonkit::Value* to = args.is_object() ? args.get("to") : nullptr;
    if (from && to) {
        struct Corner {
            std::size_t page;
            float x, y;
        };
        auto corner = [](const jsonkit::Value& v, std::string_view key) -> core_base::Result<Corner, CmdError> {
            const CmdError bad =
                CmdError::bad_params("`" + std::string(key) + "` needs `page`, `x` and `y`");
            if (!v.is_object())
                return core_base::err(bad);
            auto page = p::u64(v, "page");
            auto x = p::f32(v, "x");
            auto y = p::f32(v, "y");
            if (!page || !x || !y)
                return core_base::err(bad);
            // Where size_t is narrower than 64 bits, a huge page number stops at SIZE_MAX instead
            // of wrapping round to a low page.
            return Corner{static_cast<std::size_t>(std::min<std::uint64_t>(*page, SIZE_MAX)), *x, *y};
        };
        SEVO_TRY(Corner c1, corner(*from, "from"));
        SEVO_TRY(Corner c2, corner(*to, "to"));
        const auto story = story_param(s, args);
        std::shared_ptr<const session::DocLayout> keep;
        const auto* doc = pages(s, keep);
        std::optional<Pos> p1 = doc ? doc->hit(c1.page, story, c1.x, c1.y) : std::nullopt;
        if (!p1)
            return core_base::err(table::no_text_at("from"));
        std::optional<Pos> p2 = doc ? doc->hit(c2.page, story, c2.x, c2.y) : std::nullopt;
        if (!p2)
            return core_base::err(table::no_text_at("to"));
        // Has to come before `set_block`, which looks up the segments with the page hint. It also
        // waits until both points have hit text, so a failed call leaves the hint alone.
        s.set_page_hint(c2.page);
        // The edges are the given x values, not those of the carets that were hit. A point at x
        // 400 beside a line ending at 150 keeps its edge at 400, so longer lines in between are
        // covered up to there.
        set_block(s, *p1, *p2, c1.x, c2.x);
        return block_result(s);
    }
    // Without an explicit `on` the command toggles the mode.
    const bool on = p::boolean(args, "on").value_or(!s.column_mode);
    s.column_mode = on;
    if (on) {
        const Pos focus = s.selection.focus;
        const float x = caret_x(s, focus).value_or(0.0f);
        // The mode starts from a block of no width at the focus, which gives the caret keys an
        // anchor and an edge to extend from.
        set_block(s, focus, focus, x, x);
        s.last_error = "Column selection: the arrow keys extend the block, Esc ends it";
    } else {
        s.last_error.clear();
    }
    return block_result(s);
}

} // namespace handlers

// ---- the interceptor ----

namespace {

// An id shorter than the prefix simply compares unequal, since substr cuts at the end of the
// string.
bool starts(std::string_view id, std::string_view prefix) { return id.substr(0, prefix.size()) == prefix; }

bool is_delete(std::string_view id) {
    return id == "text.delete" || id == "text.backspace" || id == "text.deleteWordBack" ||
           id == "text.deleteWordForward";
}

// Calls the handler directly, so the named command does not pass through `intercept` a second
// time.
CmdResult run_named(Session& s, std::string_view id, const jsonkit::Value& args) {
    const CommandSpec* spec = s.registry ? s.registry->get(id) : nullptr;
    if (!spec || !spec->run)
        return core_base::err(CmdError::unknown_command(std::string(id)));
    return spec->run(s, args);
}

// The table path of a cell range, when the focus lies in that table.
bool focus_in_range_table(const Session& s, const session::CellRange& r) {
    const Pos& f = s.selection.focus;
    // Below a table, a path goes on with row, cell and block, so at least four indices are needed
    // to be in a cell.
    if (!(f.story == r.story) || f.path.size() <= 3)
        return false;
    // Dropping the last three indices gives the innermost table: focus path 5,2,1,0 belongs to
    // table 5. A focus in a table nested inside that cell gives a longer path and does not match.
    return std::equal(r.path.ix.begin(), r.path.ix.end(), f.path.ix.begin(),
                      f.path.ix.begin() + static_cast<std::ptrdiff_t>(f.path.size() - 3)) &&
           r.path.size() == f.path.size() - 3;
}

// Handles the delete commands on a range of cells. An empty result means the command was not dealt
// with here and `intercept` goes on with its other cases; a filled one, error or success, is
// final.
std::optional<CmdResult> delete_on_cells(Session& s, std::string_view id) {
    const session::CellRange* range = s.cell_range();
    if (!range)
        return std::nullopt;
    const auto* block = s.document.block(range->story, range->path);
    const scribola_doc::Table* t = block ? block->table() : nullptr;
    if (!t)
        return std::nullopt;
    const auto cells = range->cells(*t);
    if (id == "text.backspace" && focus_in_range_table(s, *range)) {
        std::size_t total = 0;
        for (const auto& row : t->rows)
            total += row.cells.size();
        // A single cell in a larger table only loses its content, even where it spans the full
        // width. In a table of one column and three rows, one selected cell has total 3 and size
        // 1, so its row stays; a table of just one cell does go on to the row case.
        if (!(total > 1 && cells.size() < 2)) {
            std::optional<std::string_view> which;
            // Full width is tested before full height, so a range over the entire table runs the
            // row command.
            if (range->first_col == 0 && range->last_col + 1 == t->cols())
                which = "table.deleteRow";
            else if (range->first_row == 0 && range->last_row + 1 == t->rows.size())
                which = "table.deleteColumn";
            if (which) {
                s.block_selection.reset();
                return run_named(s, *which, jsonkit::Value(jsonkit::Object{}));
            }
        }
    }
    // Tracked deletion is left to the segment path in `intercept`, where `clear_block` records
    // revisions; the direct deletion below records none.
    if (s.track_changes())
        return std::nullopt;
    auto content_range = [&](std::uint32_t row, std::uint32_t cell) -> std::optional<std::pair<Pos, Pos>> {
        Path base = range->path;
        base.ix.push_back(row);
        base.ix.push_back(cell);
        const auto& blocks = t->rows[row].cells[cell].blocks;
        if (blocks.empty())
            return std::nullopt;
        Path last = base;
        last.ix.push_back(static_cast<std::uint32_t>(blocks.size() - 1));
        const Pos a = table::cell_start_pos(base.size(), Pos{range->story, base, 0});
        // SIZE_MAX stands for the end of the last block; clamping turns it into a real offset.
        return std::make_pair(s.document.clamp(a), s.document.clamp(Pos{range->story, last, SIZE_MAX}));
    };
    std::vector<std::pair<Pos, Pos>> ranges;
    for (const auto& [row, cell] : cells)
        if (auto r = content_range(row, cell))
            ranges.push_back(*r);
    // All ranges are checked before the first deletion, so a refusal for one cell leaves the other
    // cells untouched too.
    for (const auto& [a, b] : ranges)
        if (s.services.check_delete) {
            auto ok = s.services.check_delete(s, a, b);
            if (!ok)
                return CmdResult(core_base::err(ok.error()));
        }
    // Last cell first, so the positions already gathered for earlier cells stay valid.
    for (std::size_t i = ranges.size(); i-- > 0;) {
        const auto& [a, b] = ranges[i];
        const Paragraph* first = s.document.para_at(a);
        // Copies, not references: the deletion may change or replace the paragraph that `first`
        // points to. They are written back below so the emptied cell keeps the paragraph
        // formatting it began with.
        const auto props = first ? first->props : scribola_doc::props::ParaProps{};
        const auto mark = first ? first->mark : scribola_doc::CharProps{};
        auto r = s.document.delete_range(a, b);
        if (!r)
            return CmdResult(core_base::err(CmdError::failed(r.error().text())));
        if (auto pm = s.document.para_mut(a.story, a.path)) {
            pm.value()->props = props;
            pm.value()->mark = mark;
            pm.value()->touch();
        }
    }
    const Pos start = ranges.empty() ? s.selection.focus : s.document.clamp(ranges.front().first);
    s.selection = Selection::caret(start);
    s.block_selection.reset();
    s.column_mode = false;
    s.goal_x.reset();
    s.pending_typing_props.reset();
    // Runs once the caret is in place, and before the result is built, so that the reply shows any
    // selection change it makes.
    if (s.services.restore_placeholder) {
        auto ok = s.services.restore_placeholder(s);
        if (!ok)
            return CmdResult(core_base::err(ok.error()));
    }
    return CmdResult(sel_result(s));
}

// Lets the ordinary caret handler move the focus, then rebuilds the block from its old anchor to
// the new focus.
CmdResult column_mode_caret(Session& s, const CommandSpec& spec, const jsonkit::Value& args) {
    jsonkit::Object extended = args.is_object() ? args.get_object() : jsonkit::Object{};
    // Overrides whatever the caller passed: in column mode a plain arrow key extends as well.
    extended.set("extend", true);
    SEVO_TRY(auto r, spec.run(s, jsonkit::Value(std::move(extended))));
    (void)r;
    if (s.block_selection) {
        // A copy, because `set_block` replaces the stored block while the old anchor and edge are
        // still in use.
        const BlockSelection rec = *s.block_selection;
        float x = rec.x_to;
        // The goal x goes before the caret's real x so that short lines don't narrow the block.
        // With goal 240 and a line ending at 90, the edge stays at 240.
        if (s.goal_x)
            x = *s.goal_x;
        else if (auto cx = caret_x(s, s.selection.focus))
            x = *cx;
        set_block(s, rec.made_for.anchor, s.selection.focus, rec.x_from, x);
    }
    return block_result(s);
}

// The (table path, row, cell) of each table level of a path.
struct Level {
    Path table;
    std::uint32_t row, cell;
};

// The selection on show may be wider than what the user has really reached, as whole cells or
// rows. The move therefore starts from the real ends, and its result is widened again afterwards,
// which lets a step back shrink the selection.
CmdResult extended_move(Session& s, const CommandSpec& spec, const jsonkit::Value& args) {
    const Selection remembered = s.selection;
    const Selection real = s.sel_ends();
    // The cell range shown before the move: once the selection is moved to
    // the real ends below, none is current any more.
    std::optional<session::CellRange> before;
    if (const session::CellRange* current = s.cell_range())
        before = *current;
    s.selection = real;
    auto r = spec.run(s, args);
    if (!r) {
        s.selection = remembered;
        return r;
    }
    const Pos A = s.selection.anchor, F = s.selection.focus;
    // Kept aside so that vertical moves still aim at the same x after the selection has been
    // reshaped.
    const auto goal = s.goal_x;
    // A step right or left out of a table cell first selects that whole cell.
    if ((spec.id == "caret.left" || spec.id == "caret.right") && real.anchor.story == F.story &&
        real.focus.story == F.story && real.focus < F) {
        std::optional<std::pair<Path, std::pair<std::uint32_t, std::uint32_t>>> cell;
        const auto& ra = real.anchor.path.ix;
        const auto& rf = real.focus.path.ix;
        // Goes down one table level per turn, three indices at a time, and ends with the innermost
        // cell holding both real ends. Paths 4,1,0,2 and 4,1,0,3 give table 4, row 1, cell 0.
        for (std::size_t k = 0; ra.size() > k + 3 && rf.size() > k + 3; k += 3) {
            if (ra[k] != rf[k] || ra[k + 1] != rf[k + 1] || ra[k + 2] != rf[k + 2])
                break;
            cell = std::make_pair(Path(std::vector<std::uint32_t>(ra.begin(), ra.begin() + static_cast<std::ptrdiff_t>(k + 1))),
                                  std::make_pair(ra[k + 1], ra[k + 2]));
        }
        if (cell) {
            const auto& [table_path, rc] = *cell;
            const std::size_t k = table_path.size() - 1;
            const bool inside = F.path.size() > k + 3 &&
                                std::equal(table_path.ix.begin(), table_path.ix.end(), F.path.ix.begin()) &&
                                F.path[k + 1] == rc.first && F.path[k + 2] == rc.second;
            const auto* b = s.document.block(F.story, table_path);
            const scribola_doc::Table* t = b ? b->table() : nullptr;
            if (!inside && t && rc.first < t->rows.size() && rc.second < t->rows[rc.first].cells.size()) {
                // Ranges count grid columns, not cells, because a cell can span several: one
                // starting at column 2 with span 2 covers columns 2 to 3.
                const std::uint32_t g = t->grid_col(rc.first, rc.second);
                const std::uint32_t span = table::effective_span(t->rows[rc.first].cells[rc.second]);
                // If exactly this cell was already shown as selected, the step is not held back
                // again. The first press selects the cell, the next one carries the selection
                // beyond it.
                const bool already =
                    before && table::is_same_row_range(F.story, table_path, rc.first, g, g + span - 1, *before);
                if (!already) {
                    auto sel = table::select_cell_range(s, F.story, table_path, rc.first, rc.first, g,
                                                        g + span - 1);
                    if (sel) {
                        s.goal_x = goal;
                        return sel_result(s);
                    }
                }
            }
        }
    }
    s.block_selection.reset();
    if (A.story == F.story) {
        // Looks for the outermost level at which the two ends part. The same cell of the same
        // table means going one level deeper; the first difference decides the shape, and the loop
        // ends there.
        for (std::size_t k = 0;; k += 3) {
            const bool a_tab = A.path.size() > k + 3, f_tab = F.path.size() > k + 3;
            if (A.path.size() <= k || F.path.size() <= k)
                break;
            if (a_tab && f_tab && A.path[k] == F.path[k]) {
                if (A.path[k + 1] == F.path[k + 1] && A.path[k + 2] == F.path[k + 2])
                    continue;
                const Path table(std::vector<std::uint32_t>(A.path.ix.begin(), A.path.ix.begin() + static_cast<std::ptrdiff_t>(k + 1)));
                const auto* b = s.document.block(A.story, table);
                const scribola_doc::Table* t = b ? b->table() : nullptr;
                // The range is built only when both rows and cells exist in the table, since the
                // indices are used directly below.
                if (t && A.path[k + 1] < t->rows.size() && F.path[k + 1] < t->rows.size() &&
                    A.path[k + 2] < t->rows[A.path[k + 1]].cells.size() &&
                    F.path[k + 2] < t->rows[F.path[k + 1]].cells.size()) {
                    auto span_of = [&](std::uint32_t row, std::uint32_t cell) {
                        const std::uint32_t g = t->grid_col(row, cell);
                        return std::make_pair(g, g + table::effective_span(t->rows[row].cells[cell]) - 1);
                    };
                    const auto sa = span_of(A.path[k + 1], A.path[k + 2]);
                    const auto sf = span_of(F.path[k + 1], F.path[k + 2]);
                    // The columns run from the leftmost start to the rightmost end, so merged
                    // cells are covered in full: ends on columns 0..1 and 3..3 give 0..3.
                    auto sel = table::select_cell_range(s, A.story, table, A.path[k + 1], F.path[k + 1],
                                                        std::min(sa.first, sf.first),
                                                        std::max(sa.second, sf.second));
                    if (!sel)
                        s.selection = Selection{A, F};
                }
                break;
            }
            // The ends lie in different blocks here, so no single cell range can hold both.
            if (a_tab || f_tab) {
                // Each end inside a table widens to its whole row.
                auto row_bound = [&](const Pos& p, bool start) {
                    Path row(std::vector<std::uint32_t>(p.path.ix.begin(), p.path.ix.begin() + static_cast<std::ptrdiff_t>(k + 2)));
                    const Path table(std::vector<std::uint32_t>(p.path.ix.begin(), p.path.ix.begin() + static_cast<std::ptrdiff_t>(k + 1)));
                    const auto* b = s.document.block(p.story, table);
                    const scribola_doc::Table* t = b ? b->table() : nullptr;
                    if (!t || p.path[k + 1] >= t->rows.size() || t->rows[p.path[k + 1]].cells.empty())
                        return p;
                    const auto& cells = t->rows[p.path[k + 1]].cells;
                    Path at = row;
                    if (start) {
                        at.ix.push_back(0);
                        at.ix.push_back(0);
                        return s.document.clamp(Pos{p.story, at, 0});
                    }
                    const auto last_cell = static_cast<std::uint32_t>(cells.size() - 1);
                    at.ix.push_back(last_cell);
                    // The max keeps a cell without blocks from wrapping below zero; its index
                    // becomes 0 and the clamp settles the position.
                    at.ix.push_back(static_cast<std::uint32_t>(std::max<std::size_t>(cells.back().blocks.size(), 1) - 1));
                    return s.document.clamp(Pos{p.story, at, SIZE_MAX});
                };
                // The earlier end moves to the start of its row and the later one to the end. With
                // A in a row of table block 4 and F in paragraph 9, A goes to the row's start;
                // with F in paragraph 1 it goes to the row's end.
                const bool a_first = A.path[k] < F.path[k];
                Pos na = A, nf = F;
                if (a_tab)
                    na = row_bound(A, a_first);
                if (f_tab)
                    nf = row_bound(F, !a_first);
                s.selection = Selection{na, nf};
            }
            break;
        }
    }
    s.goal_x = goal;
    // When the shown selection was widened, it is stored together with the real ends, so that the
    // next extended move can find them again. An unchanged selection needs no such pair.
    if (s.selection == Selection{A, F})
        s.sel_ends_cache.reset();
    else
        s.sel_ends_cache = std::make_pair(s.selection, Selection{A, F});
    return sel_result(s);
}

// Runs a handler that knows only plain selections once for each segment, then puts the block back.
// The block is taken off meanwhile so the handler sees just the segment as selection.
CmdResult per_segment(Session& s, const CommandSpec& spec, const jsonkit::Value& args) {
    const BlockSelection saved = *s.block_selection;
    s.block_selection.reset();
    // Backwards, so a handler that changes the length of its text does not shift the segments
    // still to come.
    for (std::size_t i = saved.segments.size(); i-- > 0;) {
        const Pos a = s.document.clamp(saved.segments[i].first);
        const Pos b = s.document.clamp(saved.segments[i].second);
        if (!same_para(a, b) || a == b)
            continue;
        s.selection = Selection{a, b};
        auto r = spec.run(s, args);
        if (!r) {
            s.block_selection = saved;
            return r;
        }
    }
    // Selection and block go back together; the block counts as current only while its `made_for`
    // equals the selection.
    s.selection = saved.made_for;
    s.block_selection = saved;
    return block_result(s);
}

} // namespace

// The order of the tests matters: a stale block goes first, then caret moves, then deletion on
// cells, and only then the general rules for a block. Each branch relies on the earlier ones
// having taken their commands.
CmdResult intercept(Session& s, const CommandSpec& spec, const jsonkit::Value& args) {
    const std::string_view id = spec.id;
    // Something other than the block code has moved the selection since the block was made, so its
    // segments no longer describe what is selected.
    if (s.block_selection && !(s.block_selection->made_for == s.selection)) {
        s.block_selection.reset();
        s.column_mode = false;
    }
    if (id == "caret.set" || id == "select.collapse")
        s.block_selection.reset();
    if (s.column_mode && starts(id, "caret.") && id != "caret.set")
        return column_mode_caret(s, spec, args);
    // Formatting leaves column mode on, so several formats can be applied to one block in turn;
    // other changes to the document end it.
    if (id == "caret.set" || id == "select.collapse")
        s.column_mode = false;
    else if (spec.changes_document && !starts(id, "format.") && !starts(id, "para."))
        s.column_mode = false;
    if (starts(id, "caret.") && p::boolean(args, "extend") == true)
        return extended_move(s, spec, args);
    if (is_delete(id))
        if (auto r = delete_on_cells(s, id))
            return std::move(*r);
    if (const auto* segs = s.column_segments()) {
        // A copy, since `clear_block` and the branches below reset the block that `segs` points
        // into.
        const auto segments = *segs;
        // Table commands and the tab keys get the cell range as it stands; the rules below would
        // clear or collapse it first.
        if (s.cell_range() && (starts(id, "table.") || id == "text.tab" || id == "text.backTab"))
            return spec.run(s, args);
        // Reached for an ordinary block, and for cells that `delete_on_cells` left alone, such as
        // when changes are tracked.
        if (is_delete(id)) {
            SEVO_CHECK(clear_block(s, segments));
            return sel_result(s);
        }
        // Must stand before the general `format.` test below, which would hand these three the
        // entire block at once.
        if (id == "format.resetChar" || id == "format.changeCase" || id == "format.clear")
            return per_segment(s, spec, args);
        if (id == "edit.copy")
            return copy_block(s, segments);
        if (id == "edit.cut") {
            // The copy has to come first, because clearing removes the text it reads; if copying
            // fails, nothing is deleted.
            SEVO_TRY(jsonkit::Value copied, copy_block(s, segments));
            SEVO_CHECK(clear_block(s, segments));
            return copied;
        }
        if (starts(id, "format.") || starts(id, "para.") || id == "select.column" || !spec.changes_document)
            return spec.run(s, args);
        // Typing and pasting replace the block: its content goes first, and the handler then works
        // at the caret left at the first segment. `edit.pasteFormat` brings no content, so it must
        // not delete any.
        if (starts(id, "text.") || (starts(id, "edit.paste") && id != "edit.pasteFormat")) {
            SEVO_CHECK(clear_block(s, segments));
            return spec.run(s, args);
        }
        // Remaining commands that change the document act at a single place, so the block
        // collapses to the start of its first segment and its text is kept.
        const Pos caret = segments.empty() ? s.selection.focus : s.document.clamp(segments.front().first);
        s.selection = Selection::caret(caret);
        s.block_selection.reset();
        return spec.run(s, args);
    }
    return spec.run(s, args);
}

} // namespace scribola_engine::cmd::column
