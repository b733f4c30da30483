// The two regions of the main window that keep a call in reach: the strip
// under the banner while the call is not shown full size here, and the
// card of an incoming call in the bottom-right corner.
#include "../window/regions.hpp"

#include "core_telemetry/log.hpp"
#include "sevo_app/ui/home/side_body.hpp"
#include "sevo_app/ui/incall/call.hpp"
#include "sevo_app/ui/incall/incall.hpp"
#include "sevo_app/ui/incall/strip.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/views/avatar.hpp"

#include <gui/anchored.hpp>
#include <gui/deferred.hpp>
#include <gui/window.hpp>

#include <algorithm>

namespace sevo_app::ui::incall {

namespace {

// Goes back to the call: its own window forward, else the call's thread
// with the stage over the main area.
void back_to_call(Sevo& s, gui::Context<Sevo>& cx) {
    // The call's own window takes precedence even when the call has a place, because the stage is
    // shown there. With neither, the click only asks for a redraw.
    if (s.calling.stage_window) {
        const auto done = cx.app.update_window(*s.calling.stage_window, [](gui::Window& w, gui::App&) { w.activate(); });
        // A window that can no longer be updated is logged, and the failure goes no further than
        // this.
        if (!done.ok())
            SEVO_INFO("sevo_app::ui", "call window gone: " + done.error().text());
    } else if (s.calling.call_place) {
        s.open_thread(*s.calling.call_place, nullptr);
        // With no stage window this makes shows_call_strip false, so the strip gives way to the
        // stage on the next draw.
        s.calling.stage_expanded = true;
    }
    cx.notify();
}

} // namespace

// True for any call whose stage does not fill this window. An expanded stage hides the strip, but
// not while the stage has a window of its own: the main window then still needs a way back.
bool shows_call_strip(const Sevo& s) {
    return s.calling.call && !(s.calling.stage_expanded && !s.calling.stage_window);
}

// Needs a running call, as the optional is read unchecked; call_strip asks shows_call_strip first.
std::string call_strip_title(const Sevo& s) {
    const ActiveCall& call = *s.calling.call;
    // Counts everyone but the user, who is added back for the text: 2 others give "Jste v hovoru
    // (3 lidé)", 4 others give "Jste v hovoru (5 lidí)". Alone, the title carries no number.
    const auto others = std::count_if(call.peers.begin(), call.peers.end(),
                                      [&](const CallPeer& p) { return !call.me || p.id != *call.me; });
    if (others == 0)
        return "Jste v hovoru";
    // With the user: "lidé" for 2 to 4, "lidí" from 5 on.
    return "Jste v hovoru (" + std::to_string(others + 1) + (others <= 3 ? " lidé)" : " lidí)");
}

// The title of the call's conversation, looked up on each draw; no value when the call has no
// place or no source below knows it.
std::optional<std::string> call_strip_subtitle(const Sevo& s) {
    if (!s.calling.call_place)
        return std::nullopt;
    const std::int64_t thread = *s.calling.call_place;
    // pane_rows can return null, in which case the search goes straight to the open thread.
    if (const auto* rows = home::pane_rows(s))
        for (const auto& row : *rows)
            if (row.thread == thread)
                return row.title;
    // Covers a conversation that is open but has no row in the pane.
    if (s.nav.thread && s.nav.thread->id == thread)
        return s.nav.thread->title;
    return std::nullopt;
}

} // namespace sevo_app::ui::incall

