#pragma once
// The body of the mail window under any ribbon tab but "Soubor": resizable
// panels with the folder sidebar and its module bar on the left, then the
// message-list column (search row, filter row, list) and the reading pane,
// or the people view.
#include <string>

#include <kit/controls.hpp>

#include "core_mail/session.hpp"
#include "durad_ui/window.hpp"

namespace kit {
class PopupMenu;
}

namespace durad_ui::window {

// Where an account's connection stands, as the mail window shows it.
enum class Link : std::uint8_t { Connecting, Connected, Trouble };
Link link(const core_mail::session::Status& status);

gui::AnyElement render_panes(MailWindow& window, gui::Window& w, MailWindow::Cx& cx);

// A button of the module bar, selected while `value` is the window's module.
kit::Button module_button(Module current, gui::ElementId id, std::string label, Module value,
                          const gui::WeakEntity<MailWindow>& handle);

// The two scopes of a search: the shown folder, or every mailbox.
void scope_menu(kit::PopupMenu& menu, bool everywhere, const gui::Entity<messages::MessageList>& list);

} // namespace durad_ui::window
