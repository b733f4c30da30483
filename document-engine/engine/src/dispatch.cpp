// Session::run: lookup, availability, protection, recording, snapshot, undo
// checkpoint, the handler, then normalisation, change detection and the
// selection clamp; a failing handler rolls the session back.
#include <algorithm>
#include <atomic>

#include "scribola_engine/session.hpp"
#include "scribola_engine/speech.hpp"

namespace scribola_engine::session {

namespace {

// One counter serves all sessions in the process, so it is atomic.
std::atomic<std::uint64_t> reveal_seq{1};

// A compare-and-swap loop is used instead of a plain increment so that the counter stops at its
// maximum and cannot wrap round to numbers already given out. A failed exchange reloads `cur`, and
// an exhausted counter gives no number.
std::optional<std::uint64_t> next_reveal_seq() {
    std::uint64_t cur = reveal_seq.load();
    while (cur != UINT64_MAX) {
        if (reveal_seq.compare_exchange_weak(cur, cur + 1))
            return cur;
    }
    return std::nullopt;
}

// `substr` shortens the count by itself, so a string shorter than the prefix simply compares
// unequal.
bool starts_with(std::string_view s, std::string_view p) {
    return s.substr(0, p.size()) == p;
}

bool is_one_of(std::string_view id, std::initializer_list<std::string_view> ids) {
    for (auto i : ids)
        if (id == i)
            return true;
    return false;
}

// These commands get the larger snapshot in `Session::run` and count as a change whenever they
// succeed. "mailings.finish" belongs here just when it has no "path" argument.
bool creates_documents(std::string_view id, const json::Value& args) {
    if (is_one_of(id,
                  {"review.compare", "review.combine", "mailings.labels", "mailings.envelopes"}))
        return true;
    return id == "mailings.finish" && !args.get("path");
}

// What the dispatcher keeps to roll a document-changing command back.
struct Snapshot {
    // `Session::run` fills these members by position, from here down to `generation`, so their
    // order must match the initialiser there.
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
    // Filled when `creating` is set; otherwise they stay empty and must not be copied back.
    std::vector<GeneratedDocument> generated_documents;
    std::optional<std::string> file_path, document_name;
    std::optional<Secret> password;
    std::string citation_style;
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
    // A block for which the service gives no key stays empty here and can never be chosen as a
    // heading.
    std::vector<std::optional<std::uint64_t>> keys(n);
    for (std::size_t i = 0; i < n; ++i)
        keys[i] = s.services.outline_para_key(body, i);
    std::vector<bool> used(n, false);
    // A level of 9 or less marks a heading. The separate bound on `levels` covers a list shorter
    // than the body.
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
                // The strict comparison keeps the earlier heading on a tie: for old index 5 with
                // matches at 3 and 7, both at distance 2, index 3 is found first and stays.
                if (d < best_dist) {
                    best_dist = d;
                    at = j;
                }
            }
            // This covers a heading whose text was edited in place: its key has changed, but the
            // block is still a heading, so it remains collapsed.
            if (!at && free_heading(h.index))
                at = h.index;
        }
        if (!at)
            continue;
        used[*at] = true;
        // Stores the present key, not the old one, so that the next edit compares against the
        // heading as it is now.
        kept.push_back({static_cast<std::uint32_t>(*at), *keys[*at]});
    }
    // Headings that moved can come out in a different order from the old list, so the order by
    // index is restored.
    std::sort(kept.begin(), kept.end(),
              [](const CollapsedHeading& a, const CollapsedHeading& b) { return a.index < b.index; });
    ol.collapsed = std::move(kept);
}

