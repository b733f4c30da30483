// Backspace, Delete and the word deletions: what range one keystroke removes
// inside text, at paragraph starts and ends, at list numbers and indents, next
// to tables and at the end of a story. Removing text goes through
// `delete_selection`, which applies content-control locks and tracked changes;
// only joining paragraphs without tracked changes and removing an empty
// paragraph or a section break go to the document directly.
#include "paragraphs/handlers.hpp"
#include "scribola_engine/edit.hpp"
#include "scribola_engine/para_cmds.hpp"
#include "scribola_engine/session.hpp"
#include "text/handlers.hpp"

namespace scribola_engine::cmd {

namespace {

using scribola_doc::Paragraph;
using scribola_doc::Path;
using scribola_doc::Pos;
using session::Selection;

bool positive(const std::optional<float>& v) {
    return v && *v > 0;
}

bool nonzero(const std::optional<float>& v) {
    return v && *v != 0;
}

// Removes from..to through `delete_selection` and records the typing report.
core_base::Result<void, CmdError> remove_range(Session& s, const Pos& from, const Pos& to) {
    s.selection = Selection{from, to};
    SEVO_TRY(DeleteOutcome out, delete_selection(s));
    s.typing_report = session::TypingReport{true, out.changed, out.changed, false};
    return core_base::ok;
}

// The standard result, after the content control the edit emptied got its
// placeholder back.
CmdResult finish(Session& s) {
    SEVO_CHECK(s.services.restore_placeholder(s));
    return sel_result(s);
}

const scribola_doc::Block* block_at(const Session& s, const Pos& at, std::uint32_t index) {
    return s.document.block(at.story, at.path.with_last(index));
}

// Joins the paragraph before the caret's onto it: marked deleted when changes
// are tracked, else joined in the document.
core_base::Result<void, CmdError> join_with_previous(Session& s, const Pos& caret,
                                                     const Paragraph& prev) {
    const Pos end{caret.story, caret.path.with_last(caret.path.last() - 1), prev.text.size()};
    if (s.track_changes()) {
        s.selection = Selection{end, caret};
        SEVO_CHECK(delete_selection(s));
        return core_base::ok;
    }
    SEVO_TRY(auto joined, s.document.delete_range(end, caret));
    s.selection = Selection::caret(joined);
    return core_base::ok;
}

// Backspace at the start of a paragraph after a table: an empty paragraph
// goes (unless it ends its container) and the caret enters the table's last cell.
core_base::Result<void, CmdError> back_into_table(Session& s, const Pos& caret, bool empty) {
    if (caret.path.last() == 0)
        return core_base::ok;
    std::vector<scribola_doc::Path> paths = s.document.para_paths(caret.story);
    const auto last = text::last_path_inside(paths, caret.path.with_last(caret.path.last() - 1));
    if (!last)
        return core_base::ok;
    const Paragraph* cell_para = s.document.para_at(Pos{caret.story, *last, 0});
    if (!cell_para)
        return core_base::ok;
    const Pos into{caret.story, *last, cell_para->text.size()};
    const auto* container = s.document.container(caret.story, caret.path);
    if (empty && container && caret.path.last() + 1 < container->size()) {
        SEVO_CHECK(s.document.remove_block(caret.story, caret.path));
    }
    s.selection = Selection::caret(into);
    return core_base::ok;
}

// Backspace with the caret at offset 0: list numbers, indents, then joining.
core_base::Result<void, CmdError> backspace_at_start(Session& s, const Pos& caret,
                                                     const Paragraph& para) {
    const auto& props = para.props;
    const bool list_style = props.style && *props.style == "ListParagraph";
    const bool numbered = props.numbering && props.numbering->num != 0;
    const bool first_indent = positive(props.indent_first) || positive(props.indent_first_chars);
    if (numbered || list_style || first_indent) {
        SEVO_TRY(auto pm, s.document.para_mut(caret.story, caret.path));
        Paragraph& p = *pm;
        auto& own = p.props;
        if (numbered) {
            // The number goes; the text stays where the list put it.
            if (list_style) {
                const auto level =
                    s.document.numbering->level(own.numbering->num, own.numbering->level);
                if (!own.indent_left && !nonzero(own.indent_left_chars))
                    own.indent_left = level ? std::optional<float>(level->indent) : std::nullopt;
                if (!own.indent_first && !nonzero(own.indent_first_chars))
                    own.indent_first = 0.0f;
            }
            own.numbering = scribola_doc::props::NumRef{0, 0};
            p.touch();
        } else if (list_style) {
            leave_list(p);
        } else {
            own.indent_first = 0.0f;
            own.indent_first_chars = 0.0f;
            p.touch();
        }
        return core_base::ok;
    }
    // AutoFormat's tab rule: Backspace at the start of an indented paragraph
    // takes one indent step back instead of joining.
    const auto& ac = s.autocorrect;
    if (ac.enabled && ac.tab_indent && !para::restricts_formatting(s) &&
        (positive(props.indent_left) || positive(props.indent_left_chars))) {
        SEVO_CHECK(para::outdent(s));
        return core_base::ok;
    }
    const std::uint32_t i = caret.path.last();
    if (i == 0)
        return core_base::ok;
    const scribola_doc::Block* before = block_at(s, caret, i - 1);
    if (!before)
        return core_base::ok;
    if (const Paragraph* prev = before->para())
        return join_with_previous(s, caret, *prev);
    return back_into_table(s, caret, para.text.empty());
}

// Delete at the end of a paragraph: join the next paragraph, step into a
// following table past an empty paragraph, or remove a section break.
core_base::Result<void, CmdError> delete_at_end(Session& s, const Pos& caret, bool empty) {
    const auto* container = s.document.container(caret.story, caret.path);
    if (!container)
        return core_base::ok;
    const std::uint32_t i = caret.path.last();
    const std::size_t blocks = container->size();
    if (i + 1 >= blocks) {
        if (caret.story.is_body && caret.path.size() == 1 && !s.track_changes())
            s.document.remove_section_break(i);
        return core_base::ok;
    }
    const Path next_path = caret.path.with_last(i + 1);
    const scribola_doc::Block* next = s.document.block(caret.story, next_path);
    if (!next)
        return core_base::ok;
    const Pos next_start{caret.story, next_path, 0};
    if (next->para()) {
        if (s.track_changes()) {
            s.selection = Selection{caret, next_start};
            SEVO_CHECK(delete_selection(s));
            const auto* after = s.document.container(caret.story, caret.path);
            const Paragraph* here = s.document.para_at(caret);
            if (after && after->size() == blocks && here && here->mark.del)
                s.selection = Selection::caret(next_start);
            return core_base::ok;
        }
        SEVO_TRY(auto joined, s.document.delete_range(caret, next_start));
        s.selection = Selection::caret(joined);
        return core_base::ok;
    }
    if (empty && i > 0) {
        SEVO_CHECK(s.document.remove_block(caret.story, caret.path));
        std::vector<std::uint32_t> first_cell = caret.path.ix;
        first_cell.insert(first_cell.end(), {0, 0, 0});
        s.selection = Selection::caret(Pos{caret.story, Path(std::move(first_cell)), 0});
    }
    return core_base::ok;
}

// Marks the pending correction retouched when Backspace removes the start of
// the corrected word.
void note_erased_correction(Session& s, const Pos& caret, std::size_t from) {
    auto& rec = s.autocorrect_undo;
    if (rec && rec->story == caret.story && rec->path == caret.path && rec->word_start >= from &&
        rec->word_start < caret.off)
        rec->retouched = true;
}

// What Backspace and Delete share before they look at the caret: a selection
// is removed, and a caret outside a paragraph changes nothing. Gives the
// command's result in those cases.
std::optional<CmdResult> delete_key_start(Session& s) {
    s.goal_x.reset();
    s.pending_typing_props.reset();
    if (!s.selection.collapsed()) {
        auto [a, b] = s.selection.ordered();
        if (auto removed = remove_range(s, a, b); !removed)
            return CmdResult(core_base::err(std::move(removed.error())));
        return finish(s);
    }
    if (!s.document.para_at(s.selection.focus))
        return finish(s);
    return std::nullopt;
}

} // namespace

namespace text {

std::optional<scribola_doc::Path> last_path_inside(std::vector<scribola_doc::Path>& paths,
                                                   const scribola_doc::Path& block) {
    while (!paths.empty()) {
        scribola_doc::Path q = std::move(paths.back());
        paths.pop_back();
        if (q.size() > block.size() && std::equal(block.ix.begin(), block.ix.end(), q.ix.begin()))
            return q;
    }
    return std::nullopt;
}

} // namespace text

namespace handlers {

CmdResult text_backspace(Session& s, const jsonkit::Value&) {
    if (auto done = delete_key_start(s))
        return std::move(*done);
    const Pos caret = s.selection.focus;
    const Paragraph* p = s.document.para_at(caret);
    if (caret.off > 0) {
        const std::size_t from = p->backspace_from(caret.off);
        note_erased_correction(s, caret, from);
        SEVO_CHECK(remove_range(s, Pos{caret.story, caret.path, from}, caret));
        return finish(s);
    }
    SEVO_CHECK(backspace_at_start(s, caret, *p));
    return finish(s);
}

CmdResult text_delete(Session& s, const jsonkit::Value&) {
    if (auto done = delete_key_start(s))
        return std::move(*done);
    const Pos caret = s.selection.focus;
    const Paragraph* p = s.document.para_at(caret);
    if (caret.off < p->text.size()) {
        const Pos to{caret.story, caret.path, p->next_boundary(caret.off)};
        SEVO_CHECK(remove_range(s, caret, to));
        return finish(s);
    }
    SEVO_CHECK(delete_at_end(s, caret, p->text.empty()));
    return finish(s);
}

CmdResult text_delete_word_back(Session& s, const jsonkit::Value& args) {
    if (!s.selection.collapsed() || s.selection.focus.off == 0)
        return text_backspace(s, args);
    const Pos caret = s.selection.focus;
    const Paragraph* p = s.document.para_at(caret);
    if (!p)
        return sel_result(s);
    s.selection = Selection{Pos{caret.story, caret.path, p->word_start(caret.off)}, caret};
    SEVO_CHECK(delete_selection(s));
    return finish(s);
}

CmdResult text_delete_word_forward(Session& s, const jsonkit::Value& args) {
    const Pos caret = s.selection.focus;
    const Paragraph* p = s.document.para_at(caret);
    if (!s.selection.collapsed() || (p && caret.off >= p->text.size()))
        return text_delete(s, args);
    if (!p)
        return sel_result(s);
    s.selection = Selection{caret, Pos{caret.story, caret.path, p->word_end(caret.off)}};
    SEVO_CHECK(delete_selection(s));
    return finish(s);
}

} // namespace handlers
} // namespace scribola_engine::cmd
