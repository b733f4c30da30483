// The planning panel "Nová schůzka" / "Upravit schůzku": the title, the
// invitees, the time block, whole day, repeat, channel, description, online
// and the two buttons; and the rows and menus it lays its form out with.
#include "sevo_app/ui/meeting/planning.hpp"

#include "core_clients/utf8.hpp"
#include "core_kit/theme.hpp"
#include "sevo_app/ui/shared/menu_item.hpp"
#include "sevo_app/ui/shared/menu_check.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "ui/overlay/form_parts.hpp"

#include <gui/window.hpp>

namespace sevo_app::ui {

// Builds the form afresh on each render from two sources in Sevo: the typed text in its fields and
// the choices in planning.plan. render_planning reads both, picks the rows that fit the plan's
// scope and lays them out with form_row. Clicks come back through a weak handle to steps such as
// toggle_plan_all_day or choose_plan_repeat, which change the plan, and the next render shows the
// result. No switch or menu keeps a value of its own here, so the plan must be changed for the
// form to change.
gui::AnyElement section_heading(std::string text) {
    return gui::AnyElement(gui::div().text_size(style::s(16)).font_weight(600).pt(style::s(4)).pb(
        style::s(12)).child(gui::AnyElement(std::move(text))));
}

} // namespace sevo_app::ui

