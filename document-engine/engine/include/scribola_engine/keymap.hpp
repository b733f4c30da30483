#pragma once
// Key chords as text: the one normal form that shortcut texts, user key
// assignments and pressed keys are compared in, the command a chord belongs
// to, and how a key pressed on Linux finds its command.
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core_base/result.hpp"

#include "scribola_engine/cmd.hpp"

namespace scribola_engine::keymap {

// The chord in normal form ("Mod+Ctrl+Alt+Shift+Key"), or nothing when the
// text is no chord.
std::optional<std::string> normalize(std::string_view text);

// The first record one of whose default chords normalises to `chord` (which
// is in normal form already), or nullptr.
const CommandSpec* spec_for_key(std::span<const CommandSpec> specs, std::string_view chord);

// The command that owns `chord` (in normal form) as a built-in shortcut: the
// first record in table order whose shortcut text lists it.
const CommandSpec* default_command(std::span<const CommandSpec> specs, std::string_view chord);

// The user's changes to the built-in key map, never written into the command
// records: chords assigned to commands, and built-in chords switched off. An
// empty map is the built-in key map. Chords are kept in normal form.
struct KeyMap {
    std::map<std::string, std::string> assigned; // chord -> command id
    std::set<std::string> cleared;

    // The command a chord runs now, or nullptr.
    const CommandSpec* resolve(std::span<const CommandSpec> specs, std::string_view chord) const;
    // Makes the chord run the command; answers the command it ran before (none
    // when nothing or this one), or the error text.
    core_base::Result<std::optional<std::string>, std::string>
    assign(std::span<const CommandSpec> specs, std::string_view id, std::string_view chord);
    // Stops the chord running the command; false when it did not run it.
    core_base::Result<bool, std::string> remove(std::span<const CommandSpec> specs,
                                                std::string_view id, std::string_view chord);
    // The chords that run the command: its built-in ones in written order,
    // then the user's in ascending order.
    std::vector<std::string> keys_for(std::span<const CommandSpec> specs,
                                      std::string_view id) const;
    bool operator==(const KeyMap&) const = default;
};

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
