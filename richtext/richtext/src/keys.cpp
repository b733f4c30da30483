// The editor's key bindings.
#include "richtext/keys.hpp"

#include <vector>

#include "gui/app.hpp"

namespace richtext::keys {

// Registers the editor's actions with the application and then binds keys to them. The bindings
// are gathered in one list, each with the name of the context it belongs to, and handed over in a
// single call at the end. Several actions have more than one key, so a change to a shortcut may
// have to be made in two places.
void bind(gui::App &app) {
// Expanded by RICHTEXT_ACTIONS for the names in that list. A new action there is registered
// without a change here, but its keys still have to be added below.
#define RICHTEXT_REGISTER(Name) app.register_action<Name>();
    RICHTEXT_ACTIONS(RICHTEXT_REGISTER)
#undef RICHTEXT_REGISTER
    const std::string rt = "RichText", para = "RichTextParagraph", link = "RichTextLink";
    std::vector<gui::KeyBinding> b;
    // The action type appears only as a template argument and cannot be deduced from the
    // parameters, which is why the calls spell out operator().
    auto add = [&]<class A>(const char *keys, const std::string &ctx) {
        b.push_back(gui::KeyBinding::make<A>(keys, ctx));
    };
    add.operator()<Left>("left", rt);
    add.operator()<Right>("right", rt);
    add.operator()<Up>("up", rt);
    add.operator()<Down>("down", rt);
    add.operator()<SelectLeft>("shift-left", rt);
    add.operator()<SelectRight>("shift-right", rt);
    add.operator()<SelectUp>("shift-up", rt);
    add.operator()<SelectDown>("shift-down", rt);
    add.operator()<WordLeft>("ctrl-left", rt);
    add.operator()<WordRight>("ctrl-right", rt);
    add.operator()<SelectWordLeft>("ctrl-shift-left", rt);
    add.operator()<SelectWordRight>("ctrl-shift-right", rt);
    // A second pair of keys for the word moves; the selecting variants have the ctrl form alone.
    add.operator()<WordLeft>("alt-left", rt);
    add.operator()<WordRight>("alt-right", rt);
    add.operator()<LineStart>("home", rt);
    add.operator()<LineEnd>("end", rt);
    add.operator()<SelectLineStart>("shift-home", rt);
    add.operator()<SelectLineEnd>("shift-end", rt);
    add.operator()<DocStart>("ctrl-home", rt);
    add.operator()<DocEnd>("ctrl-end", rt);
    add.operator()<SelectDocStart>("ctrl-shift-home", rt);
    add.operator()<SelectDocEnd>("ctrl-shift-end", rt);
    add.operator()<PageUp>("pageup", rt);
    add.operator()<PageDown>("pagedown", rt);
    add.operator()<SelectPageUp>("shift-pageup", rt);
    add.operator()<SelectPageDown>("shift-pagedown", rt);
    add.operator()<Backspace>("backspace", rt);
    add.operator()<Backspace>("shift-backspace", rt);
    add.operator()<Delete>("delete", rt);
    add.operator()<DeleteWordBack>("ctrl-backspace", rt);
    add.operator()<DeleteWordForward>("ctrl-delete", rt);
    add.operator()<Enter>("enter", rt);
    add.operator()<ShiftEnter>("shift-enter", rt);
    add.operator()<CtrlEnter>("ctrl-enter", rt);
    add.operator()<Tab>("tab", rt);
    add.operator()<ShiftTab>("shift-tab", rt);
    add.operator()<SelectAll>("secondary-a", rt);
    add.operator()<Copy>("secondary-c", rt);
    add.operator()<Copy>("ctrl-insert", rt);
    add.operator()<Cut>("secondary-x", rt);
    add.operator()<Cut>("shift-delete", rt);
    add.operator()<Paste>("secondary-v", rt);
    add.operator()<Paste>("shift-insert", rt);
    add.operator()<PastePlain>("secondary-shift-v", rt);
    add.operator()<Undo>("secondary-z", rt);
    add.operator()<Redo>("secondary-y", rt);
    add.operator()<Redo>("secondary-shift-z", rt);
    add.operator()<Bold>("secondary-b", rt);
    add.operator()<Italic>("secondary-i", rt);
    add.operator()<Underline>("secondary-u", rt);
    add.operator()<Strikethrough>("secondary-shift-x", rt);
    add.operator()<Link>("secondary-k", rt);
    add.operator()<Bullets>("secondary-shift-l", rt);
    // Alignment is bound in the paragraph context, not the editor-wide one. The plain l here and
    // the shifted l for Bullets above are separate bindings.
    add.operator()<AlignLeft>("secondary-l", para);
    add.operator()<AlignCenter>("secondary-e", para);
    add.operator()<AlignRight>("secondary-r", para);
    add.operator()<Justify>("secondary-j", para);
    add.operator()<CloseLink>("escape", link);
    app.bind_keys(std::move(b));
}

} // namespace richtext::keys
