/*
 * Shows a row for each guest waiting to be let into the call and carries out the user's answer. A
 * click runs the handler from on_door, which has answer_door drop the guest from the call's door
 * list and send the choice to the call worker, then asks for a redraw. The Waiting event fills
 * that list, one entry per id.
 */
#include "sevo_app/ui/incall/call.hpp"
#include "sevo_app/ui/incall/people.hpp"
#include "sevo_app/ui/shared/style.hpp"

#include "core_clients/utf8.hpp"

#include <gui/div.hpp>
#include <gui/window.hpp>

#include <algorithm>
#include <string>

namespace sevo_app::ui::incall {

namespace {

using style::c;
using style::s;

// A guest without a usable name is shown as a guest.
std::string guest_name(const std::string& name) {
    // "Host" is Czech for guest, not the call's host; a name of spaces alone gets it too.
    const std::string_view trimmed = core_clients::trim_space(name);
    return trimmed.empty() ? std::string("Host") : std::string(trimmed);
}

// Captures the id by value, because the list entry it came from may be gone by the click.
kit::Handler on_door(gui::WeakEntity<Sevo> weak, std::int64_t peer, bool admit) {
    return [weak, peer, admit](gui::Window&, gui::App& app) {
        (void)weak.update(app, [&](Sevo& sv, gui::Context<Sevo>& cx) {
            // The call may have ended since the row was drawn; then the click only redraws.
            if (sv.calling.call)
                answer_door(*sv.calling.call, peer, admit);
            cx.notify();
        });
    };
}

} // namespace

void answer_door(ActiveCall& call, std::int64_t peer, bool admit) {
    // Matching by id stays right when the list has shifted since drawing; an absent id removes
    // nothing.
    std::erase_if(call.door, [&](const CallPeer& p) { return p.id == peer; });
    // A worker already gone cannot be told; the row goes all the same.
    if (call.commands)
        (void)call::send_command(*call.commands, call::command::Door{engine_peer(peer), admit});
}

std::optional<gui::AnyElement> render_lobby(const std::vector<CallPeer>& door, gui::Context<Sevo>& cx) {
    if (door.empty())
        return std::nullopt;
    const gui::WeakEntity<Sevo> weak = cx.weak_entity();
    auto rows = gui::div().id("call-door").flex_col().gap(s(6));
    for (std::size_t i = 0; i < door.size(); ++i) {
        const CallPeer& guest = door[i];
        // The index keeps button ids distinct between rows: once row 0 goes, the guest of
        // "door-admit" 1 is drawn as 0, with a handler for their own id.
        const auto n = std::int64_t(i);
        kit::Button admit = style::primary_button_id(gui::ElementId("door-admit", n), "Vpustit");
        admit.on_click(on_door(weak, guest.id, true));
        kit::Button decline = style::secondary_button_id(gui::ElementId("door-decline", n));
        decline.label("Odmítnout").on_click(on_door(weak, guest.id, false));
        rows.child(gui::AnyElement(
            gui::div()
                .flex_row()
                .items_center()
                .gap(s(8))
                .py(s(6))
                .px_(s(10))
                .rounded(s(12))
                .border(1)
                .border_color(c(0xE6E6E4))
                .bg(c(0xFDFDFC))
                .child(gui::AnyElement(gui::div().flex_1().text_size(s(14)).text_color(c(0x1D1C1D)).child(
                    gui::AnyElement(guest_name(guest.name) + " čeká v předsálí"))))
                .child(gui::AnyElement(std::move(admit)))
                .child(gui::AnyElement(std::move(decline)))));
    }
    return gui::AnyElement(std::move(rows));
}

} // namespace sevo_app::ui::incall
