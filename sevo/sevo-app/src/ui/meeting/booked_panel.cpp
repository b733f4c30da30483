// A booked meeting in the side panel: its facts, its invited guests with
// their answers, the invite row, and the buttons that join, move, copy,
// hand over or cancel it.
#include "sevo_app/ui/meeting/planning.hpp"

#include "core_clients/utf8.hpp"
#include "sevo_app/ui/home/actions.hpp"
#include "sevo_app/ui/incall/call.hpp"
#include "sevo_app/ui/shared/style.hpp"

#include <gui/window.hpp>

namespace sevo_app::ui::meeting {

namespace {

using style::c;
using style::s;

// The size goes through s and the colour through c here, so callers pass plain numbers. The Div
// comes back by value, which lets a caller add to it, as the "Pozvaní" heading does with its
// padding and weight.
gui::Div booked_text(std::string text, float size, std::uint32_t colour) {
    return gui::div().text_size(s(size)).text_color(c(colour)).child(gui::AnyElement(std::move(text)));
}

// A name made only of blanks counts as missing, so the panel falls back to the address instead of
// drawing an empty line.
bool booked_blank(const std::string& text) {
    return core_clients::trim_space(text).empty();
}

// Wraps a step into a click handler that redraws after it, so the steps need not call notify
// themselves. The handler holds Sevo weakly and keeps its own copy of the step. It runs long after
// the render has returned, so a step must capture values, not references to the meeting or to loop
// variables.
template <class F> kit::Handler booked_click(gui::WeakEntity<Sevo> weak, F step) {
    return [weak, step](gui::Window&, gui::App& app) {
        (void)weak.update(app, [&](Sevo& sv, gui::Context<Sevo>& cx) {
            step(sv, cx.app);
            cx.notify();
        });
    };
}

// The label is a bare pointer, which is enough because partstat fills it with string literals that
// live as long as the program.
struct Partstat {
    const char* label;
    std::uint32_t colour;
};

// The match is exact and case-sensitive. Whatever is not one of the three known answers, an empty
// text or "ACCEPTED" included, reads as not answered.
Partstat partstat(const std::string& p) {
    if (p == "accepted")
        return {"přijde", 0x5F7434};
    if (p == "declined")
        return {"nepřijde", 0xA44B35};
    if (p == "tentative")
        return {"možná", 0x845F16};
    return {"neodpověděl", 0x616061};
}

kit::Button booked_button(const char* id, const char* label) {
    kit::Button b = style::secondary_button(id);
    b.label(label);
    return b;
}

} // namespace

// Returns the panel's parts from top to bottom and leaves their arrangement to the caller. The
// meeting is only borrowed for the length of this call, so every handler below copies what it
// needs from it.
std::vector<gui::AnyElement> render_booked(Sevo& sv, const net::Meeting& m, gui::Context<Sevo>& cx) {
    const auto weak = cx.weak_entity();
    const when::Zone zone = sv.local.zone();
    std::vector<gui::AnyElement> out;
    // As the meeting panel's title: three lines at most.
    out.push_back(gui::AnyElement(gui::div().text_size(s(20)).font_weight(600).line_clamp(3).child(gui::AnyElement(m.title))));
    // Only the start's date is written. A meeting from 23:30 to 0:30 stands under its first day,
    // with the end shown as a clock time alone.
    out.push_back(gui::AnyElement(booked_text(when::date_text(zone, m.start) + ", " + clock_text(zone, m.start) +
                                                  "\u2013" + clock_text(zone, m.end),
                                              14, 0x616061)));
    auto guest = gui::div().flex_col();
    guest.child(gui::div().text_size(s(14)).child(
        gui::AnyElement(booked_blank(m.with) ? m.email : m.with)));
    // The address gets a second line only when the name took the first; without a name it already
    // stands there and would appear twice.
    if (!booked_blank(m.with) && !m.email.empty())
        guest.child(booked_text(m.email, 12, 0x616061));
    out.push_back(gui::AnyElement(std::move(guest)));
    // The same flag leaves out the join and cancel buttons further down.
    if (m.cancelled)
        out.push_back(gui::AnyElement(gui::div()
                                          .flex_row()
                                          .child(gui::div()
                                                     .py(s(4))
                                                     .px_(s(8))
                                                     .rounded(s(999))
                                                     .bg(style::fade(0xE6E6E4, 0.7f))
                                                     .text_size(s(12))
                                                     .text_color(c(0x616061))
                                                     .child(gui::AnyElement(std::string("zrušeno"))))));
    if (m.staff)
        out.push_back(gui::AnyElement(booked_text("obsluhuje " + *m.staff, 12, 0x616061)));
    out.push_back(gui::AnyElement(booked_text("Pozvaní", 12, 0x616061).pt(s(6)).font_weight(500)));
    for (const auto& g : m.attendees) {
        const Partstat p = partstat(g.partstat);
        // The meeting's id and the guest's address together keep the button ids apart between rows
        // and between meetings: for meeting 12 the id is "off-12-" and then the address.
        kit::Button off{gui::ElementId("off-" + std::to_string(m.id) + "-" + g.email)};
        off.ghost().size(kit::ButtonSize::XSmall).child(views::icon(views::Icon::X, 0x616061, 12));
        // The guest is named to uninvite by address, since the displayed name may be blank. Both
        // values are copied because g is gone once the loop moves on.
        off.on_click(booked_click(weak, [id = m.id, email = g.email](Sevo& s2, gui::App&) {
            home::uninvite(s2, id, email, "");
        }));
        // The name starts from a zero basis and takes the space left over, so a long one is
        // truncated while the answer and the remove button keep their full width.
        out.push_back(gui::AnyElement(
            gui::div()
                .flex_row()
                .items_center()
                .gap(s(8))
                .child(gui::div().flex_grow(1).flex_shrink(1).flex_basis(gui::px(0)).truncate().text_size(s(14)).child(
                    gui::AnyElement(booked_blank(g.name) ? g.email : g.name)))
                .child(booked_text(p.label, 12, p.colour).flex_none())
                .child(gui::div().flex_none().child(gui::AnyElement(std::move(off))))));
    }
    if (m.attendees.empty())
        out.push_back(gui::AnyElement(booked_text("Nikdo další", 12, 0x616061)));
    kit::Button ask = style::primary_button("cal-ask", "Pozvat");
    // Only the meeting's id is captured. The step gets app at the click, so nothing typed has to
    // be copied at render time.
    ask.on_click(booked_click(weak, [id = m.id](Sevo& s2, gui::App& app) {
        home::invite_from_field(s2, id, app);
    }));
    out.push_back(gui::AnyElement(
        gui::div()
            .flex_row()
            .items_center()
            .gap(s(6))
            .child(gui::div().flex_grow(1).flex_shrink(1).flex_basis(gui::px(0)).child(
                gui::view(sv.field(FieldId::AskMail))))
            .child(gui::AnyElement(std::move(ask)))));

    auto buttons = gui::div().flex_row().flex_wrap().gap(s(4)).pt(s(8));
    // Joining needs both a call and a meeting that still stands.
    if (m.is_call && !m.cancelled) {
        kit::Button join = style::primary_button("cal-join", "Připojit se");
        // This handler is written out because open_call_link takes the Sevo context, while
        // booked_click hands its step only the app. It therefore has to call notify itself.
        join.on_click([weak, place = m.place](gui::Window&, gui::App& app) {
            (void)weak.update(app, [&](Sevo& s2, gui::Context<Sevo>& cx) {
                incall::open_call_link(s2, place, cx);
                cx.notify();
            });
        });
        buttons.child(gui::AnyElement(std::move(join)));
    }
    // Plain copies for the handlers below. The start is the one drawn in this render, and each
    // move is reckoned from it, with the shift given in seconds: 1800 is 30 minutes.
    const std::int64_t id = m.id, start = m.start;
    buttons.child(gui::AnyElement(booked_button("cal-earlier", "\u221230 min").on_click(
        booked_click(weak, [id, start](Sevo& s2, gui::App&) { home::move_entry_by(s2, id, start, -1800); }))));
    buttons.child(gui::AnyElement(booked_button("cal-later", "+30 min").on_click(
        booked_click(weak, [id, start](Sevo& s2, gui::App&) { home::move_entry_by(s2, id, start, 1800); }))));
    // A day on has its own step instead of a shift of 86400 seconds, because a local day lasts 23
    // or 25 hours when the clocks change.
    buttons.child(gui::AnyElement(booked_button("cal-tomorrow", "O den dál").on_click(
        booked_click(weak, [id, start](Sevo& s2, gui::App&) {
            home::move_entry_to_tomorrow(s2, id, start);
        }))));
    // "cal-copy": "cal-week" is the week grid's scroller.
    buttons.child(gui::AnyElement(booked_button("cal-copy", "Kopie za týden").on_click(
        booked_click(weak, [m](Sevo& s2, gui::App&) {
            // The copy is a new booking of the same kind and guest, and the old meeting is left
            // alone. Going by days in the local zone keeps a 9:00 meeting at 9:00 when the clocks
            // change within the week, where adding 7 × 86400 seconds would shift it by an hour.
            s2.queue(net::Request::BookSlot{
                m.slug, when::timestamp_text(when::same_time_days_on(s2.local.zone(), m.start, 7)), m.with,
                m.email, ""});
        }))));
    out.push_back(gui::AnyElement(std::move(buttons)));

    // The empty list must be a named local: staff is a reference to one list or the other, and
    // this one has to outlive the loop.
    const std::vector<net::Colleague> nobody;
    const auto& staff = sv.loaded.calendar_kinds ? sv.loaded.calendar_kinds->staff : nobody;
    // With the kinds not loaded yet, or no colleagues in them, the whole row is left out, its
    // label included.
    if (!staff.empty()) {
        auto row = gui::div().flex_row().items_center().gap(s(4)).child(booked_text("Předat", 12, 0x616061));
        for (const auto& colleague : staff) {
            kit::Button give{gui::ElementId("give-" + std::to_string(colleague.id))};
            give.label(colleague.name);
            give.overrides().background = c(0xF4F4F3);
            give.overrides().height = gui::px(s(24));
            give.overrides().radius = s(999);
            give.overrides().text_size = s(12);
            give.refine([](gui::StyleEdit& e) { e.px_(s(10)).text_color(c(0x616061)); });
            // The length is worked out now, not at the click. booked_minutes never gives less than
            // 15, so a 10-minute meeting is handed over as 15 and a 50-minute one as 50.
            give.on_click(booked_click(weak, [id, to = colleague.id, minutes = booked_minutes(m)](
                                                 Sevo& s2, gui::App&) {
                s2.queue(net::Request::HandOverBooking{id, to, std::nullopt, minutes});
            }));
            row.child(gui::div().flex_none().child(gui::AnyElement(std::move(give))));
        }
        out.push_back(gui::AnyElement(std::move(row)));
    }
    if (!m.cancelled) {
        kit::Button cancel = booked_button("cal-cancel", "Zrušit schůzku");
        cancel.refine([](gui::StyleEdit& e) { e.text_color(c(0xA44B35)); });
        // The calendar's pick is dropped in the same click that queues the request, without
        // looking at its outcome.
        cancel.on_click(booked_click(weak, [id](Sevo& s2, gui::App&) {
            s2.queue(net::Request::CancelBooking{id});
            s2.planning.calendar_pick.reset();
        }));
        out.push_back(gui::AnyElement(gui::div().child(gui::AnyElement(std::move(cancel)))));
    }
    return out;
}

} // namespace sevo_app::ui::meeting
