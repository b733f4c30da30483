#pragma once
// The mail client's named actions. Each is a unit value known by its name;
// key bindings, menus and ribbon buttons name them, and the mail window and
// the compose window attach the handlers.
#include "gui/action.hpp"

namespace gui {
class App;
}

namespace durad_ui::window {

UI_ACTION(NewMail, "durad::NewMail", nullptr);
UI_ACTION(Reply, "durad::Reply", nullptr);
UI_ACTION(ReplyAll, "durad::ReplyAll", nullptr);
UI_ACTION(Forward, "durad::Forward", nullptr);
UI_ACTION(Delete, "durad::Delete", nullptr);
UI_ACTION(Archive, "durad::Archive", nullptr);
UI_ACTION(ToggleRead, "durad::ToggleRead", nullptr);
UI_ACTION(MarkRead, "durad::MarkRead", nullptr);
UI_ACTION(MarkUnread, "durad::MarkUnread", nullptr);
UI_ACTION(ToggleFlag, "durad::ToggleFlag", nullptr);
UI_ACTION(NextMessage, "durad::NextMessage", nullptr);
UI_ACTION(PreviousMessage, "durad::PreviousMessage", nullptr);
UI_ACTION(GoToInbox, "durad::GoToInbox", nullptr);
UI_ACTION(FindMail, "durad::FindMail", nullptr);
UI_ACTION(SendReceive, "durad::SendReceive", nullptr);

// The key context of the mail window's root element.
inline constexpr const char* kWindowContext = "DuradWindow";
// The key context of the message list inside it: a binding there fires only
// while the list holds the focus.
inline constexpr const char* kListContext = "DuradList";

// Makes the seventeen mail actions known to the application by name; done at
// start-up rather than statically, since the registry belongs to the App.
// All of them are known before any key map is read.
void register_actions(gui::App& app);

} // namespace durad_ui::window

namespace durad_ui::compose {

UI_ACTION(SendMail, "durad_compose::SendMail", nullptr);
UI_ACTION(CheckNames, "durad_compose::CheckNames", nullptr);

// The key context of the compose window's root element.
inline constexpr const char* kComposeContext = "DuradCompose";

} // namespace durad_ui::compose
