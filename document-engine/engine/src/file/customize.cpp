// The ribbon and keyboard customisation commands: each key of the arguments
// is one step on the session's ribbon layout or key map, in a fixed order; a
// failing step ends the command and the steps before it stay done. Neither
// command touches the document.
#include "file/customize.hpp"

#include "scribola_engine/keymap.hpp"
#include "scribola_engine/ribbon.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd {

namespace {

using Obj = const jsonkit::Value&;

// Gives the errors of text_arg their common wording: for "tab" the message reads "`tab` (string)
// is required".
CmdError required_text(std::string_view key) {
    std::string message = "`";
    message.append(key);
    message.append("` (string) is required");
    return CmdError::bad_params(std::move(message));
}

// For parts a step cannot do without. The view points into the arguments, so it is good only as
// long as they are.
core_base::Result<std::string_view, CmdError> text_arg(Obj o, std::string_view key) {
    if (auto v = p::str(o, key))
        return *v;
    return core_base::err(required_text(key));
}

// For parts a step can do without: nothing is passed on to the layout, which then decides what the
// absence means.
std::optional<std::string_view> optional_text(Obj o, std::string_view key) {
    return p::str(o, key);
}

core_base::Result<std::int64_t, CmdError> by_arg(Obj o) {
    const jsonkit::Value* v = o.get("by");
    const jsonkit::Number* n = v ? v->as_number() : nullptr;
    // Both a fraction such as 1.5 and a whole number too large for int64_t are refused, so i64()
    // below is read only when it holds the value.
    if (!n || !n->is_integer() || !n->is_i64())
        return core_base::err(CmdError::bad_params("`by` (integer, e.g. -1 or 1) is required"));
    return n->i64();
}

CmdError failed(std::string message) {
    return CmdError::failed(std::move(message));
}

const jsonkit::Value* member(Obj args, std::string_view key) {
    // Arguments that are not an object count as having no keys, which leads the commands to their
    // dialog request.
    return args.as_object() ? args.get(key) : nullptr;
}

} // namespace

