#pragma once
// The keyboard help "Klávesy" and the section builder it lists its rows with.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gui/forward.hpp"

namespace sevo_app::ui {

class Sevo;

// One titled section of shortcuts: per row the description, then the key
// text as key caps. A key text holds combinations joined by " a " (shown as
// the word "a" between them) of key names joined by "+"; an empty name still
// gets its empty cap.
gui::Div key_section(std::string title, std::vector<std::pair<std::string, std::string>> rows);

namespace overlay {

// The two sections' rows, keys first: "Pohyb" with the send keys as the
// send-key preference has them, and "Psaní" from the composer's formatting
// buttons that have a shortcut.
std::vector<std::pair<std::string, std::string>> moving_rows(bool ctrl_enter);
std::vector<std::pair<std::string, std::string>> writing_rows();

// The sheet's body, with its frame request ("Klávesy", 760 wide).
std::optional<gui::AnyElement> render_keys(Sevo& sevo, gui::Window& window,
                                           gui::WeakEntity<Sevo> weak);

} // namespace overlay

} // namespace sevo_app::ui
