#pragma once
// A menu entry that copies a text and then tells the user so through the
// main UI entity's short notice, and the capitalised form of a text.
#include "sevo_app/ui/views/icon.hpp"

#include <kit/menu.hpp>
#include <gui/app.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace sevo_app::ui {
class Sevo;
}

namespace sevo_app::views {

// "Kopírovat", "Kopírovat adresu", "Kopírovat odkaz": puts `text` on the
// clipboard as plain text; with a confirmation, the main entity (while it
// lives) shows it as its notice, in place of any earlier one.
kit::MenuItem copy_entry(gui::WeakEntity<sevo_app::ui::Sevo> main, Icon icon, std::string label,
                         std::string text, std::optional<std::string> confirmation);

} // namespace sevo_app::views

namespace sevo_app {

// The text with its first character upper-cased by the full mapping (ß
// gives SS); the rest unchanged.
std::string capitalise(std::string_view text);

} // namespace sevo_app
