#include "sevo_app/ui/views/avatar.hpp"

#include "sevo_app/ui/shared/style.hpp"

#include "core_kit/face.hpp"

namespace sevo_app::views {

gui::Div initials_avatar(std::string_view name, float size) {
    namespace style = sevo_app::ui::style;
    // Faces are in no theme table, so the mapping leaves them as they are in
    // every theme; it still runs so the rail palette can take them over.
    const float side = style::s(size);
    return gui::div()
        .flex()
        .flex_none()
        .flex_basis(gui::auto_length())
        .w(side)
        .h(side)
        .items_center()
        .justify_center()
        .bg(style::c(core_kit::face_colour(name)))
        .text_color(gui::hsla(0, 0, 1, 1))
        .font_weight(500)
        .text_size(style::s(size * 0.42f))
        .line_height(side)
        .child(gui::div().line_height(side).text_center().child(
            gui::AnyElement(core_kit::initials(name))));
}

} // namespace sevo_app::views
