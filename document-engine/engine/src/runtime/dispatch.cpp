// Session::run: lookup, availability, protection, recording, snapshot, undo
// checkpoint, the handler, then normalisation, change detection and the
// selection clamp; a failing handler rolls the session back.
#include <algorithm>
#include <atomic>

#include "outline/outline.hpp"
#include "scribola_doc/story_walk.hpp"
#include "scribola_engine/page_layout.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_engine/speech.hpp"

namespace scribola_engine::session {

namespace {

std::atomic<std::uint64_t> reveal_seq{1};

std::optional<std::uint64_t> next_reveal_seq() {
    std::uint64_t cur = reveal_seq.load();
    while (cur != UINT64_MAX) {
        if (reveal_seq.compare_exchange_weak(cur, cur + 1))
            return cur;
    }
    return std::nullopt;
}

bool starts_with(std::string_view s, std::string_view p) {
    return s.substr(0, p.size()) == p;
}

bool is_one_of(std::string_view id, std::initializer_list<std::string_view> ids) {
    for (auto i : ids)
        if (id == i)
            return true;
    return false;
}

bool creates_documents(std::string_view id, const jsonkit::Value& args) {
    if (is_one_of(id,
                  {"review.compare", "review.combine", "mailings.labels", "mailings.envelopes"}))
        return true;
    return id == "mailings.finish" && !args.get("path");
}

// What the dispatcher keeps to roll a document-changing command back.
struct Snapshot {
    std::optional<EquationEdit> equation_edit;
    Document document;
    Selection selection;
    std::vector<UndoRef> undo_stack, redo_stack;
    bool typing_chain;
    std::uint64_t undo_base;
    std::optional<BlockSelection> block_selection;
    std::optional<CharProps> pending_typing_props;
    std::uint64_t doc_epoch;
    bool modified;
    std::uint64_t generation;
    // Document-creating commands also keep these.
    bool creating = false;
    std::vector<GeneratedDocument> generated_documents{};
    std::optional<std::string> file_path{}, document_name{};
    std::optional<io::Password> password{};
    std::string citation_style{};
};

// Rebuilds the collapsed headings after an edit, from the old pairs in order,
// never using a block twice: a pair whose block still holds a heading with the
// same key stays; else it moves to the unused heading with that key nearest to
// its old index (the earlier one on a tie); else, when its block is still an
// unused heading, it stays there with that heading's key; else it is dropped.
void keep_collapsed_headings(Session& s) {
    OutlineState& ol = s.view.outline;
    const scribola_doc::Blocks& body = s.document.body;
    const std::vector<std::uint8_t> levels = s.services.outline_levels(s.document);
    const std::size_t n = body.size();
    std::vector<std::optional<std::uint64_t>> keys(n);
    for (std::size_t i = 0; i < n; ++i)
        keys[i] = s.services.outline_para_key(body, i);
    std::vector<bool> used(n, false);
    auto free_heading = [&](std::size_t i) {
        return i < n && i < levels.size() && levels[i] <= 9 && keys[i] && !used[i];
    };

    std::vector<CollapsedHeading> kept;
    for (const CollapsedHeading& h : ol.collapsed) {
        std::optional<std::size_t> at;
        if (free_heading(h.index) && keys[h.index] == h.key) {
            at = h.index;
        } else {
            std::size_t best_dist = SIZE_MAX;
            for (std::size_t j = 0; j < n; ++j) {
                if (!free_heading(j) || keys[j] != h.key)
                    continue;
                const std::size_t d = j > h.index ? j - h.index : h.index - j;
                if (d < best_dist) {
                    best_dist = d;
                    at = j;
                }
            }
            if (!at && free_heading(h.index))
                at = h.index;
        }
        if (!at)
            continue;
        used[*at] = true;
        kept.push_back({static_cast<std::uint32_t>(*at), *keys[*at]});
    }
    std::sort(kept.begin(), kept.end(), [](const CollapsedHeading& a, const CollapsedHeading& b) {
        return a.index < b.index;
    });
    ol.collapsed = std::move(kept);
}

// In the outline view a caret must not sit in text that a collapsed heading
// hides: it goes to the nearest visible paragraph in the direction the focus
// moved (the start of a later one, the end of an earlier one), or the other
// way when there is none that way. Always searching backwards would send a
// caret that stepped forward past a collapsed heading back before it, so it
// could never get past the heading.
void caret_out_of_hidden_text(Session& s, const Pos& focus_before) {
    const Pos& f = s.selection.focus;
    if (f.path.empty())
        return;
    const std::vector<bool> hidden =
        s.services.outline_hidden(s.services.outline_levels(s.document), s.view.outline.view());
    const std::size_t k = f.path[0];
    if (k >= hidden.size() || !hidden[k])
        return;
    const auto laid = s.layout();
    const auto* pages = laid ? session::pages_of(*laid) : nullptr;
    const bool forward = focus_before < f;
    std::optional<Pos> to = cmd::outline::nearest_visible_paragraph(hidden, s.document, k, pages, forward);
    if (!to)
        to = cmd::outline::nearest_visible_paragraph(hidden, s.document, k, pages, !forward);
    if (to)
        s.selection = Selection::caret(s.document.clamp(*to));
}

} // namespace

// Arguments as they may be kept for repeat and macros: every "password"
// member is removed, at any depth, so that no secret outlives the command.
jsonkit::Value without_passwords(const jsonkit::Value& v) {
    if (const jsonkit::Object* o = v.as_object()) {
        jsonkit::Object out;
        out.reserve(o->size());
        for (const auto& [k, val] : *o) {
            if (k == "password")
                continue;
            out.push(k, without_passwords(val));
        }
        return jsonkit::Value(std::move(out));
    }
    if (const jsonkit::Array* a = v.as_array()) {
        jsonkit::Array out;
        out.reserve(a->size());
        for (const auto& e : *a)
            out.push_back(without_passwords(e));
        return jsonkit::Value(std::move(out));
    }
    return v;
}

// What one run of a command carries from one step to the next.
struct Session::Run {
    Run(std::string_view command, const jsonkit::Value& arguments) : id(command), args(arguments) {}

