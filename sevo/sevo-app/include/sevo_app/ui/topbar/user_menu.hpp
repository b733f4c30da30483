#pragma once
// The signed-in user's menu under the top bar's user button: who is signed
// in, the own status and when it falls back, the status note, and the ways
// to saved messages, the settings, the keys, the problem report and out.
#include "sevo_app/ui/people/clear_after.hpp"
#include "sevo_app/ui/shared/status_dot.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include <kit/menu.hpp>

#include <memory>
#include <optional>
#include <string>

namespace sevo_app::ui::topbar {

// What one opening of the menu shows, read from the main state when it opens.
struct UserMenuInputs {
    // The checked "Obnovit stav po" choice: "Nikdy" while no end is stored.
    std::optional<settings::ClearAfter> clear_after;
    std::string name;
    std::optional<std::string> email;
    std::string settings_note;
    // A downloaded update ready to install.
    std::optional<std::string> update_version;
    gui::WeakEntity<Sevo> main;
    std::shared_ptr<const gui::ImageData> photo;
    float window_height = 0; // unscaled
    bool online = false;
    bool out_of_office = false;
    StatusKind shown_kind = status::Available;    // names the status submenu
    StatusKind settings_kind = status::Available; // carries the check mark
};
UserMenuInputs user_menu_inputs(const Sevo& s, gui::Window& window, gui::WeakEntity<Sevo> main);

// Appends the menu's entries; the status choices are a submenu of their own.
kit::PopupMenu& user_menu(kit::PopupMenu& menu, const UserMenuInputs& in, gui::Window& window,
                          gui::App& app);

// The menu's first row: the photo or initials with the status dot, the
// name, the address and "Změnit fotku".
struct ProfileHeader {
    std::string name;
    std::optional<std::string> email;
    std::shared_ptr<const gui::ImageData> photo;
    bool online = false;
    StatusKind shown_kind = status::Available;
};
gui::AnyElement profile_header(const ProfileHeader& header);

// The menu closed: the next click on the user button builds a fresh one.
void user_menu_dismissed(Sevo& s, gui::Context<Sevo>& cx);

// ---- what the entries do, on the main state ----
// Shown and stored at once, then sent with the end of the remembered choice.
void set_status(Sevo& s, StatusKind kind);
// Remembered when it ends the status; the stored status is sent again with it.
void clear_after(Sevo& s, settings::ClearAfter choice);
// The status-note dialog, its field filled with the stored note and focused.
void open_status_note(Sevo& s, gui::Window& window, gui::Context<Sevo>& cx);
// The ticket forgotten and the session ended; then the sign-in window for
// the same server takes the main window's place.
void sign_out(Sevo& s, gui::Context<Sevo>& cx);

} // namespace sevo_app::ui::topbar
