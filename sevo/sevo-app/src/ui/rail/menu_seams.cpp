// The stand-ins for the views the row menus open.
#include "menu_seams.hpp"

namespace sevo_app::ui::rail::menu_seams {

Calls& calls() {
    static Calls c;
    return c;
}

void open_channel_editor(Sevo&, std::int64_t space, gui::Context<Sevo>&) {
    calls().channel_editor = space;
}

} // namespace sevo_app::ui::rail::menu_seams
