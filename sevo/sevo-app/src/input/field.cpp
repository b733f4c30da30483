#include "sevo_app/input/field.hpp"

#include "core_kit/kit_theme.hpp"
#include "sevo_app/actions.hpp"
#include "sevo_app/ui/shared/menu_item.hpp"
#include "sevo_app/ui/views/icon.hpp"

#include <kit/input.hpp>
#include <kit/kit.hpp>
#include <kit/menu.hpp>
#include <gui/div.hpp>
#include <gui/window.hpp>

#include <memory>

namespace sevo_app::input {
using namespace gui;

Field::Field(std::string field_name, std::string hint)
    : menu(std::make_shared<kit::MenuStack>()),
      placeholder(std::make_shared<const std::string>(std::move(hint))),
      name(std::move(field_name)) {
    // Tab steps from kit input to kit input: were the field's own handle a
    // stop too, Shift+Tab would land on it and its render would hand the
    // focus straight back to the input it came from.
    focus.tab_stop(false);
    menu_focus.tab_stop(false);
}

void Field::set_text(std::string value, gui::Context<Field> &cx) {
    // A whole new text overrides anything still waiting to go in.
    pending_inserts.clear();
    text = value;
    pending = std::move(value);
    cx.emit(Changed{});
    cx.notify();
}

void Field::insert_text(std::string value, gui::Context<Field> &cx) {
    if (value.empty())
        return;
    if (!input) {
        // The kit input is made from `text` at the first render.
        text += value;
        pending = text;
        cx.emit(Changed{});
        cx.notify();
        return;
    }
    pending_inserts.push_back(std::move(value));
    cx.notify();
}

void Field::set_placeholder(std::string value, gui::Context<Field> &cx) {
    placeholder = std::make_shared<const std::string>(std::move(value));
    placeholder_changed = true;
    cx.notify();
}

void Field::on_input_change(const std::string &current, gui::Context<Field> &cx) {
    // A text the program set comes back as an edit of the kit input: equal,
    // so it makes no second event.
    if (current == text)
        return;
    text = current;
    cx.emit(Changed{});
    cx.notify();
}

namespace {

void create_input(Field &field, gui::Window &window, gui::Context<Field> &cx) {
    kit::InputOptions options;
    options.multi_line = field.multiline;
    options.masked = field.masked && !field.multiline;
    options.bare = field.bare;
    options.placeholder = *field.placeholder;
    auto state = kit::InputState::create(cx.app, options);
    std::uint8_t icon = field.icon;
    (void)state.update(cx.app, [&](kit::InputState &s, gui::Context<kit::InputState> &icx) {
        s.set_value(field.text, icx);
        if (!field.multiline && icon != views::NO_ICON)
            s.set_prefix([icon](gui::Window &, gui::App &) {
                return gui::AnyElement(views::icon(views::Icon(icon), 0x616061, 14));
            });
    });
    field.subscription = cx.template subscribe<kit::InputEvent>(
        state, [state](Field &f, const kit::InputEvent &e, gui::Context<Field> &fcx) {
            if (e.kind != kit::InputEvent::Kind::Change)
                return;
            f.on_input_change(state.read(fcx.app).value(), fcx);
        });
    field.input = Field::Input{state, field.multiline};
    if (window.is_focused(field.focus))
        state.read(cx.app).focus(window);
}

} // namespace

gui::AnyElement Field::render(gui::Window &window, gui::Context<Field> &cx) {
    if (!input)
        create_input(*this, window, cx);
    const gui::Entity<kit::InputState> state = input->state;

    std::optional<std::string> value = std::move(pending);
    pending.reset();
    std::optional<std::string> hint;
    if (placeholder_changed) {
        hint = *placeholder;
        placeholder_changed = false;
    }
    std::vector<std::string> inserts = std::move(pending_inserts);
    pending_inserts.clear();
    if (value || hint || !inserts.empty())
        (void)state.update(cx.app, [&](kit::InputState &s, gui::Context<kit::InputState> &icx) {
            // A text the program sets starts the input afresh: Ctrl+Z does not
            // bring back what was typed before it.
            if (value)
                s.set_value(std::move(*value), icx);
            // The text being composed is the selection while there is one;
            // the kit's replace leaves the caret after the new text.
            for (const std::string &piece : inserts)
                s.replace(s.marked_range().value_or(s.selected_range()), piece, icx);
            if (hint)
                s.set_placeholder(std::move(*hint));
            icx.notify();
        });
    // Other views focus the field through its own handle; the caret belongs
    // in the kit input.
    if (window.is_focused(focus))
        state.read(cx.app).focus(window);

    // The kit input takes Enter and Shift+Enter for itself, deeper than any
    // key context of the app; a single-line field hands each to what the app
    // binds to that key under the field's name, when it binds something.
    const bool single = !input->multiline;
    auto hand_over = [single, context = name](bool shift) {
        return [single, context, shift](const gui::Action &, gui::DispatchPhase phase,
                                        gui::Window &w, gui::App &app) {
            if (!single || phase != gui::DispatchPhase::Capture)
                return;
            gui::Keystroke stroke;
            stroke.key = "enter";
            stroke.modifiers.shift = shift;
            auto match = app.keymap().match({stroke}, {{"field", context}});
            if (!match.action)
                return;
            w.stop_propagation();
            std::shared_ptr<gui::Action> bound(match.action->boxed_clone());
            app.defer([id = w.id(), bound](gui::App &a) {
                (void)a.update_window(
                    id, [&](gui::Window &win, gui::App &) { win.dispatch_action(*bound); });
            });
        };
    };
    auto next = [](gui::Window &w) { w.focus_next(); };
    auto previous = [](gui::Window &w) { w.focus_prev(); };
    // The kit input's own indent and outdent would put spaces into the text;
    // in a form they step the focus on and back, as Tab and Shift+Tab do.
    // They are taken on the way down and stopped there: the kit input below
    // handles the same actions itself and would act first on the way up.
    auto step = [](bool forward) {
        return [forward](const gui::Action &, gui::DispatchPhase phase, gui::Window &w,
                         gui::App &) {
            if (phase != gui::DispatchPhase::Capture)
                return;
            w.stop_propagation();
            if (forward)
                w.focus_next();
            else
                w.focus_prev();
        };
    };
    gui::Div box =
        gui::div()
            .id(gui::ElementId(name))
            .key_context("field " + name)
            .track_focus(focus)
            .flex_row()
            .w_full()
            .capture_action<kit::Enter>(hand_over(false))
            .capture_action<kit::Newline>(hand_over(true))
            .capture_action<kit::Indent>(step(true))
            .capture_action<kit::Outdent>(step(false))
            .on_action<field::NextField>(
                [next](const field::NextField &, gui::Window &w, gui::App &) { next(w); })
            .on_action<field::PreviousField>(
                [previous](const field::PreviousField &, gui::Window &w, gui::App &) { previous(w); })
            .child(gui::div().w_full().child(kit::input(state, gui::ElementId(name + "-input"))));
    // The field's own right-click area and menu rather than the kit's
    // context-menu element: its entries act on this input's state (its
    // selection, no copy or cut while masked), and the menu takes the focus
    // through a handle of the field's, so the input keeps its selection.
    gui::Div area = gui::div()
                       .id(gui::ElementId("context-menu-" + name))
                       .track_focus(menu_focus)
                       .child(gui::AnyElement(std::move(box)));
    const bool is_masked = masked;
    area.on_mouse_down(gui::MouseButton::Right, [stack = menu, state, is_masked](
                                                   const gui::MouseDownEvent &e, gui::Window &w,
                                                   gui::App &a) {
        kit::open_menu(
            *stack,
            [state, is_masked](kit::PopupMenu &m, gui::Window &mw, gui::App &ma) {
                field_menu(m, state, is_masked, mw, ma);
            },
            e.position, w, a);
    });
    if (menu->open())
        area.child(kit::menu_element(menu, "context-menu-context-menu-" + name, nullptr,
                                     menu_focus, window, cx.app));
    return gui::AnyElement(std::move(area));
}

void field_menu(kit::PopupMenu &menu, const gui::Entity<kit::InputState> &state, bool masked,
                gui::Window &, gui::App &app) {
    const kit::InputState &s = state.read(app);
    const bool selection = !s.selected_range().empty();
    const bool has_text = !s.value().empty();
    auto clip = app.read_from_clipboard();
    const bool clipboard_text = clip && !clip->text.empty();

    menu.action_target(s.focus_handle());
    menu.min_width(210);
    // The app's own rows, greyed where they cannot act; the kit dispatches
    // the chosen action to the input.
    auto add = [&menu](std::string label, const gui::Action &action, bool enabled) {
        kit::MenuItem item = ui::menu_item(ui::NO_MARK, std::move(label),
                                           enabled ? 0x1D1C1D : 0x616061, std::nullopt, enabled);
        item.action = std::shared_ptr<gui::Action>(action.boxed_clone());
        item.disabled = !enabled;
        menu.items.push_back(std::move(item));
    };
    add("Vyjmout", kit::Cut(), selection && !masked);
    add("Kopírovat", kit::Copy(), selection && !masked);
    add("Vložit", kit::Paste(), clipboard_text);
    if (menu.items.empty() || menu.items.back().kind != kit::MenuItem::Kind::Separator)
        menu.separator();
    add("Vybrat vše", kit::SelectAll(), has_text);
}

} // namespace sevo_app::input
