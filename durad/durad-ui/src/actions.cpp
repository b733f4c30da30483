// The mail client's named actions.
#include "durad_ui/actions.hpp"

#include "gui/app.hpp"

namespace durad_ui::window {

// Registers the mail client's command types with the app, those of the compose window from its
// nested namespace. Only the types are handed over: no handler or key is attached here, so a new
// action needs its own line in this list.
void register_actions(gui::App& app) {
    app.register_action<NewMail>();
    app.register_action<Reply>();
    app.register_action<ReplyAll>();
    app.register_action<Forward>();
    app.register_action<Delete>();
    app.register_action<Archive>();
    app.register_action<ToggleRead>();
    app.register_action<MarkRead>();
    app.register_action<MarkUnread>();
    app.register_action<ToggleFlag>();
    app.register_action<NextMessage>();
    app.register_action<PreviousMessage>();
    app.register_action<GoToInbox>();
    app.register_action<FindMail>();
    app.register_action<SendReceive>();
    app.register_action<compose::SendMail>();
    app.register_action<compose::CheckNames>();
}

} // namespace durad_ui::window
