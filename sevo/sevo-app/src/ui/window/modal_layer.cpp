// The dialog layer's content: the body of the modal overlay's dialog, built
// from the main window's state, and the frame request it leaves.
#include "regions.hpp"

#include <utility>

#include "gui/any_element.hpp"
#include "gui/window.hpp"
#include "sevo_app/hlaseni/dialog.hpp"
#include "sevo_app/ui/photo/photo.hpp"

namespace sevo_app::ui::regions {

namespace {

struct Framed {
    Region body;
    std::optional<std::pair<std::string, float>> frame;
};

// The layer draws while the main window's own render has `Sevo` in hand
// (the layer is the last child of that render), so the state is reached
// through the window's root entity as that render sees it.
Framed frame_overlay(gui::Window& w, gui::App& app) {
    auto holder = std::static_pointer_cast<gui::Entity<Sevo>>(w.root_holder());
    if (!holder || !*holder)
        return {};
    auto& s = const_cast<Sevo&>(holder->read(app));
    if (!s.nav.overlay || s.nav.overlay->is_panel())
        return {};
    s.composing.panel_title.reset();
    Framed out;
    if (s.nav.overlay->kind == OverlayKind::Photo)
        out.body = photo::render_photo_dialog(s, w, holder->downgrade());
    if (s.nav.overlay->kind == OverlayKind::Report)
        out.body = hlaseni::render_report_dialog(s, w, holder->downgrade());
    // A body without a frame request is not shown.
    if (auto title = std::exchange(s.composing.panel_title, std::nullopt); title && out.body)
        out.frame.emplace(std::move(*title), s.composing.panel_width);
    else
        out.body.reset();
    return out;
}

} // namespace

Region modal_content(gui::Window& w, gui::App& app) {
    return frame_overlay(w, app).body;
}

std::optional<std::pair<std::string, float>> modal_frame(gui::Window& w, gui::App& app) {
    return frame_overlay(w, app).frame;
}

} // namespace sevo_app::ui::regions
