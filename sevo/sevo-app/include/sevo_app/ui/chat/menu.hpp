#pragma once
// Menu items that act after their menu has closed, the operations they run
// on the main entity, and the message menu built from them.
#include "sevo_app/net/lists.hpp"
#include "sevo_app/ui/chat/message.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include <kit/menu.hpp>

#include <functional>
#include <optional>
#include <string>

namespace sevo_app::ui::chat {

// What a chosen item does, on the main entity inside the window's update.
using MenuAction = std::function<void(Sevo&, gui::Window&, gui::Context<Sevo>&)>;

// The item's click handler: it only schedules `action`. After the current
// event the window that holds the menu is updated, the main entity is
// upgraded and updated with the action, then redrawn. A closed window or a
// released entity ends it quietly.
kit::Handler deferred(gui::WeakEntity<Sevo> main, MenuAction action);

// ---- the items' operations ----
// Meeting menu of a space: "Schůzka teď", "Naplánovat schůzku" (the next
// half hour after `now`, for half an hour).
void meet_now(Sevo& s, std::int64_t space);
void plan_meeting(Sevo& s, std::int64_t space, std::int64_t now);
// Row menu of the calls list: "Zavolat", "Chat".
void call_again(Sevo& s, std::int64_t space, const std::string& kind);
void chat_of_call(Sevo& s, std::int64_t space, std::int64_t thread);
// File menu of attachments: "Otevřít", "Uložit", "Kopírovat odkaz".
void open_file(Sevo& s, const FileRef& file);
void save_file(Sevo& s, const FileRef& file);
void copy_file_link(Sevo& s, std::int64_t file);
// Message menu: pin toggle, link (`Sevo::copy_message_link`), edit, delete.
void toggle_pin(Sevo& s, std::int64_t message);
void edit_message(Sevo& s, std::int64_t message, gui::Window& window);
void delete_message(Sevo& s, std::int64_t message);
// File menu of the drive: "Upravit v prohlížeči", "Historie verzí" (a
// toggle), "Konverzace", "Blokovat".
void edit_in_browser(Sevo& s, const net::DrivePlace& place, const std::string& item);
void toggle_versions(Sevo& s, const net::DrivePlace& place, const std::string& item);
void item_conversation(Sevo& s, const net::DrivePlace& place, const std::string& item);
void hold_item(Sevo& s, const net::DrivePlace& place, const net::DriveItem& item,
               gui::Window& window);

// The composer slot that edits a message in the place the user is in:
// 1 in a direct space, 3 in any other space, else 0.
ComposerSlot edit_slot(const Sevo& s);

// Fills a message's popup menu (width 210): pin or unpin, the link, and for
// the user's own messages edit (plain text only) and delete. A released
// entity leaves the menu as it was.
kit::PopupMenu& message_menu(const MessageRef& ref, std::int64_t message, kit::PopupMenu& menu,
                             gui::App& app);

// A secondary click on message text: "Kopírovat" for a selection, "Otevřít
// odkaz" and "Kopírovat odkaz" for the link under the pointer, then the
// message's own menu.
void link_menu(const MessageRef& ref, kit::PopupMenu& menu, gui::Window& window, gui::App& app);
gui::AnyElement with_link_menu(gui::AnyElement element, const MessageRef& ref);
// A secondary click on a picture or a file: "Otevřít", "Uložit", "Kopírovat odkaz".
void file_menu(const FileRef& ref, kit::PopupMenu& menu);
// The menu's element is "file-menu-{file id}", or `id` where the caller's
// row names it.
gui::AnyElement with_file_menu(gui::AnyElement element, const FileRef& ref,
                               std::optional<std::string> id = std::nullopt);

} // namespace sevo_app::ui::chat
