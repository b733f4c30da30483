// The mail client's start-up: its runtime and its keys.
#include <string>
#include <vector>

#include "durad_ui/actions.hpp"
#include "durad_ui/compose.hpp"
#include "durad_ui/runtime.hpp"
#include "durad_ui/window.hpp"
#include "gui/app.hpp"
#include "richtext/keys.hpp"

namespace durad_ui::compose {

// One binding maker serves every action; the context is given with each key.
void bind_keys(gui::App& app) {
    const std::string c = kComposeContext;
    // "cmd" reads as Ctrl here, so Ctrl+Enter is bound twice over; the
    // second binding is harmless and keeps the key map as it is elsewhere.
    app.bind_keys({
        gui::KeyBinding::make<SendMail>("alt-s", c),
        gui::KeyBinding::make<CheckNames>("ctrl-k", c),
        gui::KeyBinding::make<SendMail>("ctrl-enter", c),
        gui::KeyBinding::make<SendMail>("cmd-enter", c),
    });
}

} // namespace durad_ui::compose

namespace durad_ui::window {
namespace {

std::vector<gui::KeyBinding> mail_window_keys() {
    const std::string w = kWindowContext, l = kListContext;
    return {
        gui::KeyBinding::make<NewMail>("ctrl-n", w),
        gui::KeyBinding::make<Reply>("ctrl-r", w),
        gui::KeyBinding::make<ReplyAll>("ctrl-shift-r", w),
        // Forwards: the search has its own keys below.
        gui::KeyBinding::make<Forward>("ctrl-f", w),
        gui::KeyBinding::make<Delete>("delete", w),
        // Only in the list, so that Backspace still edits the text fields.
        gui::KeyBinding::make<Archive>("backspace", l),
        gui::KeyBinding::make<NewMail>("ctrl-shift-m", w),
        gui::KeyBinding::make<Delete>("ctrl-d", w),
        // Ctrl+Q marks nothing read: Ctrl stands for Command here, and the
        // app's Quit keeps the chord from every window and field, so
        // MarkRead keeps no key of its own (opening a message marks it).
        gui::KeyBinding::make<MarkUnread>("ctrl-u", w),
        gui::KeyBinding::make<NextMessage>("ctrl-.", w),
        gui::KeyBinding::make<PreviousMessage>("ctrl-,", w),
        gui::KeyBinding::make<GoToInbox>("ctrl-shift-i", w),
        gui::KeyBinding::make<ToggleFlag>("insert", w),
        gui::KeyBinding::make<FindMail>("ctrl-e", w),
        gui::KeyBinding::make<FindMail>("f3", w),
        gui::KeyBinding::make<SendReceive>("f9", w),
    };
}

} // namespace

void init(gui::App& app) {
    runtime::init(app);
    register_actions(app);
    // The app binds the editor's keys itself at start; binding them again
    // would put every editor key in the map twice.
    if (!app.actions().build("richtext::Left"))
        richtext::keys::bind(app);
    compose::bind_keys(app);
    app.bind_keys(mail_window_keys());
}

} // namespace durad_ui::window
