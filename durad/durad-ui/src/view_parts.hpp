#pragma once
// What the people view, the address book and the rules dialog draw alike:
// their clickable list rows, small buttons, handlers on the view and the
// dialog that holds one.
#include <gui/div.hpp>
#include <kit/controls.hpp>
#include <kit/dialog.hpp>
#include <kit/theme.hpp>

#include "look.hpp"

namespace durad_ui::detail {

// The theme's active colour when selected, its hover colour otherwise.
inline gui::Div list_row(gui::ElementId id, bool selected, gui::App& app) {
    const auto& c = kit::colors(app);
    auto row = gui::div().id(std::move(id)).flex_row().w_full().items_center().gap(gui::rems(0.75f)).cursor_pointer();
    look::pad_x(row, 0.75f);
    look::pad_y(row, 0.375f);
    if (selected)
        row.bg(kit::col(c.list_active));
    else
        row.hover([h = kit::col(c.list_hover)](gui::StyleEdit& s) { s.bg(h); });
    return row;
}

inline kit::Button small_button(const char* id, const char* label) {
    kit::Button b(id);
    b.size(kit::ButtonSize::Small).label(label);
    return b;
}

// A click handler that runs on the view, unless it has gone.
template <class V, class F> kit::Handler on_view(const gui::WeakEntity<V>& handle, F f) {
    return [handle, f](gui::Window& w, gui::App& app) {
        (void)handle.update(app, [&](V& v, gui::Context<V>& cx) { f(v, w, cx); });
    };
}

// The view in a dialog of the window's dialog layer.
template <class V> void open_in_dialog(gui::Window& window, gui::App& app, std::string title, float width,
                                       gui::Entity<V> view) {
    kit::DialogOptions options;
    options.title = std::move(title);
    options.width = width;
    options.content = [view](gui::Window&, gui::App&) { return gui::view(view); };
    kit::open_dialog(window, app, std::move(options));
}

} // namespace durad_ui::detail
