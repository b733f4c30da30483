#pragma once
// The app's key bindings. Ctrl-based strokes are written once; the key
// texts read "cmd-" as Ctrl here, so both spellings of a pair bind the same
// chord and the later one changes nothing.
#include <string>
#include <string_view>
#include <vector>

namespace gui {
class App;
struct KeyBinding;
} // namespace gui

namespace sevo_app::keymap {

// The stroke text with every "ctrl-" of every stroke written as "cmd-";
// strokes are split at white space and joined again with single spaces.
std::string for_mac(std::string_view strokes);

// All the app's bindings in the order they are made.
std::vector<gui::KeyBinding> bindings();

// Hands the bindings to the application's key map in one call.
void bind(gui::App &app);

} // namespace sevo_app::keymap
