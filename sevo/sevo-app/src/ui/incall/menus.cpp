// The call controls' steps and the toolbar's menus. Menu entries act after
// their menu has closed, on the window that showed it; the keys and the
// toolbar run the same steps at once.
#include "sevo_app/ui/incall/menus.hpp"

#include "sevo_app/ui/chat/row_builders.hpp"
#include "sevo_app/ui/incall/call.hpp"
#include "sevo_app/ui/settings/devices.hpp"
#include "sevo_app/ui/shared/menu_check.hpp"
#include "sevo_app/ui/shared/menu_item.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include <gui/window.hpp>

#include <algorithm>

namespace sevo_app::ui::incall {

namespace {

using views::Icon;

kit::MenuItem entry(Icon icon, std::string label, const gui::WeakEntity<Sevo>& main,
                    MenuStep step) {
    kit::MenuItem item = menu_item(icon_mark(icon, 0x1D1C1D), label, 0x1D1C1D, std::nullopt, true);
    // The kit's own label names the entry for keyboard search and the tests.
    item.label = std::move(label);
    item.handler = after_click(main, std::move(step));
    return item;
}

void separate(kit::PopupMenu& menu) {
    if (!menu.items.empty() && menu.items.back().kind != kit::MenuItem::Kind::Separator)
        menu.separator();
}

void layout_entries(bool speaker_view, bool pinned, kit::PopupMenu& menu,
                    const gui::WeakEntity<Sevo>& main) {
    const CheckHandler<std::uint8_t> choose = [](Sevo& s, const std::uint8_t& layout, gui::Window&,
                                                 gui::Context<Sevo>&) { choose_layout(s, layout); };
    menu.items.push_back(
        menu_check_item<std::uint8_t>("Galerie", !speaker_view && !pinned, main, choose, 0));
    menu.items.push_back(
        menu_check_item<std::uint8_t>("Mluvčí", speaker_view && !pinned, main, choose, 1));
}

} // namespace

namespace {

// The chat pane shows the open conversation: the call's own is opened for
// it when another one (or none) is open.
void open_call_chat(Sevo& s) {
    const auto& place = s.calling.call_place;
    if (s.calling.side_pane == 0 && place && (!s.nav.thread || s.nav.thread->id != *place))
        s.load_thread(*place);
}

} // namespace

// Every side pane opens on the full stage, the toolbar's "Chat" included:
// the pane is drawn beside the stage, which the strip does not show.
void toggle_side_pane(Sevo& s, std::uint8_t pane) {
    s.calling.stage_expanded = true;
    s.calling.side_pane = s.calling.side_pane == pane ? 255 : pane;
    open_call_chat(s);
}

void toggle_chat(Sevo& s) {
    s.calling.side_pane = s.calling.side_pane == 0 ? 255 : 0;
    open_call_chat(s);
}

void set_hand(Sevo& s, bool up) {
    if (!s.calling.call)
        return;
    ActiveCall& call = *s.calling.call;
    call.hand_up = up;
    std::erase(call.hands, kLocalPeer);
    if (up)
        call.hands.push_back(kLocalPeer);
    send_to_call(s, call::command::Hand{up});
}

void toggle_hand(Sevo& s) {
    if (s.calling.call)
        set_hand(s, !s.calling.call->hand_up);
}

void choose_layout(Sevo& s, std::uint8_t layout) {
    s.calling.speaker_view = layout;
    s.calling.pinned.reset();
}

void open_device_settings(Sevo& s, gui::Context<Sevo>& cx) {
    settings::spawn_load(s, cx);
    s.calling.stage_expanded = true;
    s.calling.side_pane = 2;
}

void open_effects(Sevo& s) {
    s.calling.stage_expanded = true;
    s.calling.side_pane = 3;
}

void toggle_stage_expanded(Sevo& s) {
    s.calling.stage_expanded = !s.calling.stage_expanded;
}

void toggle_full_screen(Sevo& s, gui::Window& window) {
    // Read before the request, not after it: the window manager completes
    // the change later, so a look after it would still see the old state.
    const bool was = window.is_fullscreen();
    window.toggle_fullscreen();
    if (!was)
        s.calling.stage_expanded = true;
}

void leave_and_collapse(Sevo& s, gui::Window& window, gui::Context<Sevo>& cx) {
    // Only a stage that filled the window takes it out of full screen: the
    // user's own full screen stays.
    if (s.calling.stage_expanded) {
        s.calling.stage_expanded = false;
        if (window.is_fullscreen())
            window.toggle_fullscreen();
        cx.notify();
    }
    leave_call(s, cx);
}

void end_meeting(Sevo& s, gui::Window& window, gui::Context<Sevo>& cx) {
    if (s.calling.call_place)
        s.queue(net::Request::EndCall{*s.calling.call_place});
    leave_and_collapse(s, window, cx);
}

void more_menu(const MoreMenuState& state, kit::PopupMenu& menu, gui::WeakEntity<Sevo> main) {
    menu.min_width(230); // design pixels: the kit scales a menu itself
    if (state.compact) {
        menu.items.push_back(
            entry(Icon::Chat, "Chat", main, [](Sevo& s, gui::Window&, auto&) { toggle_chat(s); }));
        menu.items.push_back(entry(Icon::Hand, state.hand_up ? "Spustit ruku" : "Zvednout ruku",
                                   main, [](Sevo& s, gui::Window&, auto&) { toggle_hand(s); }));
        layout_entries(state.speaker_view, state.pinned, menu, main);
        separate(menu);
    }
    menu.items.push_back(entry(Icon::Gear, "Nastavení zařízení", main,
                               [](Sevo& s, gui::Window&, gui::Context<Sevo>& cx) {
                                   open_device_settings(s, cx);
                               }));
    menu.items.push_back(entry(Icon::Image, "Efekty pozadí", main,
                               [](Sevo& s, gui::Window&, auto&) { open_effects(s); }));
    separate(menu);
    menu.items.push_back(entry(Icon::ExternalLink,
                               state.popped_out ? "Vrátit do hlavního okna" : "Otevřít v novém okně",
                               main, [](Sevo& s, gui::Window&, gui::Context<Sevo>& cx) {
                                   s.open_stage_window(cx);
                               }));
    // The entry names what a click does to the stage as shown now, with the
    // matching shrink or expand icon rather than a check mark.
    menu.items.push_back(entry(state.full ? Icon::Shrink : Icon::Expand,
                               state.full ? "Zmenšit hovor" : "Zvětšit hovor", main,
                               [](Sevo& s, gui::Window&, auto&) { toggle_stage_expanded(s); }));
    menu.items.push_back(entry(state.full_screen ? Icon::Windowed : Icon::Fullscreen,
                               state.full_screen ? "Zpět do okna" : "Celá obrazovka", main,
                               [](Sevo& s, gui::Window& w, auto&) { toggle_full_screen(s, w); }));
}

void leave_menu(kit::PopupMenu& menu, gui::WeakEntity<Sevo> main) {
    menu.min_width(200);
    menu.items.push_back(entry(Icon::Hangup, "Odejít", main,
                               [](Sevo& s, gui::Window& w, gui::Context<Sevo>& cx) {
                                   leave_and_collapse(s, w, cx);
                               }));
    // Drawn in the ink of every in-call entry: the menu marks no entry apart.
    kit::MenuItem end = entry(Icon::X, "Ukončit schůzku", main,
                              [](Sevo& s, gui::Window& w, gui::Context<Sevo>& cx) {
                                  end_meeting(s, w, cx);
                              });
    menu.items.push_back(std::move(end));
}

void layout_menu(bool speaker_view, bool pinned, kit::PopupMenu& menu,
                 gui::WeakEntity<Sevo> main) {
    menu.min_width(200);
    layout_entries(speaker_view, pinned, menu, main);
}

} // namespace sevo_app::ui::incall
