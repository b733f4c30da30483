// The stand-ins for the views the top bar and the popovers place.
#include "seams.hpp"

#include "sevo_app/ui/details/details.hpp"
#include "sevo_app/ui/overlay/history.hpp"

#include <gui/div.hpp>

namespace sevo_app::ui::topbar::seams {

gui::AnyElement edit_history(Sevo& s, std::int64_t, gui::Context<Sevo>& cx) {
    if (auto content = ui::edit_history(s, cx))
        return std::move(*content);
    return gui::AnyElement(gui::div());
}

} // namespace sevo_app::ui::topbar::seams
