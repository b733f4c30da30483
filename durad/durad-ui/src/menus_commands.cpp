// Stand-ins for the window's commands that other parts of the window give
// their bodies; until they do, the entries leading to them show disabled.
#include "durad_ui/menus.hpp"
#include "durad_ui/rules.hpp"

namespace durad_ui::window {

namespace commands {

// replaced at merge: the window's action handlers (reply, reply to all,
// forward, read state, archive, delete, new mail), its keyword change and
// move are built elsewhere; only the rules dialog acts yet.
bool ready(Command c) { return c == Command::Rules; }

// replaced at merge
void label_selected(MailWindow&, const std::vector<core_mail::labels::Change>&, MailWindow::Cx&) {}

// replaced at merge
void move_to(MailWindow&, const core_mail::mail::Mailbox&, MailWindow::Cx&) {}

void open_rules(MailWindow&, const MailWindow::AccountHandle& account, gui::Window& w, MailWindow::Cx& cx) {
    rules::open_rules(w, cx.app, account);
}

} // namespace commands

} // namespace durad_ui::window
