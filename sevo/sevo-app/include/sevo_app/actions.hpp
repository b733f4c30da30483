#pragma once
// The app's own actions, one unit type per name. Key bindings, menus and
// buttons dispatch them; the views that own the behaviour handle them.
#include "gui/action.hpp"

namespace gui {
class App;
} // namespace gui

namespace sevo_app {

namespace sevo {
UI_ACTION(StartThread, "sevo::StartThread", nullptr);
UI_ACTION(Escape, "sevo::Escape", nullptr);
UI_ACTION(Attach, "sevo::Attach", nullptr);
UI_ACTION(Bold, "sevo::Bold", nullptr);
UI_ACTION(Italic, "sevo::Italic", nullptr);
UI_ACTION(Strike, "sevo::Strike", nullptr);
UI_ACTION(FocusFinder, "sevo::FocusFinder", nullptr);
UI_ACTION(Refresh, "sevo::Refresh", nullptr);
UI_ACTION(NewThread, "sevo::NewThread", nullptr);
UI_ACTION(Code, "sevo::Code", nullptr);
UI_ACTION(Fence, "sevo::Fence", nullptr);
UI_ACTION(Numbered, "sevo::Numbered", nullptr);
UI_ACTION(HitUp, "sevo::HitUp", nullptr);
UI_ACTION(HitDown, "sevo::HitDown", nullptr);
UI_ACTION(NextRow, "sevo::NextRow", nullptr);
UI_ACTION(Link, "sevo::Link", nullptr);
UI_ACTION(Quote, "sevo::Quote", nullptr);
UI_ACTION(Bullet, "sevo::Bullet", nullptr);
UI_ACTION(PrevRow, "sevo::PrevRow", nullptr);
UI_ACTION(GoSaved, "sevo::GoSaved", nullptr);
UI_ACTION(GoBack, "sevo::GoBack", nullptr);
UI_ACTION(GoForward, "sevo::GoForward", nullptr);
UI_ACTION(Palette, "sevo::Palette", nullptr);
UI_ACTION(OpenRow, "sevo::OpenRow", nullptr);
UI_ACTION(NextSpace, "sevo::NextSpace", nullptr);
UI_ACTION(PrevSpace, "sevo::PrevSpace", nullptr);
UI_ACTION(GoInbox, "sevo::GoInbox", nullptr);
UI_ACTION(Keys, "sevo::Keys", nullptr);
UI_ACTION(Domain1, "sevo::Domain1", nullptr);
UI_ACTION(Domain2, "sevo::Domain2", nullptr);
UI_ACTION(Domain3, "sevo::Domain3", nullptr);
UI_ACTION(Domain4, "sevo::Domain4", nullptr);
UI_ACTION(Domain5, "sevo::Domain5", nullptr);
UI_ACTION(OpenSettings, "sevo::OpenSettings", nullptr);
UI_ACTION(ReportProblem, "sevo::ReportProblem", nullptr);
UI_ACTION(MarkUnread, "sevo::MarkUnread", nullptr);
UI_ACTION(ZoomIn, "sevo::ZoomIn", nullptr);
UI_ACTION(ZoomOut, "sevo::ZoomOut", nullptr);
UI_ACTION(ZoomReset, "sevo::ZoomReset", nullptr);
UI_ACTION(FindNext, "sevo::FindNext", nullptr);
UI_ACTION(FindPrev, "sevo::FindPrev", nullptr);
UI_ACTION(ViewerPrev, "sevo::ViewerPrev", "The picture viewer's arrows.");
UI_ACTION(ViewerNext, "sevo::ViewerNext", nullptr);
UI_ACTION(SendNow, "sevo::SendNow", "Ctrl+Enter in a composer: sends when Enter makes new lines.");
UI_ACTION(Find, "sevo::Find", "Ctrl+F: find in the conversation on screen, and step through what it found.");
UI_ACTION(CallShare, "sevo::CallShare", nullptr);
UI_ACTION(CallLeave, "sevo::CallLeave", nullptr);
UI_ACTION(CallHand, "sevo::CallHand", nullptr);
UI_ACTION(Send, "sevo::Send", nullptr);
UI_ACTION(CallMute, "sevo::CallMute", nullptr);
UI_ACTION(CallCamera, "sevo::CallCamera", nullptr);
} // namespace sevo

namespace mac {
UI_ACTION(About, "mac::About", nullptr);
UI_ACTION(Help, "mac::Help", nullptr);
UI_ACTION(Hide, "mac::Hide", nullptr);
UI_ACTION(HideOthers, "mac::HideOthers", nullptr);
UI_ACTION(ShowAll, "mac::ShowAll", nullptr);
UI_ACTION(Quit, "mac::Quit", nullptr);
UI_ACTION(Minimize, "mac::Minimize", nullptr);
UI_ACTION(Zoom, "mac::Zoom", nullptr);
UI_ACTION(Fullscreen, "mac::Fullscreen", nullptr);
UI_ACTION(CloseWindow, "mac::CloseWindow", nullptr);
UI_ACTION(BringAllToFront, "mac::BringAllToFront", nullptr);
} // namespace mac

namespace field {
UI_ACTION(NextField, "field::NextField", nullptr);
UI_ACTION(PreviousField, "field::PreviousField", nullptr);
} // namespace field

namespace vstup {
UI_ACTION(Odeslat, "vstup::Odeslat", nullptr);
} // namespace vstup

namespace toast {
UI_ACTION(ToastSend, "toast::ToastSend", nullptr);
} // namespace toast

namespace popout {
UI_ACTION(PopSend, "popout::PopSend", nullptr);
} // namespace popout

// Registers all the app's actions with the application, so they can be
// listed and built by name, and moves the focus on the field actions where
// no field takes them. The start-up runs it before any window opens.
// It is a step of the start rather than registration at load time because
// the window toolkit keeps its action registry in each application object:
// there is nothing to register with before that object exists.
void register_actions(gui::App &app);

} // namespace sevo_app
