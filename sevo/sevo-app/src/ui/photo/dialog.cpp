// The photo dialog "Upravit fotku": the preview under its round frame, the
// zoom slider and the two ways out; and the main window's way in.
#include "sevo_app/ui/photo/photo.hpp"

#include "core_kit/theme.hpp"
#include "gui/img.hpp"
#include "gui/window.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/state/sevo.hpp"
#include "sevo_app/ui/views/icon.hpp"

namespace sevo_app::ui::photo {

namespace {

using style::c;
using style::s;

float scale() {
    return float(style::scale) / 100.0f;
}

// Runs a rule on the photo being framed and redraws; nothing once it is gone.
template <class F> void on_photo(const gui::WeakEntity<Sevo>& weak, gui::App& app, F f) {
    (void)weak.update(app, [&](Sevo& sv, gui::Context<Sevo>& cx) {
        if (!sv.photo_edit.photo)
            return;
        if (f(*sv.photo_edit.photo))
            cx.notify();
    });
}

gui::Div stage(const Photo& photo, const gui::WeakEntity<Sevo>& weak) {
    auto box = gui::div()
                   .id("photo-stage")
                   .w(s(kPreviewSide))
                   .h(s(kPreviewSide))
                   .rounded(s(8))
                   .overflow_hidden()
                   .flex_none();
    if (photo.preview)
        box.child(gui::img(photo.preview).w(s(kPreviewSide)).h(s(kPreviewSide)));
    return std::move(box)
        .on_mouse_down(gui::MouseButton::Left,
                       [weak](const gui::MouseDownEvent& e, gui::Window&, gui::App& app) {
                           on_photo(weak, app, [&](Photo& p) {
                               p.press(e.position.x, e.position.y);
                               return true;
                           });
                       })
        .on_mouse_move([weak](const gui::MouseMoveEvent& e, gui::Window&, gui::App& app) {
            on_photo(weak, app, [&](Photo& p) {
                if (!p.dragging)
                    return false;
                if (e.pressed_button != gui::MouseButton::Left) {
                    p.release();
                    return true;
                }
                p.drag_to(e.position.x, e.position.y, scale());
                return true;
            });
        })
        .on_mouse_up(gui::MouseButton::Left,
                     [weak](const gui::MouseUpEvent&, gui::Window&, gui::App& app) {
                         on_photo(weak, app, [](Photo& p) {
                             p.release();
                             return true;
                         });
                     })
        .on_scroll_wheel([weak](const gui::ScrollWheelEvent& e, gui::Window&, gui::App& app) {
            const float per_line = e.delta.unit == gui::ScrollDelta::Unit::Lines ? s(16) : 1.0f;
            on_photo(weak, app, [&](Photo& p) {
                p.zoom_by_scroll(e.delta.delta.y * per_line, scale());
                return true;
            });
        });
}

gui::Div slider(const Photo& photo, const gui::WeakEntity<Sevo>& weak) {
    const float x = (photo.zoom - 1) / (kMaxZoom - 1) * kSliderLength;
    auto bar = [](float width) {
        return gui::div().absolute().top(s(9)).left(0).h(s(2)).w(s(width)).rounded_full();
    };
    return gui::div()
        .id("photo-zoom")
        .relative_position()
        .flex_none()
        .w(s(kSliderLength))
        .h(s(20))
        .child(bar(kSliderLength).bg(c(core_kit::RAIL[3] != 0 ? 0xB4B4B4 : 0xE6E6E4)))
        .child(bar(x).bg(c(0x5F7434)))
        .child(gui::div().absolute().top(s(3)).left(s(x - 7)).w(s(14)).h(s(14)).rounded_full().bg(
            c(0x5F7434)))
        .on_mouse_down(gui::MouseButton::Left,
                       [weak](const gui::MouseDownEvent& e, gui::Window& w, gui::App& app) {
                           on_photo(weak, app, [&](Photo& p) {
                               p.zoom_at_slider(e.position.x, w.viewport_size().width, scale());
                               return true;
                           });
                       })
        .on_mouse_move([weak](const gui::MouseMoveEvent& e, gui::Window& w, gui::App& app) {
            if (e.pressed_button != gui::MouseButton::Left)
                return;
            on_photo(weak, app, [&](Photo& p) {
                p.zoom_at_slider(e.position.x, w.viewport_size().width, scale());
                return true;
            });
        });
}

} // namespace

std::optional<gui::AnyElement> render_photo_dialog(Sevo& sevo, gui::Window&,
                                                   gui::WeakEntity<Sevo> weak) {
    if (!sevo.photo_edit.photo)
        return std::nullopt;
    const Photo& photo = *sevo.photo_edit.photo;
    const Target target = photo.target;
    auto zoom_row = gui::div()
                        .flex_row()
                        .items_center()
                        .justify_center()
                        .gap(s(10))
                        .w(s(kPreviewSide))
                        .child(views::icon(views::Icon::Image, 0x616061, 11))
                        .child(slider(photo, weak))
                        .child(views::icon(views::Icon::Image, 0x616061, 16));
    auto cancel =
        style::secondary_button("photo-cancel")
            .label("Zrušit")
            .on_click([weak](gui::Window&, gui::App& app) {
                (void)weak.update(app, [](Sevo& sv, gui::Context<Sevo>& cx) { discard(sv, cx); });
            });
    auto save = style::primary_button("photo-save", "Uložit")
                    .on_click([weak, target](gui::Window&, gui::App& app) {
                        (void)weak.update(app, [&](Sevo& sv, gui::Context<Sevo>& cx) {
                            prepare_upload(target, sv, cx);
                        });
                    });
    auto buttons = gui::div()
                       .flex_row()
                       .justify_end()
                       .gap(s(8))
                       .child(std::move(cancel))
                       .child(std::move(save));
    auto body = gui::div()
                    .flex_col()
                    .items_center()
                    .gap(s(10))
                    .child(stage(photo, weak))
                    .child(std::move(zoom_row))
                    .child(std::move(buttons).w_full());
    return gui::AnyElement(
        panel_body(sevo, "Upravit fotku", 348, 450, gui::AnyElement(std::move(body))));
}

} // namespace sevo_app::ui::photo

