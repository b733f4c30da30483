#include "sevo_app/ui/window/hint.hpp"

#include "sevo_app/ui/shared/style.hpp"

#include <gui/window.hpp>

namespace sevo_app::ui {

gui::AnyElement Hint::render(gui::Window&, gui::Context<Hint>&) {
    // The theme's mapping comes at every frame: in high contrast it is a
    // white box with black text.
    return gui::AnyElement(gui::div()
                               .id("hint")
                               .px_(style::s(8))
                               .py(style::s(4))
                               .rounded(style::s(8))
                               .bg(style::c(0x1D1C1D))
                               .text_color(style::c(0xFFFFFF))
                               .text_size(style::s(12))
                               .child(gui::AnyElement(text)));
}

} // namespace sevo_app::ui
