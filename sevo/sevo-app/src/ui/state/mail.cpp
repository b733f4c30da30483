// The mail client handed to the main window's entity once it has started,
// with the keyboard given to the mail window.
#include "durad/durad.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include <gui/window.hpp>

#include <utility>

namespace sevo_app::ui {

void Sevo::take_mail(gui::Entity<durad::Durad> started, gui::Context<Sevo>& cx) {
    mail = std::move(started);
    mail_starting = false;
    const durad::Durad& d = mail->read(cx.app);
    if (gui::Window* w = cx.app.window(d.shown_in))
        w->focus(d.window.read(cx.app).focus);
    if (std::exchange(new_mail_waiting, false))
        d.window.update(cx.app, [](durad_ui::window::MailWindow& m, durad_ui::window::MailWindow::Cx& wcx) {
            m.new_mail(wcx);
        });
    cx.notify();
}

gui::FocusHandle Sevo::home_focus(gui::App& app) const {
    if (nav.pane.kind == PaneKind::Mail && mail)
        return mail->read(app).window.read(app).focus;
    return nav.focus;
}

} // namespace sevo_app::ui
