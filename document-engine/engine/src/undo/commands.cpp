// The undo and redo commands. None of them is a document-changing command, so
// the runtime neither records a step for them nor refuses them in a protected
// document: each makes its own protection test, so that undo and redo stay
// usable under protection without ever lifting it (a step recorded under
// other protection, or none, is refused while the document is protected).
#include "undo/handlers.hpp"

#include <algorithm>

#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd::edit {

namespace {

constexpr std::size_t HISTORY_LABELS = 100;

CmdError protected_step(std::string_view id) {
    return CmdError::unavailable(id, "use Stop Protection to lift the document's protection");
}

} // namespace

CmdResult undo(Session& s, const jsonkit::Value&) {
    if (!s.may_take(s.undo_stack))
        return core_base::err(protected_step("edit.undo"));
    s.undo();
    return sel_result(s);
}

CmdResult redo(Session& s, const jsonkit::Value&) {
    if (!s.may_take(s.redo_stack))
        return core_base::err(protected_step("edit.redo"));
    s.redo();
    return sel_result(s);
}

CmdResult undo_to(Session& s, const jsonkit::Value& args) {
    const auto count = p::u64(args, "count");
    if (!count)
        return core_base::err(
            CmdError::bad_params("`count` (whole number, 1 or more) is required"));
    if (*count == 0)
        return core_base::err(CmdError::bad_params("`count` must be 1 or more"));
    if (!s.may_take(s.undo_stack))
        return core_base::err(protected_step("edit.undoTo"));
    const std::uint64_t done = s.undo_steps(std::min<std::uint64_t>(*count, s.undo_stack.size()));
    jsonkit::Value out = sel_result(s);
    out.get_object().push("undone", jsonkit::Number::from_u64(done));
    out.get_object().push("depth", jsonkit::Number::from_u64(s.undo_stack.size()));
    return out;
}

CmdResult undo_history(Session& s, const jsonkit::Value&) {
    jsonkit::Array labels;
    const std::size_t n = std::min(s.undo_stack.size(), HISTORY_LABELS);
    labels.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        labels.emplace_back(s.undo_stack[s.undo_stack.size() - 1 - i]->label);
    jsonkit::Value redo = nullptr;
    if (!s.redo_stack.empty())
        redo = s.redo_stack.back()->label;
    return jsonkit::Value(jsonkit::Object{{"undo", std::move(labels)},
                                    {"depth", jsonkit::Number::from_u64(s.undo_stack.size())},
                                    {"redo", std::move(redo)}});
}

} // namespace scribola_engine::cmd::edit
