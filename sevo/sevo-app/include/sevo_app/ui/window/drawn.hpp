#pragma once
// Which of the main window's dialogs it draws. What would open a dialog it
// does not draw is disabled (greyed in the menus; its keys and buttons do
// nothing): never an empty box.
#include <cstdint>

namespace sevo_app::ui {

enum class OverlayKind : std::uint8_t;

// Whether the dialog layer draws the overlay of this kind.
bool draws_overlay(OverlayKind kind);
// Whether it draws the dialogs that name a new team or channel.
bool draws_naming_dialogs();

} // namespace sevo_app::ui
