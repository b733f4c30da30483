// The three answers to a meeting invitation, and the scope menu that asks
// whether an action on a repeating meeting is for this event or the series.
#include "sevo_app/ui/meeting/planning.hpp"

#include "sevo_app/ui/shared/menu_check.hpp"
#include "sevo_app/ui/shared/menu_item.hpp"
#include "sevo_app/ui/shared/style.hpp"

#include <gui/window.hpp>

namespace sevo_app::ui::meeting {

namespace {

using style::c;
using style::s;

// The key is the answer's value as the data carries it: it is compared with the current answer and
// sent back in the request. The label is only the text on the button, so it can change without
// touching the key.
struct AnswerKind {
    const char* key;
    const char* label;
};
// The order here is the order of the buttons from left to right.
constexpr AnswerKind kAnswers[] = {
    {"accepted", "Přijmout"}, {"tentative", "Nezávazně"}, {"declined", "Odmítnout"}};

// Builds the look alone, with no click behaviour; the caller must attach either a handler or a
// menu. The chosen one gets a green fill, border and text and a check mark. Without a text size
// the button keeps its own.
kit::Button answer_button(const std::string& id, const AnswerKind& kind, bool chosen,
                          std::optional<float> text_size) {
    kit::Button b{gui::ElementId(id)};
    b.full_width();
    b.overrides().font_weight = 600;
    b.refine([text_size](gui::StyleEdit& e) {
        e.px_(s(4));
        if (text_size)
            e.text_size(*text_size);
    });
    if (chosen) {
        b.overrides().background = c(0xEDF2E1);
        b.overrides().border_color = c(0x5F7434);
        b.refine([fg = c(0x5F7434)](gui::StyleEdit& e) { e.text_color(fg); });
        b.icon(std::string(views::icon_name(views::Icon::Check)));
    }
    b.label(kind.label);
    return b;
}

} // namespace

// Fills the menu it is given and returns that same menu, with one entry for this event and one for
// the series. Both run the same action and differ only in the flag passed as whole.
kit::PopupMenu& scope_menu(gui::WeakEntity<Sevo> main, net::Occurrence o, Action action,
                           kit::PopupMenu& menu) {
    menu.min_width(190);
    auto add = [&](views::Icon icon, const char* label, bool whole) {
        kit::MenuItem item =
            menu_item(icon_mark(icon, 0x1D1C1D), label, 0x1D1C1D, std::nullopt, true);
        item.label = label;
        // The occurrence, action and flag are captured by value because the handler runs long
        // after this function has returned. The enclosing helper may capture by reference, as it
        // is called only inside this function.
        item.handler = after_click(main, [o, action, whole](Sevo& sv, gui::Window&,
                                                             gui::Context<Sevo>& cx) {
            act_on_meeting(sv, o, action, whole, cx.app);
        });
        menu.items.push_back(std::move(item));
    };
    add(views::Icon::Calendar, "Tuto událost", false);
    add(views::Icon::Repeat, "Celou řadu", true);
    return menu;
}

// The behaviour of one answer button where the occurrence is known: a
// meeting that does not repeat is answered for its whole series at once; a
// repeating one asks first whether the answer is for this event or the
// series.
gui::AnyElement answer_choice(kit::Button button, const net::Occurrence& occurrence,
                              const std::string& key, gui::WeakEntity<Sevo> main) {
    const Action answer{Action::Answer, key};
    if (repeats(occurrence)) {
        // The menu's id is derived from the button's, so the three menus in a row stay apart, as
        // in "dropdown-menu:rsvp-7-accepted" for prefix "rsvp" and meeting 7. It has to be read
        // before the button is moved into the trigger.
        const std::string menu_id = "dropdown-menu:" + button.element_id()->text();
        return gui::AnyElement(
            kit::DropdownMenu(gui::ElementId(menu_id))
                .trigger(gui::AnyElement(std::move(button)))
                .menu([main, o = occurrence, answer](kit::PopupMenu& menu, gui::Window&, gui::App&) {
                    scope_menu(main, o, answer, menu);
                }));
    }
    button.on_click([main, o = occurrence, answer](gui::Window&, gui::App& app) {
        (void)main.update(app, [&](Sevo& sv, gui::Context<Sevo>& cx) {
            act_on_meeting(sv, o, answer, true, cx.app);
            cx.notify();
        });
    });
    return gui::AnyElement(std::move(button));
}

// Draws the row of answers in one of two ways. With an occurrence it can tell whether the meeting
// repeats and leaves the click to answer_choice; with null it cannot, so no scope is asked and the
// answer is queued for the meeting id directly.
gui::AnyElement render_rsvp(std::int64_t meeting, const std::string& answer, const std::string& prefix,
                            const net::Occurrence* occurrence, gui::WeakEntity<Sevo> main,
                            std::optional<float> text_size) {
    auto row = gui::div().flex_row().w_full().gap(s(4));
    for (const auto& kind : kAnswers) {
        const std::string id = prefix + "-" + std::to_string(meeting) + "-" + kind.key;
        // An answer that equals none of the three keys, such as "none", leaves all the buttons
        // unmarked.
        kit::Button b = answer_button(id, kind, answer == kind.key, text_size);
        gui::AnyElement control;
        if (occurrence) {
            control = answer_choice(std::move(b), *occurrence, kind.key, main);
        } else {
            b.on_click([main, meeting, key = std::string(kind.key)](gui::Window&, gui::App& app) {
                (void)main.update(app, [&](Sevo& sv, gui::Context<Sevo>& cx) {
                    sv.queue(net::Request::AnswerMeeting{meeting, key, std::nullopt});
                    cx.notify();
                });
            });
            control = gui::AnyElement(std::move(b));
        }
        // A zero basis with equal growth gives the three cells the same width, however long their
        // labels are.
        row.child(gui::div().flex_grow(1).flex_shrink(1).flex_basis(gui::px(0)).child(std::move(control)));
    }
    return gui::AnyElement(std::move(row));
}

} // namespace sevo_app::ui::meeting
