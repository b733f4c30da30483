// Empty panes until their views land.
#include "stand_ins.hpp"

#include <gui/div.hpp>

namespace sevo_app::ui::incall {

gui::AnyElement render_people_pane(Sevo&, gui::Window&, gui::Context<Sevo>&) { // replaced at merge
    return gui::AnyElement(gui::div().id("people-pane").flex_1());
}

std::optional<gui::AnyElement> render_door(Sevo&, const ActiveCall&, gui::Context<Sevo>&) { // replaced at merge
    return std::nullopt;
}

} // namespace sevo_app::ui::incall
