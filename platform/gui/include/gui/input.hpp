#pragma once
// Input events as the windows deliver them to elements.
#include "gui/geometry.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace gui {

struct Modifiers {
    bool control = false, alt = false, shift = false, super = false;
    // Ctrl is this platform's secondary modifier ("cmd-" and "secondary-").
    bool secondary() const { return control; }
    bool any() const { return control || alt || shift || super; }
    friend bool operator==(const Modifiers &, const Modifiers &) = default;
};

enum class MouseButton { Left, Right, Middle, Back, Forward };

enum class DispatchPhase { Capture, Bubble };

struct MouseDownEvent {
    MouseButton button = MouseButton::Left;
    Point position;
    Modifiers modifiers;
    int click_count = 1;
};

struct MouseUpEvent {
    MouseButton button = MouseButton::Left;
    Point position;
    Modifiers modifiers;
    int click_count = 1;
};

struct MouseMoveEvent {
    Point position;
    std::optional<MouseButton> pressed_button;
    Modifiers modifiers;
};

struct ScrollDelta {
    enum class Unit { Pixels, Lines } unit = Unit::Pixels;
    Point delta;
    // Pixels for this delta, counting `line_height` per line.
    Point pixels(float line_height) const {
        return unit == Unit::Pixels ? delta : Point{delta.x * line_height, delta.y * line_height};
    }
};

struct ScrollWheelEvent {
    Point position;
    ScrollDelta delta;
    Modifiers modifiers;
};

struct ClickEvent {
    MouseDownEvent down;
    MouseUpEvent up;
};

struct Keystroke {
    Modifiers modifiers;
    std::string key;      // "a", "enter", "left", "f1", "space" ...
    std::string key_char; // the text the key types, if any
    // Set when Shift typed `key`, a character other than a letter: Shift then
    // counts as no modifier, and this is what the same key types without
    // Shift. A binding that matches nothing else is tried as Shift with this
    // key ("ctrl-shift-." as well as "ctrl->").
    std::string unshifted_key;
    // "ctrl-shift-left"
    std::string text() const;
    // True when `typed` is this keystroke (ignores key_char).
    bool matches(const Keystroke &typed) const {
        return modifiers == typed.modifiers && key == typed.key;
    }
    // The same, or Shift with the key's unshifted character.
    bool matches_unshifted(const Keystroke &typed) const {
        if (matches(typed))
            return true;
        if (typed.unshifted_key.empty() || key != typed.unshifted_key)
            return false;
        Modifiers with_shift = typed.modifiers;
        with_shift.shift = true;
        return modifiers == with_shift;
    }
};

struct KeyDownEvent {
    Keystroke keystroke;
    bool is_held = false;
};

struct KeyUpEvent {
    Keystroke keystroke;
};

// The modifiers held after a key went down or up (Ctrl alone pressed: Ctrl
// held; released: none).
struct ModifiersChangedEvent {
    Modifiers modifiers;
};

// Every key press that reached the window, sent to its listeners after key
// bindings and key listeners had it, whether or not one of them took it. A
// gesture made of modifiers alone (Ctrl pressed and released) watches these
// to notice that another key came between.
struct KeystrokeObservedEvent {
    Keystroke keystroke;
    bool handled = false; // a binding or a key listener took it
};

// Files dropped from the system onto a window.
struct ExternalPaths {
    std::vector<std::filesystem::path> paths;
};

enum class CursorStyle {
    Arrow,
    PointingHand,
    IBeam,
    ResizeLeftRight,
    ResizeUpDown,
    ResizeColumn,
    ResizeRow,
    Crosshair,
    ClosedHand,
    OpenHand,
    NotAllowed,
    DragCopy
};

} // namespace gui
