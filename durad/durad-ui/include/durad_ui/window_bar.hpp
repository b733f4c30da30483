#pragma once
// What the host program puts at the top of the mail client's own windows
// (its menu bar), so that they carry the same menus as the host's windows.
// None until the host sets one.
#include <functional>
#include <optional>

namespace gui {
class AnyElement;
class App;
class Window;
} // namespace gui

namespace durad_ui {

using WindowBar = std::function<gui::AnyElement(gui::Window&, gui::App&)>;

void set_window_bar(gui::App& app, WindowBar bar);
// The bar for `window`, or none when the host set none.
std::optional<gui::AnyElement> window_bar(gui::Window& window, gui::App& app);

} // namespace durad_ui
