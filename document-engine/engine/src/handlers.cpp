// The handlers built with the session: Enter, overtype, undo and redo, plus
// the range selection and the bold and italic toggles the session's own
// scripts need. Typing and deleting have files of their own; every other
// command answers that its handler is not built yet.
#include "command_handlers.hpp"
#include "scribola_engine/edit.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd {

using scribola_doc::Pos;
using session::Selection;

json::Value sel_result(const Session& s) {
    json::Object o;
    o.reserve(2);
    o.push("anchor", pos_json(s.selection.anchor));
    o.push("focus", pos_json(s.selection.focus));
    return json::Value(std::move(o));
}

// A "story" that is missing or can't be parsed is no error; the story holding the focus is used.
scribola_doc::StoryRef story_param(const Session& s, const json::Value& args) {
    if (const json::Value* v = args.get("story"))
        if (auto st = parse_story(*v))
            return *st;
    return s.selection.focus.story;
}

namespace handlers {

CmdResult pending(Session& s, const json::Value&) {
    return core_base::err(CmdError::unavailable(
        s.running_command, "this command's handler is not part of this build yet"));
}

CmdResult text_new_paragraph(Session& s, const json::Value&) {
    // The selected text must go first: the focus read on the next line is the position left after
    // the deletion.
    SEVO_CHECK(delete_selection(s));
    SEVO_TRY(auto next, new_paragraph(s, s.selection.focus, true));
    s.selection = Selection::caret(next);
    return sel_result(s);
}

namespace {

// The member pointer picks the flag, so bold and italic share this code.
CmdResult toggle_char_flag(Session& s, const json::Value& args,
                           std::optional<bool> scribola_doc::props::CharProps::*field) {
    auto [a, b] = s.selection.ordered();
    std::optional<bool> value = p::boolean(args, "value");
    if (a == b) {
        // At a caret there is no text to change, so the flag is flipped in the typing properties
        // and kept as pending. An unset flag counts as off.
        auto props = s.typing_props();
        if (!value)
            value = !(props.*field).value_or(false);
        props.*field = *value;
        s.pending_typing_props = props;
        return sel_result(s);
    }
    if (!value) {
        bool all_on = true;
        // With no explicit value, the flag is switched off only if every run touched by the
        // selection has it on.
        for (const auto& path : s.document.para_paths_in(a, b)) {
            const auto* para = s.document.para_at(Pos{a.story, path, 0});
            if (!para)
                continue;
            // Only the first and last paragraphs are cut to the selection; those between count in
            // full.
            const std::size_t from = path == a.path ? a.off : 0;
            const std::size_t to = path == b.path ? b.off : para->text.size();
            std::size_t rs = 0;
            for (const auto& r : para->runs) {
                const std::size_t re = rs + r.len;
                // Runs that only touch the selection are ignored. With a bold run 0 to 4, a plain
                // one from 4 to 9 and 0 to 4 selected, the plain run fails 4 < 4 and the toggle
                // turns bold off.
                if (rs < to && re > from && !(r.props.*field).value_or(false))
                    all_on = false;
                rs = re;
            }
        }
        value = !all_on;
    }
    const bool v = *value;
    auto st = s.document.format_range(
        a, b, [field, v](scribola_doc::props::CharProps& c) { c.*field = v; });
    if (!st)
        return core_base::err(CmdError::from(st.error()));
    return sel_result(s);
}

} // namespace

CmdResult text_overtype(Session& s, const json::Value& args) {
    auto v = p::boolean(args, "value");
    s.prefs.overtype = v ? *v : !s.prefs.overtype;
    return json::Value(json::Object{{"value", s.prefs.overtype}});
}

CmdResult edit_undo(Session& s, const json::Value&) {
    s.undo_steps(1);
    return sel_result(s);
}

CmdResult edit_redo(Session& s, const json::Value&) {
    s.redo();
    return sel_result(s);
}

CmdResult edit_undo_to(Session& s, const json::Value& args) {
    auto count = p::u64(args, "count");
    // Zero is refused like a missing count, so a successful call asks for at least one step.
    if (!count || *count == 0)
        return core_base::err(CmdError::bad_params("`count` (number) is required"));
    // The count is capped at the size of the undo stack: asking for 50 with 3 entries undoes 3.
    s.undo_steps(std::min<std::uint64_t>(*count, s.undo_stack.size()));
    return sel_result(s);
}

CmdResult format_bold(Session& s, const json::Value& args) {
    return toggle_char_flag(s, args, &scribola_doc::props::CharProps::bold);
}

CmdResult format_italic(Session& s, const json::Value& args) {
    return toggle_char_flag(s, args, &scribola_doc::props::CharProps::italic);
}

} // namespace handlers
} // namespace scribola_engine::cmd
