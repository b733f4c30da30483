// Reviewing tracked changes: the list of the main text's changes in document
// order, stepping through it, and accepting or rejecting one change, a
// selection or every change of every story.
#include <set>

#include "review/handlers.hpp"
#include "scribola_engine/edit.hpp"
#include "scribola_engine/fmt_revisions.hpp"
#include "scribola_engine/moves.hpp"
#include "scribola_engine/session.hpp"
#include "tables/ops.hpp"

namespace scribola_engine::cmd::review {

using scribola_doc::Document;
using scribola_doc::InlineObject;
using scribola_doc::Paragraph;
using scribola_doc::Path;
using scribola_doc::Pos;
using scribola_doc::StoryRef;
namespace fr = fmt_revisions;

namespace {

// Null when the path leads nowhere or to a block that isn't a paragraph, such as a table. Callers
// use this to skip paths that no longer fit the document.
const Paragraph* change_para(const Document& d, StoryRef story, const Path& path) {
    const scribola_doc::Block* b = d.block(story, path);
    return b ? b->para() : nullptr;
}

// A revision is an index into the document's list of revisions. One past the end of that list
// counts as an ordinary change, not as a move.
bool is_move(const Document& d, const std::optional<std::uint32_t>& rev) {
    return rev && *rev < d.revisions->size() && (*d.revisions)[*rev].move_name;
}

bool has_fmt(const scribola_doc::CharProps& c) {
    return static_cast<bool>(scribola_doc::props::fmt_change_of(c));
}

std::optional<std::uint32_t> fmt_rev(const scribola_doc::CharProps& c) {
    const auto& f = scribola_doc::props::fmt_change_of(c);
    return f ? std::optional<std::uint32_t>(f->rev) : std::nullopt;
}

// For the records that keep their formatting change in a plain `fmt_change` field: table, row,
// cell, paragraph and section. Character properties go through fmt_rev.
template <class T> std::optional<std::uint32_t> rev_of(const T& p) {
    return p.fmt_change ? std::optional<std::uint32_t>(p.fmt_change->rev) : std::nullopt;
}

// The change of the paragraph mark: its insertion or deletion.
std::optional<ReviewChange> mark_change(const Document& d, StoryRef story, const Path& path) {
    const Paragraph* p = change_para(d, story, path);
    if (!p || (!p->mark.ins && !p->mark.del))
        return std::nullopt;
    ReviewChange c;
    // When a mark is both inserted and deleted, the insertion decides the revision and the kind.
    const bool ins = static_cast<bool>(p->mark.ins);
    c.rev = ins ? p->mark.ins : p->mark.del;
    c.kind = ins ? (is_move(d, c.rev) ? "moveTo" : "insert")
                 : (is_move(d, c.rev) ? "moveFrom" : "delete");
    c.props = jsonkit::Value(jsonkit::Array{});
    c.start = Pos{story, path, p->text.size()};
    c.end = c.start;
    if (!path.empty()) {
        // The change runs from the end of the text to the start of the next paragraph, so
        // selecting it covers the paragraph break. In paragraph [4] with 10 bytes of text it goes
        // from [4] offset 10 to [5] offset 0. If the next sibling is missing or is a table, the
        // change stays empty at the end of the text.
        const Path next = path.with_last(path.last() + 1);
        if (change_para(d, story, next))
            c.end = Pos{story, next, 0};
    }
    return c;
}

ReviewChange format_change(Pos a, Pos b, jsonkit::Value props, std::optional<std::uint32_t> rev) {
    return ReviewChange{std::move(a), std::move(b), std::move(props), rev, "format"};
}

bool starts_at(const Pos& at, const ReviewChange& c) { return c.start == at; }

// Clears both marks of a kept run and settles its formatting change.
void keep_run(scribola_doc::CharProps& c, bool accept) {
    c.ins.reset();
    c.del.reset();
    fr::resolve_char(c, accept);
}

// Settles the tracked runs between two offsets of one paragraph, and the paragraph's own
// formatting and numbering changes if `paragraph_level` is set. The paragraph mark is left to
// resolve_para_range.
core_base::Result<void, CmdError> resolve_runs(Paragraph& para, std::size_t from, std::size_t to,
                                               bool paragraph_level, bool accept) {
    if (paragraph_level && (para.props.fmt_change || para.props.num_change)) {
        fr::resolve_para(para.props, accept);
        para.touch();
    }
    struct Clip {
        std::size_t a, b;
        bool ins, del, fmt;
    };
    // The pieces are copied out first, because deleting or formatting text changes the very run
    // list this loop walks.
    std::vector<Clip> clips;
    std::size_t at = 0;
    for (const auto& run : para.runs) {
        const std::size_t a = at, b = at + run.len;
        at = b;
        // Strict comparisons leave out a run that only touches the edge of the range, and a run
        // that crosses the edge is cut to it. With runs 0-5 and 5-9, the range 3-7 gives the
        // pieces 3-5 and 5-7.
        if (a < to && from < b)
            clips.push_back({std::max(a, from), std::min(b, to), static_cast<bool>(run.props.ins),
                              static_cast<bool>(run.props.del), has_fmt(run.props)});
    }
    // Back to front, so that a deletion can't shift the offsets of the pieces still to be settled.
    for (auto it = clips.rbegin(); it != clips.rend(); ++it) {
        const Clip& r = *it;
        bool remove = false, keep = false;
        // Text that is both inserted and deleted goes either way: accepting carries out the
        // deletion, rejecting undoes the insertion. Text that is only deleted goes on accept and
        // stays on reject, and text that is only inserted does the reverse. A run with just a
        // formatting change stays, and keep_run settles its formatting. Unmarked runs are left
        // alone.
        if (r.del && (accept || r.ins))
            remove = true;
        else if (r.del)
            keep = true;
        else if (r.ins)
            (accept ? keep : remove) = true;
        else if (r.fmt)
            keep = true;
        if (remove)
            SEVO_CHECK(para.delete_(r.a, r.b));
        else if (keep)
            SEVO_CHECK(para.format(r.a, r.b,
                                   [accept](scribola_doc::CharProps& c) { keep_run(c, accept); }));
    }
    return core_base::ok;
}

// Settles one paragraph in a fixed order: its runs, then the formatting of its mark and section,
// then the insertion or deletion of the mark. The last step can join paragraphs, after which this
// path may mean another paragraph, so it has to come at the end.
core_base::Result<void, CmdError> resolve_para_range(Session& s, StoryRef story, const Path& path,
                                                     std::size_t from, std::size_t to,
                                                     bool include_mark, bool paragraph_level,
                                                     bool accept) {
    // A path that holds no paragraph counts as settled, not as an error.
    if (!change_para(s.document, story, path))
        return core_base::ok;
    SEVO_TRY(Paragraph * para, s.document.para_mut(story, path));
    SEVO_CHECK(resolve_runs(*para, from, to, paragraph_level, accept));
    if (!include_mark)
        return core_base::ok;
    if (has_fmt(para->mark) || (para->section && para->section->fmt_change)) {
        fr::resolve_char(para->mark, accept);
        if (para->section)
            fr::resolve_section(*para->section, accept);
        para->touch();
    }
    const bool ins = static_cast<bool>(para->mark.ins), del = static_cast<bool>(para->mark.del);
    if (!ins && !del)
        return core_base::ok;
    // The mark follows the same rule as a run: it goes when its deletion is accepted, when it was
    // inserted and deleted, or when its insertion is rejected. Losing a mark means that the
    // paragraph disappears if it is empty, or else is joined with the next one. If neither call
    // can do it, the code below just clears the marks, so the change doesn't stay pending.
    if ((del && (accept || ins)) || (ins && !del && !accept)) {
        SEVO_TRY(bool removed, remove_empty_para(s, story, path));
        if (removed)
            return core_base::ok;
        SEVO_TRY(bool joined, join_next_para(s, story, path));
        if (joined)
            return core_base::ok;
    }
    // Looked up again, because the two calls above work on the whole document and may have left
    // the earlier pointer stale.
    SEVO_TRY(Paragraph * again, s.document.para_mut(story, path));
    again->mark.ins.reset();
    again->mark.del.reset();
    again->touch();
    return core_base::ok;
}

// Settles the formatting changes of the table, row and cell around a paragraph. The result tells
// resolve_at whether there was anything to settle.
core_base::Result<bool, CmdError> resolve_cell_formats(Session& s, StoryRef story,
                                                       const Path& path, bool accept) {
    // A paragraph in a cell has a path of at least four numbers, ending in row, cell and block.
    // For [2, 1, 0, 3] the table is at [2], the row is 1, the cell is 0 and the block is 3.
    if (path.size() <= 3)
        return false;
    const Path table_path(std::vector<std::uint32_t>(path.ix.begin(), path.ix.end() - 3));
    const std::uint32_t row = path[path.size() - 3], cell = path[path.size() - 2];
    const scribola_doc::Block* b = s.document.block(story, table_path);
    const scribola_doc::Table* t = b ? b->table() : nullptr;
    if (!t || row >= t->rows.size() || cell >= t->rows[row].cells.size())
        return false;
    // Checked on the read-only table first, so a table without such changes is never asked for in
    // writable form.
    if (!t->props.fmt_change && !t->rows[row].props.fmt_change &&
        !t->rows[row].cells[cell].props.fmt_change)
        return false;
    SEVO_TRY(scribola_doc::Table * w, s.document.table_mut(story, table_path));
    fr::resolve_table(*w, accept);
    fr::resolve_row(w->rows[row], accept);
    fr::resolve_cell(w->rows[row].cells[cell], accept);
    return true;
}

void select(Session& s, const ReviewChange& c) {
    s.selection.anchor = c.start;
    s.selection.focus = c.end;
}

// Used after a change was settled with "next" set. The list is built afresh, since the settled
// change is no longer in it. The first change at or after the selection's start is picked, and if
// there is none, the first of the document. With no changes left, the selection stays as it is.
CmdResult select_change_from(Session& s) {
    const auto list = change_list(s);
    if (list.empty())
        return sel_result(s);
    const Pos start = s.selection.ordered().first;
    const ReviewChange* pick = &list.front();
    for (const auto& c : list)
        if (c.start >= start) {
            pick = &c;
            break;
        }
    select(s, *pick);
    return sel_result(s);
}

// Selects the nearest change after or before the selection and wraps round at the end of the list.
// It relies on change_list giving document order, because the first match wins.
CmdResult step_change(Session& s, int direction) {
    const auto list = change_list(s);
    if (list.empty())
        return sel_result(s);
    const auto [S, E] = s.selection.ordered();
    const ReviewChange* pick = nullptr;
    if (direction > 0) {
        // The part in brackets keeps an empty change at the caret from being picked again and
        // again. With the caret at 5, a change 5-8 is picked because 8 > 5, while a change 5-5
        // fails both tests and is passed over. With 5-8 selected, an empty change at 8 is picked
        // because 8 > 5.
        for (const auto& c : list)
            if (c.start >= E && (c.start > S || c.end > E)) {
                pick = &c;
                break;
            }
        if (!pick)
            pick = &list.front();
    } else {
        // The mirror image of the forward search: the change must end at or before the selection's
        // start, and an empty change right at the caret is passed over.
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (it->end <= S && (it->end < E || it->start < S)) {
                pick = &*it;
                break;
            }
        if (!pick)
            pick = &list.back();
    }
    select(s, *pick);
    return sel_result(s);
}

// Compares the insertion and deletion only. Runs of one change that differ in formatting therefore
// still belong together.
bool same_marks(const scribola_doc::CharProps& a, const scribola_doc::CharProps& b) {
    return a.ins == b.ins && a.del == b.del;
}

bool comment_anchor_run(const Paragraph& p, std::size_t a) {
    const InlineObject* o = p.object_at(a);
    return o && (o->is<InlineObject::CommentStart>() || o->is<InlineObject::CommentEnd>());
}

// The revisions of the deletions that touch the range: of its deleted runs
// and of its paragraph marks.
std::set<std::uint32_t> deletions_in(const Document& d, const Pos& start, const Pos& end,
                                     const std::vector<Path>& paths) {
    std::set<std::uint32_t> out;
    for (const Path& q : paths) {
        const Paragraph* p = change_para(d, start.story, q);
        if (!p)
            continue;
        // Paragraphs between the first and the last are covered in full; only the two end
        // paragraphs are cut to the range.
        const std::size_t from = q == start.path ? start.off : 0;
        const std::size_t to = q == end.path ? end.off : p->text.size();
        std::size_t a = 0;
        for (const auto& run : p->runs) {
            const std::size_t b = a + run.len;
            if (run.props.del && a < to && from < b)
                out.insert(*run.props.del);
            a = b;
        }
        if (p->mark.del)
            out.insert(*p->mark.del);
    }
    return out;
}

// Settles the selection, or with a bare caret the one change found there. For a caret the order of
// choice is: a tracked run, the paragraph mark, the paragraph's formatting or numbering, then the
// formatting of the table, row and cell around it. If none of these has a change, nothing is
// settled and the next change is selected instead.
CmdResult resolve_at(Session& s, const jsonkit::Value& args, bool accept) {
    const bool next = p::boolean(args, "next") == true;
    const auto [S, E] = s.selection.ordered();
    Pos start = S, end = E;
    const bool caret = S == E;
    bool mark_case = false, para_case = false;
    if (caret) {
        const Paragraph* p = s.document.para_at(S);
        if (!p)
            return step_change(s, +1);
        // The runs' spans.
        std::vector<std::pair<std::size_t, std::size_t>> spans;
        std::size_t at = 0;
        for (const auto& run : p->runs) {
            spans.push_back({at, at + run.len});
            at += run.len;
        }
        std::optional<std::size_t> hit;
        for (std::size_t i = 0; i < p->runs.size(); ++i) {
            const auto& c = p->runs[i].props;
            // Both ends count, so a caret between two runs touches both and the earlier tracked
            // one wins. With tracked runs 0-4 and 4-9 and the caret at 4, the run 0-4 is picked;
            // if that run has no change, it is 4-9.
            if (spans[i].first <= S.off && S.off <= spans[i].second &&
                (c.ins || c.del || has_fmt(c))) {
                hit = i;
                break;
            }
        }
        if (hit && (p->runs[*hit].props.ins || p->runs[*hit].props.del)) {
            const auto& own = p->runs[*hit].props;
            // Only a run that is the comment anchor alone is stepped over: a
            // longer one holds text of its own, which may be untracked or
            // another change, and settling it would settle what wasn't picked.
            std::size_t first = *hit, last = *hit;
            // Grows the hit to the left over runs with the same marks. An anchor object takes up
            // three bytes of text, hence the length test. Take one insertion in runs 0-4 and 7-12
            // with an unmarked comment anchor at 4-7: a caret at 9 hits 7-12, steps over the
            // anchor and reaches 0, so the whole insertion is settled at once.
            while (first > 0) {
                if (same_marks(p->runs[first - 1].props, own)) {
                    --first;
                } else if (first > 1 && comment_anchor_run(*p, spans[first - 1].first) &&
                           spans[first - 1].second - spans[first - 1].first == 3 &&
                           same_marks(p->runs[first - 2].props, own)) {
                    first -= 2;
                } else {
                    break;
                }
            }
            // The same to the right. An anchor is stepped over only when another run follows it
            // and carries the same marks, so the range never ends on an anchor taken in this way.
            while (last + 1 < p->runs.size()) {
                if (same_marks(p->runs[last + 1].props, own)) {
                    ++last;
                } else if (last + 2 < p->runs.size() &&
                           comment_anchor_run(*p, spans[last + 1].first) &&
                           spans[last + 1].second - spans[last + 1].first == 3 &&
                           same_marks(p->runs[last + 2].props, own)) {
                    last += 2;
                } else {
                    break;
                }
            }
            start.off = spans[first].first;
            end.off = spans[last].second;
        } else if (hit) {
            // A run with only a formatting change is settled alone; its neighbours aren't joined
            // to it.
            start.off = spans[*hit].first;
            end.off = spans[*hit].second;
        } else {
            // A mark's own change starts at the end of the text, so the caret must be there to
            // pick it.
            const auto mc = mark_change(s.document, S.story, S.path);
            if ((S.off == p->text.size() && has_fmt(p->mark)) || (mc && starts_at(S, *mc))) {
                mark_case = true;
            } else if (p->props.fmt_change || p->props.num_change) {
                para_case = true;
            } else {
                SEVO_TRY(bool settled, resolve_cell_formats(s, S.story, S.path, accept));
                if (settled)
                    return next ? select_change_from(s) : sel_result(s);
                return step_change(s, +1);
            }
        }
    }
    std::optional<Path> mark_path;
    if (mark_case)
        mark_path = S.path;
    // The move names and the deletions are both gathered before the loop, because the loop clears
    // the marks they are read from.
    const std::set<std::string> names = moves::names_in(s, start, end, mark_path);
    const std::vector<Path> paths = s.document.paths_between(start, end);
    const std::set<std::uint32_t> deletions = deletions_in(s.document, start, end, paths);
    // Last paragraph first: settling a mark can remove or join paragraphs, which would shift the
    // paths after it but not those before it.
    for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
        const Path& q = *it;
        const Paragraph* p = change_para(s.document, start.story, q);
        const std::size_t from = q == start.path ? start.off : 0;
        const std::size_t to = q == end.path ? end.off : (p ? p->text.size() : 0);
        const bool is_end = q == end.path;
        // The mark of the last paragraph lies beyond the end of the selection, so it is left alone
        // unless the caret picked exactly that mark.
        const bool include_mark = !is_end || mark_case;
        // A selection settles the formatting of a paragraph when it goes past its end or covers
        // some of its text. From [2] offset 5 to [4] offset 0, paragraphs 2 and 3 are included and
        // 4 is not. A caret does so only when it picked the paragraph's own change.
        const bool paragraph_level = caret ? para_case : (!is_end || from < to);
        SEVO_CHECK(resolve_para_range(s, start.story, q, from, to, include_mark, paragraph_level,
                                      accept));
        // With a caret, the cell formatting was already handled above, and only if nothing nearer
        // was found.
        if (!caret)
            SEVO_CHECK(resolve_cell_formats(s, start.story, q, accept));
    }
    SEVO_CHECK(moves::resolve(s, names, accept));
    // Tracked row and cell deletions the table commands recorded are settled
    // here too: nothing else would ever settle them.
    if (!deletions.empty())
        SEVO_CHECK(table::settle_deletions(s, start.story, &deletions, accept));
    // The text up to the old end may be gone, so the selection shrinks to its start and is then
    // clamped to what the document still holds.
    s.selection = session::Selection::caret(start);
    s.clamp_selection();
    return next ? select_change_from(s) : sel_result(s);
}

// Works on the blocks directly, without a story and path, and so doesn't go through
// resolve_para_range. Runs, mark formatting and section formatting are settled in the same order,
// but a tracked paragraph mark is just cleared and no paragraphs are joined or removed.
void resolve_separator_blocks(scribola_doc::Blocks& blocks, bool accept) {
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        scribola_doc::Block& b = blocks[i].make_mut();
        Paragraph* para = b.para();
        if (!para)
            continue;
        (void)resolve_runs(*para, 0, para->text.size(), true, accept);
        fr::resolve_char(para->mark, accept);
        if (para->section)
            fr::resolve_section(*para->section, accept);
        para->mark.ins.reset();
        para->mark.del.reset();
        para->touch();
    }
    // The loop above skips blocks that aren't paragraphs; the formatting changes of containers are
    // handed on here.
    fr::resolve_containers(blocks, accept, 0);
}

