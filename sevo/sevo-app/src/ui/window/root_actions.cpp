// The main window's action listeners, the Escape cascade, the finder and
// find bar, formatting, and the zoom steps.
#include "root.hpp"

#include "core_clients/utf8.hpp"
#include "sevo_app/actions.hpp"
#include "sevo_app/hlaseni/dialog.hpp"
#include "sevo_app/ui/state/composer_steps.hpp"
#include "sevo_app/ui/home/actions.hpp"
#include "sevo_app/ui/incall/call.hpp"
#include "sevo_app/ui/incall/menus.hpp"
#include "sevo_app/ui/overlay/drive_name.hpp"
#include "sevo_app/ui/overlay/tabs.hpp"
#include "sevo_app/ui/settings/devices.hpp"
#include "sevo_app/ui/settings/settings.hpp"
#include "sevo_app/ui/window/root_listeners.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "gui/div.hpp"
#include "gui/window.hpp"

#include <chrono>

namespace sevo_app::ui {

namespace {

using Handler = void (*)(Sevo&, gui::Window&, gui::Context<Sevo>&);

// The listener holds a weak handle, so it does not keep the entity alive, and the result of the
// update is dropped. `Handler` is a plain function pointer, so a lambda passed here must capture
// nothing; values such as a format number or a step travel as template arguments instead.
template <class A> void listen(gui::Div& root, const gui::WeakEntity<Sevo>& weak, Handler f) {
    root.on_action<A>([weak, f](const A&, gui::Window& window, gui::App& app) {
        (void)weak.update(app, [&](Sevo& s, gui::Context<Sevo>& cx) { f(s, window, cx); });
    });
}

// While a completion list is open, the key takes the chosen entry and sends nothing; only a press
// with no list open sends.
void send(Sevo& s, gui::Window& window, gui::Context<Sevo>& cx) {
    if (s.composing.completion) {
        s.accept_completion(cx);
        return;
    }
    s.send(window.focused_handle(), cx);
}

void hit(Sevo& s, gui::Context<Sevo>& cx, int step) {
    if (!s.composing.completion)
        return;
    const std::size_t n = s.composing.completion->entries.size();
    // A step up adds n - 1 instead of taking 1 away, since the sum is unsigned: with 5 entries, 0
    // goes up to (0 + 4) % 5 = 4, and 4 goes down to (4 + 1) % 5 = 0. An empty list skips the
    // step, as % 0 is undefined.
    if (n > 0)
        s.composing.completion->selected =
            (s.composing.completion->selected + (step > 0 ? 1 : n - 1)) % n;
    cx.notify();
}

void mark_unread(Sevo& s, gui::Window&, gui::Context<Sevo>& cx) {
    if (!s.nav.thread)
        return;
    // The message singled out in the thread wins; without one it is the thread's last. An empty
    // thread gives nothing to mark and stays open.
    std::optional<std::int64_t> message = s.nav.thread_message;
    if (!message && !s.nav.thread->messages.empty())
        message = s.nav.thread->messages.back().id;
    if (!message)
        return;
    // The id was copied out above, so the thread can be closed here. The mark is queued before the
    // inbox reload, so the list is not asked for ahead of the change.
    s.queue(net::Request::MarkMessageUnread{*message});
    s.nav.thread.reset();
    s.queue(net::Request::LoadInbox{});
    cx.notify();
}

// Asks again for what is on screen: the user and the inbox every time, a space's threads and
// conversation only while a space is the pane shown, and the open thread if there is one.
void refresh(Sevo& s, gui::Window&, gui::Context<Sevo>& cx) {
    s.queue(net::Request::LoadMe{});
    s.queue(net::Request::LoadInbox{});
    if (s.nav.pane.kind == PaneKind::Space) {
        s.queue(net::Request::LoadSpaceThreads{s.nav.pane.id});
        s.load_conversation(s.nav.pane.id);
    }
    if (s.nav.thread)
        s.queue(net::Request::LoadThread{s.nav.thread->id});
    cx.notify();
}

// `style::scale` is set first because the next zoom step counts from it; the preferences are saved
// last, once the new scale is in force.
void zoom_to(Sevo& s, gui::Window& window, gui::Context<Sevo>& cx, std::uint32_t scale) {
    style::scale = scale;
    cx.app.set_ui_scale(float(scale));
    cx.notify();
    Sevo::save_prefs(s.session.who, s.current_prefs(&window));
}

// `N` counts from 0, so `Domain1` is wired to `domain<0>`.
template <std::size_t N> void domain(Sevo& s, gui::Window&, gui::Context<Sevo>& cx) {
    s.go_domain(N);
    cx.notify();
}

template <int F> void format(Sevo& s, gui::Window& w, gui::Context<Sevo>& cx) {
    s.apply_format(F, w, cx);
}

// The picture viewer's arrows wrap at both ends.
template <int Step> void viewer_step(Sevo& s, gui::Window&, gui::Context<Sevo>& cx) {
    if (s.step_viewer(Step))
        cx.notify();
}

// A media switch of the running call: the switch flips first and the
// worker gets its new value, so both always agree.
template <std::uint8_t Command> void call_switch(Sevo& s, gui::Window&, gui::Context<Sevo>& cx) {
    if (incall::flip_switch(s, Command))
        cx.notify();
}

// The keys act only on a running call, as the toolbar's controls do.
void call_hand(Sevo& s, gui::Window&, gui::Context<Sevo>& cx) {
    if (!incall::in_call(s))
        return;
    incall::toggle_hand(s);
    cx.notify();
}

void call_leave(Sevo& s, gui::Window& window, gui::Context<Sevo>& cx) {
    if (incall::in_call(s))
        incall::leave_and_collapse(s, window, cx);
}

void start_thread(Sevo& s, gui::Window& w, gui::Context<Sevo>& cx) {
    s.submit_name_dialog(w, cx);
}

void find(Sevo& s, gui::Window& w, gui::Context<Sevo>& cx) {
    s.open_find_bar(w, cx);
}

// Declared without a body: only the five actions specialised below can go through
// `attach_listener`. Another one does not build until it has a specialisation here, and other
// files need an instantiation further down as well.
template <class A> Handler handler_of();
template <> Handler handler_of<sevo::Escape>() { return &on_escape; }
template <> Handler handler_of<sevo::Find>() { return &find; }
template <> Handler handler_of<sevo::StartThread>() { return &start_thread; }
template <> Handler handler_of<sevo::ViewerNext>() { return &viewer_step<1>; }
template <> Handler handler_of<sevo::ViewerPrev>() { return &viewer_step<-1>; }

} // namespace

// Gives the first step above `s`, so a scale between two steps lands on one: 100 gives 110, 95
// gives 100. From 125 up the answer is 150, the ceiling.
std::uint32_t zoom_in(std::uint32_t s) {
    for (std::uint32_t step : {80u, 90u, 100u, 110u, 125u})
        if (s < step)
            return step;
    return 150;
}

// Searches from the top down for the first step below `s`: 150 gives 125, and both 100 and 95 give
// 90. Anything up to 90 gives 80, the floor.
std::uint32_t zoom_out(std::uint32_t s) {
    for (std::uint32_t step : {150u, 125u, 110u, 100u, 90u})
        if (s > step)
            return step;
    return 80;
}

// Each block closes one thing and returns, so the order of the blocks is the order of closing, and
// a new layer has to go in at its own depth. Steps that call `focus_root` move the keyboard to
// `home_focus`, so that later keys do not go to a field that has just closed.
void on_escape(Sevo& s, gui::Window& window, gui::Context<Sevo>& cx) {
    // These two pending choices are dropped on every press, whatever else it closes; they do not
    // count as the one thing peeled off.
    s.view_state.forward_pending.reset();
    s.view_state.group_picks.reset();
    auto done = [&] { cx.notify(); };
    auto focus_root = [&] { window.focus(s.home_focus(cx.app)); };
    if (s.view_state.viewer) {
        s.close_viewer(cx);
        return focus_root();
    }
    if (s.view_state.message_history) {
        s.view_state.message_history.reset();
        return done();
    }
    if (s.nav.find_open) {
        home::close_find_bar(s, cx.app);
        focus_root();
        return done();
    }
    if (s.calling.stage_expanded) {
        s.calling.stage_expanded = false;
        // Fullscreen ends with the expanded stage, but only if the window is in it: the call is a
        // toggle and would otherwise switch it on.
        if (window.is_fullscreen())
            window.toggle_fullscreen();
        return done();
    }
    // The palette lies over everything, a composer's completion list too:
    // Escape closes what is on top first.
    if (s.nav.overlay && s.nav.overlay->kind == OverlayKind::Palette) {
        s.nav.overlay.reset();
        s.view_state.palette_list = false;
        focus_root();
        return done();
    }
    // Only the list goes here; a quote under it needs a further press.
    if (s.composing.completion) {
        s.composing.completion.reset();
        return done();
    }
    if (s.composing.quote) {
        s.composing.quote.reset();
        return done();
    }
    // A chat's reply target is the quote of the space composer by another
    // road: Escape drops it at the quote's step, as nothing else would short
    // of a send.
    if (s.view_state.post_quote || s.conversation_view.reply_target) {
        s.view_state.post_quote.reset();
        s.conversation_view.reply_target.reset();
        return done();
    }
    // Overlays other than the palette come this late, so a quote or a reply target is dropped
    // before them.
    if (s.nav.overlay) {
        s.nav.overlay.reset();
        return done();
    }
    if (s.nav.editing_slot != ComposerSlot::None) {
        s.leave_editing(cx.app);
        return done();
    }
    if (s.nav.place) {
        s.close_place();
        focus_root();
        return done();
    }
    if (s.nav.new_post_open) {
        s.nav.new_post_open = false;
        focus_root();
        return done();
    }
    // These three dialogs and the title form below share the Title field, so it is emptied with
    // them; text typed for one would otherwise turn up in the next. The first one open in this
    // order closes, and the others wait for another press.
    for (auto* dialog :
         {&s.view_state.new_channel_for, &s.view_state.new_team_in, &s.view_state.rename_team})
        if (*dialog) {
            dialog->reset();
            s.set_field(FieldId::Title, {}, cx.app);
            focus_root();
            return done();
        }
    if (s.view_state.title_form_for) {
        s.view_state.title_form_for.reset();
        s.set_field(FieldId::Title, {}, cx.app);
        focus_root();
        return done();
    }
    // A finder holding only white space does not count and falls through to the thread step.
    // Clearing a real search goes back to the pane on top of the back stack; if the stack is empty
    // or its top is the inbox or a search, the current section is set again instead. The entry is
    // read, not popped.
    const std::string finder = s.field_text(FieldId::Finder, cx.app);
    if (!core_clients::trim_space(finder).empty()) {
        s.set_field(FieldId::Finder, {}, cx.app);
        if (!s.nav.back_stack.empty() && s.nav.back_stack.back().kind != PaneKind::Inbox &&
            s.nav.back_stack.back().kind != PaneKind::Search)
            s.nav.pane = s.nav.back_stack.back();
        else
            s.set_section(s.nav.section);
        focus_root();
        return done();
    }
    // The last step closes the open thread, and only in a space; in any other pane the press just
    // redraws.
    if (s.nav.pane.kind == PaneKind::Space)
        s.nav.thread.reset();
    done();
}

// Lets another view hang one of the shared actions on an element of its own, with the same handler
// the root uses.
template <class A> void attach_listener(gui::Div& element, const gui::WeakEntity<Sevo>& weak) {
    listen<A>(element, weak, handler_of<A>());
}
// The template's body is in this source file, so other files can link only to the instances named
// here.
template void attach_listener<sevo::Escape>(gui::Div&, const gui::WeakEntity<Sevo>&);
template void attach_listener<sevo::Find>(gui::Div&, const gui::WeakEntity<Sevo>&);
template void attach_listener<sevo::StartThread>(gui::Div&, const gui::WeakEntity<Sevo>&);
template void attach_listener<sevo::ViewerNext>(gui::Div&, const gui::WeakEntity<Sevo>&);
template void attach_listener<sevo::ViewerPrev>(gui::Div&, const gui::WeakEntity<Sevo>&);

// The places strip and the calendar bar attach Escape and Find of their own
// as well (`attach_listener`): the first listener an action bubbles to takes
// it and stops it, so the root's runs only for what reaches it.
gui::Div& with_root_actions(gui::Div& root, const gui::WeakEntity<Sevo>& weak) {
    using namespace sevo_app::sevo;
    // `Send` is the action type from the namespace opened above and `send` the handler in this
    // file; the two differ only in case.
    listen<Send>(root, weak, &send);
    attach_listener<StartThread>(root, weak);
    attach_listener<Escape>(root, weak);
    listen<FocusFinder>(root, weak, [](Sevo& s, gui::Window& w, gui::Context<Sevo>& cx) {
        s.focus_finder(w, cx.app);
    });
    // The numbers are the commands `incall::flip_switch` takes: 0 for mute, 1 for the camera, 2
    // for sharing.
    listen<CallMute>(root, weak, &call_switch<0>);
    listen<CallCamera>(root, weak, &call_switch<1>);
    listen<CallShare>(root, weak, &call_switch<2>);
    listen<CallHand>(root, weak, &call_hand);
    listen<CallLeave>(root, weak, &call_leave);
    listen<Refresh>(root, weak, &refresh);
    listen<NewThread>(root, weak, [](Sevo& s, gui::Window& w, gui::Context<Sevo>& cx) {
        s.new_thread(&w);
        cx.notify();
    });
    // The numbers go to `apply_format` as they are and do not follow the order of the lines: Fence
    // is 7 and Link 8, ahead of Quote at 4. Keep each pair together when moving a line.
    listen<Bold>(root, weak, &format<0>);
    listen<Italic>(root, weak, &format<1>);
    listen<Strike>(root, weak, &format<2>);
    listen<Code>(root, weak, &format<3>);
    listen<Fence>(root, weak, &format<7>);
    listen<Link>(root, weak, &format<8>);
    listen<Quote>(root, weak, &format<4>);
    listen<Bullet>(root, weak, &format<5>);
    listen<Numbered>(root, weak, &format<6>);
    listen<HitUp>(root, weak, [](Sevo& s, gui::Window&, gui::Context<Sevo>& cx) { hit(s, cx, -1); });
    listen<HitDown>(root, weak, [](Sevo& s, gui::Window&, gui::Context<Sevo>& cx) { hit(s, cx, 1); });
    // The three row actions share `step_row`: 1 for the next row, -1 for the previous one, and 0
    // from `OpenRow`.
    listen<NextRow>(root, weak, [](Sevo& s, gui::Window& w, gui::Context<Sevo>& cx) {
        s.step_row(1, &w);
        cx.notify();
    });
    listen<PrevRow>(root, weak, [](Sevo& s, gui::Window& w, gui::Context<Sevo>& cx) {
        s.step_row(-1, &w);
        cx.notify();
    });
    listen<OpenRow>(root, weak, [](Sevo& s, gui::Window& w, gui::Context<Sevo>& cx) {
        s.step_row(0, &w);
        cx.notify();
    });
    listen<NextSpace>(root, weak, [](Sevo& s, gui::Window&, gui::Context<Sevo>& cx) {
        s.step_space(1, cx);
    });
    listen<PrevSpace>(root, weak, [](Sevo& s, gui::Window&, gui::Context<Sevo>& cx) {
        s.step_space(-1, cx);
    });
    listen<GoInbox>(root, weak, [](Sevo& s, gui::Window&, gui::Context<Sevo>& cx) {
        // Only the pane changes here; an open thread stays set.
        s.nav.pane = {PaneKind::Inbox, 0};
        s.queue(net::Request::LoadInbox{});
        cx.notify();
    });
    listen<GoBack>(root, weak, [](Sevo& s, gui::Window&, gui::Context<Sevo>& cx) {
        s.go_history(false);
        cx.notify();
    });
    listen<GoForward>(root, weak, [](Sevo& s, gui::Window&, gui::Context<Sevo>& cx) {
        s.go_history(true);
        cx.notify();
    });
    listen<GoSaved>(root, weak, [](Sevo& s, gui::Window&, gui::Context<Sevo>& cx) {
        s.nav.pane = {PaneKind::Saved, 0};
        s.queue(net::Request::LoadSaved{});
        cx.notify();
    });
    listen<Palette>(root, weak, [](Sevo& s, gui::Window&, gui::Context<Sevo>& cx) {
        // There is one slot for overlays, so the palette replaces whichever is open.
        s.nav.overlay = Overlay{OverlayKind::Palette};
        s.view_state.palette_list = false;
        cx.notify();
    });
    listen<Keys>(root, weak, [](Sevo& s, gui::Window&, gui::Context<Sevo>& cx) {
        // The same key opens and closes this overlay; pressed over another one, it takes that
        // one's place.
        if (s.nav.overlay && s.nav.overlay->kind == OverlayKind::Keys)
            s.nav.overlay.reset();
        else
            s.nav.overlay = Overlay{OverlayKind::Keys};
        cx.notify();
    });
    listen<ReportProblem>(root, weak, [](Sevo& s, gui::Window& w, gui::Context<Sevo>& cx) {
        // The view is described now, while it stands as the user left it; it may have changed by
        // the time the timer fires.
        s.describe_view(cx);
        // The form opens a moment later, once the window has drawn itself
        // without the overlay just closed: its picture shows what lies under.
        const gui::WindowId id = w.id();
        // The window and the entity can both be gone when the timer fires, so the callback holds
        // the window's id and a weak handle instead of references, and drops the results of both
        // updates.
        cx.app
            .timer(std::chrono::milliseconds(200),
                   [id, main = cx.weak_entity()](gui::App& app) {
                       (void)app.update_window(id, [&](gui::Window& win, gui::App& a) {
                           (void)main.update(a, [&](Sevo& sv, gui::Context<Sevo>& c) {
                               hlaseni::open_report(sv, win, c.app);
                               c.notify();
                           });
                       });
                   })
            .detach();
    });
    listen<MarkUnread>(root, weak, &mark_unread);
    listen<Domain1>(root, weak, &domain<0>);
    listen<Domain2>(root, weak, &domain<1>);
    listen<Domain3>(root, weak, &domain<2>);
    listen<Domain4>(root, weak, &domain<3>);
    listen<Domain5>(root, weak, &domain<4>);
    listen<OpenSettings>(root, weak, [](Sevo& s, gui::Window&, gui::Context<Sevo>& cx) {
        s.open_settings(0, cx);
    });
    listen<ZoomIn>(root, weak, [](Sevo& s, gui::Window& w, gui::Context<Sevo>& cx) {
        // Counts from the scale now in force, so repeated presses walk the steps: 100, 110, 125,
        // 150, and then stay there.
        zoom_to(s, w, cx, zoom_in(style::scale));
    });
    listen<ZoomOut>(root, weak, [](Sevo& s, gui::Window& w, gui::Context<Sevo>& cx) {
        zoom_to(s, w, cx, zoom_out(style::scale));
    });
    listen<ZoomReset>(root, weak, [](Sevo& s, gui::Window& w, gui::Context<Sevo>& cx) {
        zoom_to(s, w, cx, 100);
    });
    listen<SendNow>(root, weak, [](Sevo& s, gui::Window& w, gui::Context<Sevo>& cx) {
        // Acts only with the `ctrl_enter` setting on. It does not pass through the completion
        // check in `send`, so an open list does not hold the message back.
        if (s.local.ctrl_enter)
            s.send(w.focused_handle(), cx);
    });
    attach_listener<Find>(root, weak);
    listen<FindNext>(root, weak, [](Sevo& s, gui::Window&, gui::Context<Sevo>& cx) {
        s.find_step(1, cx);
    });
    listen<FindPrev>(root, weak, [](Sevo& s, gui::Window&, gui::Context<Sevo>& cx) {
        s.find_step(-1, cx);
    });
    return root;
}

} // namespace sevo_app::ui
