/*
 * Draws the running call from the Sevo state: title, one status line, the tiles and a bar of three
 * buttons. render_stage only reads the call and is run again for each drawing; changes happen in
 * the click handlers. Those hold a weak handle to Sevo and not the call, which may have ended by
 * the time of a click. The microphone and camera buttons act at once through on_call and then ask
 * for a redraw, while leaving is put off to a later turn of the loop.
 */
#include "stage_view.hpp"

#include "sevo_app/ui/incall/call.hpp"
#include "sevo_app/ui/incall/incall.hpp"
#include "sevo_app/ui/shared/style.hpp"

#include <gui/div.hpp>
#include <gui/img.hpp>
#include <gui/task.hpp>
#include <gui/window.hpp>

#include <string>
#include <utility>

namespace sevo_app::ui::stage {

namespace {

using style::c;
using style::s;

// Close to 16:9: 280 * 9 / 16 is 157.5, rounded up to 158. Both are unscaled and go through s() in
// tile().
constexpr float kTileWidth = 280;
constexpr float kTileHeight = 158;

// The peer's number goes into both element ids, so it must be unique among the tiles of one
// drawing; the user's own tile takes kLocalPeer.
gui::AnyElement tile(Sevo& sv, std::int64_t peer, const std::string& name, bool muted) {
    auto picture = gui::div()
                       .w(s(kTileWidth))
                       .h(s(kTileHeight))
                       .rounded(s(8))
                       .overflow_hidden()
                       .bg(c(0x2B2A2B))
                       .flex()
                       .items_center()
                       .justify_center();
    // Without a picture the dark box keeps its full size, so the tiles do not shift when the first
    // frame comes.
    if (auto image = incall::frame_image(sv, peer))
        picture.child(gui::AnyElement(gui::img(std::move(image)).size_full()));
    const std::string label = muted ? name + " · ztlumeno" : name;
    return gui::AnyElement(gui::div()
                               .id(gui::ElementId("stage-tile", peer))
                               .flex_col()
                               .gap(s(4))
                               .child(gui::AnyElement(std::move(picture)))
                               .child(gui::AnyElement(gui::div()
                                                          .id(gui::ElementId("stage-name", peer))
                                                          .text_size(s(13))
                                                          .child(gui::AnyElement(label)))));
}

// Takes a plain function pointer, so a lambda passed here cannot capture anything: what it needs
// it must read from Sevo at the click, not from the drawing that made the button. The notify
// afterwards brings the changed state to the screen.
kit::Handler on_call(gui::WeakEntity<Sevo> weak, void (*f)(Sevo&, gui::Context<Sevo>&)) {
    return [weak, f](gui::Window&, gui::App& app) {
        (void)weak.update(app, [&](Sevo& sv, gui::Context<Sevo>& cx) {
            f(sv, cx);
            cx.notify();
        });
    };
}

} // namespace

std::optional<gui::AnyElement> render_stage(Sevo& sv, gui::Context<Sevo>& cx) {
    if (!sv.calling.call)
        return std::nullopt;
    // A reference into sv, good for this drawing alone; no handler below may capture it.
    const incall::ActiveCall& call = *sv.calling.call;
    auto page = gui::div().id("stage-call").flex_col().size_full().p(s(16)).gap(s(12));
    page.child(gui::AnyElement(gui::div()
                                   .id("stage-title")
                                   .text_size(s(18))
                                   .font_weight(600)
                                   .child(gui::AnyElement(
                                       sv.call_title(sv.calling.call_place)))));
    // One line at most, the first that applies. Reconnecting hides an error or a notice, and
    // "Připojování…" shows only when neither is set and the user has no id in the call yet.
    std::string line;
    if (call.reconnecting)
        line = "Obnovování spojení…";
    else if (sv.calling.call_error)
        line = *sv.calling.call_error;
    else if (sv.calling.call_notice)
        line = sv.calling.call_notice->first;
    else if (!call.me)
        line = "Připojování…";
    if (!line.empty())
        page.child(gui::AnyElement(
            gui::div().id("stage-line").text_size(s(13)).text_color(c(0x616061)).child(
                gui::AnyElement(std::move(line)))));

    auto tiles = gui::div().id("stage-tiles").flex_row().flex_wrap().gap(s(12)).flex_1();
    tiles.child(tile(sv, incall::kLocalPeer, "Vy", call.muted));
    for (const auto& p : call.peers) {
        // The list of peers may hold the user too, who already has the first tile. Until call.me
        // is known there is nothing to compare with and nobody is skipped.
        if (call.me && p.id == *call.me)
            continue;
        // A peer without an entry in flags counts as not muted.
        const auto state = call.flags.find(p.id);
        tiles.child(tile(sv, p.id, p.name, state != call.flags.end() && state->second.muted));
    }
    page.child(gui::AnyElement(std::move(tiles)));

    const gui::WeakEntity<Sevo> weak = cx.weak_entity();
    // The icon shows the present state and the label what a click will do: when muted, a crossed
    // microphone beside "Zapnout mikrofon".
    const bool muted = call.muted, camera_off = call.camera_off;
    kit::Button mic = incall::tool_button(gui::ElementId("stage-mute"),
                                          muted ? views::Icon::MicOff : views::Icon::Mic,
                                          muted ? "Zapnout mikrofon" : "Ztlumit",
                                          "Ctrl+Shift+M", muted);
    // The second argument picks the switch: 0 here for the microphone, 1 below for the camera.
    mic.on_click(on_call(weak, [](Sevo& s2, gui::Context<Sevo>&) { incall::flip_switch(s2, 0); }));
    kit::Button camera = incall::tool_button(
        gui::ElementId("stage-camera"), camera_off ? views::Icon::CameraOff : views::Icon::Video,
        camera_off ? "Zapnout kameru" : "Vypnout kameru", "Ctrl+Shift+O", camera_off);
    camera.on_click(
        on_call(weak, [](Sevo& s2, gui::Context<Sevo>&) { incall::flip_switch(s2, 1); }));
    kit::Button leave = incall::tool_button(gui::ElementId("stage-leave"), views::Icon::Hangup,
                                            "Odejít", "Ctrl+Shift+H", false);
    // Leaving closes this very window: not while its click is still being
    // handled, but at the loop's next turn.
    leave.on_click([weak](gui::Window&, gui::App& app) {
        // on_call would run the function within the click, so this handler posts by itself. The
        // posted closure has its own weak handle, since Sevo may go away before that turn comes.
        app.dispatcher()->post([weak](gui::App& a) {
            (void)weak.update(a, [](Sevo& s2, gui::Context<Sevo>& c2) {
                incall::leave_call(s2, c2);
            });
        });
    });
    page.child(gui::AnyElement(gui::div()
                                   .id("stage-bar")
                                   .flex_row()
                                   .justify_center()
                                   .gap(s(8))
                                   .child(gui::AnyElement(std::move(mic)))
                                   .child(gui::AnyElement(std::move(camera)))
                                   .child(gui::AnyElement(std::move(leave)))));
    return gui::AnyElement(std::move(page));
}

} // namespace sevo_app::ui::stage
