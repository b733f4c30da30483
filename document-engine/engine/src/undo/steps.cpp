// Snapshot undo: a step holds a copy of the document (sharing its blocks and
// its document-level records with the live one), the selection, the block
// selection and the pending typing properties; undo and redo exchange them
// with the session's.
#include <atomic>

#include "scribola_engine/session.hpp"

namespace scribola_engine::session {

namespace {

std::atomic<std::uint64_t> equation_stamps{1};

// A new stamp for an equation being edited; nothing once the counter is exhausted.
std::optional<std::uint64_t> next_equation_stamp() {
    std::uint64_t cur = equation_stamps.load();
    while (cur != UINT64_MAX) {
        if (equation_stamps.compare_exchange_weak(cur, cur + 1))
            return cur;
    }
    return std::nullopt;
}

} // namespace

bool Session::checkpoint(std::string_view label) {
    const bool typing = label == "Typing";
    if (typing && typing_chain)
        return false;
    typing_chain = typing;
    auto step = std::make_shared<Undo>(
        Undo{std::string(label), document, selection, block_selection, pending_typing_props});
    undo_stack.push_back(std::move(step));
    if (undo_stack.size() > UNDO_LIMIT) {
        undo_stack.erase(undo_stack.begin());
        ++undo_base;
    }
    redo_stack.clear();
    step_open = true;
    return true;
}

void Session::push_undo(std::string_view label, Document doc, Selection sel) {
    undo_stack.push_back(std::make_shared<Undo>(
        Undo{std::string(label), std::move(doc), sel, std::nullopt, pending_typing_props}));
    if (undo_stack.size() > UNDO_LIMIT) {
        undo_stack.erase(undo_stack.begin());
        ++undo_base;
    }
    typing_chain = false;
    step_open = true;
}

namespace {

// Takes the top step of a stack, copying it when another holder shares it.
UndoRef pop_owned(std::vector<UndoRef>& stack) {
    UndoRef step = std::move(stack.back());
    stack.pop_back();
    if (step.use_count() > 1)
        step = std::make_shared<Undo>(*step);
    return step;
}

} // namespace

static void exchange(Session& s, Undo& step) {
    std::swap(s.document, step.document);
    std::swap(s.selection, step.selection);
    std::swap(s.pending_typing_props, step.typing_props);
    std::swap(s.block_selection, step.block_selection);
}

bool Session::undo() {
    typing_chain = false;
    // Undoing the step that made an automatic correction rejects it; the
    // record is dropped in every case, so it teaches at most once.
    std::optional<LastAutocorrect> ac = std::move(autocorrect_undo);
    autocorrect_undo.reset();
    if (ac && ac->undo_position == undo_mark() && services.autocorrect_rejected)
        services.autocorrect_rejected(*this, *ac);
    return step_history(undo_stack, redo_stack);
}

bool Session::redo() {
    typing_chain = false;
    return step_history(redo_stack, undo_stack);
}

bool Session::step_history(std::vector<UndoRef>& from, std::vector<UndoRef>& to) {
    if (from.empty())
        return false;
    UndoRef step = pop_owned(from);
    exchange(*this, *step);
    to.push_back(std::move(step));
    advance_history_epoch();
    if (equation_edit) {
        if (auto st = next_equation_stamp())
            equation_edit->stamp = *st;
        else
            equation_edit.reset();
    }
    if (generation != UINT64_MAX)
        ++generation;
    modified = true;
    return true;
}

bool Session::may_take(const std::vector<UndoRef>& stack) const {
    const scribola_doc::Settings& now = *document.settings;
    if (stack.empty() || !now.protection)
        return true;
    return stack.back()->document.settings->same_protection(now);
}

std::uint64_t Session::undo_steps(std::uint64_t n) {
    std::uint64_t done = 0;
    for (std::uint64_t i = 0; i < n; ++i) {
        if (!may_take(undo_stack))
            break;
        if (!undo())
            break;
        ++done;
    }
    return done;
}

void Session::merge_undo_since(std::uint64_t mark) {
    const std::uint64_t k = mark > undo_base ? mark - undo_base : 0;
    const std::uint64_t keep = k == UINT64_MAX ? k : k + 1;
    if (undo_stack.size() >= keep)
        undo_stack.resize(keep);
}

void Session::reset_history() {
    autocorrect_undo.reset();
    undo_stack.clear();
    redo_stack.clear();
    typing_chain = false;
    step_open = false;
}

void Session::record_edit_position() {
    const Pos& f = selection.focus;
    if (!edit_positions.empty() && edit_positions.back().story == f.story &&
        edit_positions.back().path == f.path) {
        edit_positions.back() = f;
    } else {
        edit_positions.push_back(f);
        if (edit_positions.size() > 4)
            edit_positions.erase(edit_positions.begin());
    }
    go_back_cursor = 0;
}

std::optional<Pos> Session::go_back() {
    const std::size_t n = edit_positions.size();
    if (n == 0)
        return std::nullopt;
    if (n == 1) {
        ++go_back_cursor;
        return document.clamp(edit_positions[0]);
    }
    for (std::size_t round = 0; round < n; ++round) {
        const std::uint64_t c = go_back_cursor++;
        const std::size_t i = n - 1 - static_cast<std::size_t>(c % n);
        Pos p = document.clamp(edit_positions[i]);
        if (!(p == selection.focus))
            return p;
    }
    return document.clamp(edit_positions.back());
}

} // namespace scribola_engine::session
