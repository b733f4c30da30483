// The mail window's whole view: the ribbon band, the page or panes under it,
// and the status bar.
#include <utility>

#include <gui/div.hpp>
#include <gui/text_element.hpp>
#include <kit/input.hpp>
#include <kit/theme.hpp>

#include "durad_ui/account_page.hpp"
#include "durad_ui/compose.hpp"
#include "durad_ui/menus.hpp"
#include "durad_ui/panes.hpp"
#include "durad_ui/ribbon.hpp"
#include "durad_ui/window.hpp"
#include "look.hpp"
#include "status.hpp"

namespace durad_ui::window {

namespace {

// Below this viewport width the small ribbon buttons drop their labels.
constexpr float kCompactWidth = 1180;

// A handler that runs `f` on the window while it still exists.
template <class A, class F> std::function<void(const A&, gui::Window&, gui::App&)> on(gui::WeakEntity<MailWindow> handle, F f) {
    // The type A just selects the action; its value isn't passed on. Upgrading the weak handle at
    // the time of the call makes a late action do nothing once the window is gone.
    return [handle, f](const A&, gui::Window& w, gui::App& app) {
        if (auto mw = handle.upgrade())
            mw->update(app, [&](MailWindow& m, MailWindow::Cx& cx) { f(m, w, cx); });
    };
}

// Draws the tab bar and, for tabs other than the first, the row of groups under it. Clicking a tab
// stores its index in the window and asks for a redraw, and the next pass through here picks the
// new content.
gui::AnyElement ribbon_band(MailWindow& mw, bool compact, gui::Window& window, MailWindow::Cx& cx) {
    const auto& c = kit::colors(cx.app);
    auto handle = cx.weak_entity();
    auto tabs = gui::div().flex_row();
    look::pad_x(tabs, 0.5f);
    // The handler holds a weak handle so that the window's own elements don't keep it alive.
    tabs.child(ribbon::tabs(mw.ribbon_tab, [handle](std::size_t i, gui::Window&, gui::App& app) {
        if (auto w = handle.upgrade())
            w->update(app, [&](MailWindow& m, MailWindow::Cx& wcx) {
                m.ribbon_tab = i;
                // Without this the index would change but the ribbon would go on showing the old
                // tab.
                wcx.notify();
            });
    }));
    auto band = gui::div().flex_col().flex_none().border_b(1).border_color(kit::col(c.border)).child(std::move(tabs));
    // "Soubor" has no buttons: the band ends after the tabs, and render() shows the account page
    // below in place of the panes.
    if (mw.ribbon_tab == 0)
        return band;
    gui::AnyElement content;
    // The numbers follow the order in ribbon::tab_labels(): 1 is "Domů", 2 "Odeslat a přijmout", 3
    // "Složka", and 4, "Zobrazení", falls to the default. A change in that order has to be
    // repeated here and in the two tests against 0.
    switch (mw.ribbon_tab) {
    case 1: content = home_ribbon(mw, compact, window, cx); break;
    case 2:
        content = ribbon::send_receive_tab(
            compact,
            [handle](gui::Window&, gui::App& app) {
                if (auto w = handle.upgrade())
                    w->read(app).send_receive(app);
            },
            cx.app);
        break;
    case 3: content = ribbon::folder_tab(compact, cx.app); break;
    default: content = ribbon::view_tab(compact, cx.app); break;
    }
    // The height is the same for every tab with content, so the panes below don't jump when the
    // user switches between them.
    auto row = gui::div().id("ribbon-content").flex_row().h(88).child(std::move(content));
    look::pad_x(row, 0.25f);
    return std::move(band).child(std::move(row));
}

// Shows the message counts on the left and the sync and link texts on the right. A count that is
// absent, or an empty sync text, adds no element, so it leaves no extra gap; the link text is
// added in all cases.
gui::AnyElement status_bar(const MailWindow& mw, gui::App& app) {
    const auto& c = kit::colors(app);
    StatusTexts texts = status_texts(mw, app);
    auto bar = gui::div()
                   .id("status-bar")
                   .flex_row()
                   .flex_none()
                   .items_center()
                   .h(24)
                   .gap(gui::rems(1))
                   .border_t(1)
                   .border_color(kit::col(c.status_bar_border))
                   .bg(kit::col(c.status_bar))
                   .text_color(kit::col(c.muted_foreground))
                   .text_size(gui::rems(0.75f));
    look::pad_x(bar, 0.75f);
    if (texts.total)
        bar.child(gui::div().id("status-total").child(gui::text(*texts.total)));
    if (texts.unread)
        bar.child(gui::div().id("status-unread").child(gui::text(*texts.unread)));
    // An empty element that takes up the spare width and so pushes what follows to the right edge.
    bar.child(gui::div().flex_1());
    if (!texts.sync.empty())
        bar.child(gui::div().id("status-sync").child(gui::text(texts.sync)));
    bar.child(gui::div().id("status-link").child(gui::text(texts.link)));
    return bar;
}

} // namespace

// Builds the whole view anew from the window's state and ties the named actions to its methods.
// Ribbon buttons made by acting() carry these same action types, so a command has its effect
// defined in one place.
gui::AnyElement MailWindow::render(gui::Window& window, Cx& cx) {
    const auto& c = kit::colors(cx.app);
    // The comparison is strict: at a width of exactly 1180 the small buttons keep their labels, at
    // 1179 they lose them.
    const bool compact = window.viewport_size().width < kCompactWidth;
    auto handle = cx.weak_entity();
    auto root = gui::div()
                    .id("mail-window")
                    .flex_col()
                    .size_full()
                    .bg(kit::col(c.background))
                    .text_color(kit::col(c.foreground))
                    .key_context(kWindowContext)
                    .track_focus(focus);
    // Both directions share one function, with a step of 1 for the next message and -1 for the
    // previous one.
    root.on_action<NextMessage>(
            on<NextMessage>(handle, [](MailWindow& m, gui::Window&, Cx& wcx) { on_open_selected(m, 1, wcx); }))
        .on_action<PreviousMessage>(
            on<PreviousMessage>(handle, [](MailWindow& m, gui::Window&, Cx& wcx) { on_open_selected(m, -1, wcx); }))
        .on_action<GoToInbox>(on<GoToInbox>(handle, [](MailWindow& m, gui::Window&, Cx& wcx) { m.go_to_inbox(wcx); }))
        .on_action<FindMail>(on<FindMail>(handle, [](MailWindow& m, gui::Window& w, Cx& wcx) {
            // Focus belongs to the search input's own state, so it is set through an update of
            // that entity, which needs the window as well.
            m.search.update(wcx.app, [&w](kit::InputState& s, gui::Context<kit::InputState>& sc) { s.focus(w, sc); });
        }))
        .on_action<SendReceive>(
            on<SendReceive>(handle, [](MailWindow& m, gui::Window&, Cx& wcx) { m.send_receive(wcx.app); }));
    // The message commands.
    root.on_action<NewMail>(on<NewMail>(handle, [](MailWindow& m, gui::Window&, Cx& wcx) { m.new_mail(wcx); }))
        .on_action<Reply>(on<Reply>(handle, [](MailWindow& m, gui::Window&, Cx& wcx) {
            // Reply, reply to all and forward take the same path and differ just in the kind. They
            // start from the message in view, which is why the ribbon enables them by the reading
            // pane.
            compose::open_from_view(m, compose::Kind::Reply, wcx.app);
        }))
        .on_action<ReplyAll>(on<ReplyAll>(handle, [](MailWindow& m, gui::Window&, Cx& wcx) {
            compose::open_from_view(m, compose::Kind::ReplyAll, wcx.app);
        }))
        .on_action<Forward>(on<Forward>(handle, [](MailWindow& m, gui::Window&, Cx& wcx) {
            compose::open_from_view(m, compose::Kind::Forward, wcx.app);
        }))
        .on_action<Delete>(on<Delete>(handle, [](MailWindow& m, gui::Window& w, Cx& wcx) { m.delete_selected(w, wcx); }))
        .on_action<Archive>(on<Archive>(handle, [](MailWindow& m, gui::Window&, Cx& wcx) { m.archive_selected(wcx); }))
        .on_action<ToggleRead>(on<ToggleRead>(handle, [](MailWindow& m, gui::Window&, Cx& wcx) {
            // The read commands work on the one "$seen" keyword: toggling flips it, marking as
            // read sets it and marking as unread clears it. The "Domů" tab reads the same keyword
            // for its icon, so the spelling has to match there.
            on_label_selected(m, "$seen", LabelMode::Toggle, wcx);
        }))
        .on_action<MarkRead>(on<MarkRead>(handle, [](MailWindow& m, gui::Window&, Cx& wcx) {
            on_label_selected(m, "$seen", LabelMode::Set, wcx);
        }))
        .on_action<MarkUnread>(on<MarkUnread>(handle, [](MailWindow& m, gui::Window&, Cx& wcx) {
            on_label_selected(m, "$seen", LabelMode::Clear, wcx);
        }))
        .on_action<ToggleFlag>(on<ToggleFlag>(handle, [](MailWindow& m, gui::Window&, Cx& wcx) {
            on_label_selected(m, "$flagged", LabelMode::Toggle, wcx);
        }));

    // The body takes the height between ribbon and status bar. The zero minimum lets it shrink
    // below the height of its content; otherwise long content could push the status bar out of the
    // window.
    auto body = gui::div().flex_col().flex_1().min_h(0);
    // This has to agree with the early return in ribbon_band(), which leaves out the button row
    // for the same tab.
    if (ribbon_tab == 0)
        body.child(account_page(*this, window, cx));
    else
        body.child(render_panes(*this, window, cx));
    // The children are stacked in this order from top to bottom.
    return std::move(root)
        .child(ribbon_band(*this, compact, window, cx))
        .child(std::move(body))
        .child(status_bar(*this, cx.app));
}

} // namespace durad_ui::window
