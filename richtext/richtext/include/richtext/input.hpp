#pragma once
// The editor as the window's text-input handler: typed text, input-method
// composition and the geometry input methods ask for. Offsets exchanged
// with the system are UTF-16 units of the model's flat text.
#include "gui/app.hpp"
#include "gui/input_handler.hpp"

namespace richtext {

class RichText;

class EditorInput : public gui::InputHandler {
public:
    explicit EditorInput(gui::WeakEntity<RichText> editor) : editor_(std::move(editor)) {}
    std::optional<std::string> text_for_range(gui::Utf16Range range, gui::Window &,
                                              gui::App &) override;
    std::optional<gui::SelectedRange> selected_text_range(gui::Window &, gui::App &) override;
    std::optional<gui::Utf16Range> marked_text_range(gui::Window &, gui::App &) override;
    void unmark_text(gui::Window &, gui::App &) override;
    void replace_text_in_range(std::optional<gui::Utf16Range> range, std::string_view text,
                               gui::Window &, gui::App &) override;
    void replace_and_mark_text_in_range(std::optional<gui::Utf16Range> range,
                                        std::string_view text,
                                        std::optional<gui::Utf16Range> new_selected, gui::Window &,
                                        gui::App &) override;
    std::optional<gui::Bounds> bounds_for_range(gui::Utf16Range range, gui::Window &,
                                               gui::App &) override;
    std::optional<std::size_t> character_index_for_point(gui::Point p, gui::Window &,
                                                         gui::App &) override;

private:
    gui::WeakEntity<RichText> editor_;
};

} // namespace richtext