// Settles paragraph changes in all stories first, then row and cell deletions, container
// formatting, the last section and the note separators. The revision list is emptied after that.
CmdResult resolve_all(Session& s, const jsonkit::Value& args, bool accept) {
    for (StoryRef story : s.document.all_stories()) {
        const std::vector<Path> paths = s.document.para_paths(story);
        for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
            // Settling a later paragraph may have changed the document, so each path is looked up
            // again and the text length is read fresh.
            const Paragraph* p = change_para(s.document, story, *it);
            if (!p)
                continue;
            SEVO_CHECK(resolve_para_range(s, story, *it, 0, p->text.size(), true, true, accept));
        }
    }
    // Tracked row and cell deletions too: nothing else would ever settle them.
    for (StoryRef story : s.document.all_stories())
        SEVO_CHECK(table::settle_deletions(s, story, nullptr, accept));
    fr::resolve_containers(s.document.body, accept, 0);
    for (auto& [id, part] : s.document.parts)
        fr::resolve_containers(part.blocks, accept, 0);
    // The last section is kept by the document itself and not by a paragraph, so the loop over the
    // stories doesn't reach it.
    if (s.document.last_section->fmt_change)
        fr::resolve_section(s.document.last_section.mut(), accept);
    for (auto* seps : {&s.document.footnote_separators, &s.document.endnote_separators}) {
        auto& w = seps->mut();
        for (auto* list : {&w.separator, &w.continuation_separator, &w.continuation_notice})
            if (*list)
                resolve_separator_blocks(**list, accept);
    }
    // Marks refer to revisions by index, and is_move looks them up there. The list may therefore
    // be emptied only once the marks are settled.
    if (!s.document.revisions->empty())
        s.document.revisions.mut().clear();
    if (p::boolean(args, "stopTracking") == true)
        s.document.settings.mut().track_changes = false;
    s.clamp_selection();
    return sel_result(s);
}

} // namespace

