// The invitee picker of the planning panel: the chips of who is invited
// with their free/busy texts, the who field, and the people and the outside
// address it offers.
#include "sevo_app/ui/meeting/planning.hpp"

#include "core_clients/utf8.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/rail/faces.hpp"

#include <gui/window.hpp>
#include <kit/kit.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sevo_app::ui::meeting {

namespace {

using style::c;
using style::s;

// A click that runs `step` on the main entity and redraws.
template <class F> void picker_click(gui::Div& d, gui::WeakEntity<Sevo> weak, F step) {
    d.cursor_pointer().on_click(
        [weak, step](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
            (void)weak.update(app, [&](Sevo& sv, gui::Context<Sevo>& cx) {
                step(sv, w, cx.app);
                cx.notify();
            });
        });
}

gui::Div remove_control(gui::ElementId id) {
    return gui::div().id(std::move(id)).flex_none().child(views::icon(views::Icon::X, 0x616061, 11));
}

// A round chip of an invitee, 12 px text, no wider than the row of chips.
gui::Div plan_chip(gui::ElementId id) {
    return gui::div()
        .id(std::move(id))
        .flex_row()
        .items_center()
        .gap(s(4))
        .py(s(2))
        .max_w(gui::relative(1))
        .min_w(gui::px(0))
        .rounded(s(999))
        .text_size(s(12));
}

// A text of a chip or a suggestion on one line, cut with "…" where it has no room: a
// name or an address of any length would push the chip's remove control, or the
// suggestion's detail, out of sight.
gui::Div one_line(std::string text) {
    return gui::div().flex_shrink().min_w(gui::px(0)).truncate().child(
        gui::AnyElement(std::move(text)));
}

gui::Div offer_row(gui::ElementId id) {
    return gui::div()
        .id(std::move(id))
        .flex_row()
        .items_center()
        .gap(s(8))
        .h(s(30))
        .px_(s(8))
        .min_w(gui::px(0))
        .rounded(s(8))
        .text_size(s(14))
        .hover([](gui::StyleEdit& e) { e.bg(c(0xF4F4F3)); });
}

} // namespace

// The suggestion the keys stand on, as in the app's other lists of suggestions (the
// composer's completion, the palette): Down and Up move it, wrapping at both ends, and
// Return takes it as a click does. A new query starts again on the first. Kept by the
// picker's place in the window.
struct OfferKeys {
    struct Choice {
        std::string query;
        std::size_t at = 0;
    };
    std::shared_ptr<Choice> choice = std::make_shared<Choice>();
};

// The keys on the suggestions while the who field has the focus: taken before the field
// sees them (its caret has one line only, and Return adds nobody there).
void offer_keys(gui::Div& column, const gui::WeakEntity<Sevo>& weak,
                std::shared_ptr<OfferKeys::Choice> choice, std::vector<net::Who> people,
                std::optional<std::string> address) {
    const std::size_t count = people.size() + (address ? 1 : 0);
    auto step = [choice, count](int by) {
        return [choice, count, by](const gui::Action&, gui::DispatchPhase phase, gui::Window& w,
                                   gui::App&) {
            if (phase != gui::DispatchPhase::Capture)
                return;
            w.stop_propagation();
            choice->at = (choice->at + std::size_t(int(count) + by)) % count;
            w.refresh();
        };
    };
    column.capture_action<kit::Down>(step(1));
    column.capture_action<kit::Up>(step(-1));
    column.capture_action<kit::Enter>(
        [weak, choice, people = std::move(people), address = std::move(address)](
            const gui::Action&, gui::DispatchPhase phase, gui::Window& w, gui::App& app) {
            if (phase != gui::DispatchPhase::Capture)
                return;
            w.stop_propagation();
            const std::size_t at = choice->at;
            (void)weak.update(app, [&](Sevo& s2, gui::Context<Sevo>& cx) {
                if (at < people.size())
                    add_plan_person(s2, people[at], &w, cx.app);
                else if (address)
                    add_plan_email(s2, *address, cx.app);
                cx.notify();
            });
        });
}