namespace sevo_app::ui::meeting {

gui::AnyElement picker(Sevo& s, gui::Window& w, gui::App& app, gui::WeakEntity<Sevo> weak);

namespace {

using style::c;
using style::s;

// Indexed by the numeric value of Repeat's rule, both in repeat_label and in repeat_menu, so the
// order here must follow that enum from 0 up to Monthly. A new rule at or below Monthly needs its
// label at the same position, or the lookups read the wrong text or run past the end.
const char* const kRepeatLabels[] = {"Neopakuje se", "Denně", "Každý pracovní den", "Týdně",
                                     "Měsíčně"};

const char* repeat_label(sevo_core::meeting::Repeat r) {
    // A rule above Monthly has no entry in the table, so it takes the first label instead of
    // reading beyond the array.
    return r.rule <= sevo_core::meeting::Repeat::Monthly ? kRepeatLabels[r.rule] : kRepeatLabels[0];
}

// A kit dropdown whose trigger is a secondary button with the label in 600.
gui::AnyElement plan_dropdown(const char* id, std::string label, kit::MenuBuilder build) {
    kit::Button button = style::secondary_button(id);
    button.label(std::move(label));
    button.overrides().font_weight = 600;
    // The dropdown gets an id apart from its trigger's: "plan-repeat" names the button and
    // "plan-repeat-drop" the wrapper around it.
    return gui::AnyElement(kit::DropdownMenu(gui::ElementId(std::string(id) + "-drop"))
                               .trigger(gui::AnyElement(std::move(button)))
                               .menu(std::move(build)));
}

// Only a view of the field is placed here; the field itself belongs to Sevo, so typed text
// outlives the elements that each render throws away. flex_none keeps the given width when the row
// gets tight.
gui::AnyElement sized_field(const Sevo& sv, FieldId f, float width) {
    return gui::AnyElement(gui::div().w(s(width)).flex_none().child(gui::view(sv.field(f))));
}

// For a whole day only the two day fields are drawn. The time fields keep their text meanwhile and
// plan_time ignores them, so switching back to a timed meeting shows the same hours again.
gui::AnyElement time_block(const Sevo& sv, bool all_day) {
    if (all_day)
        return gui::AnyElement(gui::div()
                                   .flex_row()
                                   .items_center()
                                   .gap(s(8))
                                   .child(sized_field(sv, FieldId::PlanDay, 130))
                                   .child(gui::div().text_color(c(0x616061)).child(
                                       gui::AnyElement(std::string("\u2013"))))
                                   .child(sized_field(sv, FieldId::PlanEndDay, 130)));
    auto row = [&](FieldId day, FieldId time) {
        return gui::div()
            .flex_row()
            .items_center()
            .gap(s(8))
            .child(sized_field(sv, day, 130))
            .child(sized_field(sv, time, 80));
    };
    return gui::AnyElement(gui::div()
                               .flex_col()
                               .gap(s(6))
                               .child(row(FieldId::PlanDay, FieldId::PlanTime))
                               .child(row(FieldId::PlanEndDay, FieldId::PlanEndTime)));
}

// The switch draws the value it is handed and remembers nothing. A click runs step on Sevo, which
// flips the flag in the plan, and the next render passes the new value in as on. The weak handle
// keeps the click handler from owning Sevo.
template <class F> gui::AnyElement plan_switch(const char* id, std::string label, bool on,
                                               gui::WeakEntity<Sevo> weak, F step) {
    return gui::AnyElement(switch_row(id, std::move(label), on)
                               .on_click([weak, step](const gui::ClickEvent&, gui::Window&,
                                                      gui::App& app) {
                                   (void)weak.update(app, [&](Sevo& sv, gui::Context<Sevo>& cx) {
                                       step(sv);
                                       // Asks for the redraw that moves the knob; step alone
                                       // changes only the plan.
                                       cx.notify();
                                   });
                               }));
}

} // namespace

// The label cell has a fixed width and is added even when the label is empty, so a row without a
// label still starts its content in the same column as the rows above it.
gui::AnyElement form_row(std::string label, gui::AnyElement content) {
    auto cell = gui::div().w(s(110)).flex_none().pt(s(6)).text_size(s(14)).text_color(c(0x616061));
    if (!label.empty())
        cell.child(gui::AnyElement(std::move(label)));
    // The content cell takes the rest of the row. Its minimum width of zero lets it shrink below
    // its natural width, so long content cannot push the row wider than the panel.
    return gui::AnyElement(gui::div()
                               .flex_row()
                               .items_start()
                               .gap(s(12))
                               .py(s(6))
                               .child(std::move(cell))
                               .child(gui::div().flex_1().min_w(gui::px(0)).child(std::move(content))));
}

// Returns the bare row without a click handler, which the caller adds, as plan_switch does. The id
// and the pointer cursor sit on the whole row, so the label can be clicked as well as the track.
gui::Div switch_row(const char* id, std::string label, bool on) {
    // The track maps through the rail theme on its own while the rail flag
    // is set; a high-contrast rail draws the knob black.
    const bool black_knob = core_kit::RAIL[0] != 0 && core_kit::RAIL[3] != 0;
    // The knob of 12 is centred in a track of 16, which leaves 2 above and below, the same as the
    // padding at the sides.
    auto track = gui::div()
                     .w(s(30))
                     .h(s(16))
                     .flex_none()
                     .rounded_full()
                     .px_(s(2))
                     .flex_row()
                     .items_center()
                     .bg(c(on ? 0x5F7434 : 0xE6E6E4))
                     .child(gui::div().size(s(12)).rounded_full().bg(
                         black_knob ? gui::rgb(0x000000) : c(0xFFFFFF)));
    // The knob has no position of its own: it is the track's only child, so justifying to the end
    // puts it right for on and to the start puts it left for off.
    if (on)
        track.justify_end();
    else
        track.justify_start();
    return gui::div()
        .id(id)
        .flex_row()
        .items_center()
        .gap(s(8))
        .text_size(s(14))
        .cursor_pointer()
        .child(std::move(track))
        .child(gui::AnyElement(std::move(label)));
}

// Appends to the menu it is given and returns that same menu. The plan is touched only when an
// item is clicked, through choose_plan_repeat.
kit::PopupMenu& repeat_menu(gui::WeakEntity<Sevo> main, kit::PopupMenu& menu) {
    menu.min_width(260);
    for (std::uint8_t rule = 0; rule <= sevo_core::meeting::Repeat::Monthly; ++rule) {
        kit::MenuItem item = menu_item(icon_mark(views::Icon::Repeat, 0x1D1C1D), kRepeatLabels[rule],
                                       0x1D1C1D, std::nullopt, true);
        item.label = kRepeatLabels[rule];
        // The rule is captured by value, because the handler runs long after the loop variable is
        // gone.
        item.handler = after_click(main, [rule](Sevo& sv, gui::Window&, gui::Context<Sevo>&) {
            choose_plan_repeat(sv, {sevo_core::meeting::Repeat::Rule(rule)});
        });
        menu.items.push_back(std::move(item));
    }
    return menu;
}

// The list of channels is read only during the call; each handler keeps its own copy of the id, so
// the menu does not depend on the vector afterwards.
kit::PopupMenu& channel_menu(gui::WeakEntity<Sevo> main,
                             const std::vector<std::pair<std::int64_t, std::string>>& channels,
                             kit::PopupMenu& menu) {
    menu.min_width(260);
    auto add = [&](views::Icon icon, std::string label, std::optional<std::int64_t> channel) {
        kit::MenuItem item = menu_item(icon_mark(icon, 0x1D1C1D), label, 0x1D1C1D, std::nullopt, true);
        // The label is moved only after menu_item has been given it; in the other order the row
        // would be built from an emptied string.
        item.label = std::move(label);
        item.handler = after_click(main, [channel](Sevo& sv, gui::Window&, gui::Context<Sevo>&) {
            choose_plan_channel(sv, channel);
        });
        menu.items.push_back(std::move(item));
    };
    // No channel is an empty optional and not a special id, and it travels that way through
    // choose_plan_channel into the form that send_meeting_plan fills.
    add(views::Icon::X, "Žádný kanál", std::nullopt);
    for (const auto& [id, name] : channels)
        add(views::Icon::Hash, name, id);
    return menu;
}

// Returns nothing while no plan is open, so the plan's presence decides whether there is a panel
// to draw.
std::optional<gui::AnyElement> render_planning(Sevo& sv, gui::Window& w, gui::App& app,
                                               gui::WeakEntity<Sevo> weak) {
    if (!sv.planning.plan)
        return std::nullopt;
    // This reference serves the current render only. The handlers below capture the weak handle
    // and not the plan, since the plan may be closed before they run; the steps look it up again.
    const Plan& plan = *sv.planning.plan;
    const bool is_new = plan.scope == Scope::New;
    const bool one = plan.scope == Scope::OneOccurrence;
    // The same tests of title and time that send_meeting_plan makes, so a title of blanks or an
    // end before the start disables the button. Sending also needs the user and a domain, which
    // are not tested here.
    const bool ready = !core_clients::trim_space(sv.field_text(FieldId::PlanTitle, app)).empty() &&
                       plan_time(sv, app).has_value();

    auto column = gui::div().id("planning").flex_col().pt(s(4));
    column.child(gui::div().pb(s(8)).child(gui::view(sv.field(FieldId::PlanTitle))));
    // One occurrence is edited without the invitees, the whole-day switch and the repeat. The plan
    // still holds those values, and send_meeting_plan still passes them on to the body.
    if (!one)
        column.child(form_row("Účastníci", picker(sv, w, app, weak)));
    column.child(form_row("Začátek a konec", time_block(sv, plan.all_day)));
    // Each switch stands in a row of its own with an empty label, under the
    // block it belongs to (this one under the times, the other under the text).
    if (!one)
        column.child(form_row("", plan_switch("plan-all-day", "Celý den", plan.all_day, weak,
                                              [](Sevo& s2) { toggle_plan_all_day(s2); })));
    if (!one)
        column.child(form_row(
            "Opakování",
            plan_dropdown("plan-repeat", repeat_label(plan.repeat),
                          [weak](kit::PopupMenu& menu, gui::Window&, gui::App&) {
                              repeat_menu(weak, menu);
                          })));
    // The channel can be chosen only for a new meeting; an existing one shows its channel's name
    // as plain text.
    if (is_new) {
        auto channels = offered_channels(sv);
        // Starts as the text for no channel and is replaced when an offered id matches. With
        // channel 7 chosen and 3 and 7 on offer, the button shows the name of 7.
        std::string label = "Žádný kanál";
        for (const auto& [id, name] : channels)
            if (plan.channel && *plan.channel == id)
                label = name;
        // The channels are captured by value because the menu is built when it is opened, after
        // this function and its local list have ended.
        column.child(form_row(
            "Kanál", plan_dropdown("plan-channel", std::move(label),
                                   [weak, channels](kit::PopupMenu& menu, gui::Window&, gui::App&) {
                                       channel_menu(weak, channels, menu);
                                   })));
    } else {
        column.child(form_row(
            "Kanál", gui::AnyElement(gui::div().text_size(s(14)).pt(s(6)).child(gui::AnyElement(
                         plan.channel_name.empty() ? std::string("Žádný kanál") : plan.channel_name)))));
    }
    column.child(form_row("Popis", gui::AnyElement(gui::div().min_h(s(70)).child(
                                       gui::view(sv.field(FieldId::PlanBody))))));
    if (is_new)
        column.child(form_row("", plan_switch("plan-online", "Online schůzka", plan.online, weak,
                                              [](Sevo& s2) { toggle_plan_online(s2); })));

    kit::Button close = style::secondary_button("plan-close");
    close.label("Zrušit").on_click(
        overlay::on_sevo(weak, [](Sevo& s2, gui::Window&, auto&) { close_meeting_plan(s2); }));
    kit::Button send = style::primary_button("plan-send", is_new ? "Odeslat" : "Uložit");
    send.disabled(!ready);
    // The handler is attached only when the form is ready, in step with the disabled look. If
    // sending returns false, the plan stays open with its text as it was.
    if (ready)
        send.on_click(overlay::on_sevo(
            weak, [](Sevo& s2, gui::Window&, auto& cx) { (void)send_meeting_plan(s2, cx.app); }));
    column.child(overlay::cancel_and_go(std::move(close), std::move(send)).pt(s(10)));
    return gui::AnyElement(panel_body(sv, is_new ? "Nová schůzka" : "Upravit schůzku", 640, 600,
                                      gui::AnyElement(std::move(column))));
}

} // namespace sevo_app::ui::meeting
