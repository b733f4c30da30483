// The scrolling body shared by the side panels and dialogs.
#include "sevo_app/ui/state/sevo.hpp"

#include "sevo_app/ui/shared/style.hpp"
#include "gui/any_element.hpp"
#include "gui/div.hpp"

namespace sevo_app::ui {

gui::Div panel_body(Sevo& s, std::string title, float width, float height_limit,
                     gui::AnyElement content) {
    s.composing.panel_title = std::move(title);
    s.composing.panel_width = width;
    return gui::div()
        .id("panel-body")
        .max_h(style::s(height_limit))
        .overflow_y_scroll()
        .child(std::move(content));
}

} // namespace sevo_app::ui
