// The selection commands: units of text around the caret (word, sentence,
// line, paragraph, document), explicit positions, a text search, a drag that
// extends by units, Select All climbing through cells, rows and tables, and
// collapsing the selection.
#include <algorithm>
#include <array>

#include "scribola_engine/caret.hpp"
#include "scribola_engine/page_layout.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_engine/table_cmds.hpp"
#include "scribola_layout/hit.hpp"
#include "scribola_layout/page.hpp"
#include "selection/handlers.hpp"

namespace scribola_engine::cmd {

using scribola_doc::Path;
using scribola_doc::Pos;
using session::Selection;

namespace caret {

// Gives the end of a unit that takes in the paragraph mark: the start of the next paragraph when
// that one is a sibling, meaning a path of equal length that differs at most in its last index.
// From [4] to [5] the result is offset 0 of [5]. The last paragraph of a cell has no such sibling,
// so the result stays at `off` and the selection does not leak out of the cell.
Pos through_mark(const Session& s, const Pos& pos, std::size_t off) {
    if (auto next = s.document.next_para(pos.story, pos.path)) {
        const auto& a = next->ix;
        const auto& b = pos.path.ix;
        if (a.size() == b.size() && std::equal(a.begin(), a.end() - 1, b.begin()))
            return Pos{pos.story, *next, 0};
    }
    return Pos{pos.story, pos.path, off};
}

// Works out the two ends of the unit around `pos` without touching the selection. An empty range
// at `pos` is the answer when there is no paragraph there or, for a line, no layout to ask.
std::pair<Pos, Pos> unit_range(Session& s, const Pos& pos, Unit unit) {
    const scribola_doc::Paragraph* para = s.document.para_at(pos);
    if (!para)
        return {pos, pos};
    auto in_para = [&](std::pair<std::size_t, std::size_t> r) {
        return std::pair{Pos{pos.story, pos.path, r.first}, Pos{pos.story, pos.path, r.second}};
    };
    switch (unit) {
    case Unit::Word: return in_para(para->word_at(pos.off));
    case Unit::Sentence: return in_para(para->sentence_at(pos.off));
    case Unit::Line: {
        // Lines exist only in the layout, so this unit needs a fresh one, while the other units
        // come from the document alone.
        auto held = s.fresh_layout(s.typing_word());
        const auto* pages = held ? session::pages_of(*held) : nullptr;
        auto span = pages ? pages->line_span(pos, s.page_hint()) : std::nullopt;
        if (!span)
            return {pos, pos};
        // The last line of a paragraph also takes the paragraph mark, so that it ends like a
        // paragraph selection; earlier lines end where the layout says.
        if (span->last)
            return {span->start, through_mark(s, pos, para->text.size())};
        return {span->start, span->end};
    }
    case Unit::Paragraph:
        return {Pos{pos.story, pos.path, 0}, through_mark(s, pos, para->text.size())};
    case Unit::Document:
        return {s.document.start_of(pos.story), s.document.end_of(pos.story)};
    }
    return {pos, pos};
}

// Grows from the focus alone and drops the old anchor. If the focus is not in a paragraph the
// selection stays as it is, and the result still reports it.
CmdResult select_unit(Session& s, Unit unit) {
    if (s.document.para_at(s.selection.focus)) {
        auto [a, b] = unit_range(s, s.selection.focus, unit);
        s.selection = Selection{a, b};
    }
    return sel_result(s);
}

} // namespace caret

namespace handlers {

namespace {

using caret::Unit;

// select_drag_unit casts an index in this array to Unit, so the order here must follow the
// enumerators.
constexpr std::array<std::string_view, 5> unit_names = {"word", "sentence", "line", "paragraph",
                                                        "document"};

// A position argument that parses, clamped to the document.
std::optional<Pos> clamped_pos(const Session& s, const jsonkit::Value& args, std::string_view key) {
    const jsonkit::Value* v = args.get(key);
    // A missing argument and one that does not parse give the same empty result, so callers report
    // both as one bad parameter.
    auto p = v ? parse_pos(*v) : std::nullopt;
    if (!p)
        return std::nullopt;
    return s.document.clamp(*p);
}

// The path of a position's table and the position's row and cell, when it lies
// directly in a table cell.
std::optional<Path::CellPlace> cell_of(const Pos& p) {
    // A block in a cell has at least four indices: table, row, cell and block. [2, 1, 0, 3] is
    // block 3 in row 1, cell 0 of table 2.
    return p.path.size() >= 4 ? p.path.cell() : std::nullopt;
}

// Both ends in one cell: same story, same table, row and cell.
bool same_cell(const Pos& a, const Pos& b) {
    // Only the last index, the block within the cell, may differ between the two paths.
    return a.story == b.story && a.path.size() == b.path.size() && a.path.size() > 3 &&
           std::equal(a.path.ix.begin(), a.path.ix.end() - 1, b.path.ix.begin());
}

CmdResult select_whole_story(Session& s) {
    const auto story = s.selection.focus.story;
    s.selection = Selection{s.document.start_of(story), s.document.end_of(story)};
    // A block selection or column mode left on would outlive the new selection, so both end here.
    s.block_selection.reset();
    s.column_mode = false;
    return sel_result(s);
}

} // namespace

CmdResult select_word(Session& s, const jsonkit::Value&) {
    return caret::select_unit(s, Unit::Word);
}

CmdResult select_sentence(Session& s, const jsonkit::Value&) {
    return caret::select_unit(s, Unit::Sentence);
}

CmdResult select_line(Session& s, const jsonkit::Value& args) {
    if (auto p = clamped_pos(s, args, "pos"))
        s.selection = Selection::caret(*p);
    return caret::select_unit(s, Unit::Line);
}

// Selects the paragraph first and, with `cell` true, widens that to a range of the whole cell when
// the paragraph closes it. Each check that fails returns the plain paragraph result `r`.
CmdResult select_paragraph(Session& s, const jsonkit::Value& args) {
    CmdResult r = caret::select_unit(s, Unit::Paragraph);
    if (p::boolean(args, "cell") != true)
        return r;
    const Pos& a = s.selection.anchor;
    const Pos& f = s.selection.focus;
    // The paragraph must be the last block of its cell, anchor and focus around it.
    if (a.story != f.story || a.path.size() != f.path.size() || a.path.size() <= 3 ||
        !std::equal(a.path.ix.begin(), a.path.ix.end() - 1, f.path.ix.begin()))
        return r;
    auto place = a.path.cell();
    const auto* block = place ? s.document.block(a.story, place->table) : nullptr;
    const auto* t = block ? block->table() : nullptr;
    if (!t || place->row >= t->rows.size() || place->cell >= t->rows[place->row].cells.size())
        return r;
    const auto& cell = t->rows[place->row].cells[place->cell];
    // With three blocks in the cell, index 2 passes because 2 + 1 equals 3; index 1 keeps the
    // plain paragraph selection.
    if (a.path.last() + 1 != cell.blocks.size())
        return r;
    // Cell ranges count grid columns, not cells, so the span matters: a cell that starts at column
    // 2 and spans 3 covers columns 2 to 4.
    const std::uint32_t first = t->grid_col(place->row, place->cell);
    const std::uint32_t last = first + table::effective_span(cell) - 1;
    return table::select_cell_range(s, a.story, place->table, place->row, place->row, first, last);
}

CmdResult select_range(Session& s, const jsonkit::Value& args) {
    auto a = clamped_pos(s, args, "anchor");
    if (!a)
        return core_base::err(CmdError::bad_params("bad `anchor`"));
    auto f = clamped_pos(s, args, "focus");
    if (!f)
        return core_base::err(CmdError::bad_params("bad `focus`"));
    // Both ends have parsed by now, so a bad argument leaves the old selection alone. The focus
    // may lie before the anchor, and that direction is kept.
    s.selection = Selection{*a, *f};
    return sel_result(s);
}

CmdResult select_text(Session& s, const jsonkit::Value& args) {
    auto text = p::str(args, "text");
    if (!text)
        return core_base::err(CmdError::bad_params("`text` (string) is required"));
    if (text->empty())
        return core_base::err(CmdError::bad_params("`text` is empty"));
    // Occurrences count from 1; a missing number or 0 means the first.
    const std::uint64_t n = std::max<std::uint64_t>(p::u64(args, "occurrence").value_or(1), 1);
    const auto story = story_param(s, args);
    std::uint64_t seen = 0;
    for (const Path& path : s.document.para_paths(story)) {
        const auto* para = s.document.para_at(Pos{story, path, 0});
        if (!para)
            continue;
        // The search runs inside one paragraph at a time, so a match cannot cross a paragraph
        // mark, while the count goes on from one paragraph to the next. It resumes after each
        // match, so matches do not overlap: "aa" occurs in "aaaa" at 0 and 2.
        for (std::size_t at = para->text.find(*text); at != std::string::npos;
             at = para->text.find(*text, at + text->size())) {
            if (++seen == n) {
                s.selection = Selection{Pos{story, path, at}, Pos{story, path, at + text->size()}};
                return sel_result(s);
            }
        }
    }
    return core_base::err(CmdError::failed(std::string("`").append(*text) + "` not found"));
}

CmdResult select_collapse(Session& s, const jsonkit::Value& args) {
    // Start and end are in document order, whichever of them is the anchor.
    auto [start, end] = s.selection.ordered();
    s.selection = Selection::caret(p::boolean(args, "end") == true ? end : start);
    return sel_result(s);
}

// Each call climbs one level from the current selection: text in a cell, the cell, its row, the
// table, then the outer cell of a nested table or the whole story. `whole` skips the climb.
CmdResult select_all(Session& s, const jsonkit::Value& args) {
    if (s.selects_whole_story()) {
        s.block_selection.reset();
        s.column_mode = false;
        return sel_result(s);
    }
    if (p::boolean(args, "whole") == true)
        return select_whole_story(s);
    const auto story = s.selection.focus.story;
    const session::CellRange* range = s.cell_range();
    if (!range || range->story != story) {
        auto [start, end] = s.selection.ordered();
        if (auto place = cell_of(start); place && same_cell(start, end))
            return table::select_in_table(
                s, place->table, {table::InTable::Kind::Cell, place->row, place->cell});
        return select_whole_story(s);
    }
    const auto* block = s.document.block(range->story, range->path);
    const auto* t = block ? block->table() : nullptr;
    if (!t)
        return select_whole_story(s);
    const std::uint32_t rows = static_cast<std::uint32_t>(t->rows.size());
    const std::uint32_t width = table::grid_width(*t);
    // An empty table would make the subtraction wrap around, so the last index falls back to 0.
    const std::uint32_t last_row = rows ? rows - 1 : 0, last_col = width ? width - 1 : 0;
    const Path table_path = range->path;
    using K = table::InTable::Kind;
    // Tested before the single-cell case: in a table of one cell, that cell is already the whole
    // table and the next step leaves it.
    const bool whole = range->first_row == 0 && range->first_col == 0 && range->last_row == last_row &&
                       range->last_col == last_col;
    if (!whole) {
        const bool one_row = range->first_row == range->last_row;
        if (one_row && range->first_col == 0 && range->last_col == last_col)
            return table::select_in_table(s, table_path, {K::Whole});
        // Counts cells rather than columns, so one merged cell over two columns still climbs to
        // its row.
        const auto cells = range->cells(*t);
        if (one_row && cells.size() == 1)
            return table::select_in_table(s, table_path, {K::Row, static_cast<std::uint32_t>(range->first_row)});
        return table::select_in_table(s, table_path, {K::Whole});
    }
    if (table_path.size() > 3) {
        // The last three indices are row, cell and block in the outer table. For [5, 1, 0, 2] the
        // outer table is [5], and the step selects its row 1, cell 0.
        const Path outer(std::vector<std::uint32_t>(table_path.ix.begin(), table_path.ix.end() - 3));
        const auto n = table_path.size();
        return table::select_in_table(s, outer, {K::Cell, table_path[n - 3], table_path[n - 2]});
    }
    return select_whole_story(s);
}

CmdResult select_drag_unit(Session& s, const jsonkit::Value& args) {
    auto name = p::str(args, "unit");
    auto it = name ? std::find(unit_names.begin(), unit_names.end(), *name) : unit_names.end();
    if (it == unit_names.end())
        return core_base::err(CmdError::bad_params(
            "`unit` must be word, sentence, line, paragraph or document"));
    const auto unit = static_cast<Unit>(it - unit_names.begin());
    std::array<Pos, 3> at;
    const std::array<std::string_view, 3> keys = {"pos", "start", "end"};
    // All three positions must parse before anything in the session changes.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        auto p = clamped_pos(s, args, keys[i]);
        if (!p)
            return core_base::err(CmdError::bad_params("bad `" + std::string(keys[i]) + "`"));
        at[i] = *p;
    }
    const auto& [pos, start, end] = at;
    const Pos lo = std::min(start, end), hi = std::max(start, end);
    // A drag into another story keeps the selection as it stands.
    if (pos.story != lo.story || start.story != end.story)
        return sel_result(s);
    auto [u0, u1] = caret::unit_range(s, pos, unit);
    // The document unit replaces the selection outright; extending from `lo` or `hi` would leave
    // out the text on the far side.
    if (unit == Unit::Document)
        s.selection = Selection{u0, u1};
    else if (pos < lo)
        s.selection = Selection{hi, std::min(u0, lo)};
    else
        s.selection = Selection{lo, std::max(u1, hi)};
    s.goal_x.reset();
    s.pending_typing_props.reset();
    return sel_result(s);
}

} // namespace handlers
} // namespace scribola_engine::cmd
