#pragma once
// The formatting at the selection, as toolbars and ribbons read it to show
// pressed buttons, the current font and size, list and table state.
#include <cstdint>
#include <optional>
#include <string>

namespace richtext_model::state {

// A 24-bit colour.
struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;

    // Six upper-case hexadecimal digits, red first.
    std::string hex() const;
    bool operator==(const Rgb &) const = default;
};

struct FormatState {
    std::string font;                // resolved font family at the selection start
    std::optional<std::string> link; // link target there (never a mention link)
    // Absent outside a table; inside one, the style name its properties give
    // (itself absent when they name none). The innermost table counts.
    std::optional<std::optional<std::string>> table_style;
    bool header_row = false, banded_rows = false, first_column = false;
    std::optional<Rgb> color;     // colour set in the typing properties (not automatic)
    std::optional<Rgb> highlight; // resolved highlight, else the character shading
    float size = 0;               // points
    float line_spacing = 0;       // the multiple; 0 for at-least and exact spacing
    std::uint8_t list = 2;        // 0 bullets, 1 numbers, 2 not a list
    std::uint8_t list_level = 0;
    std::uint8_t para_kind = 0; // 0 body, 1 heading, 2 title, 3 quote, 4 code, 5 rule
    std::uint8_t heading_level = 0;
    bool bold = false, italic = false, underline = false, strikethrough = false;
    bool mono = false; // a monospace font outside a code paragraph
    bool in_table = false;
    bool can_undo = false, can_redo = false;
    std::uint8_t align = 0; // left, center, right, justify, distribute

    bool operator==(const FormatState &) const = default;
};

} // namespace richtext_model::state