// In the outline view a caret must not sit in text that a collapsed heading
// hides: it goes to the nearest visible paragraph in the direction the focus
// moved (the start of a later one, the end of an earlier one), or the other
// way when there is none that way.
void caret_out_of_hidden_text(Session& s, const Pos& focus_before) {
    const Pos& f = s.selection.focus;
    if (f.path.empty())
        return;
    const std::vector<bool> hidden =
        s.services.outline_hidden(s.services.outline_levels(s.document), s.view.outline);
    const std::size_t k = f.path[0];
    if (k >= hidden.size() || !hidden[k])
        return;
    const scribola_doc::Blocks& body = s.document.body;
    // Blocks that are not paragraphs are passed over, since the caret needs a text position. An
    // index beyond the `hidden` list counts as visible.
    auto visible_para = [&](std::size_t j) {
        return j < body.size() && (j >= hidden.size() || !hidden[j]) && body[j]->para();
    };
    auto search = [&](bool forward) -> std::optional<Pos> {
        if (forward) {
            for (std::size_t j = k + 1; j < body.size(); ++j)
                if (visible_para(j))
                    return Pos::body(static_cast<std::uint32_t>(j), 0);
        } else {
            // The index is unsigned, so it is tested before it is lowered; the loop visits k - 1
            // down to 0 and does not run at all for k = 0.
            for (std::size_t j = k; j-- > 0;)
                if (visible_para(j))
                    return Pos::body(static_cast<std::uint32_t>(j), body[j]->para()->text.size());
        }
        return std::nullopt;
    };
    // A focus that has not moved counts as moving backwards. When collapsing a heading hides the
    // caret in place, the caret therefore goes to the end of the nearest visible paragraph above.
    const bool forward = focus_before < f;
    std::optional<Pos> to = search(forward);
    if (!to)
        to = search(!forward);
    // With no visible paragraph in either direction the selection is left where it is.
    if (to)
        s.selection = Selection::caret(s.document.clamp(*to));
}

} // namespace

// Arguments as they may be kept for repeat and macros: every "password"
// member is removed, at any depth, so that no secret outlives the command.
json::Value without_passwords(const json::Value& v) {
    if (const json::Object* o = v.as_object()) {
        json::Object out;
        out.reserve(o->size());
        for (const auto& [k, val] : *o) {
            if (k == "password")
                continue;
            out.push(k, without_passwords(val));
        }
        return json::Value(std::move(out));
    }
    if (const json::Array* a = v.as_array()) {
        json::Array out;
        out.reserve(a->size());
        for (const auto& e : *a)
            out.push_back(without_passwords(e));
        return json::Value(std::move(out));
    }
    return v;
}

