/*
 * Keeps the text as UTF-8 and turns incoming UTF-16 offsets into byte offsets before it cuts or
 * edits. Typed text and composition steps both go through `replace`, while `marked` carries the
 * composition from one step to the next until a commit or an unmark clears it. The caret is
 * reported at the end of the text, whatever was edited last.
 */
#pragma once
// A text sink for typed text and input methods, in UTF-16 offsets, as a
// focused text field would answer them; `changed` hears of every change
// ("text" for typed or committed text, "marked" for a composition step).
// The tests and the probe program use it.
#include "gui/window.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ui_test {

struct TextSink : gui::InputHandler {
    std::string text;
    std::optional<gui::Utf16Range> marked;
    std::function<void(const char *kind, const std::string &text)> changed;

    std::optional<std::string> text_for_range(gui::Utf16Range r, gui::Window &, gui::App &) override {
        auto a = gui::utf16_to_utf8(text, r.start), b = gui::utf16_to_utf8(text, r.end);
        return text.substr(a, b - a);
    }
    std::optional<gui::SelectedRange> selected_text_range(gui::Window &, gui::App &) override {
        auto n = gui::utf8_to_utf16(text, text.size());
        return gui::SelectedRange{{n, n}, false};
    }
    std::optional<gui::Utf16Range> marked_text_range(gui::Window &, gui::App &) override {
        return marked;
    }
    // The composed text stays in `text`, and `changed` is not called.
    void unmark_text(gui::Window &, gui::App &) override { marked.reset(); }
    void replace_text_in_range(std::optional<gui::Utf16Range> r, std::string_view t, gui::Window &,
                               gui::App &) override {
        // Runs before the reset: without a range of its own, a commit overwrites the marked text.
        replace(r ? r : marked, t);
        marked.reset();
        if (changed)
            changed("text", text);
    }
    void replace_and_mark_text_in_range(std::optional<gui::Utf16Range> r, std::string_view t,
                                        std::optional<gui::Utf16Range>, gui::Window &,
                                        gui::App &) override {
        auto start = replace(r ? r : marked, t);
        // After "aé" (3 bytes, 2 units), composing "x" marks 2 to 3, so the next step replaces
        // just that "x". An empty `t` leaves an empty range, not none.
        marked = gui::Utf16Range{start, start + gui::utf8_to_utf16(t, t.size())};
        if (changed)
            changed("marked", text);
    }
    std::optional<gui::Bounds> bounds_for_range(gui::Utf16Range, gui::Window &, gui::App &) override {
        return std::nullopt;
    }
    std::optional<std::size_t> character_index_for_point(gui::Point, gui::Window &,
                                                         gui::App &) override {
        return std::nullopt;
    }
    std::size_t replace(std::optional<gui::Utf16Range> r, std::string_view t) {
        auto n = gui::utf8_to_utf16(text, text.size());
        // With neither a range nor a composition, the text is appended.
        gui::Utf16Range range = r.value_or(gui::Utf16Range{n, n});
        auto a = gui::utf16_to_utf8(text, range.start), b = gui::utf16_to_utf8(text, range.end);
        text.replace(a, b - a, t);
        return range.start;
    }
};

} // namespace ui_test
