// The scrolling body shared by the side panels and dialogs.
#include "sevo_app/ui/sevo.hpp"

#include "sevo_app/ui/style.hpp"
#include "ui/any_element.hpp"
#include "ui/div.hpp"

namespace sevo_app::ui {

::ui::Div panel_body(Sevo& s, std::string title, float width, float height_limit,
                     ::ui::AnyElement content) {
    s.panel_title = std::move(title);
    s.panel_width = width;
    return ::ui::div()
        .id("panel-body")
        .max_h(style::s(height_limit))
        .overflow_y_scroll()
        .child(std::move(content));
}

} // namespace sevo_app::ui
