// One calendar item's block in a day column of the time grid: the lines
// that fit its height, colours by the user's answer and the item's state,
// the join button of an online meeting about to start, the place with its
// route, a click that selects it and a drag for the items the user may move.
#include "sevo_app/ui/meeting/calendar.hpp"

#include "sevo_app/ui/meeting/planning.hpp"
#include "sevo_app/ui/meeting/time.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/window/calendar_rows.hpp"

#include "gui/any_element.hpp"
#include "gui/window.hpp"

#include <algorithm>
#include <cstdio>

namespace sevo_app::ui::meeting {

namespace {

using style::c;
using style::s;

// The web map service the route pill asks.
constexpr std::string_view kMaps = "https://mapy.example.cz";

// One line of text that is cut with an ellipsis instead of wrapping. Callers subtract padding and
// the button's space from the width, which can go below zero in a narrow column, hence the clamp
// to 0.
gui::Div block_line(std::string text, float width, float size, std::uint32_t colour) {
    return gui::div()
        .w(s(std::max(width, 0.0f)))
        .text_size(s(size))
        .text_color(c(colour))
        .whitespace_nowrap()
        .text_ellipsis()
        .overflow_hidden()
        .child(std::move(text));
}

} // namespace

// Builds the map search link with the place as its query. Letters, digits and four marks pass
// through, a space becomes a plus and every other byte is percent-encoded, so a "&" or "#" in the
// place cannot end the query early. In UTF-8 "Dlouhá 5" becomes "Dlouh%C3%A1+5".
std::string route_address(std::string_view place) {
    std::string out = std::string(kMaps) + "/zakladni?q=";
    // The bytes are read as unsigned because a plain char may be signed: 0xC3 would then widen to
    // 0xFFFFFFC3 and no longer print as two hex digits.
    for (const unsigned char b : place) {
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' ||
            b == '.' || b == '_' || b == '~') {
            out += char(b);
        } else if (b == ' ') {
            out += '+';
        } else {
            // Exactly enough for the percent sign, two digits and the terminating zero.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", unsigned(b));
            out += hex;
        }
    }
    return out;
}

