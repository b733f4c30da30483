#pragma once
// The text input side of a focused element: what input methods and typed
// text ask of it.
#include "gui/forward.hpp"
#include "gui/geometry.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace gui {

// Offsets are in UTF-16 code units, as input methods count them.
struct Utf16Range {
    std::size_t start = 0, end = 0;
    friend bool operator==(const Utf16Range &, const Utf16Range &) = default;
};
struct SelectedRange {
    Utf16Range range;
    bool reversed = false;
};

// What an input method asks of the text it writes into. The length of the
// text and a paste are not among the questions, and "text for a range" gives
// the text alone: the toolkit's input methods send their preedit and their
// commit and never ask for more, and a paste comes as the Paste key action.
class InputHandler {
public:
    virtual ~InputHandler() = default;
    virtual std::optional<std::string> text_for_range(Utf16Range range, Window &, App &) = 0;
    virtual std::optional<SelectedRange> selected_text_range(Window &, App &) = 0;
    virtual std::optional<Utf16Range> marked_text_range(Window &, App &) = 0;
    virtual void unmark_text(Window &, App &) = 0;
    virtual void replace_text_in_range(std::optional<Utf16Range> range, std::string_view text,
                                       Window &, App &) = 0;
    virtual void replace_and_mark_text_in_range(std::optional<Utf16Range> range,
                                                std::string_view text,
                                                std::optional<Utf16Range> new_selected, Window &,
                                                App &) = 0;
    virtual std::optional<Bounds> bounds_for_range(Utf16Range range, Window &, App &) = 0;
    virtual std::optional<std::size_t> character_index_for_point(Point p, Window &, App &) = 0;
};

} // namespace gui
