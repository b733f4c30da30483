// Tab, Shift+Tab and the tab character: moving between table cells, list
// levels, the first-line indent of AutoFormat's tab rule, paragraph indents,
// or a typed tab.
#include <algorithm>

#include "paragraphs/handlers.hpp"
#include "scribola_engine/edit.hpp"
#include "scribola_engine/page_layout.hpp"
#include "scribola_engine/para_cmds.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd::para {

using scribola_doc::Paragraph;
using scribola_doc::Path;
using scribola_doc::Pos;
using scribola_doc::StoryRef;
using session::Selection;

// Both settings must be on; the formatting switch has no effect while the document has no
// protection mode.
bool restricts_formatting(const Session& s) {
    // The mode decides what may be edited; only the formatting switch limits
    // formatting, whatever the mode.
    const auto& settings = *s.document.settings;
    return settings.protection && settings.protect_formatting;
}

namespace {

CmdResult type_tab(Session& s) {
    SEVO_CHECK(insert_text(s, "\t", true));
    return sel_result(s);
}

// The table path, row and cell of a position in a table cell.
struct CellAt {
    Path table;
    std::uint32_t row = 0, cell = 0;
};

// The last three indices of a path inside a cell are row, cell and block, and what precedes them
// is the table's path. For {5, 1, 2, 0} the table is {5}, the row 1 and the cell 2. In nested
// tables this finds the innermost cell.
std::optional<CellAt> cell_of(const Pos& p) {
    if (p.path.size() < 4)
        return std::nullopt;
    const auto& ix = p.path.ix;
    const std::size_t n = ix.size();
    return CellAt{Path(std::vector<std::uint32_t>(ix.begin(), ix.end() - 3)), ix[n - 3], ix[n - 2]};
}

// Reverses `cell_of`, but ends in block 0, so it points to the first block of the cell, not the
// one the caret came from.
Path cell_block(const CellAt& c, std::uint32_t row, std::uint32_t cell) {
    Path p = c.table;
    p.ix.insert(p.ix.end(), {row, cell, 0});
    return p;
}

// Moves to the next cell, wrapping to the first cell of the next row and adding a row after the
// last one, then selects the content of the cell it reaches.
CmdResult tab_in_table(Session& s, const CellAt& at) {
    const StoryRef story = s.selection.focus.story;
    const auto* block = s.document.block(story, at.table);
    const auto* table = block ? block->table() : nullptr;
    if (!table)
        return type_tab(s);
    std::uint32_t row = at.row, cell = at.cell + 1;
    // The row is tested first because the second test indexes `rows` with it.
    if (row >= table->rows.size() || cell >= table->rows[row].cells.size()) {
        row = at.row + 1;
        cell = 0;
    }
    if (row >= table->rows.size()) {
        SEVO_TRY(auto tm, s.document.table_mut(story, at.table));
        scribola_doc::Table& t = *tm;
        t.insert_row(t.rows.size(), std::min<std::size_t>(at.row, t.rows.size() - 1));
        if (row >= t.rows.size() || t.rows[row].cells.empty())
            return sel_result(s); // the table is at its size limit
    }
    const Path first = cell_block(at, row, cell);
    // Stays at the start of the cell when no paragraph is found below, which makes the selection a
    // plain caret.
    Pos focus{story, first, 0};
    for (const Path& p : s.document.para_paths(story)) {
        // The last index of `first` is left out of the comparison, so any block of the cell
        // matches: with `first` {5, 1, 2, 0}, path {5, 1, 2, 3} is inside. The size test comes
        // first so that `equal` does not read past the end of `p`. Each match overwrites `focus`,
        // leaving it at the end of the last one.
        const bool inside = p.size() >= first.size() &&
                            std::equal(first.ix.begin(), first.ix.end() - 1, p.ix.begin());
        if (inside)
            if (const Paragraph* para = s.document.para_at(Pos{story, p, 0}))
                focus = Pos{story, p, para->text.size()};
    }
    s.selection = Selection{Pos{story, first, 0}, focus};
    return sel_result(s);
}

// Whether the caret stands where the tab-indent rule applies: a non-empty
// paragraph, at its start outside a list, or at the start of a wrapped line.
bool line_test(Session& s, const Paragraph& para, const Pos& caret) {
    if (para.text.empty())
        return false;
    if (caret.off == 0) {
        // Numbering with id 0 counts as standing outside a list, as it does in `numbered` and
        // `tab_indent`.
        const auto num = s.document.styles->resolve_para_in(para.props).numbering;
        return !num || num->num == 0;
    }
    // Where a line wraps is known only from the layout, so without laid-out pages the answer is no
    // and `tab` goes on to its later cases.
    const auto held = s.fresh_layout(s.typing_word());
    const auto* pages = held ? session::pages_of(*held) : nullptr;
    if (!pages)
        return false;
    const auto bounds = pages->line_bounds(caret, s.page_hint());
    return bounds && bounds->first == caret;
}

// The caller must have passed `line_test` for this caret, since the paragraph is used here without
// a null check.
CmdResult tab_indent(Session& s, const Pos& caret) {
    const Paragraph* para = s.document.para_at(caret);
    if (caret.off == 0) {
        const auto resolved = s.document.styles->resolve_para_in(para->props);
        // The first Tab gives a first-line indent; once there is one, from the paragraph or its
        // style, the next Tab indents the paragraph as a whole.
        if (resolved.indent_first != 0 || resolved.indent_first_chars != 0)
            return para::indent(s);
        // At least 1, so the indent just set is not zero and the next Tab is recognised as the
        // second.
        const float tab = std::max(1.0f, s.document.settings->default_tab);
        SEVO_TRY(auto pm, s.document.para_mut(caret.story, caret.path));
        pm->props.indent_first = tab;
        pm->props.indent_first_chars = 0.0f;
        pm->touch();
        return sel_result(s);
    }
    if (para->props.numbering)
        return para::indent(s);
    const auto num = s.document.styles->resolve_para_in(para->props).numbering;
    if (!num || num->num == 0)
        return para::indent(s);
    // The list comes from the style alone here, so the paragraph gets its own reference to the
    // same list one level deeper: style level 2 becomes own level 3, and level 8 stays 8.
    SEVO_TRY(auto pm, s.document.para_mut(caret.story, caret.path));
    pm->props.numbering = scribola_doc::props::NumRef{
        num->num, static_cast<std::uint8_t>(std::min(num->level + 1, 8))};
    pm->touch();
    return sel_result(s);
}

// Moves the paragraph's own list level by one, within 0 to 8.
CmdResult shift_level(Session& s, const Pos& at, int by) {
    SEVO_TRY(auto pm, s.document.para_mut(at.story, at.path));
    // The paragraph must have numbering of its own, as the optional is not tested; both callers
    // check `numbered` first.
    auto& level = pm->props.numbering->level;
    // The sum is an int, so going down from level 0 gives -1 and is clamped to 0 before it is
    // narrowed to an unsigned byte.
    level = static_cast<std::uint8_t>(std::clamp(level + by, 0, 8));
    pm->touch();
    return sel_result(s);
}

// Looks at the paragraph's own properties only; a list that comes from a style does not count, so
// `back_tab` outdents such a paragraph.
bool numbered(const Paragraph* p) {
    return p && p->props.numbering && p->props.numbering->num != 0;
}

} // namespace

