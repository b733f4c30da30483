#pragma once
// The drive view's small builders: the toolbar button, the path's crumbs
// and the chips of a row. What a click does is the caller's.
#include "sevo_app/ui/files/files.hpp"
#include "sevo_app/ui/shared/style.hpp"

#include <kit/controls.hpp>

#include <cstddef>
#include <initializer_list>
#include <vector>

namespace sevo_app::ui::files {

kit::Button toolbar_button(gui::ElementId id, views::Icon icon, std::string label);
// A crumb of the path: the current one bold and inert; another grey turning
// dark under the pointer, listing `target` of the drive when clicked; one
// without a target plain and inert.
gui::AnyElement crumb(gui::WeakEntity<Sevo> weak, const net::DrivePlace& drive, gui::ElementId id,
                      std::string label, std::optional<std::string> target, bool current);
// A chip inside a row; its click does not reach the row.
Item row_button(gui::ElementId id, views::Icon icon, std::string label);

// A clickable name led by its icon, as the file lists draw their first cell.
Item named_link(gui::ElementId id, views::Icon icon, std::uint32_t colour, std::string name);

// A handler that runs `f` on the main entity and draws again.
template <class F> kit::Handler on_sevo(const gui::WeakEntity<Sevo>& weak, F f) {
    return [weak, f](gui::Window& w, gui::App& app) {
        (void)weak.update(app, [&](Sevo& sv, gui::Context<Sevo>& cx) {
            f(sv, w, app);
            cx.notify();
        });
    };
}

} // namespace sevo_app::ui::files
