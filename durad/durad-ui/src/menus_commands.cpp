// The window's commands as the menus' entries reach them.
#include "durad_ui/menus.hpp"
#include "durad_ui/rules.hpp"

namespace durad_ui::window {

namespace commands {

// Every command the entries reach has its body.
bool ready(Command) { return true; }

void label_selected(MailWindow& window, const std::vector<core_mail::labels::Change>& changes, MailWindow::Cx& cx) {
    window.label_selected(changes, cx);
}

void move_to(MailWindow& window, const core_mail::mail::Mailbox& target, MailWindow::Cx& cx) {
    window.move_to(target, cx);
}

void open_rules(MailWindow&, const MailWindow::AccountHandle& account, gui::Window& w, MailWindow::Cx& cx) {
    rules::open_rules(w, cx.app, account);
}

} // namespace commands

} // namespace durad_ui::window
