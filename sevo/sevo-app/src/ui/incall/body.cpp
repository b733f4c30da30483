// The frame of the full stage: header with the title, the status line and
// the toolbar, the lobby door, and the side pane beside the stage.
#include "sevo_app/ui/incall/screen.hpp"

#include <core_kit/theme.hpp>

#include "sevo_app/ui/devices/devices.hpp"
#include "sevo_app/ui/incall/incall.hpp"
#include "sevo_app/ui/incall/people.hpp"

#include "sevo_app/ui/chat/pane.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/when.hpp"

#include <gui/div.hpp>
#include <gui/window.hpp>

#include <cstdio>

namespace sevo_app::ui::incall {

namespace {

using style::c;
using style::s;

// Lays out the full stage of a call: an optional lobby door, a header with title, status and
// toolbar, and below it the stage with an optional side pane. The stage arrives already built, and
// everything else is built here from the main state on each render. The pane number picks the side
// content, and the status line shows the elapsed time with at most one notice. A double click on
// the stage row switches full screen and asks the main entity for a redraw.
gui::AnyElement side_pane(Sevo& sv, std::uint8_t pane, gui::Window& window,
                          gui::Context<Sevo>& cx) {
    // The pane keeps its fixed width, so the stage beside it is what gives way in a narrow window.
    auto side = gui::div()
                    .id("stage-side")
                    .flex()
                    .flex_col()
                    .w(s(360))
                    .flex_none()
                    .rounded(s(12))
                    .bg(c(0xFFFFFF))
                    .text_color(c(0x1D1C1D))
                    .overflow_hidden();
    if (pane == 0) {
        // The call's own conversation; blank while it is being opened.
        const auto& place = sv.calling.call_place;
        // When the call has a place, the chat is drawn only once the open thread is that place;
        // otherwise another thread's messages would stand beside the call. A call without a place
        // has nothing to compare and draws the chat at once.
        if (!place || (sv.nav.thread && sv.nav.thread->id == *place))
            side.child(chat::render_chat_pane(sv, window, cx));
    }
    else if (pane == 1 && sv.calling.call)
        render_people(side, sv, *sv.calling.call, cx);
    else
        side.child(devices::render_devices_pane(sv, pane, window, cx));
    // The pane fades in where it stands, the stage beside it already in place.
    return gui::AnyElement(style::rise_in(std::move(side), "stage-side-in", 0));
}

} // namespace

// Negative input counts as 0. Below an hour the form is minutes and seconds, so 65 gives "01:05"
// and 3599 gives "59:59". From 3600 on the hours come first without padding, so 3725 gives
// "1:02:05".
std::string call_time_text(std::int64_t seconds) {
    const std::int64_t t = std::max<std::int64_t>(seconds, 0);
    // Even the largest 64-bit count of seconds needs 16 digits of hours, six more characters and
    // the closing zero, which fits.
    char out[32];
    if (t < 3600)
        std::snprintf(out, sizeof out, "%02lld:%02lld", (long long)(t / 60), (long long)(t % 60));
    else
        std::snprintf(out, sizeof out, "%lld:%02lld:%02lld", (long long)(t / 3600),
                      (long long)(t / 60 % 60), (long long)(t % 60));
    return out;
}

gui::AnyElement render_status(const Sevo& sv, bool reconnecting) {
    const auto& started = sv.calling.call_started;
    // Before a start is recorded the line reads "00:00". The difference can turn negative if the
    // clock is set back, which the formatter shows as zero. The text is fixed when built, so it
    // advances only with a new render.
    const std::int64_t elapsed = started ? when::now() - *started : 0;
    auto line = gui::div()
                    .id("call-status")
                    .flex()
                    .flex_row()
                    .flex_none()
                    .items_center()
                    .gap(s(10))
                    .text_size(s(12))
                    .text_color(c(0x616061))
                    .child(gui::AnyElement(gui::div()
                                               .id("call-time")
                                               .font_family("JetBrains Mono")
                                               .child(gui::AnyElement(call_time_text(elapsed)))));
    // Reconnecting outranks a stored notice. Both use the same element id, which works because the
    // two branches exclude each other.
    if (reconnecting)
        line.child(gui::AnyElement(gui::div()
                                       .id("call-notice")
                                       .text_color(stage_ink(0xA44B35))
                                       .child(gui::AnyElement("Obnovování spojení…"))));
    else if (sv.calling.call_notice)
        line.child(gui::AnyElement(gui::div()
                                       .id("call-notice")
                                       .text_color(c(0x1D1C1D))
                                       .child(gui::AnyElement(sv.calling.call_notice->first))));
    return gui::AnyElement(std::move(line));
}

gui::AnyElement render_body(Sevo& sv, gui::AnyElement stage, const ActiveCall& call,
                            gui::Window& window, gui::Context<Sevo>& cx) {
    // The body's elements take the rail palette while they are built; the
    // stage, built before, keeps the normal one.
    const core_kit::RailMode rail(true);
    auto body = gui::div().id("call").flex().flex_col().flex_1().size_full().bg(c(0xFFFFFF));
    // A door that is set may still yield no lobby element, and then nothing is added above the
    // header.
    if (!call.door.empty())
        if (auto door = render_lobby(call.door, cx))
            body.child(gui::AnyElement(
                gui::div().pt(s(8)).px_(s(20)).child(std::move(*door))));
    // The title column takes the free width and may shrink to nothing, so a long title is clipped
    // and does not push the toolbar out.
    body.child(gui::AnyElement(
        gui::div()
            .id("call-header")
            .flex()
            .flex_row()
            .flex_none()
            .h(s(56))
            .px_(s(20))
            .items_center()
            .gap(s(16))
            .child(gui::AnyElement(gui::div()
                                       .flex()
                                       .flex_col()
                                       .flex_1()
                                       .min_w(gui::px(0))
                                       .overflow_hidden()
                                       .child(gui::AnyElement(
                                           gui::div()
                                               .id("call-title")
                                               .text_size(s(14))
                                               .font_weight(600)
                                               .text_color(c(0x1D1C1D))
                                               .child(gui::AnyElement(
                                                   sv.call_title(sv.calling.call_place)))))
                                       .child(render_status(sv, call.reconnecting))))
            .child(render_toolbar(sv, call, true, window, cx))));

    // The zero minimum height lets this row shrink below its content, so a tall stage or pane is
    // clipped inside the window and the header keeps its height.
    auto row = gui::div()
                   .id("call-body")
                   .flex()
                   .flex_row()
                   .flex_1()
                   .min_h(gui::px(0))
                   .gap(s(10))
                   .px_(s(20))
                   .pb(s(20))
                   .overflow_hidden()
                   .child(gui::AnyElement(gui::div()
                                              .flex()
                                              .flex_1()
                                              .min_w(gui::px(0))
                                              .overflow_hidden()
                                              .child(std::move(stage))));
    // The handler holds a weak handle, so a row still on screen does not keep the main entity
    // alive.
    const gui::WeakEntity<Sevo> weak = cx.weak_entity();
    // A double click anywhere on the stage row: the window in or out of full screen.
    row.on_click([weak](const gui::ClickEvent& e, gui::Window& w, gui::App& app) {
        // A single click has a count of 1 and stops here.
        if (e.up.click_count < 2)
            return;
        w.toggle_fullscreen();
        (void)weak.update(app, [](Sevo&, gui::Context<Sevo>& c2) { c2.notify(); });
    });
    // 255 stands for no pane, the value that starting and leaving a call both set. Any other value
    // opens one, added after the stage and so placed behind it in the row.
    if (sv.calling.side_pane != 255)
        row.child(side_pane(sv, sv.calling.side_pane, window, cx));
    body.child(gui::AnyElement(std::move(row)));
    return gui::AnyElement(std::move(body));
}

} // namespace sevo_app::ui::incall