// Lists the body's changes paragraph by paragraph. Within a paragraph the order is: table, row and
// cell formatting, paragraph formatting, the runs, the formatting of the mark, its insertion or
// deletion, then section formatting. Stepping and select_change_from take the first match, so they
// depend on this order.
std::vector<ReviewChange> change_list(const Session& s) {
    const Document& d = s.document;
    const StoryRef body = StoryRef::body();
    std::vector<ReviewChange> out;
    for (const Path& P : d.para_paths(body)) {
        const Paragraph* p = change_para(d, body, P);
        if (!p)
            continue;
        const std::size_t L = p->text.size();
        const Pos at0{body, P, 0};
        // Changes of a table, row or cell have no text of their own and are listed as empty
        // changes at the start of a cell's first paragraph. The table's comes with [3, 0, 0, 0],
        // that of row 1 with [3, 1, 0, 0] and that of its cell 2 with [3, 1, 2, 0], so each is
        // listed once.
        if (P.size() >= 4 && P.last() == 0) {
            const Path tp(std::vector<std::uint32_t>(P.ix.begin(), P.ix.end() - 3));
            const std::uint32_t row = P[P.size() - 3], cell = P[P.size() - 2];
            const scribola_doc::Block* tb = d.block(body, tp);
            const scribola_doc::Table* t = tb ? tb->table() : nullptr;
            if (t && row < t->rows.size() && cell < t->rows[row].cells.size()) {
                if (row == 0 && cell == 0 && t->props.fmt_change)
                    out.push_back(format_change(at0, at0, fr::table_diff(t->props), rev_of(t->props)));
                const auto& r = t->rows[row];
                if (cell == 0 && r.props.fmt_change)
                    out.push_back(format_change(at0, at0, fr::row_diff(r.props), rev_of(r.props)));
                const auto& c = r.cells[cell];
                if (c.props.fmt_change)
                    out.push_back(format_change(at0, at0, fr::cell_diff(c.props), rev_of(c.props)));
            }
        }
        if (p->props.fmt_change)
            out.push_back(format_change(at0, Pos{body, P, L}, fr::para_diff(p->props),
                                        rev_of(p->props)));
        std::size_t a = 0;
        for (const auto& run : p->runs) {
            const std::size_t b = a + run.len;
            const Pos pa{body, P, a}, pb{body, P, b};
            // A run that is both inserted and deleted is listed once, as an insertion. A
            // formatting change on the same run gets an entry of its own below.
            if (run.props.ins) {
                out.push_back({pa, pb, jsonkit::Value(jsonkit::Array{}), run.props.ins,
                               is_move(d, run.props.ins) ? "moveTo" : "insert"});
            } else if (run.props.del) {
                out.push_back({pa, pb, jsonkit::Value(jsonkit::Array{}), run.props.del,
                               is_move(d, run.props.del) ? "moveFrom" : "delete"});
            }
            if (has_fmt(run.props)) {
                jsonkit::Value D = fr::char_diff(run.props);
                const auto rev = fmt_rev(run.props);
                // Neighbouring runs with the same revision and the same changed properties become
                // one entry: 0-3 and 3-8 are listed as 0-8. An insertion or deletion listed in
                // between becomes the last entry and stops the merging.
                if (!out.empty() && out.back().kind == "format" && out.back().rev == rev &&
                    out.back().end == pa && out.back().props == D)
                    out.back().end = pb;
                else
                    out.push_back(format_change(pa, pb, std::move(D), rev));
            }
            a = b;
        }
        const Pos atL{body, P, L};
        if (has_fmt(p->mark))
            out.push_back(format_change(atL, atL, fr::char_diff(p->mark), fmt_rev(p->mark)));
        if (auto mc = mark_change(d, body, P))
            out.push_back(std::move(*mc));
        if (p->section && p->section->fmt_change)
            out.push_back(format_change(atL, atL, fr::section_diff(*p->section),
                                        rev_of(*p->section)));
    }
    // The last section's change is placed at the very end of the body, after the entries of the
    // paragraphs.
    if (d.last_section->fmt_change) {
        const Pos e = d.end_of(body);
        out.push_back(format_change(e, e, fr::section_diff(*d.last_section),
                                    rev_of(*d.last_section)));
    }
    return out;
}

// Without "value" the setting is switched over. The settings are opened for writing only when the
// value really changes, and the result gives the state now in force.
CmdResult track_changes(Session& s, const jsonkit::Value& args) {
    const bool v = p::boolean(args, "value").value_or(!s.document.settings->track_changes);
    if (v != s.document.settings->track_changes)
        s.document.settings.mut().track_changes = v;
    return jsonkit::Value(jsonkit::Object{{"value", v}});
}

CmdResult accept_all(Session& s, const jsonkit::Value& a) { return resolve_all(s, a, true); }
CmdResult reject_all(Session& s, const jsonkit::Value& a) { return resolve_all(s, a, false); }
CmdResult accept(Session& s, const jsonkit::Value& a) { return resolve_at(s, a, true); }
CmdResult reject(Session& s, const jsonkit::Value& a) { return resolve_at(s, a, false); }
CmdResult next_change(Session& s, const jsonkit::Value&) { return step_change(s, +1); }
CmdResult previous_change(Session& s, const jsonkit::Value&) { return step_change(s, -1); }

} // namespace scribola_engine::cmd::review
