#pragma once
// The element that draws the editor's content inside its view.
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "richtext/layout.hpp"
#include "ui/element.hpp"
#include "ui/scene.hpp"
#include "ui/style.hpp"

namespace ui {
struct ImageData;
}

namespace richtext {
class RichText;
}

namespace richtext::element {

// The theme colours the editor paints with.
struct Colours {
    ui::Hsla text = ui::rgb(0x1D1C1D), selection = ui::rgba(0x5F743455),
             caret = ui::rgb(0x1D1C1D), outline = ui::rgb(0xE6E6E4), handle = ui::rgb(0xFDFDFC),
             popup = ui::rgb(0xFDFDFC);
    float radius = 6;
};
Colours editor_colours(ui::App &app);
// The layout's look from the theme and the window's text style at a size.
layout::Look editor_look(ui::Window &window, ui::App &app, float size);

// What prepaint prepares for paint.
struct TextElementState {
    std::vector<ui::Quad> backgrounds, selection;
    std::shared_ptr<const ui::ShapedLine> placeholder;
    ui::Point placeholder_at;
    float placeholder_height = 0;
    std::optional<ui::Quad> caret;
    std::optional<ui::Bounds> frame;
    std::vector<std::pair<ui::Bounds, std::shared_ptr<const ui::ImageData>>> pictures;
    float scroll = 0;
    bool focused = false;
};

class TextElement : public ui::Element {
public:
    explicit TextElement(ui::Entity<RichText> editor);
    ui::LayoutId request_layout(ui::Window &window, ui::App &app) override;
    void prepaint(ui::Bounds bounds, ui::Window &window, ui::App &app) override;
    void paint(ui::Bounds bounds, ui::Window &window, ui::App &app) override;
    const TextElementState &state() const { return state_; }

private:
    ui::Entity<RichText> editor_;
    ui::Style style_;
    TextElementState state_;
};

} // namespace richtext::element
