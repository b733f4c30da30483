// The pre-join screen: the call's title, the camera tile, the camera,
// microphone and effects toggles, the device column (or the effects), and
// the buttons to cancel or join. The screen's wishes live in the entity; the
// record the call starts from is the one the call side takes.
#include "call_view.hpp"
#include "sevo_app/ui/devices/devices.hpp"
#include "sevo_app/ui/incall/call.hpp"
#include "sevo_app/ui/settings/devices.hpp"
#include "sevo_app/ui/shared/style.hpp"

namespace sevo_app::ui::devices {

namespace {

using style::c;
using style::s;

// The screen's toggle pills: camera, microphone and background effects.
Item prejoin_toggle(const char* id, views::Icon icon, const char* label, bool on) {
    // `on` only changes the look: a tinted ground and green ink when on, a hover ground when off.
    // The caller attaches the click and picks icon and label to suit the state.
    Item pill = style::clickable(id);
    kit::ButtonStyle& o = pill.shell.overrides();
    o.text_size = s(14);
    o.height = gui::px(s(34));
    o.auto_height = false;
    o.pad_left = o.pad_right = s(12);
    o.border_width = 1;
    o.border_color = c(0xE6E6E4);
    o.radius = s(999);
    const std::uint32_t colour = on ? 0x5F7434 : 0x616061;
    if (on)
        o.background = c(0xEDF2E1);
    else
        pill.hover_background = c(0xF4F4F3);
    pill.text_colour = c(colour);
    pill.pointing();
    pill.content.flex_row().items_center().gap(s(8));
    pill.child(gui::AnyElement(views::icon(icon, colour, 16)));
    pill.child(gui::AnyElement(std::string(label)));
    return pill;
}

// Wraps an action on the entity as a click handler: it reaches the entity through the weak handle,
// runs the action and then asks for a redraw, so the actions passed in need not call notify
// themselves. The action is copied into the handler and must not capture references to a render
// call's locals.
template <class F> kit::Handler on_main(gui::WeakEntity<Sevo> weak, F f) {
    return [weak, f](gui::Window&, gui::App& app) {
        (void)weak.update(app, [&](Sevo& sv, gui::Context<Sevo>& cx) {
            f(sv, cx);
            cx.notify();
        });
    };
}

// Stands in for the camera tile while the pre-join camera is off. camera_preview knows a
// switched-off camera only from a running call, and here it would show the last picture or the
// starting text. The size equals the preview's 440 x 330, so flipping the camera does not move the
// rest.
gui::AnyElement camera_off_box() {
    return gui::AnyElement(gui::div()
                               .flex_none()
                               .w(s(440))
                               .h(s(330))
                               .rounded(s(12))
                               .bg(style::fade(0x1D1C1D, 0.85f))
                               .flex()
                               .items_center()
                               .justify_center()
                               .text_size(s(14))
                               .text_color(style::fade(0xFDFDFC, 0.6f))
                               .child(gui::AnyElement(std::string("Kamera vypnutá"))));
}

bool prejoin_waiting(const Sevo& sv) {
    return sv.calling.prejoin.has_value();
}

// Values 2 and up are the device and effects panes, except 255, which means closed. The pane value
// alone is not enough: without a running call a leftover 2 or 3 counts as not open.
bool device_pane_open(const Sevo& sv) {
    const std::uint8_t pane = call_view::side_pane(sv);
    return pane >= 2 && pane != 255 && call_view::media(sv);
}

} // namespace

// Gives nothing when no pre-join is waiting, so the caller can draw something else. `pre` refers
// into the entity and serves this one drawing; the handlers go through the weak handle and meet
// the state as it is at the click.
std::optional<gui::AnyElement> render_prejoin(Sevo& sv, gui::Window& w, gui::Context<Sevo>& cx) {
    if (!prejoin_waiting(sv))
        return std::nullopt;
    const incall::PreJoin& pre = *sv.calling.prejoin;
    const auto weak = cx.weak_entity();

    auto toggles = gui::div().flex_row().flex_wrap().gap(s(8));
    toggles.child(gui::AnyElement(
        prejoin_toggle("pre-cam", pre.video ? views::Icon::Video : views::Icon::CameraOff,
                       pre.video ? "Kamera zapnutá" : "Kamera vypnutá", pre.video)
            .on_click(on_main(weak, [](Sevo& s2, gui::Context<Sevo>& c2) {
                incall::flip_prejoin(s2, incall::PrejoinSwitch::Camera, c2);
            }))));
    // The record stores muted while the pill shows on, hence the negation: muted = true draws the
    // grey pill with the crossed-out microphone.
    toggles.child(gui::AnyElement(
        prejoin_toggle("pre-mic", pre.muted ? views::Icon::MicOff : views::Icon::Mic,
                       pre.muted ? "Mikrofon vypnutý" : "Mikrofon zapnutý", !pre.muted)
            .on_click(on_main(weak, [](Sevo& s2, gui::Context<Sevo>& c2) {
                incall::flip_prejoin(s2, incall::PrejoinSwitch::Mic, c2);
            }))));
    toggles.child(gui::AnyElement(
        prejoin_toggle("pre-effects", views::Icon::Image, "Efekty pozadí", pre.effects_open)
            .on_click(on_main(weak, [](Sevo& s2, gui::Context<Sevo>& c2) {
                incall::flip_prejoin(s2, incall::PrejoinSwitch::Effects, c2);
            }))));

    auto left = gui::div()
                    .flex_col()
                    .flex_none()
                    .w(s(440))
                    .gap(s(12))
                    .child(pre.video ? camera_preview(sv, 440, 330) : camera_off_box())
                    .child(std::move(toggles));
    // 280 is what remains of the 744 after the left column's 440 and the gap of 24.
    auto right = gui::div().flex_col().flex_none().w(s(280));
    // An effect picked on this screen wins over the stored choice, which is the fallback until
    // then. Clicks go to incall::pick_prejoin_effect and not to the picker's default,
    // choose_effect.
    if (pre.effects_open)
        right.child(gui::AnyElement(style::section(
            "Efekty pozadí",
            effect_picker(pre.effect.value_or(sv.local.device_choice.background), "pre", weak, 280,
                          &incall::pick_prejoin_effect))));
    else
        right.child(device_column(sv, "pre", w, 280));

    kit::Button cancel = style::secondary_button("pre-cancel");
    cancel.label("Zrušit").on_click(
        on_main(weak, [](Sevo& s2, gui::Context<Sevo>& c2) { incall::cancel_prejoin(s2, c2); }));
    // "nyní": this screen is the last stop before the call.
    kit::Button join = style::primary_button("pre-join", "Připojit se nyní");
    join.on_click(
        on_main(weak, [](Sevo& s2, gui::Context<Sevo>& c2) { join_from_prejoin(s2, c2); }));

    auto column =
        gui::div()
            .flex_col()
            .flex_none()
            .w(s(744 + 48)) // 744 inside the padding
            .p(s(24))
            .gap(s(20))
            // Two lines at most, cut with "…": a call's title of any length would push
            // the camera and the buttons out of the window.
            .child(gui::div()
                       .id("prejoin-title")
                       .text_size(s(20))
                       .font_weight(600)
                       .line_clamp(2)
                       .child(gui::AnyElement(pre.title)))
            .child(gui::div().flex_row().gap(s(24)).child(std::move(left)).child(std::move(right)))
            .child(gui::div()
                       .flex_row()
                       .justify_end()
                       .gap(s(8))
                       .child(gui::AnyElement(std::move(cancel)))
                       .child(gui::AnyElement(std::move(join))));
    return gui::AnyElement(gui::div()
                               .id("prejoin")
                               .flex()
                               .flex_col()
                               .items_center()
                               .justify_center()
                               .size_full()
                               .overflow_y_scroll()
                               .bg(c(0xFFFFFF))
                               .child(std::move(column)));
}

// The outcome of the join is dropped here, and the redraw is asked for whether or not it
// succeeded.
void join_from_prejoin(Sevo& sv, gui::Context<Sevo>& cx) {
    // The join lets the preview and the meter go before the call opens the devices.
    (void)incall::join_prejoin(sv, cx);
    cx.notify();
}

namespace {

// Pre-join and the call's pane count as one: going straight from one to the other, or from the
// devices to the effects, is no new opening for sync_device_views.
bool device_view_shown(const Sevo& sv) {
    return sv.calling.prejoin.has_value() || device_pane_open(sv);
}

} // namespace

// Acts on the change from hidden to shown: lists_asked keeps the state of the previous run, so
// repeated calls with a view open start a single load. It has to run while the views are closed as
// well, since only that clears the flag for the next opening.
void sync_device_views(Sevo& sv, gui::Context<Sevo>& cx) {
    // The lists are read afresh each time a device view opens.
    const bool shown = device_view_shown(sv);
    if (shown && !sv.device_views.lists_asked)
        settings::spawn_load(sv, cx);
    sv.device_views.lists_asked = shown;
}

// Whether the camera preview and the microphone meter should run, in that order. The first case
// that applies decides, so a running call wins over everything else and asks for neither.
WantedWorkers wanted_workers(Sevo& sv) {
    // A running call owns the devices.
    if (call_view::media(sv))
        return {};
    // Checked before pre-join: with this section open both are wanted, even if a waiting pre-join
    // has its camera off or is muted.
    if (sv.nav.overlay && sv.nav.overlay->settings_section() == 4)
        return {true, true};
    // Each follows its own switch: camera on and microphone muted gives {true, false}.
    if (prejoin_waiting(sv))
        return {sv.calling.prejoin->video, !sv.calling.prejoin->muted};
    return {};
}

} // namespace sevo_app::ui::devices
