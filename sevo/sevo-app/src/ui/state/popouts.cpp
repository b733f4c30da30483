// The conversations and the call stage in windows of their own: opening,
// raising and taking back such a window.
#include "sevo_app/ui/incall/call.hpp"
#include "sevo_app/ui/popout/popout.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include <gui/window.hpp>

#include <string>
#include <utility>

namespace sevo_app::ui {

void Sevo::open_stage_window(gui::Context<Sevo>& cx) {
    if (!popout::drop_stage_window(*this, cx)) {
        // No window and no call: nothing changes, nothing to draw again.
        if (!incall::in_call(*this))
            return;
        // The stage goes to its own window, not to the main one's full screen.
        calling.stage_expanded = false;
        const popout::StageRequest request{cx.weak_entity(),
                                           popout::centred_on_display(cx.app, {960, 640})};
        cx.app.defer([request](gui::App& app) { popout::open_stage(request, app); });
    }
    cx.notify();
}

void Sevo::pop_out_conversation(std::int64_t space, gui::Context<Sevo>& cx) {
    // The main window's keys go back to the chat's composer, not to the
    // button that opened the window: once the chat's window closes the window
    // manager gives the main window the keyboard, and what is typed then
    // goes where the user writes.
    if (window_sync.window_id)
        if (gui::Window* main = cx.app.window(*window_sync.window_id))
            main->focus(composer_focus(ComposerSlot::Thread, cx.app));
    if (auto entry = popouts.chats.find(space); entry != popouts.chats.end()) {
        auto raised = cx.app.update_window(entry->second.window,
                                           [](gui::Window& w, gui::App&) { w.activate(); });
        if (raised)
            return;
        // Its window went without the entry: a new one takes its place.
        popouts.chats.erase(entry);
    }
    popout::PopChatRequest request{space_title(space, {}), cx.weak_entity(),
                                   popout::centred_on_display(cx.app, {440, 640}), space};
    cx.app.defer([request = std::move(request)](gui::App& app) {
        popout::open_pop_chat(request, app);
    });
}

// Only the window recorded for the space counts: a newer one of the space
// may already have taken its place while this one goes.
void Sevo::forget_popout(std::int64_t space, gui::WindowId window, gui::Context<Sevo>& cx) {
    auto entry = popouts.chats.find(space);
    if (entry != popouts.chats.end() && entry->second.window == window) {
        popouts.chats.erase(entry);
        loaded.chats.erase(space);
    }
    cx.notify();
}

// Only this window's own handle counts: a newer stage window may already be
// recorded while this one goes, and the program clears the handle before it
// closes the window itself, so that only the user's or the system's close
// leaves the call.
void Sevo::stage_window_closed(gui::WindowId window, gui::Context<Sevo>& cx) {
    if (calling.stage_window == window) {
        calling.stage_window.reset();
        incall::leave_call(*this, cx);
    }
    cx.notify();
}

} // namespace sevo_app::ui
