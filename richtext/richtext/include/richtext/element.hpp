#pragma once
// The element that draws the editor's content inside its view.
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "richtext/layout.hpp"
#include "gui/app.hpp"
#include "gui/element.hpp"
#include "gui/scene.hpp"
#include "gui/style.hpp"

namespace gui {
struct ImageData;
}

namespace richtext {
class RichText;
}

namespace richtext::element {

// The theme colours the editor paints with.
struct Colours {
    gui::Hsla text = gui::rgb(0x1D1C1D), selection = gui::rgba(0x5F743455),
             caret = gui::rgb(0x1D1C1D), outline = gui::rgb(0xE6E6E4), handle = gui::rgb(0xFDFDFC),
             popup = gui::rgb(0xFDFDFC);
    float radius = 6;
};
Colours editor_colours(gui::App &app);
// The layout's look from the theme and the window's text style at a size.
layout::Look editor_look(gui::Window &window, gui::App &app, float size);

// What prepaint prepares for paint.
struct TextElementState {
    std::vector<gui::Quad> backgrounds, selection;
    std::shared_ptr<const gui::ShapedLine> placeholder;
    gui::Point placeholder_at;
    float placeholder_height = 0;
    std::optional<gui::Quad> caret;
    std::optional<gui::Bounds> frame;
    std::vector<std::pair<gui::Bounds, std::shared_ptr<const gui::ImageData>>> pictures;
    float scroll = 0;
    // The content rows the view shows, whose paragraphs are painted.
    float shown_top = 0, shown_bottom = 0;
    bool focused = false;
};

class TextElement : public gui::Element {
public:
    explicit TextElement(gui::Entity<RichText> editor);
    gui::LayoutId request_layout(gui::Window &window, gui::App &app) override;
    void prepaint(gui::Bounds bounds, gui::Window &window, gui::App &app) override;
    void paint(gui::Bounds bounds, gui::Window &window, gui::App &app) override;
    const TextElementState &state() const { return state_; }

private:
    gui::Entity<RichText> editor_;
    gui::Style style_;
    TextElementState state_;
};

} // namespace richtext::element
