/*
 * Keeps the field as one UTF-8 string and converts offsets on each call. Both replacing calls
 * share one splice: a composition step marks what it inserted, so the next call without a range
 * overwrites it, while a commit clears the mark. No caret is stored; the selection is reported as
 * empty, at the end of the text.
 */
#pragma once
// A text sink for typed text and input methods, in UTF-16 offsets, as a
// focused text field would answer them; `changed` hears of every change
// ("text" for typed or committed text, "marked" for a composition step).
// The tests and the probe program use it.
#include "ui/window.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ui_test {

struct TextSink : ui::InputHandler {
    std::string text;
    std::optional<ui::Utf16Range> marked;
    std::function<void(const char *kind, const std::string &text)> changed;

    std::optional<std::string> text_for_range(ui::Utf16Range r, ui::Window &, ui::App &) override {
        auto a = ui::utf16_to_utf8(text, r.start), b = ui::utf16_to_utf8(text, r.end);
        // Byte offsets by now: in "aé", UTF-16 range 1 to 2 becomes bytes 1 to 3. The start must
        // not pass the end.
        return text.substr(a, b - a);
    }
    std::optional<ui::SelectedRange> selected_text_range(ui::Window &, ui::App &) override {
        auto n = ui::utf8_to_utf16(text, text.size());
        return ui::SelectedRange{{n, n}, false};
    }
    std::optional<ui::Utf16Range> marked_text_range(ui::Window &, ui::App &) override {
        return marked;
    }
    void unmark_text(ui::Window &, ui::App &) override { marked.reset(); }
    void replace_text_in_range(std::optional<ui::Utf16Range> r, std::string_view t, ui::Window &,
                               ui::App &) override {
        // An explicit range wins, then the marked text; with neither, the text is appended. The
        // mark is read here, so it is cleared only afterwards.
        replace(r ? r : marked, t);
        marked.reset();
        if (changed)
            changed("text", text);
    }
    void replace_and_mark_text_in_range(std::optional<ui::Utf16Range> r, std::string_view t,
                                        std::optional<ui::Utf16Range>, ui::Window &,
                                        ui::App &) override {
        auto start = replace(r ? r : marked, t);
        // Composing "é" after "ab" marks 2 to 3, one UTF-16 unit though two bytes.
        marked = ui::Utf16Range{start, start + ui::utf8_to_utf16(t, t.size())};
        if (changed)
            changed("marked", text);
    }
    std::optional<ui::Bounds> bounds_for_range(ui::Utf16Range, ui::Window &, ui::App &) override {
        return std::nullopt;
    }
    std::optional<std::size_t> character_index_for_point(ui::Point, ui::Window &,
                                                         ui::App &) override {
        return std::nullopt;
    }
    std::size_t replace(std::optional<ui::Utf16Range> r, std::string_view t) {
        auto n = ui::utf8_to_utf16(text, text.size());
        ui::Utf16Range range = r.value_or(ui::Utf16Range{n, n});
        auto a = ui::utf16_to_utf8(text, range.start), b = ui::utf16_to_utf8(text, range.end);
        text.replace(a, b - a, t);
        // Still valid after the splice, which leaves everything before it untouched.
        return range.start;
    }
};

} // namespace ui_test
