// The editor's key bindings.
#include "richtext/keys.hpp"

#include <vector>

#include "gui/app.hpp"

namespace richtext::keys {

void bind(gui::App &app) {
#define RICHTEXT_REGISTER(Name) app.register_action<Name>();
    RICHTEXT_ACTIONS(RICHTEXT_REGISTER)
#undef RICHTEXT_REGISTER
    const std::string rt = "RichText", para = "RichTextParagraph", link = "RichTextLink";
    std::vector<gui::KeyBinding> b;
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
    add.operator()<SelectAll>("ctrl-a", rt);
    add.operator()<Copy>("ctrl-c", rt);
    add.operator()<Copy>("ctrl-insert", rt);
    add.operator()<Cut>("ctrl-x", rt);
    add.operator()<Cut>("shift-delete", rt);
    add.operator()<Paste>("ctrl-v", rt);
    add.operator()<Paste>("shift-insert", rt);
    add.operator()<PastePlain>("ctrl-shift-v", rt);
    add.operator()<Undo>("ctrl-z", rt);
    add.operator()<Redo>("ctrl-y", rt);
    add.operator()<Redo>("ctrl-shift-z", rt);
    add.operator()<Bold>("ctrl-b", rt);
    add.operator()<Italic>("ctrl-i", rt);
    add.operator()<Underline>("ctrl-u", rt);
    add.operator()<Strikethrough>("ctrl-shift-x", rt);
    add.operator()<Link>("ctrl-k", rt);
    add.operator()<Bullets>("ctrl-shift-l", rt);
    add.operator()<AlignLeft>("ctrl-l", para);
    add.operator()<AlignCenter>("ctrl-e", para);
    add.operator()<AlignRight>("ctrl-r", para);
    add.operator()<Justify>("ctrl-j", para);
    add.operator()<CloseLink>("escape", link);
    app.bind_keys(std::move(b));
}

} // namespace richtext::keys
