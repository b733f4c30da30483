// The agenda column of the calendar pane: the connected calendar's state
// (the link and key form, or the warning), then its items by day.
#include "sevo_app/ui/meeting/planning.hpp"
#include "sevo_app/ui/meeting/time.hpp"

#include "core_kit/theme.hpp"
#include "sevo_app/ui/incall/call.hpp"
#include "sevo_app/ui/shared/message_bits.hpp"
#include "sevo_app/ui/shared/style.hpp"

#include <gui/window.hpp>

namespace sevo_app::ui::meeting {

namespace {

using style::s;

// The calendar service the server links to.
constexpr const char* kCalendarHost = "kalendar.sevo.cz";

gui::Hsla agenda_colour(std::uint32_t design, std::uint32_t contrast) {
    return core_kit::RAIL[3] ? gui::rgb(contrast) : style::c(design);
}

// The rounded card of the key form and of each item.
gui::Div agenda_card(float gap) {
    return gui::div()
        .flex_row()
        .items_center()
        .gap(s(gap))
        .px_(s(10))
        .py(s(8))
        .rounded(s(12))
        .bg(agenda_colour(0xFDFDFC, 0x000000))
        .border(1)
        .border_color(agenda_colour(0xE6E6E4, 0xB4B4B4));
}

bool agenda_web_address(std::string_view url) {
    return url.starts_with("https://") || url.starts_with("http://");
}

gui::AnyElement unlinked(const Sevo& sv, const std::string& where, gui::WeakEntity<Sevo> weak) {
    auto column = gui::div().flex_col();
    column.child(gui::AnyElement(
        style::clickable("cal-open")
            .child(gui::AnyElement(gui::div()
                                       .text_size(s(14))
                                       .text_color(agenda_colour(0x5F7434, 0xFFFF00))
                                       .bg(agenda_colour(0xF4F4F3, 0x121212))
                                       .rounded(s(8))
                                       .mt(s(4))
                                       .child(gui::AnyElement(std::string("Otevřít ") + kCalendarHost))))
            .on_click([where](gui::Window&, gui::App& app) {
                // Only a web address of the server's opens in the browser.
                if (agenda_web_address(where))
                    app.open_url(where);
            })));
    kit::Button link = style::primary_button("cal-link", "Připojit");
    link.on_click([weak](gui::Window&, gui::App& app) {
        (void)weak.update(app, [&](Sevo& s2, gui::Context<Sevo>& cx) {
            // The key leaves the field and goes once, in the request's body.
            s2.queue(net::Request::SetCalendarKey{s2.take_field(FieldId::CalKey, cx.app)});
            cx.notify();
        });
    });
    column.child(agenda_card(8)
                     .mt(s(6))
                     .child(gui::div().flex_1().child(gui::view(sv.field(FieldId::CalKey))))
                     .child(gui::AnyElement(std::move(link))));
    return gui::AnyElement(std::move(column));
}

// The heights of a day's header and of a meeting's row, fixed so that the
// list knows where each stands without laying it out, and the gap between
// them: only what is in view is built (an agenda of thousands would cost
// every frame of the calendar).
constexpr float kHeader = 30, kRow = 53, kGap = 2;

gui::AnyElement day_header(std::string label) {
    return gui::AnyElement(
        gui::div()
            .h(s(kHeader))
            .flex_none()
            .flex_row()
            .items_center()
            .gap(s(8))
            .pt(s(10))
            .pb(s(4))
            .child(gui::div()
                       .text_size(s(12))
                       .font_weight(500)
                       .text_color(agenda_colour(0x616061, 0xD8D8D8))
                       .child(gui::AnyElement(std::move(label))))
            .child(gui::div().flex_grow(1).flex_shrink(1).h(s(1)).bg(agenda_colour(0xE6E6E4, 0xB4B4B4))));
}

bool agenda_place_shown(const net::Meeting& m) {
    return !m.place.empty() &&
           (m.place_kind == "text" || m.place_kind == "address" || m.place_kind == "phone");
}

gui::AnyElement agenda_row(const net::Meeting& m, when::Zone zone, gui::WeakEntity<Sevo> weak) {
    const std::string second = m.cancelled ? m.with + ", zrušeno"
                               : agenda_place_shown(m) ? m.with + ", " + m.place
                                                       : m.with;
    // The row's height is fixed: its title and its second line are a line each, cut
    // with "…".
    auto title = gui::div().text_size(s(14)).truncate();
    if (m.cancelled)
        title.text_color(agenda_colour(0x616061, 0xD8D8D8));
    auto row = agenda_card(10)
                   .id(gui::ElementId("meeting", m.id))
                   .h(s(kRow))
                   .flex_none()
                   .child(gui::div()
                              .w(s(42))
                              .flex_none()
                              .text_size(s(14))
                              .font_weight(500)
                              .text_color(style::c(m.cancelled ? 0x616061 : 0x1D1C1D))
                              .child(gui::AnyElement(clock_text(zone, m.start))))
                   .child(gui::div()
                              .flex_col()
                              .flex_grow(1)
                              .flex_shrink(1)
                              .gap(s(1))
                              .overflow_hidden()
                              .child(title.child(gui::AnyElement(m.title)))
                              .min_w(gui::px(0))
                              .child(gui::div()
                                         .text_size(s(12))
                                         .text_color(agenda_colour(0x616061, 0xD8D8D8))
                                         .truncate()
                                         .child(gui::AnyElement(second))));
    if (m.is_call && !m.cancelled) {
        kit::Button join = style::primary_button_id(gui::ElementId("join", m.id), "Připojit se");
        // The place is whatever text the organiser typed: only one under the
        // user's own calls address opens the pre-join screen, which would hand
        // the call's credentials to that address; any other goes to the browser.
        join.on_click([weak, place = m.place](gui::Window&, gui::App& app) {
            (void)weak.update(app, [&](Sevo& s2, gui::Context<Sevo>& cx) {
                incall::open_call_link(s2, place, cx);
                cx.notify();
            });
        });
        row.child(gui::AnyElement(std::move(join)));
    }
    return gui::AnyElement(std::move(row));
}

} // namespace

gui::AnyElement render_agenda(Sevo& sv, gui::Window&, gui::Context<Sevo>& cx) {
    auto column = gui::div().id("agenda").flex_col().gap(s(2)).px_(s(2));
    if (!sv.loaded.agenda)
        return gui::AnyElement(std::move(column));
    const net::Agenda& agenda = *sv.loaded.agenda;
    const auto weak = cx.weak_entity();
    if (agenda.state == "unlinked") {
        column.child(unlinked(sv, agenda.where, weak));
        return gui::AnyElement(std::move(column));
    }
    if (agenda.state == "trouble")
        // The server's reason on three lines at most, cut with "…": of any length it
        // would push the agenda out of the column.
        column.child(gui::AnyElement(section_label("Kalendář neodpovídá: " + agenda.why).line_clamp(3)));
    if (agenda.meetings.empty()) {
        if (net::agenda_state(agenda.state) == net::AgendaState::Ok)
            column.child(gui::AnyElement(section_label("Nic naplánovaného")));
        return gui::AnyElement(std::move(column));
    }
    const when::Zone zone = sv.local.zone();
    // What the side list shows (as its last frame laid it out), a screen
    // more on each side; before any frame, a tall window's worth.
    const gui::ScrollHandle& scroll = sv.local.agenda_scroll;
    const float shown = scroll.bounds().size.height > 0 ? scroll.bounds().size.height : s(2000);
    const float from = -scroll.offset().y - shown, to = -scroll.offset().y + 2 * shown;
    float y = 0, skipped = 0;
    const auto skip = [&] {
        if (skipped > 0)
            column.child(gui::div().flex_none().h(skipped - s(kGap)));
        skipped = 0;
    };
    // A header where the local day changes: the day labels differ exactly there.
    std::optional<std::int64_t> last;
    for (const auto& m : agenda.meetings) {
        const std::int64_t day = day_number(zone, m.start);
        const bool header = day != last;
        last = day;
        const float height = s(kRow + kGap) + (header ? s(kHeader + kGap) : 0.0f);
        if (y + height < from || y > to) {
            skipped += height;
        } else {
            skip();
            if (header)
                column.child(day_header(when::date_text(zone, m.start)));
            column.child(agenda_row(m, zone, weak));
        }
        y += height;
    }
    skip();
    return gui::AnyElement(std::move(column));
}

} // namespace sevo_app::ui::meeting
