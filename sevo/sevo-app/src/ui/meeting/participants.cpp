// The participants of an occurrence's panel: the count, the organiser's
// tally, the organiser and one row per invitee with, for the organiser, how
// each answered, and the organiser's button that cancels the meeting.
#include "sevo_app/ui/meeting/calendar.hpp"

#include "sevo_app/ui/meeting/planning.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/views/icon.hpp"
#include "sevo_app/ui/rail/faces.hpp"

#include "gui/any_element.hpp"
#include "gui/window.hpp"

namespace sevo_app::ui::meeting {

// Declared outside the unnamed namespace so that it names the function shared across this
// namespace; inside it, this would declare a separate, file-local one.
gui::AnyElement scope_button(kit::Button button, const char* id, const net::Occurrence& o,
                             Action action, const gui::WeakEntity<Sevo>& weak);

namespace {

using style::c;
using style::s;


struct AnswerLook {
    const char* label;
    std::uint32_t colour;
};

// Maps an invitee's answer to its label and colour. Anything but the three known words, an empty
// string included, counts as no answer.
AnswerLook answer_look(const std::string& answer) {
    if (answer == "accepted")
        return {"Přijato", 0x5F7434};
    if (answer == "declined")
        return {"Odmítnuto", 0xA44B35};
    if (answer == "tentative")
        return {"Nezávazně", 0x845F16};
    return {"Bez odpovědi", colour::grey};
}

// The name takes all the room left and is cut with an ellipsis when too long. Whatever a caller
// appends after it therefore stays at the row's right end.
gui::Div person_row(gui::AnyElement lead, std::string name) {
    return gui::div()
        .flex_row()
        .items_center()
        .gap(s(8))
        .text_size(s(14))
        .child(std::move(lead))
        .child(gui::div()
                   .flex_1()
                   .flex_basis(gui::px(0))
                   .min_w(gui::px(0))
                   .whitespace_nowrap()
                   .text_ellipsis()
                   .overflow_hidden()
                   .child(std::move(name)));
}

// Never shrinks, so beside a long name it is the name that gives way.
gui::Div small(std::string text, std::uint32_t colour) {
    return gui::div().flex_none().text_size(s(12)).text_color(c(colour)).child(std::move(text));
}

} // namespace

// Appends its rows straight to `frame`, in the order they are shown. `o.mine` decides whether the
// tally, the answers and the cancel button appear; other viewers get only the names.
void add_participants(const Sevo& sv, const net::Occurrence& o, gui::Div& frame,
                      const gui::WeakEntity<Sevo>& weak) {
    // The organiser is not among the invitees and is added by the 1: three invitees show as 4, and
    // none as 1.
    frame.child(gui::div()
                    .pt(s(8))
                    .text_size(s(12))
                    .font_weight(600)
                    .child("Účastníci (" + std::to_string(o.invitees.size() + 1) + ")"));
    // These figures come from the occurrence's own tally and are not counted from the rows below.
    if (o.mine)
        frame.child(gui::div()
                        .text_size(s(12))
                        .text_color(c(colour::grey))
                        .child("Přijali " + std::to_string(o.tally.accepted) + ", nezávazně " +
                               std::to_string(o.tally.tentative) + ", odmítli " +
                               std::to_string(o.tally.declined) + ", bez odpovědi " +
                               std::to_string(o.tally.none)));
    frame.child(person_row(avatar(sv, o.organizer, 22), o.organizer.name)
                    .child(small("Pořadatel", colour::grey)));
    for (std::size_t n = 0; n < o.invitees.size(); ++n) {
        const net::Invitee& invitee = o.invitees[n];
        // An invitee without an id has no person to draw an avatar for, so a mail icon takes its
        // place.
        gui::AnyElement lead = invitee.id ? avatar(sv, net::Who{*invitee.id, invitee.name}, 22)
                                          : gui::AnyElement(views::icon(views::Icon::Mail, colour::grey, 16));
        // An invitee without a name is shown by address. The row's id is the position in the list,
        // which is unique even where two invitees share a name.
        auto row = person_row(std::move(lead), invitee.name.empty() ? invitee.email : invitee.name)
                       .id(gui::ElementId("sevo-invitee", std::int64_t(n)));
        if (o.mine) {
            const AnswerLook look = answer_look(invitee.answer);
            row.child(small(look.label, look.colour));
        }
        frame.child(std::move(row));
    }
    // A cancelled meeting keeps its tally and answers but offers no second cancelling.
    if (o.mine && !o.cancelled) {
        kit::Button cancel = style::secondary_button("sevo-cancel");
        cancel.label("Zrušit schůzku");
        // The button draws its own label: the colour is set on it, not around it.
        cancel.refine([](gui::StyleEdit& e) {
            e.text_color(c(0xA44B35));
            e.text_size(s(12));
        });
        // The button is moved into `scope_button`, so its label and style have to be set before
        // this.
        frame.child(gui::div().mt(s(10)).child(
            scope_button(std::move(cancel), "sevo-cancel", o, Action{Action::Cancel, {}}, weak)));
    }
}

} // namespace sevo_app::ui::meeting
