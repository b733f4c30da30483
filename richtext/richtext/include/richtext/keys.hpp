#pragma once
// The editor's keyboard actions and their bindings. "ctrl" stands where
// other desktops have their command key; the Super key is never bound.
#include "gui/action.hpp"

namespace gui {
class App;
}

namespace richtext::keys {

#define RICHTEXT_ACTIONS(X)                                                                        \
    X(Left) X(Right) X(Up) X(Down) X(SelectLeft) X(SelectRight) X(SelectUp) X(SelectDown)          \
    X(WordLeft) X(WordRight) X(SelectWordLeft) X(SelectWordRight) X(LineStart) X(LineEnd)          \
    X(SelectLineStart) X(SelectLineEnd) X(DocStart) X(DocEnd) X(SelectDocStart) X(SelectDocEnd)    \
    X(PageUp) X(PageDown) X(SelectPageUp) X(SelectPageDown) X(Backspace) X(Delete)                 \
    X(DeleteWordBack) X(DeleteWordForward) X(Enter) X(ShiftEnter) X(CtrlEnter) X(Tab) X(ShiftTab)  \
    X(SelectAll) X(Copy) X(Cut) X(Paste) X(PastePlain) X(Undo) X(Redo) X(Bold) X(Italic)          \
    X(Underline) X(Strikethrough) X(Bullets) X(Link) X(AlignLeft) X(AlignCenter) X(AlignRight)     \
    X(Justify) X(CloseLink)

#define RICHTEXT_DECLARE(Name) UI_ACTION(Name, "richtext::" #Name, nullptr);
RICHTEXT_ACTIONS(RICHTEXT_DECLARE)
#undef RICHTEXT_DECLARE

// Registers the actions and installs the bindings in the app's key map;
// called once at start-up.
void bind(gui::App &app);

} // namespace richtext::keys
