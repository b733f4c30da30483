#pragma once
// Key chords as text: the one normal form that shortcut texts, user key
// assignments and pressed keys are compared in, the command a chord belongs
// to, and how a key pressed on Linux finds its command.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "scribola_engine/cmd.hpp"

namespace scribola_engine::keymap {

// The chord in normal form ("Mod+Ctrl+Alt+Shift+Key"), or nothing when the
// text is no chord.
std::optional<std::string> normalize(std::string_view text);

// The first record one of whose default chords normalises to `chord` (which
// is in normal form already), or nullptr.
const CommandSpec* spec_for_key(std::span<const CommandSpec> specs, std::string_view chord);

// A key pressed on Linux: the key's name as the toolkit gives it ("a", "F11",
// "Left", "Return", "BackSpace", "Page_Up", "minus", ...) and the modifiers held.
struct LinuxKey {
    std::string_view key;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool super = false;
};

// The command of a key press and whether it extends the selection.
struct KeyCommand {
    std::string_view id;
    bool extend = false;
    bool operator==(const KeyCommand&) const = default;
};

// The command bound to a key press on Linux. Ctrl stands for "Mod" and Super
// is never bound. A chord is looked up with Mod first; Shift on a caret chord
// that has no Shift chord of its own extends the selection; only then is a
// "Ctrl+" chord of the table tried. Ctrl+Left and Ctrl+Right move by words and
// Ctrl+Q is left to the application (Quit).
std::optional<KeyCommand> linux_command(std::span<const CommandSpec> specs, const LinuxKey& key);

} // namespace scribola_engine::keymap
