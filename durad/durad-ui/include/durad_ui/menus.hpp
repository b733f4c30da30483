#pragma once
// The mail window's popup menus (a message row's context menu with its
// follow-up submenu, and the colour categories, move, filter and new-item
// menus) and the "Domů" ribbon tab that opens most of them. Menus are built
// anew each time they open; their entries hold a weak handle of the window
// and copies of the values they act on, so a click after the window has
// gone does nothing.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core_mail/actions.hpp"
#include "core_mail/arrange.hpp"
#include "core_mail/records.hpp"
#include "durad_ui/window.hpp"

namespace kit {
class PopupMenu;
}

namespace durad_ui::window {

using WindowHandle = gui::WeakEntity<MailWindow>;

// The six colour categories in menu order: the entry's label and its category.
struct CategoryRow {
    const char* label;
    core_mail::labels::Category category;
};
const std::vector<CategoryRow>& category_rows();

// Appends a separator unless the menu is empty or already ends with one.
void separate(kit::PopupMenu& menu);

// The context menu of the message `id`: selects and opens its row first;
// stays empty when the window has gone or the row is not listed.
void message_menu(const WindowHandle& window, const std::string& id, kit::PopupMenu& menu, gui::App& app);
// Its entries, for a row that is selected and opened already: whether the
// message is read and whether its account has an archive folder.
void message_entries(const WindowHandle& window, const std::string& id, bool read, bool archivable,
                     kit::PopupMenu& menu);
// The follow-up flag entries.
void follow_up_menu(const WindowHandle& window, kit::PopupMenu& menu);
// `categories` are the indexes (0 red … 5 purple) the selected message has.
void category_menu(const WindowHandle& window, const std::vector<std::uint8_t>& categories, kit::PopupMenu& menu);
// One entry per folder, in the order given: the folder and its shown name.
void move_menu(const WindowHandle& window, const std::vector<std::pair<core_mail::mail::Mailbox, std::string>>& targets,
               kit::PopupMenu& menu);
void filter_menu(const WindowHandle& window, bool flagged_only, kit::PopupMenu& menu);
void new_menu(const WindowHandle& window, kit::PopupMenu& menu);

// The content row of the "Domů" tab, built from the window's state at this
// render: what is selected and shown, the open folder, the accounts.
gui::AnyElement home_ribbon(MailWindow& window, bool compact, gui::Window& w, MailWindow::Cx& cx);

// Makes the message list's rows open the message menu on a right click.
void install_row_menu(MailWindow& window, MailWindow::Cx& cx);

} // namespace durad_ui::window
