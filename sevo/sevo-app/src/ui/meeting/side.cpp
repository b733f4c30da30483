// The calendar's side panel: the booking form while it is open, else the
// selected item: a team meeting's occurrence (title, time, repeat, space,
// the actions or the cancelled mark, description, participants) or a booked
// meeting.
#include "sevo_app/ui/meeting/calendar.hpp"

#include "sevo_app/ui/chat/message_body.hpp"
#include "sevo_app/ui/meeting/planning.hpp"
#include "sevo_app/ui/shared/message_bits.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/views/icon.hpp"
#include "sevo_core/meeting.hpp"

#include "core_clients/utf8.hpp"
#include "gui/any_element.hpp"
#include "gui/window.hpp"

#include <kit/menu.hpp>

namespace sevo_app::ui::meeting {

// The participants' part of an occurrence's panel (participants.cpp).
void add_participants(const Sevo& sv, const net::Occurrence& o, gui::Div& panel_frame,
                      const gui::WeakEntity<Sevo>& weak);
// A button acting on an occurrence: with the scope menu on a repeating one,
// else acting on the whole series at once.
gui::AnyElement scope_button(kit::Button button, const char* id, const net::Occurrence& o,
                             Action action, const gui::WeakEntity<Sevo>& weak);

namespace {

using style::c;
using style::s;


gui::Div panel_frame(const char* id) {
    return gui::div()
        .id(id)
        .flex_col()
        .flex_none()
        .w(s(330))
        .h_full()
        .overflow_y_scroll()
        .p(s(16))
        .gap(s(8))
        .border_l(1)
        .border_color(c(colour::line));
}

const char* panel_repeat_label(sevo_core::meeting::Repeat::Rule rule) {
    switch (rule) {
    case sevo_core::meeting::Repeat::Daily: return "Denně";
    case sevo_core::meeting::Repeat::Weekdays: return "Každý pracovní den";
    case sevo_core::meeting::Repeat::Weekly: return "Týdně";
    case sevo_core::meeting::Repeat::Monthly: return "Měsíčně";
    default: return nullptr;
    }
}

gui::Div icon_line(views::Icon icon, std::string text, std::uint32_t colour) {
    return gui::div()
        .flex_row()
        .items_center()
        .gap(s(6))
        .text_size(s(12))
        .child(views::icon(icon, colour::grey, 13))
        // A line: a channel's name of any length cut with "…".
        .child(gui::div().flex_shrink().min_w(gui::px(0)).truncate().text_color(c(colour)).child(std::move(text)));
}

kit::Handler panel_click(const gui::WeakEntity<Sevo>& weak,
                     std::function<void(Sevo&, gui::Context<Sevo>&)> step) {
    return [weak, step = std::move(step)](gui::Window&, gui::App& app) {
        (void)weak.update(app, [&](Sevo& s2, gui::Context<Sevo>& cx) {
            step(s2, cx);
            cx.notify();
        });
    };
}

gui::AnyElement occurrence_panel(const Sevo& sv, const net::Occurrence& o,
                                 const gui::WeakEntity<Sevo>& weak) {
    auto panel = panel_frame("sevo-meeting-panel");
    // Three lines at most, cut with "…": a title of any length would push the
    // panel's time, people and buttons out of sight.
    panel.child(gui::div().text_size(s(20)).font_weight(600).line_clamp(3).child(o.title));
    panel.child(gui::div()
                    .text_size(s(14))
                    .text_color(c(colour::grey))
                    .child(meeting_time_text(sv, o.start, o.end, o.all_day)));
    if (const auto rule = sevo_core::meeting::Repeat::parse(o.repeat))
        if (const char* label = panel_repeat_label(rule->rule))
            panel.child(icon_line(views::Icon::Repeat, label, colour::grey));
    if (!o.space_name.empty())
        panel.child(icon_line(views::Icon::Hash, o.space_name, 0x1D1C1D));
    if (o.cancelled) {
        panel.child(gui::div().flex_row().child(gui::div()
                                                    .pt(s(4))
                                                    .pb(s(4))
                                                    .pl(s(8))
                                                    .pr(s(8))
                                                    .rounded(s(999))
                                                    .bg(style::fade(colour::line, 0.7f))
                                                    .text_size(s(12))
                                                    .text_color(c(colour::grey))
                                                    .child(std::string("Zrušeno"))));
    } else {
        auto actions = gui::div().flex_row().flex_wrap().gap(s(4)).pt(s(4));
        if (o.online && o.thread) {
            kit::Button join = style::primary_button("sevo-join", "Připojit se");
            join.on_click(panel_click(weak, [m = o.meeting](Sevo& s2, auto&) { join_meeting(s2, m); }));
            actions.child(gui::AnyElement(std::move(join)));
        }
        if (o.link) {
            kit::Button copy = style::link_button("sevo-copy-link", views::Icon::Link, "Odkaz");
            copy.tooltip("Kopírovat odkaz")
                .on_click([weak, link = *o.link](gui::Window&, gui::App& app) {
                    app.write_to_clipboard(gui::ClipboardItem{link, {}, {}, {}});
                    (void)weak.update(app, [&](Sevo& s2, gui::Context<Sevo>& cx) {
                        s2.loaded.notice.show("Odkaz je ve schránce.");
                        cx.notify();
                    });
                });
            actions.child(gui::AnyElement(std::move(copy)));
        }
        if (o.thread) {
            kit::Button chat = style::link_button("sevo-chat", views::Icon::Chat, "Chat");
            chat.on_click(panel_click(weak, [t = o.thread](Sevo& s2, gui::Context<Sevo>& cx) {
                // The reply typed in the open thread is kept as its draft
                // before the meeting's conversation takes the place.
                open_meeting_chat(s2, t, cx.app);
                // The space then shows its conversation, not a files or
                // pinned view chosen there before, which would hide it.
                s2.space_page.side.reset();
                if (s2.nav.place)
                    s2.close_place();
            }));
            actions.child(gui::AnyElement(std::move(chat)));
        }
        if (o.mine) {
            kit::Button edit = style::secondary_button("sevo-edit");
            edit.label("Upravit");
            edit.refine([](gui::StyleEdit& e) { e.text_size(s(12)); });
            actions.child(scope_button(std::move(edit), "sevo-edit", o, Action{Action::Edit, {}}, weak));
        } else {
            actions.child(gui::div().flex_1().child(
                render_rsvp(o.meeting, o.answer, "panel-answer", &o, weak, s(12))));
        }
        panel.child(std::move(actions));
    }
    // The description is a message body: its marks, links and lists are
    // drawn as in the conversation.
    if (!core_clients::trim_space(o.body).empty()) {
        BodyHooks hooks;
        panel.child(gui::div().pt(s(6)).text_size(s(14)).child(
            message_body(o.body, "series", false, {}, {}, hooks)));
    }
    add_participants(sv, o, panel, weak);
    return gui::AnyElement(std::move(panel));
}

} // namespace

gui::AnyElement scope_button(kit::Button button, const char* id, const net::Occurrence& o,
                             Action action, const gui::WeakEntity<Sevo>& weak) {
    if (repeats(o))
        return gui::AnyElement(
            kit::DropdownMenu(gui::ElementId(std::string("dropdown-menu:") + id))
                .trigger(gui::AnyElement(std::move(button)))
                .menu([weak, o, action](kit::PopupMenu& menu, gui::Window&, gui::App&) {
                    scope_menu(weak, o, action, menu);
                }));
    button.on_click([weak, o, action](gui::Window&, gui::App& app) {
        (void)weak.update(app, [&](Sevo& s2, gui::Context<Sevo>& cx) {
            act_on_meeting(s2, o, action, true, cx.app);
            cx.notify();
        });
    });
    return gui::AnyElement(std::move(button));
}

// The panel needs no outdent listener of its own: each input in it is a
// field, which takes the kit's indent and outdent before the input does.
std::optional<gui::AnyElement> render_meeting_panel(Sevo& sv, gui::Window& w,
                                                    gui::Context<Sevo>& cx) {
    if (sv.view_state.booking_day)
        return render_booking(sv, w, cx);
    if (!sv.planning.calendar_pick)
        return std::nullopt;
    const std::int64_t id = *sv.planning.calendar_pick;
    if (const net::Occurrence* o = occurrence_of(sv, id))
        return occurrence_panel(sv, *o, cx.weak_entity());
    if (const net::Meeting* m = booked_of(sv, id)) {
        const net::Meeting copy = *m;
        auto panel = panel_frame("meeting-panel");
        for (auto& child : render_booked(sv, copy, cx))
            panel.child(std::move(child));
        return gui::AnyElement(std::move(panel));
    }
    return std::nullopt;
}

} // namespace sevo_app::ui::meeting
