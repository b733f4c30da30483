// The row of call controls. Every flag it shows is read at render time, so
// a switch the worker turns back shows as it is at the next render.
#include "sevo_app/ui/incall/screen.hpp"

#include "sevo_app/ui/chat/row_builders.hpp"
#include "sevo_app/ui/incall/call.hpp"
#include "sevo_app/ui/incall/incall.hpp"
#include "sevo_app/ui/incall/menus.hpp"
#include "sevo_app/ui/shared/style.hpp"

#include <gui/div.hpp>
#include <gui/window.hpp>
#include <kit/menu.hpp>

namespace sevo_app::ui::incall {

namespace {

using style::c;
using style::s;
using views::Icon;

// A button of the toolbar, narrow (the icon alone) when the bar is.
kit::Button toolbar_button(const char* id, Icon icon, std::string label, std::string tooltip,
                           bool active, bool narrow) {
    // The flag is the shared button's; it holds for this button alone, so
    // the buttons of other views keep their labels.
    set_narrow_toolbar(narrow);
    // The button has to be built between the two setter calls. The second call writes false
    // instead of restoring the earlier value, so this helper should not be called from inside
    // another stretch that still needs the flag set.
    kit::Button b = call_button(gui::ElementId(id), icon, std::move(label), std::move(tooltip), active);
    set_narrow_toolbar(false);
    return b;
}

// The handler of a control: the step on the main state, then a redraw.
template <class Step> kit::Handler act(const gui::WeakEntity<Sevo>& weak, Step step) {
    // The step is copied into the handler and called through a const closure, so it must be
    // callable as const and must not hold references to locals of the render. The redraw is
    // requested after the step, even when the step changed nothing.
    return [weak, step](gui::Window& w, gui::App& app) {
        (void)weak.update(app, [&](Sevo& s2, gui::Context<Sevo>& c2) {
            step(s2, w, c2);
            c2.notify();
        });
    };
}

// Whether the picker is open is held in the main state, not in the popover: the caller passes it
// in, and on_open_change writes the popover's own changes back. Without that write the next render
// would put the old value back.
gui::AnyElement reaction_picker(const gui::WeakEntity<Sevo>& weak, bool open, bool narrow) {
    kit::Button trigger = toolbar_button("call-react", Icon::Smile, "Reakce", "Reakce", false, narrow);
    return gui::AnyElement(
        kit::Popover(gui::ElementId("call-react-pop"))
            .trigger(gui::AnyElement(std::move(trigger)))
            .open(open)
            .width(240) // the kit scales it
            .padding(6)
            .on_open_change([weak](bool o, gui::Window&, gui::App& app) {
                (void)weak.update(app, [&](Sevo& s2, gui::Context<Sevo>& c2) {
                    // Covers opening and closing that the popover reports itself; picking a
                    // reaction closes it through the click handler below.
                    s2.calling.reactions_open = o;
                    c2.notify();
                });
            })
            .content([weak](gui::Window&, gui::App&) {
                auto row = gui::div().flex().flex_row().justify_between().w_full().px_(s(2));
                // reaction_buttons gets a factory: it is called with an emoji and returns the
                // click handler for it. The emoji is copied into the handler because the reference
                // ends with the factory call.
                for (auto& b : views::reaction_buttons([weak](const std::string& emoji) {
                         return gui::ClickFn([weak, emoji](const gui::ClickEvent&, gui::Window&,
                                                           gui::App& app) {
                             (void)weak.update(app, [&](Sevo& s2, gui::Context<Sevo>& c2) {
                                 // The picker is closed in the same update that sends the
                                 // reaction, so one pick sends one reaction and a second needs the
                                 // picker opened again.
                                 s2.calling.reactions_open = false;
                                 send_quick_reaction(s2, emoji, c2);
                             });
                         });
                     }))
                    row.child(std::move(b));
                return gui::AnyElement(std::move(row));
            }));
}

// The menu's id is separate from its trigger's: "call-view-menu" wraps the button "call-view".
gui::AnyElement with_menu(const char* id, kit::Button trigger, kit::MenuBuilder build) {
    return gui::AnyElement(kit::DropdownMenu(gui::ElementId(id))
                               .trigger(gui::AnyElement(std::move(trigger)))
                               .menu(std::move(build)));
}

// Gives a single leave button, or a split one with a menu of ways to leave when the call is a
// meeting this person hosts and its place is known.
gui::AnyElement leave_control(const Sevo& sv, const gui::WeakEntity<Sevo>& weak) {
    kit::Button leave("call-leave");
    leave.danger().icon(std::string(views::icon_name(Icon::Hangup))).label("Odejít");
    leave.overrides().font_weight = 600;
    leave.overrides().pad_left = s(12);
    leave.overrides().pad_right = s(12);
    // Leaving may close the very window this click happens in: not while
    // the click is still being handled, but at the loop's next turn.
    leave.on_click([weak](gui::Window& window, gui::App& app) {
        // The window's id is kept instead of the reference, which may no longer be valid when the
        // posted step runs. The step looks the window up again by that id, and the results of both
        // updates are dropped, so a window or state that is gone by then ends it quietly.
        const gui::WindowId id = window.id();
        app.dispatcher()->post([weak, id](gui::App& a) {
            (void)a.update_window(id, [&](gui::Window& w, gui::App& a2) {
                (void)weak.update(a2, [&](Sevo& s2, gui::Context<Sevo>& c2) {
                    leave_and_collapse(s2, w, c2);
                });
            });
        });
    });
    const auto& c2 = sv.calling;
    // All three conditions are needed for the split form; if one is missing, the plain button is
    // returned.
    if (!(c2.call_host && c2.call_is_meeting && c2.call_place))
        return gui::AnyElement(std::move(leave));
    kit::Button arrow("call-leave-split");
    arrow.danger().icon(std::string(views::icon_name(Icon::ChevDown))).tooltip("Možnosti odchodu");
    return gui::AnyElement(
        gui::div()
            .flex()
            .flex_row()
            .gap(1)
            .child(gui::AnyElement(std::move(leave)))
            .child(with_menu("call-leave-menu", std::move(arrow),
                             [weak](kit::PopupMenu& m, gui::Window&, gui::App&) {
                                 leave_menu(m, weak);
                             })));
}

} // namespace

// Adds the controls from left to right: panes, hand and reactions, view and more menus, a divider,
// the three device switches, and leaving. The full flag decides whether the window's width may
// shrink the bar at all; with full false it is neither compact nor narrow.
gui::AnyElement render_toolbar(Sevo& sv, const ActiveCall& call, bool full, gui::Window& window,
                               gui::Context<Sevo>& cx) {
    // Turns the viewport's width into unscaled units, so the limits below hold at any interface
    // scale. The scale is a percentage: 1500 wide at 150 gives 1000, which is narrow but not
    // compact. The lower bound of 1 prevents a division by zero.
    const float width = window.viewport_size().width * 100 / float(std::max(style::scale, 1u));
    // Compact drops whole buttons, narrow drops just their labels. As 760 is below 1040, a compact
    // bar is also narrow.
    const bool compact = full && width < 760;
    const bool narrow = full && width < 1040;
    const std::uint8_t pane = sv.calling.side_pane;
    const gui::WeakEntity<Sevo> weak = cx.weak_entity();
    auto bar = gui::div().id("call-toolbar").flex().flex_row().flex_none().items_center().gap(s(6));
    auto button = [&](const char* id, Icon icon, const char* label, const char* tooltip,
                      bool active) {
        return toolbar_button(id, icon, label, tooltip, active, narrow);
    };
    // Differs from the button helper in that the label doubles as the tooltip and the click
    // handler is built in. It calls the shared button builder directly, so it has to set and clear
    // the narrow flag itself.
    auto pane_button = [&](const char* id, Icon icon, const char* label, std::uint8_t which,
                           bool active) {
        set_narrow_toolbar(narrow);
        kit::Button b = style::call_tool_button(gui::ElementId(id), icon, label, label, active,
                                                act(weak, [which](Sevo& s2, gui::Window&, auto&) {
                                                    toggle_side_pane(s2, which);
                                                }));
        set_narrow_toolbar(false);
        return gui::AnyElement(std::move(b));
    };
    // Pane 0 is the chat and pane 1 the people, the same numbers toggle_side_pane receives.
    if (full && !compact)
        bar.child(pane_button("call-chat", Icon::Chat, "Chat", 0, pane == 0));
    // This button stays in every layout, but it is lit only in the full one.
    bar.child(pane_button("call-people", Icon::Users, "Lidé", 1, full && pane == 1));
    if (!compact) {
        // The label and tooltip name what a click will do, while the lit state shows what holds
        // now: a raised hand lights the button and offers to lower it.
        const bool up = call.hand_up;
        bar.child(gui::AnyElement(
            button("call-hand", Icon::Hand, up ? "Spustit" : "Zvednout",
                   up ? "Spustit ruku" : "Zvednout ruku", up)
                .on_click(act(weak, [](Sevo& s2, gui::Window&, auto&) { toggle_hand(s2); }))));
        bar.child(reaction_picker(weak, sv.calling.reactions_open, narrow));
    }
    const bool speaker = sv.calling.speaker_view == 1, pinned = sv.calling.pinned.has_value();
    if (full && !compact)
        bar.child(with_menu("call-view-menu",
                            button("call-view", Icon::LayoutGrid, "Zobrazení", "Zobrazení", false),
                            [weak, speaker, pinned](kit::PopupMenu& m, gui::Window&, gui::App&) {
                                // The two flags are captured by value, so the menu is built from
                                // the state at this render.
                                layout_menu(speaker, pinned, m, weak);
                            }));
    // Filled by position, so the values must stay in the order of MoreMenuState's fields; several
    // neighbours are booleans, and a swap would compile without complaint.
    const MoreMenuState more{compact,
                             speaker,
                             pinned,
                             call.hand_up,
                             sv.calling.stage_window.has_value(),
                             full,
                             window.is_fullscreen()};
    bar.child(with_menu("call-more-menu", button("call-more", Icon::More, "Více", "Více", false),
                        [weak, more](kit::PopupMenu& m, gui::Window&, gui::App&) {
                            more_menu(more, m, weak);
                        }));
    bar.child(gui::AnyElement(
        gui::div().w(s(1)).h(s(20)).mx(s(4)).flex_none().bg(c(0xE6E6E4))));
    // One helper for the three device switches. The number goes to flip_switch: 0 is the
    // microphone, 1 the camera, 2 screen sharing.
    auto flip = [&](const char* id, Icon icon, const char* tooltip, bool on, std::uint8_t which,
                    const char* label) {
        bar.child(gui::AnyElement(
            button(id, icon, label, tooltip, on)
                .on_click(act(weak, [which](Sevo& s2, gui::Window&, auto&) {
                    (void)flip_switch(s2, which);
                }))));
    };
    // Camera and microphone light up when they are off, since the flags are camera_off and muted;
    // sharing lights up while it is on.
    flip("call-cam", call.camera_off ? Icon::CameraOff : Icon::Video,
         call.camera_off ? "Zapnout kameru" : "Vypnout kameru", call.camera_off, 1, "Kamera");
    flip("call-mute", call.muted ? Icon::MicOff : Icon::Mic,
         call.muted ? "Zapnout mikrofon" : "Ztlumit", call.muted, 0, "Mikrofon");
    flip("call-share", Icon::Screen, call.sharing ? "Ukončit sdílení" : "Sdílet obrazovku",
         call.sharing, 2, "Sdílet");
    bar.child(gui::AnyElement(gui::div().w(s(4)).flex_none()));
    // Comes after a small gap, at the end of the bar and away from the device switches.
    bar.child(leave_control(sv, weak));
    return gui::AnyElement(std::move(bar));
}

} // namespace sevo_app::ui::incall
