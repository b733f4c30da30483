// Every frame of the main window: the state derived from the entity brought
// up to date (modal layer, history, drafts on a pane change, title, badge,
// window observers), then the root element with its regions.
#include "regions.hpp"
#include "root.hpp"

#include "core_kit/theme.hpp"
#include "gui/div.hpp"
#include "gui/window.hpp"
#include "sevo_app/macos.hpp"
#include "sevo_app/ui/chat/pane.hpp"
#include "sevo_app/ui/devices/devices.hpp"
#include "sevo_app/ui/incall/call.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/state/outbox.hpp"
#include "sevo_app/ui/state/composer_steps.hpp"
#include "sevo_app/ui/viewer/viewer.hpp"
#include "sevo_app/ui/window/focus.hpp"

#include <kit/dialog.hpp>
#include <kit/theme.hpp>

#include <cmath>
#include <memory>
#include <optional>
#include <utility>

namespace sevo_app::ui {

namespace {

// The banner comes and goes under the top bar by itself, and everything
// below it moves by its height: what lay under the pointer is no longer
// what the user aimed at. The first press there, before the pointer moves
// away, is taken by the window, so that a click meant for the banner's
// close button does not land on the control that moved in, nor a click
// meant for the page on the banner that came.
struct MovedUnderPointer {
    bool banner = false;
    std::optional<gui::Point> at;
};
struct BannerShift {
    std::shared_ptr<MovedUnderPointer> state = std::make_shared<MovedUnderPointer>();
};
// How far the pointer may move and still aim where it did.
constexpr float kSamePlace = 4;

bool near(gui::Point a, gui::Point b) {
    return std::abs(a.x - b.x) <= kSamePlace && std::abs(a.y - b.y) <= kSamePlace;
}

void note_banner(MovedUnderPointer& m, bool banner, gui::Point pointer) {
    // The top bar above the banner stays where it is.
    if (m.banner != banner && pointer.y > style::s(40))
        m.at = pointer;
    m.banner = banner;
}

} // namespace

void modal_focus_update(gui::WindowId id, ModalState state, gui::App& app) {
    gui::Window* window = app.window(id);
    if (!window)
        return;
    auto holder = std::static_pointer_cast<gui::Entity<Sevo>>(window->root_holder());
    if (!holder)
        return;
    const auto entity = *holder;
    if (state == ModalState::Closed) {
        if (kit::dialog_count(*window, app) > 0)
            kit::close_dialog(*window, app);
        // The layer hands the focus back to what had it; with nothing to
        // take it, the main view does.
        if (!window->focused())
            window->focus(entity.read(app).home_focus(app));
        return;
    }
    // The overlay layer draws the whole card afresh each frame, so a dialog
    // that changes its title, width or height is framed as it now stands.
    kit::DialogOptions options;
    options.bare = true;
    auto weak = entity.downgrade();
    options.content = [](gui::Window& w, gui::App& a) -> gui::AnyElement {
        if (auto content = regions::build_overlay_dialog(w, a))
            return std::move(*content);
        return gui::AnyElement(gui::div());
    };
    // The kit's Escape ends the overlay too, with what belonged to it: a
    // forward or completion list in hand, the naming dialog with its field;
    // the main view takes the focus.
    options.on_close = [weak](gui::Window& w, gui::App& a) {
        (void)weak.update(a, [&w](Sevo& s, gui::Context<Sevo>& cx) {
            s.window_sync.pending_focus = false;
            s.view_state.forward_pending.reset();
            s.composing.completion.reset();
            bool named = false;
            for (auto* mode : {&s.view_state.new_channel_for, &s.view_state.new_team_in,
                               &s.view_state.rename_team})
                named = std::exchange(*mode, std::nullopt).has_value() || named;
            if (named)
                s.set_field(FieldId::Title, {}, cx.app);
            if (s.nav.overlay && !s.nav.overlay->is_panel())
                s.nav.overlay.reset();
            s.photo_edit.photo.reset();
            s.report.screenshot.reset();
            s.window_sync.modal_state = ModalState::Closed;
            // The layer has given the keyboard back to what had it; with
            // nothing to take it, the main view does.
            if (!w.focused())
                w.focus(s.home_focus(cx.app));
            cx.notify();
        });
    };
    kit::open_dialog(*window, app, std::move(options));
    // The dialog gives the focus to its first control once drawn; the field
    // it starts in takes it from there, as soon as a frame has drawn it.
    if (entity.read(app).window_sync.pending_focus)
        focus_dialog_field(*window, weak, 4);
}

namespace {

// What each frame brings up to date before the root element is built.
void sync_frame(Sevo& s, gui::Window& window, gui::Context<Sevo>& cx) {
    // 1. Composers and theme.
    for (ComposerSlot slot : {ComposerSlot::Conversation, ComposerSlot::Thread, ComposerSlot::Notes,
                              ComposerSlot::SpaceChat})
        steps::set_completion_owner(s.composer(slot),
                                    s.composing.completion && slot == s.composing.completion_owner,
                                    cx.app);
    kit::sync_theme(cx.app);

    // 2. The modal layer follows the overlay, after this frame.
    const int shown = dialog_shown(s);
    const ModalState modal = shown >= 0 ? ModalState::Open : ModalState::Closed;
    if (modal != s.window_sync.modal_state) {
        s.window_sync.modal_state = modal;
        s.window_sync.pending_focus = modal == ModalState::Open && dialog_starts_in_field(s);
        const gui::WindowId id = window.id();
        cx.app.defer([id, modal](gui::App& app) { modal_focus_update(id, modal, app); });
    } else if (modal == ModalState::Open && shown != s.window_sync.dialog_seen) {
        // One dialog in another's place, in the same open layer.
        s.window_sync.pending_focus = dialog_starts_in_field(s);
        if (s.window_sync.pending_focus)
            focus_dialog_field(window, cx.weak_entity(), 4);
    }
    s.window_sync.dialog_seen = shown;
    follow_layers(s, window, cx.app);
    // The people picked for a new group chat live as long as its dialog,
    // however that closed (Escape, a click beside it, another dialog): the
    // side list then opens a person's chat again.
    if (s.view_state.group_picks &&
        !(s.nav.overlay && s.nav.overlay->kind == OverlayKind::NewGroupChat))
        s.view_state.group_picks.reset();

    // 3. The window, known from the first frame.
    if (!s.window_sync.window_id)
        s.window_sync.window_id = window.id();

    // 4. The device views' lists and workers.
    devices::sync_device_views(s, cx);
    s.sync_device_workers(cx);

    // 5. A new pane: drafts of the space left, the draft of the space
    // entered (unless a reply has followed the change before this frame).
    s.follow_pane(cx.app);
    if (std::exchange(s.window_sync.focus_composer, false)) {
        // Once this frame has drawn the composer: a focus on nothing
        // drawn would leave the window's keys no way to its listeners.
        const gui::FocusHandle target = s.composer_focus(ComposerSlot::Thread, cx.app);
        window.on_next_frame([target](gui::Window& w, gui::App&) {
            if (w.drew_focusable(target))
                w.focus(target);
        });
    }

    // 6. History: one step per change of pane between frames.
    if (!s.nav.pane.same(s.nav.last_pane)) {
        s.nav.back_stack.push_back(s.nav.last_pane);
        s.nav.last_pane = s.nav.pane;
        s.nav.forward_stack.clear();
        const gui::WindowId id = window.id();
        cx.defer([id](Sevo& s, gui::Context<Sevo>& c) {
            if (gui::Window* w = c.app.window(id))
                keep_focus(s, *w, s.field(FieldId::Finder).read(c.app).focus, c.app);
        });
    }

    // The messages and draft saves the server has not taken, on disk as
    // soon as a frame follows their change: neither a quit nor a crash
    // loses them. A session the server ended wrote its own last.
    if (!s.session.signed_out)
        keep_outbox(s);

    // 7. Title and 8. badge.
    const std::uint64_t n = s.loaded.activity_unread + s.unread_direct_count();
    std::string title = n > 0 ? "(" + std::to_string(n) + ") " + s.session.who + " | sevo"
                              : s.session.who + " | sevo";
    if (title != s.window_sync.last_title) {
        window.set_title(title);
        s.window_sync.last_title = std::move(title);
    }
    s.refresh_badge();

    // 9. Window state.
    s.window_sync.window_active = window.is_active();
    if (!s.window_sync.activation_sub) {
        auto weak = cx.weak_entity();
        s.window_sync.activation_sub =
            cx.app.observe_window_activation(window.id(), [weak](bool active, gui::App& a) {
                (void)weak.update(a, [&](Sevo& s, gui::Context<Sevo>& c) {
                    s.window_sync.window_active = active;
                    c.notify();
                });
            });
    }
    if (!s.window_sync.appearance_sub) {
        auto weak = cx.weak_entity();
        s.window_sync.appearance_sub =
            cx.app.observe_appearance([weak](gui::Appearance, gui::App& a) {
                (void)weak.update(a, [](Sevo&, gui::Context<Sevo>& c) { c.notify(); });
            });
    }
    // The desktop knows one dark appearance and one light: the dark flag
    // follows it as it is.
    if (s.local.system_theme) {
        const std::uint8_t dark = window.appearance() == gui::Appearance::Dark ? 1 : 0;
        if (core_kit::RAIL[1] != dark)
            core_kit::RAIL[1] = dark;
        // The kit's controls of this frame take the appearance too.
        kit::sync_theme(cx.app);
    }
    // A picture replaced in the image cache needs no release here: the
    // renderer's copy goes with the last holder of the shared image.

    // 10. Keys find the window's listeners along the path of the focused
    // element. A focus this frame leaves undrawn (a field of a view not
    // drawn yet) has no path: the shortcuts would do nothing until a click,
    // so the main view takes the focus back.
    if (const std::optional<std::uint64_t> focused = window.focused())
        window.on_next_frame([focused, home = s.home_focus(cx.app)](gui::Window& w, gui::App&) {
            if (w.focused() == focused && !w.focused_handle())
                w.focus(home);
        });
}

} // namespace

gui::AnyElement render_main_window(Sevo& s, gui::Window& window, gui::Context<Sevo>& cx) {
    sync_frame(s, window, cx);
    window.set_rem_size(16.0f * float(style::scale) / 100.0f);
    const auto weak = cx.weak_entity();

    // The listeners sit on the outermost element, so that the actions reach
    // them from the dialog layer as well.
    auto outer = gui::div().id("sevo-window").size_full().key_context("Sevo");
    with_root_actions(outer, weak);
    outer.on_keystroke_observed([weak](const gui::KeystrokeObservedEvent& e, gui::Window& w, gui::App& app) {
        (void)weak.update(app, [&](Sevo& s, gui::Context<Sevo>&) { note_typing_focus(s, e.keystroke, w); });
    });
    auto root = gui::div()
                    .id("sevo")
                    .flex_col()
                    .size_full()
                    .bg(style::c(0xFFFFFF))
                    .text_color(style::c(0x1D1C1D))
                    .font_family(".SystemUIFont")
                    .text_size(style::s(14))
                    // A peer's word may be of any length (a name, a link, a megabyte without
                    // a space): one longer than its line breaks there rather than leave its
                    // box. The dialogs and menus drawn above take the style from here.
                    .break_long_words();
    const bool banner = s.loaded.error_text || s.calling.call_error ||
                        s.loaded.user_load_failure || !s.loaded.connected;
    const std::shared_ptr<MovedUnderPointer> moved = window.element_state<BannerShift>().state;
    note_banner(*moved, banner, s.view_state.pointer);
    // The pointer is kept as it moves, and a press's position, taken in the
    // capture phase before any element's own click handler opens a popover,
    // is the popovers' anchor: a press that came with no move before it
    // (a touchpad's tap where the pointer was warped) still opens the
    // popover where it landed.
    root.on_mouse_move([weak, moved](const gui::MouseMoveEvent& e, gui::Window&, gui::App& app) {
        if (moved->at && !near(*moved->at, e.position))
            moved->at.reset();
        (void)weak.update(app,
                          [&](Sevo& s, gui::Context<Sevo>&) { s.view_state.pointer = e.position; });
    });
    root.capture_any_mouse_down([weak, moved](const gui::MouseDownEvent& e, gui::Window& w, gui::App& app) {
        (void)weak.update(app,
                          [&](Sevo& s, gui::Context<Sevo>&) { s.view_state.pointer = e.position; });
        if (moved->at && near(*moved->at, e.position))
            w.stop_propagation();
        moved->at.reset();
    });
    root.on_drop<gui::ExternalPaths>(
        [weak](const gui::ExternalPaths& p, gui::Window&, gui::App& app) {
            (void)weak.update(
                app, [&](Sevo& s, gui::Context<Sevo>& c) { regions::drop_files(s, p.paths, c); });
        });

    auto add = [&](gui::Div& to, regions::Region r) {
        if (r)
            to.child(std::move(*r));
    };
    add(root, regions::topbar(s, window, cx));
    // Under the picture viewer the banner and the notice would be hidden by
    // its backdrop: the viewer shows them itself.
    const bool viewing = viewer::shown(s);
    if (banner && !viewing)
        add(root, regions::banner(s, window, cx));
    add(root, regions::call_strip(s, window, cx));
    s.loaded.notice_drawn = false;

    auto main =
        gui::div().id("main-area").flex().flex_grow().min_h(gui::px(0)).track_focus(s.nav.focus);
    if (auto pre = regions::prejoin(s, window, cx)) {
        main.child(std::move(*pre));
    } else if (auto call =
                   s.calling.stage_expanded ? regions::call_screen(s, window, cx) : std::nullopt) {
        main.child(std::move(*call));
    } else {
        // The strip and the chat list wear the design colours through the
        // ordinary theme mapping, so the rail-drawing flag stays down while
        // they are built: only the top bar's buttons are rail-coloured.
        add(main, regions::strip(s, window, cx));
        switch (s.nav.pane.kind) {
        case PaneKind::Inbox:
        case PaneKind::Space:
        case PaneKind::Saved:
            add(main, regions::chat_list(s, window, cx));
            add(main, regions::main_pane(s, window, cx));
            break;
        case PaneKind::Activity:
            add(main, regions::main_pane(s, window, cx));
            break;
        case PaneKind::Team:
            add(main, regions::chat_list(s, window, cx));
            add(main, regions::team_page(s, window, cx));
            break;
        case PaneKind::Search:
            add(main, regions::search(s, window, cx));
            break;
        case PaneKind::Calendar:
            add(main, regions::calendar(s, window, cx));
            break;
        case PaneKind::Mail:
            add(main, regions::mail(s, window, cx));
            break;
        case PaneKind::Files:
            add(main, regions::libraries(s, window, cx));
            break;
        case PaneKind::Calls:
            add(main, regions::calls_list(s, window, cx));
            break;
        }
    }
    root.child(std::move(main));
    // A confirmation ("Odkaz je ve schránce", "Uloženo do Stažených: …")
    // shows where the user is: in the conversation composer when one is
    // drawn, else at the window's foot. It is the conversation pane's notice
    // box, drawn as that box is, its lines alone with no close control: the
    // notice goes when its text does (typing, sending).
    if (s.loaded.notice && !s.loaded.notice_drawn && !viewing)
        root.child(gui::div()
                       .id("window-notice")
                       .flex_none()
                       .px_(style::s(16))
                       .py(style::s(6))
                       .child(chat::notice_box(*s.loaded.notice)));
    if (s.nav.overlay && s.nav.overlay->kind == OverlayKind::Person)
        add(root, regions::person_card(s, window, cx));
    if (s.view_state.message_history)
        add(root, regions::history(s, window, cx));
    add(root, regions::ringing(s, window, cx));
    outer.child(macos::with_menu_bar(gui::AnyElement(std::move(root)), window, cx.app));
    // The picture viewer covers the whole window, its menu bar too.
    if (s.view_state.viewer)
        add(outer, regions::viewer(s, window, cx));
    return gui::AnyElement(std::move(outer));
}

} // namespace sevo_app::ui
