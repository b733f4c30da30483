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

// The fixed columns (indexes into `widths`, unscaled as they are) that a
// table `width` wide keeps so that its first column has `first` (unscaled)
// left: those of `give_way` are left out one after the other, the first
// first, while it has not. All of them while the width is not known (0).
std::vector<std::size_t> kept_columns(float width, const std::vector<float>& widths, float first,
                                      std::initializer_list<std::size_t> give_way);
// The entries of `all` at the `kept` indexes, in order.
template <class T> std::vector<T> only(std::vector<T> all, const std::vector<std::size_t>& kept) {
    std::vector<T> out;
    for (std::size_t i : kept)
        if (i < all.size())
            out.push_back(std::move(all[i]));
    return out;
}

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
