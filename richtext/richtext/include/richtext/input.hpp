#pragma once
// The editor as the window's text-input handler: typed text, input-method
// composition and the geometry input methods ask for. Offsets exchanged
// with the system are UTF-16 units of the model's flat text.
#include "ui/app.hpp"
#include "ui/input_handler.hpp"

namespace richtext {

class RichText;

class EditorInput : public ui::InputHandler {
public:
    explicit EditorInput(ui::WeakEntity<RichText> editor) : editor_(std::move(editor)) {}
    std::optional<std::string> text_for_range(ui::Utf16Range range, ui::Window &,
                                              ui::App &) override;
    std::optional<ui::SelectedRange> selected_text_range(ui::Window &, ui::App &) override;
    std::optional<ui::Utf16Range> marked_text_range(ui::Window &, ui::App &) override;
    void unmark_text(ui::Window &, ui::App &) override;
    void replace_text_in_range(std::optional<ui::Utf16Range> range, std::string_view text,
                               ui::Window &, ui::App &) override;
    void replace_and_mark_text_in_range(std::optional<ui::Utf16Range> range,
                                        std::string_view text,
                                        std::optional<ui::Utf16Range> new_selected, ui::Window &,
                                        ui::App &) override;
    std::optional<ui::Bounds> bounds_for_range(ui::Utf16Range range, ui::Window &,
                                               ui::App &) override;
    std::optional<std::size_t> character_index_for_point(ui::Point p, ui::Window &,
                                                         ui::App &) override;

private:
    ui::WeakEntity<RichText> editor_;
};

} // namespace richtext
