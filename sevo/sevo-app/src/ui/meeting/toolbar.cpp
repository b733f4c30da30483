// The calendar's toolbar: what the calendar shows (a month, a range of days,
// a day with its weather), steps back and on, today, the four views, the
// booking panel, a new meeting and the calendar service's trouble.
#include "sevo_app/ui/meeting/calendar.hpp"

#include "sevo_app/ui/chat/composer.hpp"
#include "sevo_app/ui/drafts/controls.hpp"
#include "sevo_app/ui/home/actions.hpp"
#include "sevo_app/ui/meeting/time.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/window/root_listeners.hpp"

#include "gui/any_element.hpp"
#include "gui/window.hpp"
#include "core_base/number.hpp"

#include <kit/controls.hpp>

#include <cmath>
#include <cstdio>

namespace sevo_app::ui::meeting {

namespace {

using style::c;
using style::s;


// Draws the calendar's bar and moves the shown time when its buttons are pressed. The state holds
// one timestamp and one view; the title, the weather and the selected tab are all derived from
// that pair on each render, and step_calendar changes the timestamp by a unit that depends on the
// view. Clicks reach the state through a weak handle and end with a notify, which brings the next
// render.
unsigned bar_weekday(const when::Local& l) {
    const std::chrono::year_month_day date{std::chrono::year{l.year}, std::chrono::month{l.month},
                                           std::chrono::day{l.day}};
    // The date's fields are already local, so no zone is needed here. The result runs from 1 for
    // Monday to 7 for Sunday, the numbering weekday_name expects.
    return std::chrono::weekday{std::chrono::sys_days{date}}.iso_encoding();
}

std::string bar_full_date(const when::Local& l) {
    return std::to_string(l.day) + ". " + std::to_string(l.month) + ". " + std::to_string(l.year);
}

// Fixed form with no decimals: 21.4 becomes "21".
std::string whole_degrees(double v) {
    return core_base::number::text(v, {core_base::number::Format::Form::Fixed, 0});
}

// There is a row in the day view alone, and then just for a day the loaded forecast contains;
// otherwise the bar is drawn without it.
std::optional<gui::AnyElement> weather_row(const Sevo& sv) {
    if (sv.local.calendar_view != CalendarView::Day || !sv.loaded.weather)
        return std::nullopt;
    const when::Zone zone = sv.local.zone();
    const when::Local l = when::local(zone, sv.local.calendar_time);
    char key[16];
    // The forecast's days are matched as text, so the zero padding matters: 7 March 2025 must give
    // "2025-03-07". That is ten characters and the terminator, within the buffer's 16.
    std::snprintf(key, sizeof key, "%04d-%02u-%02u", int(l.year), unsigned(l.month), unsigned(l.day));
    const net::Sky& sky = *sv.loaded.weather;
    const auto day = std::find_if(sky.days.begin(), sky.days.end(),
                                  [&](const net::SkyDay& d) { return d.day == key; });
    if (day == sky.days.end())
        return std::nullopt;
    // Both times are reduced to local day numbers, so any hour of the current day counts as today.
    const bool today = day_number(zone, sv.local.calendar_time) == day_number(zone, when::now());
    // Today shows the current temperature, such as "21 °C"; another day shows its high and low,
    // such as "24/13 °C".
    std::string degrees = today ? whole_degrees(sky.temp) + " °C"
                                : whole_degrees(day->high) + "/" + whole_degrees(day->low) + " °C";
    return gui::AnyElement(gui::div()
                               .id("cal-weather")
                               .flex_row()
                               .items_end()
                               .gap(s(6))
                               .ml(s(4))
                               .text_size(s(12))
                               .text_color(c(colour::grey))
                               .child(day->what)
                               .child(gui::div().text_color(c(colour::ink)).child(std::move(degrees))));
}

using BarStep = std::function<void(Sevo&, gui::Window&, gui::Context<Sevo>&)>;

// Wraps a step for the bar's buttons: the weak handle does not keep the state alive, and the
// notify after the step redraws the bar, so a step need not ask for it itself.
kit::Handler bar_click(const gui::WeakEntity<Sevo>& weak, BarStep step) {
    return [weak, step = std::move(step)](gui::Window& w, gui::App& app) {
        (void)weak.update(app, [&](Sevo& s2, gui::Context<Sevo>& cx) {
            step(s2, w, cx);
            cx.notify();
        });
    };
}

// The step is a direction, -1 or 1. How far it goes is decided in step_calendar at the click, from
// the view chosen at that moment.
gui::AnyElement step_button(const char* id, views::Icon icon, const char* label, int step,
                            const gui::WeakEntity<Sevo>& weak) {
    return gui::AnyElement(accent_button(id, icon, label)
                               .on_click([weak, step](const gui::ClickEvent&, gui::Window&,
                                                      gui::App& app) {
                                   (void)weak.update(app, [&](Sevo& s2, gui::Context<Sevo>& cx) {
                                       step_calendar(s2, step);
                                       cx.notify();
                                   });
                               }));
}

// The tabs in their order and the view each stands for.
constexpr std::size_t tab_of(CalendarView v) {
    // These numbers must match the order of the tabs in render_calendar_bar. A view added or moved
    // there without a change here would mark the wrong tab.
    switch (v) {
    case CalendarView::Month: return 0;
    case CalendarView::WorkWeek: return 1;
    case CalendarView::Week: return 2;
    default: return 3;
    }
}

} // namespace

std::string_view weekday_name(unsigned bar_weekday, bool long_form) {
    static constexpr std::string_view kLong[] = {"pondělí", "úterý",  "středa", "čtvrtek",
                                                 "pátek",   "sobota", "neděle"};
    static constexpr std::string_view kShort[] = {"po", "út", "st", "čt", "pá", "so", "ne"};
    // Moves the ISO number to an index from zero: Monday 1 gives 7 % 7 = 0, Sunday 7 gives 13 % 7
    // = 6. The remainder keeps the index inside both tables.
    const unsigned i = (bar_weekday + 6) % 7;
    return long_form ? kLong[i] : kShort[i];
}

std::string_view month_name(unsigned month) {
    static constexpr std::string_view kMonths[] = {"leden",  "únor",  "březen",   "duben",
                                                   "květen", "červen", "červenec", "srpen",
                                                   "září",   "říjen", "listopad", "prosinec"};
    // Months count from 1, so January reads index 0; a number outside 1 to 12 gives an empty name
    // instead of reading past the table.
    return month >= 1 && month <= 12 ? kMonths[month - 1] : std::string_view();
}

// The wording follows the view: "březen 2025" for a month, "3. 3. – 7. 3. 2025" for a work week,
// "pátek 7. 3. 2025" for a day.
std::string calendar_title(const Sevo& sv) {
    const when::Zone zone = sv.local.zone();
    const when::Local shown = when::local(zone, sv.local.calendar_time);
    switch (sv.local.calendar_view) {
    case CalendarView::Month:
        return std::string(month_name(shown.month)) + " " + std::to_string(shown.year);
    case CalendarView::Week:
    case CalendarView::WorkWeek: {
        const auto days = grid_days(sv);
        // A work-day mask with no day set leaves the list empty, and front() or back() on it would
        // be undefined; the shown day then stands for both ends.
        const when::Local first = days.empty() ? shown : when::local(zone, days.front());
        const when::Local last = days.empty() ? shown : when::local(zone, days.back());
        // The year is written once, after the last day: a work week over New Year reads "29. 12. –
        // 2. 1. 2026".
        return std::to_string(first.day) + ". " + std::to_string(first.month) + ". – " +
               bar_full_date(last);
    }
    default:
        return std::string(weekday_name(bar_weekday(shown), true)) + " " + bar_full_date(shown);
    }
}

// An empty text means there is no trouble to show, and the bar then leaves the label out. A
// missing agenda and a state not named below share one message.
std::string calendar_status(const Sevo& sv) {
    if (!sv.loaded.agenda)
        return "Kalendář neodpovídá";
    const std::string& state = sv.loaded.agenda->state;
    if (net::agenda_state(state) == net::AgendaState::Ok)
        return {};
    if (state == "off")
        return "Kalendář není nastavený";
    if (state == "unlinked")
        return "Kalendář není připojený";
    return "Kalendář neodpovídá";
}

void step_calendar(Sevo& sv, int step) {
    const when::Zone zone = sv.local.zone();
    // A reference into the local state, so each assignment below moves the calendar itself.
    std::int64_t& shown = sv.local.calendar_time;
    switch (sv.local.calendar_view) {
    case CalendarView::Month: shown = when::add_months(zone, shown, step); break;
    case CalendarView::Week:
    // The work week also moves by seven days, not by its number of working days, so the shown time
    // keeps its weekday.
    case CalendarView::WorkWeek: shown = when::to_timestamp(zone, shown, 7 * step); break;
    default: shown = when::to_timestamp(zone, shown, step); break;
    }
}

gui::AnyElement render_calendar_bar(Sevo& sv, gui::Window&, gui::Context<Sevo>& cx) {
    const gui::WeakEntity<Sevo> weak = cx.weak_entity();
    // Beside the agenda and a meeting's panel the bar may not fit on one
    // line: its controls go on to a second one rather than under the panel.
    // A single row of fixed height would not do: in the smallest window the
    // bar is some 270 px wide beside the agenda and 40 with a meeting's panel
    // open, where the step buttons alone would run past its end.
    // Find and Escape work while the focus is in the bar as well: its own
    // listeners take them as they bubble, and stop them there.
    auto bar = gui::div()
                   .id("cal-bar")
                   .flex_row()
                   .flex_wrap()
                   .items_center()
                   .gap(s(8))
                   .px_(s(20))
                   .py(s(10))
                   .border_b(1)
                   .border_color(c(0xE6E6E4));
    // The same pair as the places strip carries, so that Find and Escape
    // act alike while the focus sits in either.
    attach_listener<sevo::Find>(bar, weak);
    attach_listener<sevo::Escape>(bar, weak);
    // The title asks for a width of 230 but may shrink to nothing, and a text that does not fit is
    // cut with an ellipsis on one line.
    bar.child(gui::div()
                  .id("cal-title")
                  .font_family(".SystemUIFont")
                  .font_weight(600)
                  .text_size(s(20))
                  .w(s(230))
                  .flex_shrink()
                  .min_w(gui::px(0))
                  .whitespace_nowrap()
                  .text_ellipsis()
                  .overflow_hidden()
                  .child(calendar_title(sv)));
    if (auto weather = weather_row(sv))
        bar.child(std::move(*weather));
    bar.child(step_button("cal-prev", views::Icon::ChevLeft, "Předchozí", -1, weak));
    kit::Button today = style::secondary_button("cal-today");
    // The clock is read inside the click, so a bar drawn before midnight and pressed after it goes
    // to the new day.
    today.label("Dnes").on_click(
        bar_click(weak, [](Sevo& s2, gui::Window&, auto&) { home::calendar_today(s2, when::now()); }));
    bar.child(gui::AnyElement(std::move(today)));
    bar.child(step_button("cal-next", views::Icon::ChevRight, "Další", 1, weak));
    // An empty element that takes the free space of its line and pushes the views and buttons
    // after it to the far end.
    bar.child(gui::div().flex_1());

    bar.child(gui::AnyElement(
        kit::TabBar(gui::ElementId("cal-views"))
            .tabs({"Měsíc", "Pracovní týden", "Týden", "Den"})
            .selected(tab_of(sv.local.calendar_view))
            .on_click([weak](std::size_t option, gui::Window& w, gui::App& app) {
                (void)weak.update(app, [&](Sevo& s2, gui::Context<Sevo>& c2) {
                    // The option is the index of the pressed tab, in the same order that tab_of
                    // follows.
                    controls::choose_calendar_view(s2, option, when::now(), w);
                    c2.notify();
                });
            })));
    // Booking depends on the server's agenda held in the planning state, not on the loaded agenda
    // that the title's status reads, so the button and the status text can differ.
    if (sv.planning.server_agenda && net::agenda_state(sv.planning.server_agenda->state) == net::AgendaState::Ok) {
        kit::Button book = style::secondary_button("cal-book");
        book.label("Rezervace").on_click(
            bar_click(weak, [](Sevo& s2, gui::Window& w, auto&) { start_booking(s2, &w); }));
        bar.child(gui::AnyElement(std::move(book)));
    }
    kit::Button create = style::primary_button("cal-new-p", "Nová schůzka");
    create.icon(std::string(views::icon_name(views::Icon::Plus)))
        .on_click(bar_click(weak, [](Sevo& s2, gui::Window&, auto&) {
            home::new_meeting(s2, when::now());
        }));
    bar.child(gui::div().id("cal-new").ml(s(6)).child(gui::AnyElement(std::move(create))));
    // The status is computed once and moved into the label; an empty one adds no element, so no
    // stray margin is left at the end of the bar.
    if (std::string status = calendar_status(sv); !status.empty())
        bar.child(gui::div()
                      .id("cal-status")
                      .ml(s(8))
                      .text_size(s(12))
                      .text_color(c(colour::grey))
                      .child(std::move(status)));
    return gui::AnyElement(std::move(bar));
}

} // namespace sevo_app::ui::meeting