// Returns before step 8 need no rollback, as no handler has run yet. From there on a failure goes
// through the single rollback block, and a success passes through change detection before the
// selection, hints and outline are brought up to date.
cmd::CmdResult Session::run(std::string_view id, const json::Value& args) {
    // 1. Per-run reset.
    hint_quiet = hint_reveal = hint_reveal_soft = hint_extra = false;
    selection_moved = false;
    // A handler may raise the notice, so the earlier value is kept for the rollback.
    const bool notice_before = host_notice;
    // The merge requests last for one run. They are read and cleared before the first early
    // return, so even an unknown command uses them up and typing after it cannot join an older
    // step by mistake.
    const bool merge_flag = merge_next;
    const bool merge_eq = merge_equation_typing;
    merge_next = merge_equation_typing = false;
    std::optional<Selection> merge_sel = std::move(typing_merge_selection);
    typing_merge_selection.reset();

    // 2. Lookup. The registry is held for the whole run: a handler may replace it.
    std::shared_ptr<const Registry> reg = registry;
    // `spec` points into the registry, so `reg` has to live until its last use.
    const CommandSpec* spec = reg ? reg->get(id) : nullptr;
    if (!spec)
        return core_base::err(cmd::CmdError::unknown_command(std::string(id)));

    const std::uint64_t generation_before = generation;

    // 3. Merge decision.
    const bool merge = merge_flag ||
                       (id == "text.insert" && merge_sel && *merge_sel == selection) ||
                       (merge_eq && (id == "equation.backspace" || id == "equation.type"));

    // 4. Availability.
    if (spec->available) {
        if (auto reason = spec->available(*this))
            return core_base::err(cmd::CmdError::unavailable(id, *reason));
    }

    // 5. Protection.
    const bool changes = spec->changes_document;
    bool editable_only = false;
    std::optional<std::map<std::string, json::Value>> saved_ranges;
    if (changes) {
        auto verdict = services.protect_check(*this, id, args);
        if (!verdict)
            return std::move(verdict).take_err();
        editable_only = verdict.value().editable_only;
        // The snapshot does not contain the ranges, so they are saved separately and restored on
        // failure.
        if (editable_only)
            saved_ranges = editable_ranges;
        // Tracking is switched on before the snapshot is taken, so it is part of the state
        // compared later and does not by itself count as a change made by the command.
        if (document.settings.protection_kind == "trackedChanges" &&
            document.settings.protection_enforced)
            document.settings.track_revisions = true;
    }

    // 6. Recording, without secrets.
    const bool undo_like = is_one_of(id, {"edit.undo", "edit.redo", "edit.repeat"});
    if (macro_recording && !undo_like && id != "tools.macros" && id != "tools.recordMacro" &&
        (changes || starts_with(id, "caret.") || starts_with(id, "select.")))
        macro_recording->steps.emplace_back(std::string(id), without_passwords(args));
    // Undo, redo and repeat are left out, otherwise a repeat would find itself as the last
    // command.
    if (changes && !undo_like)
        last_command.emplace(std::string(id), without_passwords(args));

    // 7. Leaving equation editing.
    if (equation_edit && (starts_with(id, "text.") || starts_with(id, "caret.") ||
                          starts_with(id, "select.") || starts_with(id, "edit.paste"))) {
        // The position is built first because it reads the story and path from `equation_edit`,
        // which the next line clears.
        Pos after{equation_edit->story, equation_edit->path, equation_edit->off + 3};
        equation_edit.reset();
        selection = Selection::caret(after);
    }

    // 8. Snapshot.
    const std::uint64_t history_before = history_epoch;
    // Commands that do not change the document carry no snapshot; for them a failure restores just
    // the hints, the notice and the file bytes, and clears the pending autocorrect undo.
    std::optional<Snapshot> snap;
    if (changes) {
        snap.emplace(Snapshot{equation_edit, document, selection, undo_stack, redo_stack,
                              typing_chain, undo_base, block_selection, pending_typing_props,
                              doc_epoch, modified, generation});
        if (creates_documents(id, args)) {
            snap->creating = true;
            snap->generated_documents = generated_documents;
            snap->file_path = file_path;
            snap->document_name = document_name;
            snap->password = password;
            snap->citation_style = citation_style;
        }
    }

    // 9 and 10. Undo label and checkpoint.
    bool pushed = false;
    if (changes) {
        // Both typing commands use one label and leave the typing chain standing; any other
        // changing command ends it.
        const bool typing = id == "text.insert" || id == "equation.type";
        const std::string_view label = typing ? std::string_view("Typing") : spec->label;
        if (!typing)
            typing_chain = false;
        // The checkpoint is skipped only if a merge was decided, there is an undo step and that
        // step is still open. `pushed` tells the later blocks whether they must close the step
        // again.
        if (!(merge && !undo_stack.empty() && step_open))
            pushed = checkpoint(label);
    } else if (starts_with(id, "caret.")) {
        typing_chain = false;
    }

    // 11. A pending tracked cut survives only into a paste.
    if ((changes && !is_one_of(id, {"edit.cut", "edit.paste", "edit.pasteSpecial"})) ||
        is_one_of(id, {"edit.undo", "edit.redo", "edit.undoTo"}))
        pending_move.reset();

    // 12. Before-state.
    const Selection sel_before = selection;
    const std::optional<EquationEdit> eq_before = equation_edit;
    // Saved for every command, because one that does not change the document has no snapshot to
    // restore the bytes from.
    std::optional<std::vector<std::uint8_t>> bytes_before = file_bytes;
    // Every paragraph the handler changes takes a stamp at least this large.
    const std::uint64_t stamp_before = scribola_doc::para::REV.load();

    // 13. Handler.
    std::string outer_running = std::move(running_command);
    // The outer name was set aside just above, so that a handler that runs another command finds
    // its own name again afterwards.
    running_command = std::string(id);
    cmd::CmdResult result = services.intercept(*this, *spec, args);
    running_command = std::move(outer_running);

    // 14. Editable regions.
    if (result && editable_only && snap && !services.editable_regions_kept(*this, snap->document))
        result = core_base::err(cmd::CmdError::unavailable(
            id, "only the editable regions of this protected document can change"));

    // The error may come from the handler or from the check of editable regions, which can refuse
    // a command after it has already done its work. Both are undone here in the same way.
    if (!result) {
        // Rollback.
        hint_quiet = hint_reveal = hint_reveal_soft = hint_extra = false;
        selection_moved = false;
        host_notice = notice_before;
        autocorrect_undo.reset();
        file_bytes = std::move(bytes_before);
        if (snap) {
            history_epoch = history_before;
            equation_edit = std::move(snap->equation_edit);
            // The extra members hold saved values for document-creating commands alone; copying
            // them back for others would wipe the path, password and generated documents.
            if (snap->creating) {
                generated_documents = std::move(snap->generated_documents);
                file_path = std::move(snap->file_path);
                document_name = std::move(snap->document_name);
                password = std::move(snap->password);
                citation_style = std::move(snap->citation_style);
            }
            document = std::move(snap->document);
            selection = snap->selection;
            undo_stack = std::move(snap->undo_stack);
            redo_stack = std::move(snap->redo_stack);
            typing_chain = snap->typing_chain;
            undo_base = snap->undo_base;
            block_selection = std::move(snap->block_selection);
            pending_typing_props = std::move(snap->pending_typing_props);
            // The checkpoint disappeared with the restored undo stack, so no step may stay open
            // for later typing to join.
            if (pushed)
                step_open = false;
            modified = snap->modified;
            reset_generation(snap->generation);
        }
        if (saved_ranges)
            editable_ranges = std::move(*saved_ranges);
        last_error = result.error().text();
        return result;
    }

    // 15. After success of a document-changing command.
    bool changed = false;
    if (changes) {
        // Runs before the comparison below, so that any tracking marks it adds are counted as part
        // of the result. Accepting or rejecting changes, file commands, undo, redo, comparing and
        // combining are exempt.
        if (document.settings.track_revisions && track_options.track_formatting &&
            !starts_with(id, "review.accept") && !starts_with(id, "review.reject") &&
            !starts_with(id, "file.") &&
            !is_one_of(id, {"edit.undo", "edit.redo", "review.compare", "review.combine"}))
            services.track_formatting(*this, snap->document);
        // Also comes before the comparison, so that it sees the document in its final form.
        document.ensure_nonempty();
        // The content comparison stands last, so it is skipped as soon as a simpler test finds a
        // difference. Document-creating commands are never treated as unchanged.
        const bool same = !snap->creating && doc_epoch == snap->doc_epoch &&
                          selection == snap->selection &&
                          block_selection == snap->block_selection &&
                          pending_typing_props == snap->pending_typing_props &&
                          same_content(document, snap->document);
        if (!same) {
            changed = true;
            if (generation != UINT64_MAX)
                ++generation;
            modified = true;
        }
        // Rerouting can be the only change, or a second one: a run that starts at generation 5 and
        // does both ends at 7.
        if (services.reroutes_after(id) && services.reroute(*this)) {
            changed = true;
            if (generation != UINT64_MAX)
                ++generation;
            modified = true;
        }
        // A command that changed nothing must not leave an empty undo step or cost the user the
        // redo steps, so the checkpoint is taken back along with the flags.
        if (!changed) {
            undo_stack = std::move(snap->undo_stack);
            redo_stack = std::move(snap->redo_stack);
            typing_chain = snap->typing_chain;
            undo_base = snap->undo_base;
            modified = snap->modified;
            reset_generation(snap->generation);
            if (pushed)
                step_open = false;
        }
    }

    // 16. Clamp.
    clamp_selection();

    // 17. Hints and reveal.
    const bool reveal_now = (changed && !hint_quiet) || hint_reveal || hint_reveal_soft;
    // Compared after the clamp, so a selection that was merely pulled back to where it began does
    // not count as moved.
    selection_moved = !(selection == sel_before) || !(equation_edit == eq_before);
    hint_reveal_soft = reveal_now;
    // A quiet hint silences just the reveal caused by a change; an explicit hint still reveals.
    // The fresh number tells two reveals of the same place apart.
    if (reveal_now)
        reveal = Reveal{selection, equation_edit, next_reveal_seq()};
    if (changed && !host_notice_suppressed && reveal_now)
        host_notice = true;

    // 18. Header and footer return.
    if (sel_before.focus.story.is_body && !selection.focus.story.is_body) {
        // Only a step from the body into a header or footer stores the return position, so moving
        // on from one header to another keeps the place in the body.
        auto part = document.parts.find(selection.focus.story.id);
        if (part != document.parts.end() && (part->second.kind == scribola_doc::PartKind::Header ||
                                             part->second.kind == scribola_doc::PartKind::Footer))
            part_return_selection = sel_before;
    }

    // 19. Typing chain and edit positions.
    if (!changes && selection_moved)
        typing_chain = false;
    if (changed && id != "edit.undo" && id != "edit.redo")
        record_edit_position();

    // 20. Collapsed headings follow their paragraphs.
    const bool outline_known = services.outline_para_key && services.outline_levels;
    // The key and level services may be absent, and both are needed. An unchanged generation means
    // the old indexes still hold, so the rebuild is skipped.
    if (outline_known && generation != generation_before && !view.outline.collapsed.empty())
        keep_collapsed_headings(*this);

    // 21. The outline view's caret stays out of hidden text.
    if (outline_known && services.outline_hidden && view.mode == ViewMode::Outline &&
        selection.collapsed() && selection.focus.story.is_body)
        caret_out_of_hidden_text(*this, sel_before.focus);

    // 22. Extra objects.
    const bool keeps_objects =
        is_one_of(id, {"arrange.ungroup", "select.addObject", "shape.fill", "shape.effects"}) ||
        (!changes && !selection_moved);
    // Extra selected objects survive the commands listed above, and any run that neither changes
    // the document nor moves the selection.
    if (!keeps_objects)
        extra_objects.clear();

    // 23. Typing word.
    const scribola_doc::Paragraph* focus_para = document.para_at(selection.focus);
    // The stamp shows that this run altered the paragraph holding the focus. A text command that
    // worked elsewhere falls through to the next test, which forgets the word if the selection
    // moved.
    if (changed && starts_with(id, "text.") && focus_para && focus_para->rev >= stamp_before) {
        typing_word_rec.reset();
        if (selection.collapsed()) {
            if (const auto* p = focus_para) {
                // The old record is already cleared, so a caret that touches no word leaves none
                // behind.
                if (auto span = speech::word_span(p->text, selection.focus.off))
                    typing_word_rec = TypingWord{selection.focus, span->first, span->second};
            }
        }
    } else if (selection_moved) {
        typing_word_rec.reset();
    }
    // Consecutive typing at the caret it left joins one undo step.
    if (id == "text.insert")
        typing_merge_selection = selection;

    return result;
}

} // namespace scribola_engine::session