    std::string_view id;
    const jsonkit::Value& args;
    // Held for the whole run: a handler may replace the session's registry.
    std::shared_ptr<const Registry> registry;
    const CommandSpec* spec = nullptr;

    // The per-run flags as they were before the reset.
    bool notice_before = false, merge_flag = false, merge_eq = false;
    std::optional<Selection> merge_sel;

    std::uint64_t generation_before = 0;
    bool merge = false;
    bool changes = false;
    bool editable_only = false;
    std::optional<std::map<std::string, jsonkit::Value>> saved_ranges;

    std::uint64_t history_before = 0;
    std::optional<Snapshot> snap;
    bool pushed = false;

    // The state just before the handler.
    Selection sel_before;
    std::optional<EquationEdit> eq_before;
    std::optional<std::vector<std::uint8_t>> bytes_before;
    std::uint64_t stamp_before = 0;

    bool changed = false;
};

cmd::CmdResult Session::run(std::string_view id, const jsonkit::Value& args) {
    Run r(id, args);
    reset_run_flags(r);
    if (!look_up_command(r))
        return core_base::err(cmd::CmdError::unknown_command(std::string(id)));
    decide_undo_merge(r);
    if (auto refused = check_available(r))
        return core_base::err(std::move(*refused));
    if (auto refused = check_protection(r))
        return core_base::err(std::move(*refused));
    record_for_repeat_and_macros(r);
    leave_equation_editing(r);
    take_snapshot(r);
    open_undo_step(r);
    drop_pending_move(r);
    note_state_before_handler(r);

    cmd::CmdResult result = run_handler(r);
    keep_to_editable_regions(r, result);
    if (!result) {
        // A command that fails changes nothing: what it did before failing is
        // undone here. A half-done edit kept would skip the tracked-formatting
        // pass and the editable-region guard, which run only after a handler
        // that succeeded, and so leave untracked or forbidden changes behind.
        roll_back(r);
        last_error = result.error().text();
        return result;
    }

    settle_document_change(r);
    clamp_selection();
    update_reveal(r);
    remember_part_return(r);
    update_typing_chain_and_edit_positions(r);
    follow_collapsed_headings(r);
    keep_caret_visible_in_outline(r);
    drop_added_objects(r);
    track_typing_word(r);
    return result;
}

void Session::reset_run_flags(Run& r) {
    hint_quiet = hint_reveal = hint_reveal_soft = hint_extra = false;
    selection_moved = false;
    r.notice_before = host_notice;
    r.merge_flag = merge_next;
    r.merge_eq = merge_equation_typing;
    merge_next = merge_equation_typing = false;
    r.merge_sel = std::move(typing_merge_selection);
    typing_merge_selection.reset();
    typing_report = {};
    equation_report = {};
    moved_rows.reset();
}

bool Session::look_up_command(Run& r) {
    r.registry = registry;
    r.spec = r.registry ? r.registry->get(r.id) : nullptr;
    if (!r.spec)
        return false;
    r.generation_before = generation;
    return true;
}

// Typing at the caret the last insertion left, or a handler's request, joins
// the open undo step.
void Session::decide_undo_merge(Run& r) {
    r.merge = r.merge_flag || (r.id == "text.insert" && r.merge_sel && *r.merge_sel == selection) ||
              (r.merge_eq && (r.id == "equation.backspace" || r.id == "equation.type"));
}

std::optional<cmd::CmdError> Session::check_available(Run& r) {
    if (r.spec->available) {
        if (auto reason = r.spec->available(*this))
            return cmd::CmdError::unavailable(r.id, *reason);
    }
    return std::nullopt;
}

std::optional<cmd::CmdError> Session::check_protection(Run& r) {
    r.changes = r.spec->changes_document;
    if (!r.changes)
        return std::nullopt;
    auto verdict = services.protect_check(*this, r.id, r.args);
    if (!verdict)
        return std::move(verdict.error());
    r.editable_only = verdict.value().editable_only;
    if (r.editable_only)
        r.saved_ranges = editable_ranges;
    if (document.settings->protection == "trackedChanges" && !document.settings->track_changes)
        document.settings.mut().track_changes = true;
    return std::nullopt;
}

// Kept for repeat and macros without secrets.
void Session::record_for_repeat_and_macros(Run& r) {
    const std::string_view id = r.id;
    const bool undo_like = is_one_of(id, {"edit.undo", "edit.redo", "edit.repeat"});
    if (macro_recording && !undo_like && id != "tools.macros" && id != "tools.recordMacro" &&
        (r.changes || starts_with(id, "caret.") || starts_with(id, "select.")))
        macro_recording->steps.emplace_back(std::string(id), without_passwords(r.args));
    if (r.changes && !undo_like)
        last_command.emplace(std::string(id), without_passwords(r.args));
}

void Session::leave_equation_editing(Run& r) {
    const std::string_view id = r.id;
    if (equation_edit && (starts_with(id, "text.") || starts_with(id, "caret.") ||
                          starts_with(id, "select.") || starts_with(id, "edit.paste"))) {
        Pos after{equation_edit->story, equation_edit->path, equation_edit->off + 3};
        equation_edit.reset();
        selection = Selection::caret(after);
    }
}

void Session::take_snapshot(Run& r) {
    r.history_before = history_epoch;
    if (!r.changes)
        return;
    r.snap.emplace(Snapshot{equation_edit, document, selection, undo_stack, redo_stack,
                            typing_chain, undo_base, block_selection, pending_typing_props,
                            doc_epoch, modified, generation});
    if (creates_documents(r.id, r.args)) {
        r.snap->creating = true;
        r.snap->generated_documents = generated_documents;
        r.snap->file_path = file_path;
        r.snap->document_name = document_name;
        r.snap->password = password;
        r.snap->citation_style = citation_style;
    }
}

// The undo label and checkpoint of a document-changing command.
void Session::open_undo_step(Run& r) {
    if (r.changes) {
        const bool typing = r.id == "text.insert" || r.id == "equation.type";
        const std::string_view label = typing ? std::string_view("Typing") : r.spec->label;
        if (!typing)
            typing_chain = false;
        if (!(r.merge && !undo_stack.empty() && step_open))
            r.pushed = checkpoint(label);
    } else if (starts_with(r.id, "caret.")) {
        typing_chain = false;
    }
}

// A pending tracked cut survives only into a paste.
void Session::drop_pending_move(Run& r) {
    if ((r.changes && !is_one_of(r.id, {"edit.cut", "edit.paste", "edit.pasteSpecial"})) ||
        is_one_of(r.id, {"edit.undo", "edit.redo", "edit.undoTo"}))
        pending_move.reset();
}

void Session::note_state_before_handler(Run& r) {
    r.sel_before = selection;
    r.eq_before = equation_edit;
    r.bytes_before = file_bytes;
    // Every paragraph the handler changes takes a stamp at least this large.
    r.stamp_before = scribola_doc::para::REV.load();
}

cmd::CmdResult Session::run_handler(Run& r) {
    std::string outer_running = std::move(running_command);
    running_command = std::string(r.id);
    cmd::CmdResult result = services.intercept(*this, *r.spec, r.args);
    running_command = std::move(outer_running);
    return result;
}

// A protected document whose editing is limited to its editable regions
// refuses a change outside them; without a guard to ask, it refuses every change.
void Session::keep_to_editable_regions(Run& r, cmd::CmdResult& result) {
    if (result && r.editable_only && r.snap &&
        (!services.editable_regions_kept ||
         !services.editable_regions_kept(*this, r.snap->document)))
        result = core_base::err(cmd::CmdError::unavailable(
            r.id, "only the editable regions of this protected document can change"));
}

void Session::roll_back(Run& r) {
    hint_quiet = hint_reveal = hint_reveal_soft = hint_extra = false;
    selection_moved = false;
    host_notice = r.notice_before;
    autocorrect_undo.reset();
    file_bytes = std::move(r.bytes_before);
    if (r.snap) {
        Snapshot& snap = *r.snap;
        history_epoch = r.history_before;
        equation_edit = std::move(snap.equation_edit);
        if (snap.creating) {
            generated_documents = std::move(snap.generated_documents);
            file_path = std::move(snap.file_path);
            document_name = std::move(snap.document_name);
            password = std::move(snap.password);
            citation_style = std::move(snap.citation_style);
        }
        document = std::move(snap.document);
        selection = snap.selection;
        undo_stack = std::move(snap.undo_stack);
        redo_stack = std::move(snap.redo_stack);
        typing_chain = snap.typing_chain;
        undo_base = snap.undo_base;
        block_selection = std::move(snap.block_selection);
        pending_typing_props = std::move(snap.pending_typing_props);
        if (r.pushed)
            step_open = false;
        modified = snap.modified;
        reset_generation(snap.generation);
    }
    if (r.saved_ranges)
        editable_ranges = std::move(*r.saved_ranges);
}

// After a document-changing command succeeded: tracked formatting, then
// whether anything changed at all; an unchanged document takes its undo step back.
void Session::settle_document_change(Run& r) {
    if (!r.changes)
        return;
    const std::string_view id = r.id;
    Snapshot& snap = *r.snap;
    bool tracked = false;
    if (document.settings->track_changes && track_options.track_formatting &&
        !starts_with(id, "review.accept") && !starts_with(id, "review.reject") &&
        !starts_with(id, "file.") &&
        !is_one_of(id, {"edit.undo", "edit.redo", "review.compare", "review.combine"})) {
        services.track_formatting(*this, snap.document);
        tracked = true;
    }
    // Passing the body itself as the filled one leaves only the story's own
    // end and the parts to look at.
    const bool known_filled = !tracked && body_filled_but_for_moved_rows(r);
    moved_rows.reset();
    document.ensure_nonempty(known_filled ? document.body : filled_body_);
    filled_body_ = document.body;
    // A text box whose shape went (and the boxes named only inside it) goes
    // too, and a chain no longer runs on into it.
    document.prune_text_boxes();
    const bool same = !snap.creating && doc_epoch == snap.doc_epoch &&
                      selection == snap.selection && block_selection == snap.block_selection &&
                      pending_typing_props == snap.pending_typing_props &&
                      document.same_content(snap.document);
    if (!same) {
        r.changed = true;
        if (generation != UINT64_MAX)
            ++generation;
        modified = true;
    }
    if (services.reroutes_after(id) && services.reroute(*this)) {
        r.changed = true;
        if (generation != UINT64_MAX)
            ++generation;
        modified = true;
    }
    if (!r.changed) {
        undo_stack = std::move(snap.undo_stack);
        redo_stack = std::move(snap.redo_stack);
        typing_chain = snap.typing_chain;
        undo_base = snap.undo_base;
        modified = snap.modified;
        reset_generation(snap.generation);
        if (r.pushed)
            step_open = false;
    } else {
        // The kept match ranges named the text before the change.
        highlight_cache.reset();
    }
}

// The body the handler started from was filled as a whole (every block of it
// is one the last filling saw), and the handler changed no block of it but
// the one table whose rows it reports moved: that table holds the cells of
// the one it replaced, so it is filled too.
bool Session::body_filled_but_for_moved_rows(const Run& r) const {
    if (!moved_rows || !r.snap)
        return false;
    const MovedRows& m = *moved_rows;
    const scribola_doc::Blocks& before = r.snap->document.body;
    const scribola_doc::Blocks& now = document.body;
    if (now.size() != before.size() || m.index >= now.size() || before[m.index].get() != m.before ||
        now[m.index].get() != m.after || !now[m.index]->is_table())
        return false;
    if (!before.unshared_ranges(filled_body_).empty())
        return false;
    for (const auto& [first, last] : now.unshared_ranges(before))
        for (std::size_t k = first; k < last; ++k)
            if (k != m.index && !now[k].same(before[k]))
                return false;
    return true;
}

// The hints of the run and what to scroll into view.
void Session::update_reveal(Run& r) {
    const bool reveal_now = (r.changed && !hint_quiet) || hint_reveal || hint_reveal_soft;
    selection_moved = !(selection == r.sel_before) || !(equation_edit == r.eq_before);
    hint_reveal_soft = reveal_now;
    if (reveal_now)
        reveal = Reveal{selection, equation_edit, next_reveal_seq()};
    if (r.changed && !host_notice_suppressed && reveal_now)
        host_notice = true;
}

// Entering a header or footer from the body remembers where to return to.
void Session::remember_part_return(Run& r) {
    if (r.sel_before.focus.story.is_body && !selection.focus.story.is_body) {
        auto part = document.parts.find(selection.focus.story.id);
        if (part != document.parts.end() && (part->second.kind == scribola_doc::PartKind::Header ||
                                             part->second.kind == scribola_doc::PartKind::Footer))
            part_return_selection = r.sel_before;
    }
}

void Session::update_typing_chain_and_edit_positions(Run& r) {
    if (!r.changes && selection_moved)
        typing_chain = false;
    if (r.changed && r.id != "edit.undo" && r.id != "edit.redo")
        record_edit_position();
}

// Collapsed headings follow their paragraphs.
void Session::follow_collapsed_headings(Run& r) {
    const bool outline_known = services.outline_para_key && services.outline_levels;
    if (outline_known && generation != r.generation_before && !view.outline.collapsed.empty())
        keep_collapsed_headings(*this);
}

// The outline view's caret stays out of hidden text.
void Session::keep_caret_visible_in_outline(Run& r) {
    const bool outline_known = services.outline_para_key && services.outline_levels;
    if (outline_known && services.outline_hidden && view.mode == ViewMode::Outline &&
        selection.collapsed() && selection.focus.story.is_body)
        caret_out_of_hidden_text(*this, r.sel_before.focus);
}

// The extra selected objects last only while the selection stays.
void Session::drop_added_objects(Run& r) {
    const bool keeps_objects =
        is_one_of(r.id, {"arrange.ungroup", "select.addObject", "shape.fill", "shape.effects"}) ||
        (!r.changes && !selection_moved);
    if (!keeps_objects)
        added_objects.clear();
}

// The word being typed, for spelling that waits until the word is done.
void Session::track_typing_word(Run& r) {
    const scribola_doc::Paragraph* focus_para = document.para_at(selection.focus);
    if (r.changed && starts_with(r.id, "text.") && focus_para &&
        focus_para->rev >= r.stamp_before) {
        typing_word_rec.reset();
        if (selection.collapsed()) {
            if (const auto* p = focus_para) {
                if (auto span = speech::word_span(p->text, selection.focus.off))
                    typing_word_rec = TypingWord{selection.focus, span->first, span->second};
            }
        }
    } else if (selection_moved) {
        typing_word_rec.reset();
    }
    // Consecutive typing at the caret it left joins one undo step.
    if (r.id == "text.insert")
        typing_merge_selection = selection;
}

} // namespace scribola_engine::session
