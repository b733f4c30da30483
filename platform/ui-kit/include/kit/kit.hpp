#pragma once
// Setting the kit up with the application: its theme, its actions and the
// key bindings that make every control usable from the keyboard.
#include "kit/theme.hpp"

#include <gui/action.hpp>
#include <gui/forward.hpp>

#include <string>
#include <vector>

namespace kit {

// Focus movement.
UI_ACTION(FocusNext, "kit::FocusNext", "Move focus to the next control");
UI_ACTION(FocusPrev, "kit::FocusPrev", "Move focus to the previous control");

// Menus and lists.
UI_ACTION(SelectNext, "kit::SelectNext", "Highlight the next entry");
UI_ACTION(SelectPrev, "kit::SelectPrev", "Highlight the previous entry");
UI_ACTION(SelectFirst, "kit::SelectFirst", "Highlight the first entry");
UI_ACTION(SelectLast, "kit::SelectLast", "Highlight the last entry");
UI_ACTION(Confirm, "kit::Confirm", "Choose the highlighted entry");
UI_ACTION(Cancel, "kit::Cancel", "Close the menu or dialog");
UI_ACTION(OpenSubmenu, "kit::OpenSubmenu", "Open the highlighted submenu");
UI_ACTION(CloseSubmenu, "kit::CloseSubmenu", "Close the submenu");

UI_ACTION(Expand, "kit::Expand", "Expand the highlighted item");
UI_ACTION(Collapse, "kit::Collapse", "Collapse the highlighted item");

// Text inputs.
UI_ACTION(Backspace, "input::Backspace", "Delete before the caret");
UI_ACTION(Delete, "input::Delete", "Delete after the caret");
UI_ACTION(Left, "input::Left", "Caret left");
UI_ACTION(Right, "input::Right", "Caret right");
UI_ACTION(Up, "input::Up", "Caret up a line");
UI_ACTION(Down, "input::Down", "Caret down a line");
UI_ACTION(SelectLeft, "input::SelectLeft", "Extend the selection left");
UI_ACTION(SelectRight, "input::SelectRight", "Extend the selection right");
UI_ACTION(SelectUp, "input::SelectUp", "Extend the selection up");
UI_ACTION(SelectDown, "input::SelectDown", "Extend the selection down");
UI_ACTION(WordLeft, "input::WordLeft", "Caret to the previous word");
UI_ACTION(WordRight, "input::WordRight", "Caret to the next word");
UI_ACTION(Home, "input::Home", "Caret to the line start");
UI_ACTION(End, "input::End", "Caret to the line end");
UI_ACTION(SelectHome, "input::SelectHome", "Select to the line start");
UI_ACTION(SelectEnd, "input::SelectEnd", "Select to the line end");
UI_ACTION(SelectAll, "input::SelectAll", "Select all text");
UI_ACTION(Copy, "input::Copy", "Copy the selection");
UI_ACTION(Cut, "input::Cut", "Cut the selection");
UI_ACTION(Paste, "input::Paste", "Paste");
UI_ACTION(Undo, "input::Undo", "Undo");
UI_ACTION(Redo, "input::Redo", "Redo");
UI_ACTION(Enter, "input::Enter", "Submit, or a new line in multi-line inputs");
UI_ACTION(SecondaryEnter, "input::SecondaryEnter", "Submit with the secondary modifier");
UI_ACTION(Newline, "input::Newline", "Insert a line break");
UI_ACTION(Indent, "input::Indent", "Indent the selected lines");
UI_ACTION(Outdent, "input::Outdent", "Outdent the selected lines");

// Installs the kit's theme (built from the current flags), registers its
// actions and binds its keys. Call once before the first window opens.
void init(gui::App& app);

// "ctrl-shift-z" as shown to people: "Ctrl+Shift+Z".
std::string keystroke_label(const gui::Keystroke& k);
// The label of the first key bound to the action, or empty.
std::string key_for(gui::App& app, const gui::Action& action);
// The same for the key that runs the action under the given key contexts
// (as `gui::Window::key_contexts` gives them).
std::string key_for(gui::App& app, const gui::Action& action,
                    const std::vector<std::vector<std::string>>& contexts);

} // namespace kit