namespace handlers {

CmdResult insert_tab(Session& s, const jsonkit::Value&) {
    return type_tab(s);
}

// The order of the cases matters: a table cell wins over everything, then the start of an own list
// item, then the tab-indent rule, then indenting, and only what is left types a tab.
CmdResult tab(Session& s, const jsonkit::Value&) {
    const Selection sel = s.selection;
    if (auto at = cell_of(sel.focus))
        return tab_in_table(s, *at);

    const bool same_para = sel.anchor.story == sel.focus.story && sel.anchor.path == sel.focus.path;
    const Paragraph* para = s.document.para_at(sel.focus);
    if (same_para && sel.anchor.off == 0 && sel.focus.off == 0 && numbered(para))
        return shift_level(s, sel.focus, 1);

    if (sel.collapsed() && para && s.autocorrect.enabled && s.autocorrect.tab_indent &&
        !restricts_formatting(s) && line_test(s, *para, sel.focus))
        return tab_indent(s, sel.focus);

    if (!same_para)
        return para::indent(s);
    const auto [a, b] = sel.ordered();
    // A paragraph selected from end to end is indented, while a partial selection within it falls
    // through to the typed tab.
    if (para && !sel.collapsed() && a.off == 0 && b.off == para->text.size())
        return para::indent(s);
    return type_tab(s);
}

CmdResult back_tab(Session& s, const jsonkit::Value&) {
    const Pos focus = s.selection.focus;
    if (auto at = cell_of(focus)) {
        // The first cell has nothing before it, so the selection stays where it is.
        if (at->row == 0 && at->cell == 0)
            return sel_result(s);
        std::uint32_t row = at->row, cell = 0;
        if (at->cell > 0) {
            cell = at->cell - 1;
        } else {
            row = at->row - 1;
            const auto* block = s.document.block(focus.story, at->table);
            const auto* table = block ? block->table() : nullptr;
            // Going back from the first cell of a row lands in the last cell of the row above; if
            // that row cannot be read, the column stays 0.
            if (table && row < table->rows.size() && !table->rows[row].cells.empty())
                cell = static_cast<std::uint32_t>(table->rows[row].cells.size() - 1);
        }
        // Places a caret at the start of the cell, unlike `tab_in_table`, which selects the cell's
        // content.
        s.selection = Selection::caret(Pos{focus.story, cell_block(*at, row, cell), 0});
        return sel_result(s);
    }
    if (numbered(s.document.para_at(focus)))
        return shift_level(s, focus, -1);
    return para::outdent(s);
}

} // namespace handlers
} // namespace scribola_engine::cmd::para