namespace sevo_app::ui::regions {

using style::c;
using style::s;
using views::Icon;

// Above the page and the picture viewer.
constexpr int kCardLayer = 3;

// Builds the strip from left to right: icon, title, subtitle, then the buttons. No value means the
// region is not shown.
Region call_strip(Sevo& sv, gui::Window&, gui::Context<Sevo>& cx) {
    if (!incall::shows_call_strip(sv))
        return std::nullopt;
    const auto weak = cx.weak_entity();
    // on_main holds weak by reference, but each handler it returns has its own copy and may
    // outlive this function. Unlike on_people in the people pane it does not ask for a redraw, so
    // a step has to do that itself, as back_to_call does.
    const auto on_main = [&weak](auto f) {
        return [weak, f](gui::Window&, gui::App& app) {
            (void)weak.update(app, [&](Sevo& s2, gui::Context<Sevo>& c2) { f(s2, c2); });
        };
    };
    auto bar = gui::div()
                   .id("call-strip")
                   .flex_none()
                   .w_full()
                   .h(s(48))
                   .pl(s(16))
                   .pr(s(16))
                   .flex_row()
                   .items_center()
                   .gap(s(8))
                   .bg(c(0xEDF2E1))
                   .border_b(s(1))
                   .border_color(c(0xE6E6E4))
                   .text_size(s(12))
                   .text_color(c(0x5F7434));
    bar.child(gui::AnyElement(views::icon(Icon::Phone, 0x5F7434, 13)));
    bar.child(gui::AnyElement(
        gui::div().id("strip-title").font_weight(500).child(gui::AnyElement(incall::call_strip_title(sv)))));
    // Added even without a subtitle: it takes the free width and so keeps the buttons at the right
    // end.
    auto rest = gui::div().id("strip-subtitle").flex_1().min_w(gui::px(0)).text_color(c(0x616061));
    if (auto subtitle = incall::call_strip_subtitle(sv))
        rest.child(gui::AnyElement(std::move(*subtitle)));
    bar.child(gui::AnyElement(std::move(rest)));

    // Both labels run the same step, open_stage_window, just as the popped-out entry of the "more"
    // menu does; only the text depends on whether the stage has its own window.
    kit::Button window = style::secondary_button("stage-window");
    window.icon(std::string(views::icon_name(Icon::ExternalLink)))
        .label(sv.calling.stage_window ? "Vrátit do okna" : "V novém okně")
        .on_click(on_main([](Sevo& s2, gui::Context<Sevo>& c2) { s2.open_stage_window(c2); }));
    bar.child(gui::AnyElement(std::move(window)));
    // Left out for a call without a place, as there is no conversation to go back to.
    if (sv.calling.call_place) {
        kit::Button back = style::secondary_button("back-to-call");
        back.label("Zpět do hovoru").on_click(on_main([](Sevo& s2, gui::Context<Sevo>& c2) {
            incall::back_to_call(s2, c2);
        }));
        bar.child(gui::AnyElement(std::move(back)));
    }
    // Calls leave_call directly, without the step in leave_and_collapse that takes the window out
    // of full screen.
    kit::Button end = style::secondary_button("strip-end-call");
    end.icon(std::string(views::icon_name(Icon::Hangup)))
        .label("Odejít")
        .on_click(on_main([](Sevo& s2, gui::Context<Sevo>& c2) { incall::leave_call(s2, c2); }));
    // Set on top of the secondary style, to make this label stand out by its weight.
    end.overrides().font_weight = 600;
    end.overrides().text_size = s(12);
    bar.child(gui::AnyElement(std::move(end)));
    return gui::AnyElement(std::move(bar));
}

// Shown while pumps.ringing is set, whatever page is open and whether or not a call is already
// running.
Region ringing(Sevo& sv, gui::Window& window, gui::Context<Sevo>& cx) {
    if (!sv.pumps.ringing)
        return std::nullopt;
    // Read only while the card is built. The handlers capture nothing from it and pass no call id,
    // so they act on the state found at the time of the click.
    const RingingCall& ring = *sv.pumps.ringing;
    const auto weak = cx.weak_entity();
    // The same wrapper as in call_strip, but its handlers also take the click event, which is the
    // form used with ring_button.
    const auto on_main = [&weak](auto f) {
        return [weak, f](const gui::ClickEvent&, gui::Window&, gui::App& app) {
            (void)weak.update(app, [&](Sevo& s2, gui::Context<Sevo>& c2) { f(s2, c2); });
        };
    };
    const gui::Hsla shade = gui::hsla(0, 0, 0, 0.1f);
    auto who = gui::div()
                   .flex_row()
                   .items_center()
                   .gap(s(12))
                   .child(gui::AnyElement(views::initials_avatar(ring.caller, 44).rounded(s(999))))
                   .child(gui::AnyElement(
                       // The caller's name on one line, cut with "…": of any length, it
                       // would push the buttons below it out of the window.
                       gui::div()
                           .flex_col()
                           .flex_shrink()
                           .min_w(gui::px(0))
                           .child(gui::AnyElement(gui::div().id("ring-caller").text_size(s(16)).font_weight(600).truncate().child(
                               gui::AnyElement(ring.caller))))
                           .child(gui::AnyElement(gui::div()
                                                      .id("ring-kind")
                                                      .text_size(s(12))
                                                      .text_color(c(0x616061))
                                                      .child(gui::AnyElement(std::string(
                                                          net::call_kind(ring.kind) == net::CallKind::Audio ? "Volá vám"
                                                                                                    : "Volá vám s videem")))))));
    // Both accept buttons run accept_ringing; the flag alone says whether the user joins with
    // video, and it does not depend on the kind of call offered.
    auto buttons = gui::div().flex_row().gap(s(10));
    buttons.child(gui::AnyElement(
        incall::ring_button("ring-video", Icon::Video, "Přijmout s videem", 0x5F7434)
            .on_click(on_main([](Sevo& s2, gui::Context<Sevo>& c2) { s2.accept_ringing(true, c2); }))));
    buttons.child(gui::AnyElement(
        incall::ring_button("ring-audio", Icon::Phone, "Přijmout bez videa", 0x5F7434)
            .on_click(on_main([](Sevo& s2, gui::Context<Sevo>& c2) { s2.accept_ringing(false, c2); }))));
    buttons.child(gui::AnyElement(
        incall::ring_button("ring-decline", Icon::Hangup, "Odmítnout", 0xA44B35)
            .on_click(on_main([](Sevo& s2, gui::Context<Sevo>& c2) { s2.decline_ringing(c2); }))));
    // A fixed width, so the length of the caller's name does not change the card's size. The two
    // shadows lie over each other, a wide soft one and a tighter one.
    auto card = gui::div()
                    .id("ringing")
                    .w(s(340))
                    .p(s(16))
                    .flex_col()
                    .gap(s(16))
                    .rounded(s(12))
                    .bg(c(0xFDFDFC))
                    .border(1)
                    .border_color(c(0xE6E6E4))
                    .shadow({shade, {0, 10}, 15, -3})
                    .shadow({shade, {0, 4}, 6, -4})
                    .child(gui::AnyElement(std::move(who)))
                    .child(gui::AnyElement(std::move(buttons)));
    // In the window's bottom-right corner, whatever the page around it.
    const gui::Size view = window.viewport_size();
    // The position is where the card's bottom-right corner goes, so the card grows up and to the
    // left from there: with a viewport of 1280 by 800 and s(24) equal to 24 that corner is at
    // 1256, 776. Deferring it to kCardLayer paints it over the page instead of in the order of the
    // tree.
    return gui::AnyElement(gui::deferred(gui::AnyElement(gui::anchored()
                                                             .anchor(gui::Corner::BottomRight)
                                                             .position({view.width - s(24), view.height - s(24)})
                                                             .child(gui::AnyElement(std::move(card)))),
                                         kCardLayer));
}

} // namespace sevo_app::ui::regions