gui::AnyElement picker(Sevo& sv, gui::Window& window, gui::App& app, gui::WeakEntity<Sevo> weak) {
    const Plan& plan = *sv.planning.plan;
    auto column = gui::div().flex_col().gap(s(6));
    if (!plan.people.empty() || !plan.emails.empty()) {
        auto chips = gui::div().flex_row().flex_wrap().gap(s(4));
        for (std::size_t i = 0; i < plan.people.size(); ++i) {
            const net::Who& who = plan.people[i];
            auto chip = plan_chip(gui::ElementId("plan-person", std::int64_t(i)))
                            .pr(s(8))
                            .pl(s(4))
                            .bg(c(0xF4F4F3))
                            .child(avatar(sv, who, 18))
                            .child(one_line(who.name));
            if (auto status = busy_status(sv, who.id, app))
                chip.child(one_line(std::move(*status)).flex_none().max_w(s(160)).text_color(c(0x616061)));
            auto off = remove_control(gui::ElementId("plan-person-off", std::int64_t(i)));
            picker_click(off, weak, [id = who.id](Sevo& s2, gui::Window&, gui::App& a) {
                remove_plan_person(s2, id, a);
            });
            chips.child(chip.child(std::move(off)));
        }
        for (std::size_t i = 0; i < plan.emails.size(); ++i) {
            auto off = remove_control(gui::ElementId("plan-mail-off", std::int64_t(i)));
            picker_click(off, weak, [address = plan.emails[i]](Sevo& s2, gui::Window&, gui::App&) {
                remove_plan_email(s2, address);
            });
            chips.child(plan_chip(gui::ElementId("plan-mail", std::int64_t(i)))
                            .px_(s(8))
                            .border(1)
                            .border_color(c(0xE6E6E4))
                            .child(views::icon(views::Icon::Mail, 0x616061, 12))
                            .child(one_line(plan.emails[i]))
                            .child(std::move(off)));
        }
        column.child(std::move(chips));
    }
    column.child(gui::view(sv.field(FieldId::PlanWho)));
    const std::string query(core_clients::trim_space(sv.field_text(FieldId::PlanWho, app)));
    if (query.empty())
        return gui::AnyElement(std::move(column));
    auto offers = gui::div().flex_col();
    const auto people = people_offers(sv, query);
    const bool address = offers_address(plan, query);
    const std::size_t count = people.size() + (address ? 1 : 0);
    const std::shared_ptr<OfferKeys::Choice> choice = window.element_state<OfferKeys>().choice;
    if (choice->query != query)
        *choice = {query, 0};
    if (count > 0)
        choice->at = std::min(choice->at, count - 1);
    auto highlight = [&](gui::Div& row, std::size_t i) {
        if (i == choice->at)
            row.bg(c(0xEDF2E1));
    };
    std::vector<net::Who> offered;
    for (std::size_t i = 0; i < people.size(); ++i) {
        const net::Person& p = *people[i];
        offered.push_back(net::Who{p.id, p.name});
        auto row = offer_row(gui::ElementId("plan-offer", std::int64_t(i)));
        highlight(row, i);
        row.child(avatar_with_presence(sv, net::Who{p.id, p.name}, 22)).child(one_line(p.name));
        if (std::string detail = join_parts(p); !detail.empty())
            row.child(one_line(std::move(detail)).flex_1().flex_basis(gui::px(0)).text_color(c(0x616061)));
        picker_click(row, weak, [who = net::Who{p.id, p.name}](Sevo& s2, gui::Window& w, gui::App& a) {
            add_plan_person(s2, who, &w, a);
        });
        offers.child(std::move(row));
    }
    if (address) {
        auto row = offer_row("plan-offer-mail");
        highlight(row, people.size());
        row.child(views::icon(views::Icon::Mail, 0x616061, 14)).child(one_line("Pozvat " + query));
        picker_click(row, weak, [query](Sevo& s2, gui::Window&, gui::App& a) {
            add_plan_email(s2, query, a);
        });
        offers.child(std::move(row));
    }
    column.child(std::move(offers));
    if (count > 0)
        offer_keys(column, weak, choice, std::move(offered),
                   address ? std::optional<std::string>(query) : std::nullopt);
    return gui::AnyElement(std::move(column));
}

} // namespace sevo_app::ui::meeting
