// The entries of a message row's context menu come with the window's other
// menus; until then the menu only selects and opens its row.
#include "durad_ui/window.hpp"

namespace durad_ui::window {

// replaced at merge
void row_menu(const RowMenuState&, const std::string&, kit::PopupMenu&, gui::Window&, gui::App&) {}

} // namespace durad_ui::window
