#pragma once
// The application's menus and window actions. The menu bar is drawn inside
// the windows, on the kit's menus; the window and application actions work
// from any window.
#include "ui/forward.hpp"

#include <memory>
#include <string>
#include <vector>

namespace ui {
class Action;
class AnyElement;
class App;
class Window;
struct KeyBinding;
} // namespace ui

namespace sevo_app::macos {

struct MenuEntry {
    enum class Kind { Action, Separator, Windows };
    Kind kind = Kind::Action;
    std::string title;
    std::shared_ptr<const ::ui::Action> action; // nothing: an entry without use here
    bool disabled = false;                      // shown, but cannot be used here
};

struct Menu {
    std::string name;
    std::vector<MenuEntry> entries;
};

// The six menus in their order. "Okno" ends with the list of open windows.
std::vector<Menu> menu_bar_menus();

// The fixed window and application keys, bound in every window.
std::vector<::ui::KeyBinding> window_keys();

// Registers the handlers of the window and application actions, binds their
// keys and keeps the menus for the bar. Once per process, after the key map.
void menus(::ui::App& app);

// The menu bar: one button per menu; an open menu shows each entry's keys.
// Ids: "menu-bar", "menu-<n>" for the buttons, "menu-<n>-menu" for the menus.
::ui::AnyElement menu_bar(::ui::Window& window, ::ui::App& app);

// A window's whole content: the menu bar above the content, and the window's
// dialog layer (the About dialog among them) above both.
::ui::AnyElement with_menu_bar(::ui::AnyElement content, ::ui::Window& window, ::ui::App& app);

} // namespace sevo_app::macos
