#pragma once
// What the channel and team menus share: how one entry is made.
#include "sevo_app/ui/chat/menu.hpp"
#include "sevo_app/ui/views/icon.hpp"

#include <kit/menu.hpp>

#include <optional>
#include <string>

namespace sevo_app::ui::rail {

inline constexpr std::uint32_t kMenuText = 0x1D1C1D;
inline constexpr std::uint32_t kMenuDanger = 0xA44B35;

// An entry drawn by `menu_item` with its icon and text in `colour`, acting
// once the menu has closed. The kit's own label, icon and check fields, which
// the drawn row does not use, name it for keyboard search and the tests.
kit::MenuItem row_menu_item(std::optional<views::Icon> icon, std::string label, std::uint32_t colour,
                            gui::WeakEntity<Sevo> weak, chat::MenuAction action, bool checked = false);
// The same entry put at the menu's end.
void row_menu_entry(kit::PopupMenu& menu, std::optional<views::Icon> icon, std::string label,
                    std::uint32_t colour, gui::WeakEntity<Sevo> weak, chat::MenuAction action,
                    bool checked = false);
// A separator, unless the menu is empty or already ends in one.
void row_menu_separator(kit::PopupMenu& menu);
// The archive entry, then the delete entry in the danger colour; each asks
// through `ask` in the window it was chosen in.
using AskRemoval = void (Sevo::*)(std::int64_t, bool, gui::WindowId, gui::Context<Sevo>&);
void removal_entries(kit::PopupMenu& menu, const gui::WeakEntity<Sevo>& weak, std::int64_t id,
                     const char* archive, const char* remove, AskRemoval ask);

} // namespace sevo_app::ui::rail
