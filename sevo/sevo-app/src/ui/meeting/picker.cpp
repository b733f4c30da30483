// The invitee picker of the planning panel: the chips of who is invited
// with their free/busy texts, the who field, and the people and the outside
// address it offers.
#include "sevo_app/ui/meeting/planning.hpp"

#include "core_clients/utf8.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/rail/faces.hpp"

#include <gui/window.hpp>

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

// A round chip of an invitee, 12 px text.
gui::Div plan_chip(gui::ElementId id) {
    return gui::div()
        .id(std::move(id))
        .flex_row()
        .items_center()
        .gap(s(4))
        .py(s(2))
        .rounded(s(999))
        .text_size(s(12));
}

gui::Div offer_row(gui::ElementId id) {
    return gui::div()
        .id(std::move(id))
        .flex_row()
        .items_center()
        .gap(s(8))
        .h(s(30))
        .px_(s(8))
        .rounded(s(8))
        .text_size(s(14))
        .hover([](gui::StyleEdit& e) { e.bg(c(0xF4F4F3)); });
}

} // namespace

gui::AnyElement picker(Sevo& sv, gui::Window&, gui::App& app, gui::WeakEntity<Sevo> weak) {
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
                            .child(gui::AnyElement(who.name));
            if (auto status = busy_status(sv, who.id, app))
                chip.child(gui::div().text_color(c(0x616061)).child(gui::AnyElement(std::move(*status))));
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
                            .child(gui::AnyElement(plan.emails[i]))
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
    for (std::size_t i = 0; i < people.size(); ++i) {
        const net::Person& p = *people[i];
        auto row = offer_row(gui::ElementId("plan-offer", std::int64_t(i)));
        row.child(avatar_with_presence(sv, net::Who{p.id, p.name}, 22)).child(gui::AnyElement(p.name));
        if (std::string detail = join_parts(p); !detail.empty())
            row.child(gui::div().text_color(c(0x616061)).truncate().child(gui::AnyElement(std::move(detail))));
        picker_click(row, weak, [who = net::Who{p.id, p.name}](Sevo& s2, gui::Window& w, gui::App& a) {
            add_plan_person(s2, who, &w, a);
        });
        offers.child(std::move(row));
    }
    if (offers_address(plan, query)) {
        auto row = offer_row("plan-offer-mail");
        row.child(views::icon(views::Icon::Mail, 0x616061, 14)).child(gui::AnyElement("Pozvat " + query));
        picker_click(row, weak, [query](Sevo& s2, gui::Window&, gui::App& a) {
            add_plan_email(s2, query, a);
        });
        offers.child(std::move(row));
    }
    column.child(std::move(offers));
    return gui::AnyElement(std::move(column));
}

} // namespace sevo_app::ui::meeting