gui::AnyElement render_meeting_block(const Sevo& sv, const net::Meeting& m, float height,
                                     float width, gui::Context<Sevo>& cx) {
    const gui::WeakEntity<Sevo> weak = cx.weak_entity();
    const when::Zone zone = sv.local.zone();
    // Null for an item that came from the server's agenda. The user's meeting occurrences carry
    // negative keys made by occurrence_key, for example -7001 for the first occurrence of meeting
    // 7, and are found through the index built with the agenda.
    const net::Occurrence* o = occurrence_of(sv, m.id);
    // An item without an occurrence, or a meeting of the user's own, has no invitation to answer
    // and is drawn as accepted.
    const std::string answer = !o || o->mine ? std::string("accepted") : o->answer;
    const bool declined = answer == "declined", tentative = answer == "tentative";
    const bool dim = m.cancelled || declined;
    const bool selected = sv.planning.calendar_pick == m.id;
    const std::uint32_t text = dim ? colour::grey : colour::ink;
    const std::int64_t now = when::now();
    // The button shows from 300 before the start until just before the end: for a meeting from
    // 10000 to 13600 that is 9700 to 13599. A block under 34 high uses the compact layout, which
    // keeps no room for a button. The test for o comes first, since the rest reads through it.
    const bool join = o && o->online && o->thread && !o->cancelled && now >= o->start - 300 &&
                      height >= 34 && now < o->end && !declined;
    // Width kept free at the right so that the text lines stop before the button, which is laid
    // over the block and takes no space in the layout.
    const float reserve = join ? 96.0f : 0.0f;
    // Agenda items with an id of zero or more can be dragged, and of the occurrences only the
    // user's own; an invitation from someone else stays where it is.
    const bool movable = m.id >= 0 || (o && o->mine);

    const float alpha = selected ? 1.0f : declined ? 0.4f : 0.55f;
    // Selection wins over the state: a selected block is filled even when it is cancelled or
    // declined, while an unselected one is filled only if accepted and not cancelled.
    const bool filled = selected || (answer == "accepted" && !m.cancelled);
    auto block = gui::div()
                     .id(gui::ElementId("slot", m.id))
                     .cursor_pointer()
                     .relative_position()
                     .w(s(std::max(width, 0.0f)))
                     .h(s(std::max(height, 0.0f)))
                     .flex_col()
                     .overflow_hidden()
                     .rounded(s(8))
                     .pt(s(4))
                     .pb(s(4))
                     .pl(s(8))
                     .pr(s(8))
                     .border(1)
                     .border_color(style::fade(dim ? colour::grey : colour::green, alpha))
                     .bg(c(filled ? colour::light : colour::card))
                     .hover([](gui::StyleEdit& e) { e.bg(c(colour::light)); });
    // A tentative answer is a dashed border.
    if (tentative && !m.cancelled)
        block = std::move(block).border_dashed();

    // Too low for two lines, so the time and the name share one. The time is positioned absolutely
    // at the left edge and the name starts 40 further in, which is why 40 also comes off its
    // width.
    if (height < 34) {
        block = std::move(block).justify_center();
        block.child(gui::div()
                        .absolute()
                        .left(s(8))
                        .top(0)
                        .bottom(0)
                        .flex_col()
                        .justify_center()
                        .text_size(s(12))
                        .text_color(c(colour::grey))
                        .child(when::time_text(zone, m.start)));
        block.child(block_line(m.with, width - 18 - 40, 12, text).ml(s(40)));
    } else {
        // The 18 is the padding of 8 and the border of 1 on both sides. A block 200 wide leaves
        // 182 for text, or 86 beside the join button.
        const float inner = width - 18 - reserve;
        // For the user's occurrences build_agenda puts the meeting's title in with and the
        // organizer's name in title, so this bold line is the meeting's title and the organizer
        // comes below.
        block.child(block_line(m.with, inner, 14, text).font_weight(600));
        // Each further line has its own minimum height: 48 for the second line, 80 for the times,
        // 100 for the place. A block 90 high shows the first three lines and no place.
        if (height >= 48) {
            std::string second = m.title;
            if (m.cancelled) {
                second = "zrušeno";
            } else if (!m.attendees.empty() && (!o || o->mine)) {
                // The tally is shown for agenda items and the user's own meetings, not for
                // invitations from others. With three of four guests accepted the line ends in
                // "3/4 potvrdilo".
                const auto yes = std::count_if(m.attendees.begin(), m.attendees.end(),
                                               [](const net::Guest& g) { return g.partstat == "accepted"; });
                second = m.title + ", " + std::to_string(yes) + "/" + std::to_string(m.attendees.size()) +
                         " potvrdilo";
            }
            block.child(block_line(std::move(second), inner, 12, colour::grey));
        }
        if (height >= 80)
            block.child(block_line(when::time_text(zone, m.start) + "–" + when::time_text(zone, m.end),
                             inner, 12, colour::grey));
        const bool pin = m.place_kind == "text" || m.place_kind == "address";
        if (height >= 100 && !m.place.empty() && (pin || m.place_kind == "phone")) {
            auto place = gui::div()
                             .flex_row()
                             .items_center()
                             .gap(s(4))
                             .mt(s(1))
                             .text_size(s(12))
                             .text_color(c(colour::grey))
                             .child(views::icon(pin ? views::Icon::Pin : views::Icon::Phone, colour::grey, 11))
                             .child(gui::div()
                                        .flex_1()
                                        .min_w(gui::px(0))
                                        .whitespace_nowrap()
                                        .text_ellipsis()
                                        .overflow_hidden()
                                        .child(m.place));
            // Only a place marked as an address gets the route pill; free text has the pin icon
            // but no route, and a phone number has the phone icon.
            if (m.place_kind == "address") {
                auto route = gui::div()
                                 .id("route")
                                 .cursor_pointer()
                                 .flex_none()
                                 .rounded(s(999))
                                 .pl(s(4))
                                 .pr(s(4))
                                 .text_color(c(colour::green))
                                 .hover([](gui::StyleEdit& e) { e.bg(c(colour::light)); })
                                 .child(std::string("Trasa"));
                route.on_click([address = route_address(m.place)](const gui::ClickEvent&, gui::Window&,
                                                                  gui::App& app) {
                    app.open_url(address);
                });
                place.child(std::move(route));
            }
            block.child(std::move(place));
        }
    }
    if (join) {
        kit::Button button = style::primary_button_id(gui::ElementId("cal-join", m.id), "Připojit se");
        // The meeting's id is copied out here because o points into the loaded list, which may
        // have been replaced by the time of the click.
        button.on_click([weak, meeting = o->meeting](gui::Window& w, gui::App& app) {
            w.stop_propagation();
            (void)weak.update(app, [&](Sevo& s2, gui::Context<Sevo>& c2) {
                join_meeting(s2, meeting);
                c2.notify();
            });
        });
        // The button's own press stays off the block, so it does not select.
        block.child(gui::div()
                        .absolute()
                        .top(s(4))
                        .right(s(4))
                        .occlude()
                        .child(gui::AnyElement(std::move(button))));
    }
    // Copied so that the handler holds the id itself and not a reference to the agenda's item.
    const std::int64_t id = m.id;
    block.on_click([weak, id](const gui::ClickEvent&, gui::Window&, gui::App& app) {
        (void)weak.update(app, [&](Sevo& s2, gui::Context<Sevo>& c2) {
            select_item(s2, id);
            c2.notify();
        });
    });
    // The drag carries the item's id and its start before the move, with the name as the text that
    // goes along. Other blocks get no drag behaviour but can still be selected.
    if (movable) {
        calendar::record_grab(block, weak);
        calendar::drag_meeting(block, {m.id, m.start}, m.with);
    }
    return gui::AnyElement(std::move(block));
}

} // namespace sevo_app::ui::meeting
