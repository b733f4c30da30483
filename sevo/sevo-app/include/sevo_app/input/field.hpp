#pragma once
// The app's text field: a thin layer around one text input of the view kit.
// The field keeps its own copy of the text, which the rest of the app reads,
// and tells its subscribers when it changes; a text set by the program
// reaches the kit input at the next render. Tab and Shift+Tab move on to the
// next and previous field, and the right button offers a Czech edit menu.
#include "gui/forward.hpp"
#include "gui/app.hpp"
#include "gui/handles.hpp"
#include "gui/task.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kit {
class InputState;
class PopupMenu;
struct MenuStack;
} // namespace kit

namespace sevo_app::input {

// Emitted exactly when the field's text has been replaced, by typing or by
// the program; subscribers read `text` themselves.
struct Changed {};

class Field {
public:
    // The kit input, made at the first render; its kind follows `multiline`
    // as it was then.
    struct Input {
        gui::Entity<kit::InputState> state;
        bool multiline = false;
    };

    Field(std::string name, std::string placeholder);

    std::optional<gui::Subscription> subscription;
    std::optional<Input> input;
    std::optional<std::string> pending;
    // Texts to put in at the kit input's selection at the next render, in
    // the order they were asked for.
    std::vector<std::string> pending_inserts;
    std::string text;
    gui::FocusHandle focus;
    // The right-click menu: built when it opens, drawn while it is open; the
    // focus goes back to `menu_focus` when it closes.
    std::shared_ptr<kit::MenuStack> menu;
    gui::FocusHandle menu_focus;
    std::shared_ptr<const std::string> placeholder;
    std::string name; // the element id, and a key context beside "field"
    bool multiline = false;
    bool masked = false;
    bool bare = false;
    bool placeholder_changed = false;
    std::uint8_t icon = 255; // a `views::Icon` kind; 255 = none

    // Takes the text as the field's own at once and into the kit input at
    // the next render.
    void set_text(std::string value, gui::Context<Field> &cx);
    // Puts the text in where the user's selection (or the text being
    // composed) stands, the caret right after it; the field's own text
    // follows from the kit input's report. Before the first render there is
    // no selection yet and the text goes at the end.
    void insert_text(std::string value, gui::Context<Field> &cx);
    // A replaced placeholder, handed to the kit input at the next render.
    void set_placeholder(std::string value, gui::Context<Field> &cx);
    // The kit input reported an edit; `current` is its whole text.
    void on_input_change(const std::string &current, gui::Context<Field> &cx);

    gui::AnyElement render(gui::Window &window, gui::Context<Field> &cx);
};

// The field's context menu: cut, copy, paste and select all, dispatched to
// the kit input; a masked field never gives its text away.
void field_menu(kit::PopupMenu &menu, const gui::Entity<kit::InputState> &state, bool masked,
                gui::Window &window, gui::App &app);

} // namespace sevo_app::input
