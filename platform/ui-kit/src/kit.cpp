#include "kit/kit.hpp"

#include "kit/content.hpp"
#include "kit/dialog.hpp"

#include <gui/window.hpp>

#include <cctype>

namespace kit {

namespace {

template <class... A> void register_all(gui::App& app) {
    (app.register_action<A>(), ...);
}

void focus_step(gui::App& app, bool forward) {
    auto id = app.active_window();
    if (!id)
        return;
    gui::Window* w = app.window(*id);
    if (!w)
        return;
    if (auto scope = dialog_focus_scope(*w, app))
        forward ? w->focus_next_in(*scope) : w->focus_prev_in(*scope);
    else
        forward ? w->focus_next() : w->focus_prev();
}

} // namespace

void init(gui::App& app) {
    if (app.has_global<ThemeState>())
        return;
    app.set_global(ThemeState{});
    // The first sync after start always rebuilds.
    core_kit::SYNCED = 0xFFFFFFFF;
    sync_theme(app);

    register_all<FocusNext, FocusPrev, SelectNext, SelectPrev, SelectFirst, SelectLast, Confirm,
                 Cancel, OpenSubmenu, CloseSubmenu, Expand, Collapse, Backspace, Delete, Left,
                 Right, Up, Down, SelectLeft, SelectRight, SelectUp, SelectDown, WordLeft,
                 WordRight, Home, End, SelectHome, SelectEnd, SelectAll, Copy, Cut, Paste, Undo,
                 Redo, Enter, SecondaryEnter, Newline, Indent, Outdent>(app);
    app.on_action<FocusNext>([](const FocusNext&, gui::App& a) { focus_step(a, true); });
    app.on_action<FocusPrev>([](const FocusPrev&, gui::App& a) { focus_step(a, false); });
    // Outside inputs, copying takes the selected text of the window.
    app.on_action<Copy>([](const Copy&, gui::App& a) {
        auto id = a.active_window();
        gui::Window* w = id ? a.window(*id) : nullptr;
        if (!w)
            return;
        std::string text = selected_text(*w, a);
        if (!text.empty())
            a.write_to_clipboard(gui::ClipboardItem{text, {}, {}, {}});
    });

    using gui::KeyBinding;
    std::vector<KeyBinding> keys;
    keys.push_back(KeyBinding::make<FocusNext>("tab"));
    keys.push_back(KeyBinding::make<FocusPrev>("shift-tab"));
    keys.push_back(KeyBinding::make<Copy>("secondary-c"));
    for (const char* ctx : {"Menu", "List"}) {
        keys.push_back(KeyBinding::make<SelectNext>("down", ctx));
        keys.push_back(KeyBinding::make<SelectPrev>("up", ctx));
        keys.push_back(KeyBinding::make<SelectFirst>("home", ctx));
        keys.push_back(KeyBinding::make<SelectLast>("end", ctx));
        keys.push_back(KeyBinding::make<Confirm>("enter", ctx));
        keys.push_back(KeyBinding::make<Cancel>("escape", ctx));
    }
    keys.push_back(KeyBinding::make<Confirm>("space", "Menu"));
    keys.push_back(KeyBinding::make<Expand>("right", "List"));
    keys.push_back(KeyBinding::make<Collapse>("left", "List"));
    keys.push_back(KeyBinding::make<OpenSubmenu>("right", "Menu"));
    keys.push_back(KeyBinding::make<CloseSubmenu>("left", "Menu"));
    keys.push_back(KeyBinding::make<Cancel>("escape", "Dialog"));
    keys.push_back(KeyBinding::make<Cancel>("escape", "Popover"));
    keys.push_back(KeyBinding::make<SelectPrev>("left", "TabBar"));
    keys.push_back(KeyBinding::make<SelectNext>("right", "TabBar"));
    keys.push_back(KeyBinding::make<Confirm>("enter", "Button"));
    keys.push_back(KeyBinding::make<Confirm>("space", "Button"));

    const char* in = "Input";
    keys.push_back(KeyBinding::make<Backspace>("backspace", in));
    keys.push_back(KeyBinding::make<Backspace>("shift-backspace", in));
    keys.push_back(KeyBinding::make<Delete>("delete", in));
    keys.push_back(KeyBinding::make<Left>("left", in));
    keys.push_back(KeyBinding::make<Right>("right", in));
    keys.push_back(KeyBinding::make<Up>("up", in));
    keys.push_back(KeyBinding::make<Down>("down", in));
    keys.push_back(KeyBinding::make<SelectLeft>("shift-left", in));
    keys.push_back(KeyBinding::make<SelectRight>("shift-right", in));
    keys.push_back(KeyBinding::make<SelectUp>("shift-up", in));
    keys.push_back(KeyBinding::make<SelectDown>("shift-down", in));
    keys.push_back(KeyBinding::make<WordLeft>("ctrl-left", in));
    keys.push_back(KeyBinding::make<WordRight>("ctrl-right", in));
    keys.push_back(KeyBinding::make<Home>("home", in));
    keys.push_back(KeyBinding::make<End>("end", in));
    keys.push_back(KeyBinding::make<SelectHome>("shift-home", in));
    keys.push_back(KeyBinding::make<SelectEnd>("shift-end", in));
    keys.push_back(KeyBinding::make<SelectAll>("secondary-a", in));
    keys.push_back(KeyBinding::make<Copy>("secondary-c", in));
    keys.push_back(KeyBinding::make<Cut>("secondary-x", in));
    keys.push_back(KeyBinding::make<Paste>("secondary-v", in));
    keys.push_back(KeyBinding::make<Undo>("secondary-z", in));
    keys.push_back(KeyBinding::make<Redo>("secondary-shift-z", in));
    keys.push_back(KeyBinding::make<Redo>("secondary-y", in));
    keys.push_back(KeyBinding::make<Enter>("enter", in));
    keys.push_back(KeyBinding::make<SecondaryEnter>("secondary-enter", in));
    keys.push_back(KeyBinding::make<Newline>("shift-enter", in));
    keys.push_back(KeyBinding::make<Indent>("secondary-]", in));
    keys.push_back(KeyBinding::make<Outdent>("secondary-[", in));
    app.bind_keys(std::move(keys));
}

std::string keystroke_label(const gui::Keystroke& k) {
    std::string out;
    auto add = [&](const std::string& part) {
        if (!out.empty())
            out += "+";
        out += part;
    };
    if (k.modifiers.control)
        add("Ctrl");
    if (k.modifiers.alt)
        add("Alt");
    if (k.modifiers.shift)
        add("Shift");
    if (k.modifiers.super)
        add("Super");
    std::string key = k.key;
    if (!key.empty())
        key[0] = char(std::toupper(static_cast<unsigned char>(key[0])));
    add(key);
    return out;
}

std::string key_for(gui::App& app, const gui::Action& action) {
    auto keys = app.keymap().keystrokes_for(action);
    return keys.empty() ? std::string() : keystroke_label(keys.front());
}

std::string key_for(gui::App& app, const gui::Action& action,
                    const std::vector<std::vector<std::string>>& contexts) {
    auto keys = app.keymap().keystrokes_for(action, contexts);
    return keys.empty() ? std::string() : keystroke_label(keys.front());
}

} // namespace kit