namespace handlers {

CmdResult customize_ribbon(Session& s, const jsonkit::Value& args) {
    // A reference to the session's own layout, so each step takes effect at once and there is no
    // copy to roll back.
    ribbon::RibbonLayout& layout = s.ribbon;
    const Registry& commands = *s.registry;
    jsonkit::Object out;
    bool counted = false;
    // Looks a key up and notes that the caller asked for something. Presence is enough, even with
    // a null value; steps that insist on a string use member and set counted themselves.
    auto step = [&](std::string_view key) {
        const jsonkit::Value* v = member(args, key);
        counted = counted || v;
        return v;
    };
    // A whole layout is loaded first, so the other keys of the same call work on it, and it is
    // matched against the registry before they do.
    if (const jsonkit::Value* v = step("layout")) {
        layout = ribbon::RibbonLayout::from_value(*v);
        layout.retain_known(commands);
    }
    if (const jsonkit::Value* v = step("reset")) {
        const bool* all = v->as_bool();
        const std::string* part = v->as_string();
        if (all && *all) {
            layout = ribbon::RibbonLayout{};
        } else if (part && *part == "ribbon") {
            // An empty tab list stands for the default ribbon, as the answer at the end shows, so
            // clearing is all a reset needs. The quick access list is left alone.
            layout.tabs.clear();
        } else if (part && *part == "qat") {
            layout.qat_ids.reset();
        } else {
            // Also reached for `reset`: false, which is an error here, while customize_keyboard
            // ignores it.
            return core_base::err(CmdError::bad_params("`reset` is true, \"ribbon\" or \"qat\""));
        }
    }
    // Hide runs before show, so an id named by both keys ends up shown. A value that is not a
    // string is skipped and does not count as a step.
    for (auto [key, hidden] : {std::pair{"hide", true}, std::pair{"show", false}}) {
        const jsonkit::Value* v = member(args, key);
        if (!v || !v->as_string())
            continue;
        counted = true;
        if (auto r = layout.set_hidden(*v->as_string(), hidden); !r)
            return core_base::err(failed(r.error()));
    }
    if (const jsonkit::Value* v = step("newTab")) {
        auto r = layout.new_tab(optional_text(*v, "name"), optional_text(*v, "after"));
        if (!r)
            return core_base::err(failed(r.error()));
        out.set("tab", r.value());
    }
    if (const jsonkit::Value* v = step("newGroup")) {
        // Required texts are read before the layout is called, so a missing one ends the step with
        // the layout unchanged by it.
        SEVO_TRY(std::string_view tab, text_arg(*v, "tab"));
        auto r = layout.new_group(tab, optional_text(*v, "name"));
        if (!r)
            return core_base::err(failed(r.error()));
        out.set("group", r.value());
    }
    if (const jsonkit::Value* v = step("add")) {
        SEVO_TRY(std::string_view tab, text_arg(*v, "tab"));
        SEVO_TRY(std::string_view group, text_arg(*v, "group"));
        SEVO_TRY(std::string_view id, text_arg(*v, "command"));
        auto r = layout.add(commands, tab, group, id, optional_text(*v, "after"));
        if (!r)
            return core_base::err(failed(r.error()));
        out.set("added", r.value());
    }
    if (const jsonkit::Value* v = step("remove")) {
        SEVO_TRY(std::string_view tab, text_arg(*v, "tab"));
        // Only the tab is required; the group and command narrow down what is meant. Move follows
        // the same pattern.
        auto r = layout.remove(tab, optional_text(*v, "group"), optional_text(*v, "command"));
        if (!r)
            return core_base::err(failed(r.error()));
    }
    if (const jsonkit::Value* v = step("rename")) {
        SEVO_TRY(std::string_view tab, text_arg(*v, "tab"));
        SEVO_TRY(std::string_view to, text_arg(*v, "to"));
        auto r = layout.rename(tab, optional_text(*v, "group"), to);
        if (!r)
            return core_base::err(failed(r.error()));
        out.set("name", r.value());
    }
    if (const jsonkit::Value* v = step("move")) {
        SEVO_TRY(std::string_view tab, text_arg(*v, "tab"));
        SEVO_TRY(std::int64_t by, by_arg(*v));
        auto r = layout.move_by(tab, optional_text(*v, "group"), optional_text(*v, "command"), by);
        if (!r)
            return core_base::err(failed(r.error()));
    }
    if (const jsonkit::Value* v = member(args, "qatAdd"); v && v->as_string()) {
        counted = true;
        auto r = layout.qat_add(commands, *v->as_string());
        if (!r)
            return core_base::err(failed(r.error()));
        out.set("added", r.value());
    }
    if (const jsonkit::Value* v = member(args, "qatRemove"); v && v->as_string()) {
        counted = true;
        // This call gives no error to check; its result goes straight into the answer.
        out.set("removed", layout.qat_remove(*v->as_string()));
    }
    if (const jsonkit::Value* v = step("qatMove")) {
        SEVO_TRY(std::string_view id, text_arg(*v, "command"));
        SEVO_TRY(std::int64_t by, by_arg(*v));
        auto r = layout.qat_move(id, by);
        if (!r)
            return core_base::err(failed(r.error()));
    }
    // The answer shows the default tabs when the layout has none of its own. The layout itself
    // stays empty, so it goes on following the defaults.
    jsonkit::Value tabs = layout.tabs.empty() ? json::ribbon_tabs_to_value(ribbon::default_tabs())
                                              : json::ribbon_tabs_to_value(layout.tabs);
    jsonkit::Array qat;
    for (const std::string& id : layout.qat())
        qat.push_back(jsonkit::Value(id));
    out.set("tabs", std::move(tabs));
    out.set("qat", std::move(qat));
    // A call without any counted step asks the host for the dialog, but still answers with the
    // current tabs and quick access list. {"hide": 5} ends here too, since its value is not a
    // string.
    if (!counted)
        s.push_ui_request(jsonkit::Value(jsonkit::Object{{"open", "customizeRibbon"}}));
    return jsonkit::Value(std::move(out));
}

CmdResult customize_keyboard(Session& s, const jsonkit::Value& args) {
    keymap::KeyMap& keys = s.key_map;
    const std::span<const CommandSpec> specs = s.registry->specs();
    jsonkit::Object out;
    bool counted = false;
    // Only `reset`: true counts; false is passed over as if absent. It runs first, so an
    // assignment in the same call lands on the fresh key map.
    if (const jsonkit::Value* v = member(args, "reset"); v && v->as_bool() && *v->as_bool()) {
        counted = true;
        keys = keymap::KeyMap{};
    }
    if (const jsonkit::Value* v = member(args, "assign")) {
        counted = true;
        SEVO_TRY(std::string_view id, text_arg(*v, "command"));
        SEVO_TRY(std::string_view key, text_arg(*v, "key"));
        auto r = keys.assign(specs, id, key);
        if (!r)
            return core_base::err(failed(r.error()));
        // Null tells the caller that the assignment replaced nothing.
        out.set("replaced", r.value() ? jsonkit::Value(*r.value()) : jsonkit::Value());
    }
    if (const jsonkit::Value* v = member(args, "remove")) {
        counted = true;
        SEVO_TRY(std::string_view id, text_arg(*v, "command"));
        SEVO_TRY(std::string_view key, text_arg(*v, "key"));
        auto r = keys.remove(specs, id, key);
        if (!r)
            return core_base::err(failed(r.error()));
        out.set("removed", r.value());
    }
    if (const jsonkit::Value* v = member(args, "command"); v && v->as_string()) {
        counted = true;
        const std::string& id = *v->as_string();
        // An unknown id is an error, so an empty `keys` list in the answer means a known command
        // without keys.
        if (!s.registry->get(id)) {
            std::string message = "unknown command `";
            message.append(id);
            message += '`';
            return core_base::err(failed(std::move(message)));
        }
        jsonkit::Array list;
        // Read after reset, assign and remove, so the list already includes what this same call
        // changed.
        for (const std::string& k : keys.keys_for(specs, id))
            list.push_back(jsonkit::Value(k));
        out.set("keys", std::move(list));
    }
    if (const jsonkit::Value* v = member(args, "key"); v && v->as_string()) {
        counted = true;
        // The key is normalised before the lookup, and the answer returns that form, not the text
        // as typed.
        auto chord = keymap::normalize(*v->as_string());
        if (!chord) {
            std::string message = "`";
            message.append(*v->as_string());
            message.append("` isn't a key (e.g. Mod+Shift+K, Alt+F7, F2)");
            return core_base::err(failed(std::move(message)));
        }
        const CommandSpec* runs = keys.resolve(specs, *chord);
        // A null `assignedTo` means the key is valid but runs no command, unlike text that is no
        // key, which fails above.
        out.set("assignedTo", runs ? jsonkit::Value(runs->id) : jsonkit::Value());
        out.set("key", *chord);
    }
    jsonkit::Object assigned;
    for (const auto& [chord, id] : keys.assigned)
        assigned.push(chord, id);
    jsonkit::Array removed;
    for (const std::string& chord : keys.cleared)
        removed.push_back(jsonkit::Value(chord));
    // Answered on each successful call, whatever the steps were: the user's own assignments by
    // key, and the keys cleared.
    out.set("custom", jsonkit::Value(jsonkit::Object{{"assigned", std::move(assigned)},
                                                     {"removed", std::move(removed)}}));
    // As with the ribbon, a call that asked for nothing opens the dialog; {"reset": false} alone
    // counts as such a call.
    if (!counted)
        s.push_ui_request(jsonkit::Value(jsonkit::Object{{"open", "customizeKeyboard"}}));
    return jsonkit::Value(std::move(out));
}

} // namespace handlers
} // namespace scribola_engine::cmd
