/*
 * Hands one default-constructed value of every action type used here to the gui::App, and gives
 * the two field actions an app-wide handler on top. The handlers keep no state: each one asks the
 * app for its active window when the action fires and moves the focus there through step_focus. A
 * single call to register_actions does all of it, taking in the sevo, mac, field, vstup, toast and
 * popout action types alike.
 */
#include "sevo_app/actions.hpp"

#include "gui/app.hpp"
#include "gui/window.hpp"

namespace sevo_app {
using namespace gui;

namespace {

// Tab and Shift+Tab are bound to the field actions everywhere; where no field
// has the focus they still move it on.
void step_focus(gui::App &app, bool forward) {
    // The window is looked up at every key press, so the focus moves in whichever window is active
    // then. The null check below covers two cases at once: no active window, and an id that the
    // app no longer resolves to a window.
    auto id = app.active_window();
    gui::Window *window = id ? app.window(*id) : nullptr;
    if (!window)
        return;
    if (forward)
        window->focus_next();
    else
        window->focus_prev();
}

} // namespace

void register_actions(gui::App &app) {
    // The lambdas capture nothing and use the App passed to them, so they hold no reference to
    // this function's `app` after it returns.
    app.on_action<field::NextField>([](const field::NextField &, gui::App &a) { step_focus(a, true); });
    app.on_action<field::PreviousField>(
        [](const field::PreviousField &, gui::App &a) { step_focus(a, false); });
    app.register_action<sevo::StartThread>();
    app.register_action<sevo::Escape>();
    app.register_action<sevo::Attach>();
    app.register_action<sevo::Bold>();
    app.register_action<sevo::Italic>();
    app.register_action<sevo::Strike>();
    app.register_action<sevo::FocusFinder>();
    app.register_action<sevo::Refresh>();
    app.register_action<sevo::NewThread>();
    app.register_action<sevo::Code>();
    app.register_action<sevo::Fence>();
    app.register_action<sevo::Numbered>();
    app.register_action<sevo::HitUp>();
    app.register_action<sevo::HitDown>();
    app.register_action<sevo::NextRow>();
    app.register_action<sevo::Link>();
    app.register_action<sevo::Quote>();
    app.register_action<sevo::Bullet>();
    app.register_action<sevo::PrevRow>();
    app.register_action<sevo::GoSaved>();
    app.register_action<sevo::GoBack>();
    app.register_action<sevo::GoForward>();
    app.register_action<sevo::Palette>();
    app.register_action<sevo::OpenRow>();
    app.register_action<sevo::NextSpace>();
    app.register_action<sevo::PrevSpace>();
    app.register_action<sevo::GoInbox>();
    app.register_action<sevo::Keys>();
    // The five are separate types, not one action with a number, so a sixth would need a type and
    // a line of its own.
    app.register_action<sevo::Domain1>();
    app.register_action<sevo::Domain2>();
    app.register_action<sevo::Domain3>();
    app.register_action<sevo::Domain4>();
    app.register_action<sevo::Domain5>();
    app.register_action<sevo::OpenSettings>();
    app.register_action<sevo::ReportProblem>();
    app.register_action<sevo::MarkUnread>();
    app.register_action<sevo::ZoomIn>();
    app.register_action<sevo::ZoomOut>();
    app.register_action<sevo::ZoomReset>();
    app.register_action<sevo::FindNext>();
    app.register_action<sevo::FindPrev>();
    app.register_action<sevo::ViewerPrev>();
    app.register_action<sevo::ViewerNext>();
    app.register_action<sevo::SendNow>();
    app.register_action<sevo::Find>();
    app.register_action<sevo::CallShare>();
    app.register_action<sevo::CallLeave>();
    app.register_action<sevo::CallHand>();
    app.register_action<sevo::Send>();
    app.register_action<sevo::CallMute>();
    app.register_action<sevo::CallCamera>();
    // No platform condition guards the mac actions; they are registered wherever this function
    // runs.
    app.register_action<mac::About>();
    app.register_action<mac::Help>();
    app.register_action<mac::Hide>();
    app.register_action<mac::HideOthers>();
    app.register_action<mac::ShowAll>();
    app.register_action<mac::Quit>();
    app.register_action<mac::Minimize>();
    app.register_action<mac::Zoom>();
    app.register_action<mac::Fullscreen>();
    app.register_action<mac::CloseWindow>();
    app.register_action<mac::BringAllToFront>();
    // The on_action calls at the top attach behaviour to these two types; here they join the
    // registered set like the rest.
    app.register_action<field::NextField>();
    app.register_action<field::PreviousField>();
    app.register_action<vstup::Odeslat>();
    app.register_action<toast::ToastSend>();
    app.register_action<popout::PopSend>();
}

} // namespace sevo_app
