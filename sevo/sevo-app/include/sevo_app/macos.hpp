#pragma once
// The application's menus and window actions. The menu bar is drawn inside
// the windows, on the kit's menus; the window and application actions work
// from any window.
#include "gui/forward.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gui {
class Action;
class AnyElement;
class App;
class Window;
struct KeyBinding;
} // namespace gui

namespace sevo_app::macos {

struct MenuEntry {
    enum class Kind { Action, Separator, Windows };
    Kind kind = Kind::Action;
    std::string title;
    std::shared_ptr<const gui::Action> action; // nothing: an entry without use here
    bool disabled = false;                      // shown, but cannot be used here
};

struct Menu {
    std::string name;
    std::vector<MenuEntry> entries;
};

// The six menus in their order. "Okno" ends with the list of open windows.
std::vector<Menu> menu_bar_menus();

// The fixed window and application keys, bound in every window.
std::vector<gui::KeyBinding> window_keys();

// Registers the handlers of the window and application actions, binds their
// keys and keeps the menus for the bar. Once per process, after the key map.
void menus(gui::App& app);

// The menu bar: one button per menu; an open menu shows each entry's keys.
// Ids: "menu-bar", "menu-<n>" for the buttons, "menu-<n>-menu" for the menus.
gui::AnyElement menu_bar(gui::Window& window, gui::App& app);

// A window's whole content: the menu bar above the content, and the window's
// dialog layer (the About dialog among them) above both.
gui::AnyElement with_menu_bar(gui::AnyElement content, gui::Window& window, gui::App& app);

// The badge of the application's icon: nothing for 0, the digits up to 99,
// "99+" from 100 on. Setting it sends the number to the launcher entry of
// the app's desktop file on the session bus (where docks and panels read it)
// and hands the label to the installed sink (none by default); off the
// process's main thread it does nothing.
std::optional<std::string> dock_badge_label(std::uint64_t n);
void set_dock_badge(std::uint64_t n);
void set_dock_badge_sink(std::function<void(std::optional<std::string>)> sink);

} // namespace sevo_app::macos
