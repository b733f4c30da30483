// The call's devices pane: the camera tile over the device pickers or the
// background effects, framed with a title and a close button.
#include "call_view.hpp"
#include "sevo_app/ui/devices/devices.hpp"
#include "sevo_app/ui/shared/message_bits.hpp"
#include "sevo_app/ui/shared/style.hpp"

namespace sevo_app::ui::devices {

namespace {

using style::s;

// Width of the pane's content in design pixels, shared by the camera tile, the effect grid and the
// device column so that their edges line up. With the height of 246 the camera tile is 4:3.
constexpr float kContent = 328;

} // namespace

gui::AnyElement render_devices_pane(Sevo& sv, std::uint8_t side_pane, gui::Window& w,
                                    gui::Context<Sevo>& cx) {
    // The closed value 255 would pass this test too, so the pane is to be drawn only while one is
    // open.
    const bool effects = side_pane >= 3;
    const auto weak = cx.weak_entity();
    kit::Button close = ui::tool_button(gui::ElementId("devices-close"), views::Icon::X, "Zavřít");
    close.on_click([weak](gui::Window&, gui::App& app) {
        (void)weak.update(app, [](Sevo& s2, gui::Context<Sevo>& c2) {
            // Besides hiding the pane, this makes device_pane_open false, so the next
            // sync_device_views clears its flag and a later opening reads the device lists again.
            call_view::close_side_pane(s2);
            c2.notify();
        });
    });
    auto header =
        gui::div()
            .flex_row()
            .flex_none()
            .h(s(46))
            .px_(s(16))
            .items_center()
            .child(gui::div().flex_grow().text_size(s(16)).font_weight(600).child(
                gui::AnyElement(std::string(effects ? "Efekty pozadí" : "Nastavení zařízení"))))
            .child(gui::AnyElement(std::move(close)));
    // The minimum height of 0 lets the body shrink below its content and scroll; without it a long
    // column would stretch the pane instead. The header sits outside and stays in place.
    auto body = gui::div()
                    .id("devices-pane")
                    .flex_col()
                    .flex_grow()
                    .min_h(0.0f)
                    .overflow_y_scroll()
                    .px_(s(16))
                    .pb(s(16))
                    .gap(s(16))
                    .child(camera_preview(sv, kContent, 246));
    // No handler is passed, so a click here goes to choose_effect, and the marked tile is the
    // stored device choice.
    if (effects)
        body.child(effect_picker(sv.local.device_choice.background, "call", weak, kContent));
    else
        body.child(gui::AnyElement(
            gui::div()
                .flex_col()
                .child(test_sound_button(sv.device_views.sound_test != nullptr, "call", weak))
                .child(gui::div().h(s(16)))
                .child(device_column(sv, "call", w, kContent))));
    return gui::AnyElement(
        gui::div().flex_col().size_full().child(std::move(header)).child(std::move(body)));
}

} // namespace sevo_app::ui::devices
