// Switches, selectors and tabs kept in the main entity, and the buttons of
// views other parts of the window draw.
#include "sevo_app/ui/drafts/controls.hpp"

#include "sevo_app/net/flag.hpp"
#include "sevo_app/ui/incall/call.hpp"
#include "sevo_app/ui/settings/settings.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/state/prefs.hpp"
#include "sevo_app/when.hpp"

#include "core_kit/kit_theme.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace sevo_app::ui::controls {

namespace {

// Null until the user's record is loaded, so callers test it first. It points into that record and
// is fetched anew for each use rather than kept.
net::Settings* settings(Sevo& s) {
    return s.loaded.me ? &s.loaded.me->settings : nullptr;
}

// Stored under the signed-in user, with the window passed along so that its own values are saved
// too.
void write_prefs(const Sevo& s, const gui::Window& window) {
    Sevo::save_prefs(s.session.who, s.current_prefs(&window));
}

jsonkit::Object flag_object(const std::string& key, bool on) {
    return net::flag_body(key, on).get_object();
}

} // namespace

// Here, as in the other switches below, "on" is the state before the click, so its opposite is
// stored and sent: a switch showing true sends false. The local record changes first, so the
// switch moves without waiting for the answer. With no record or no setter, only the request goes
// out.
void settings_switch(Sevo& s, const std::string& key, bool on, SettingSetter set) {
    if (auto* record = settings(s); record && set)
        set(*record, !on);
    s.queue(net::Request::SetSwitch{key, !on});
}

void receipts_switch(Sevo& s, bool on) {
    if (auto* record = settings(s))
        record->receipts = !on;
    s.queue(net::Request::SetReceipts{!on});
}

// Turning it on only opens the editor; the period goes out from on_ooo_save. Turning it off sends
// a request only when a period is stored, as otherwise there is nothing to end.
void ooo_switch(Sevo& s, bool on, bool period_stored) {
    s.view_state.ooo_editor_open = !on;
    if (on && period_stored)
        s.queue(net::Request::SetOutOfOffice{std::nullopt});
}

void choose_zoom(Sevo& s, std::uint32_t percent, const gui::Window& window) {
    // Held between 80 and 150 percent: a choice of 200 becomes 150. The clamped value is set
    // before the preferences are written.
    core_kit::SCALE = std::clamp<std::uint32_t>(percent, 80, 150);
    write_prefs(s, window);
}

void choose_time_scale(Sevo& s, std::uint32_t minutes, const gui::Window& window) {
    s.local.time_scale = minutes;
    write_prefs(s, window);
}

void toggle_work_day(Sevo& s, std::int64_t days, std::int64_t from, std::int64_t to,
                     unsigned weekday, const gui::Window& window) {
    // Each day is one bit, flipped by the click: days 31 with weekday 0 gives 30, and with weekday
    // 5 gives 63.
    const std::int64_t bit = std::int64_t(1) << weekday;
    const std::int64_t mask = days ^ bit;
    // The last work day cannot be taken away: days 4 with weekday 2 gives 0, and neither the
    // record nor the server is changed. A weekday past 6 is refused too.
    if (weekday < 7 && mask != 0) {
        if (auto* record = settings(s)) {
            record->work_days = mask;
            record->work_from = from;
            record->work_to = to;
        }
        s.queue(net::Request::SetWorkHours{mask, from, to});
    }
    write_prefs(s, window);
}

void team_switch(Sevo& s, std::int64_t team, const std::string& key, bool on) {
    s.queue(net::Request::SetTeamSettings{team, flag_object(key, !on)});
}

void moderation_switch(Sevo& s, std::int64_t space, const std::string& key, bool on) {
    s.queue(net::Request::SetModeration{space, flag_object(key, !on)});
}

void warn_everyone_switch(Sevo& s, std::int64_t space, bool on) {
    jsonkit::Object o;
    // Takes the opposite of the present state: a warning that is on goes back to "anyone", one
    // that is off becomes "warn".
    o.push("posting", on ? "anyone" : "warn");
    s.queue(net::Request::SetModeration{space, std::move(o)});
}

void members_popover_opened(Sevo& s, std::int64_t space) {
    s.queue(net::Request::LoadSpaceMembers{space});
    if (!s.loaded.me || s.loaded.me->domains.empty())
        return;
    const auto& domains = s.loaded.me->domains;
    // The first domain is the fallback. The selected one is used only if the user's record still
    // lists it, since the choice may be older than the list.
    std::int64_t domain = domains.front().id;
    if (s.nav.selected_domain &&
        std::any_of(domains.begin(), domains.end(),
                    [&](const net::Domain& d) { return d.id == *s.nav.selected_domain; }))
        domain = *s.nav.selected_domain;
    s.queue(net::Request::LoadPeople{domain});
}

void choose_team_section(Sevo& s, std::int64_t team, TeamTab tab) {
    s.rail_state.team_tab = tab;
    if (tab == TeamTab::Analytics)
        s.queue(net::Request::LoadTeamActivity{team});
}

// The numbers follow the order of the selector's options, so the two must change together. Any
// other number means the day view.
CalendarView calendar_option_view(std::size_t option) {
    switch (option) {
    case 0: return CalendarView::Month;
    case 1: return CalendarView::WorkWeek;
    case 2: return CalendarView::Week;
    default: return CalendarView::Day;
    }
}

void choose_calendar_view(Sevo& s, std::size_t option, std::int64_t now, const gui::Window& window) {
    const CalendarView view = calendar_option_view(option);
    // The day view is opened through show_day, with the time the calendar already stands on; the
    // scroll below is for the week views only.
    if (view == CalendarView::Day) {
        s.show_day(s.local.calendar_time, now);
    } else {
        s.local.calendar_view = view;
        if (view != CalendarView::Month) {
            // Half an hour before the work day, 7:30 until the settings load.
            const std::int64_t start =
                s.loaded.me ? std::max<std::int64_t>(0, s.loaded.me->settings.work_from - 30) : 450;
            // Pixels for a minute, with the divisor kept at 1 or more so that a zero scale cannot
            // divide. At 30 minutes the step is 1, so a start of 450 scrolls by -450 at a style
            // scale of 100; at 60 minutes it is 0.5 and gives -225.
            const float step = 30.0f / float(std::max<std::uint32_t>(s.local.time_scale, 1));
            s.local.calendar_scroll.set_offset(
                {0, -float(start) * step * float(style::scale) / 100.0f});
        }
    }
    write_prefs(s, window);
}

void read_all_activity(Sevo& s) {
    s.queue(net::Request::MarkActivityRead{std::nullopt});
    // Marked here as well as on the server, so the dots and the count go out before the reload
    // answers.
    for (auto& item : s.loaded.activity.items)
        item.unread = false;
    s.loaded.activity_unread = 0;
    s.reload_activity();
}

void mute_everyone(Sevo& s, gui::App& app) {
    incall::ask_everyone_to_mute(s);
    (void)s.calling.call_notice.show(
        std::pair{std::string("Všichni byli požádáni o ztlumení"), app.now() + std::chrono::seconds(6)});
}

void open_booking(Sevo& s) {
    const when::Local day = when::local(s.local.zone(), s.local.calendar_time);
    // The date takes ten characters and the closing zero, as in "2031-04-09"; snprintf would cut a
    // longer one rather than write past the end.
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", int(day.year), unsigned(day.month),
                  unsigned(day.day));
    s.view_state.booking_day = text;
    // The meeting chosen before goes: its chip would stay lit beside the
    // form, and its panel come back when the booking is cancelled.
    s.planning.calendar_pick.reset();
    (void)s.loaded.calendar_slots.clear();
    s.queue(net::Request::LoadBookingKinds{});
}

bool on_ooo_save(Sevo& s, gui::App& app) {
    // The last date counts whole: the period ends at the midnight after it.
    const auto period = settings::ooo_period(s, app);
    // With no valid period nothing is sent and the editor stays open with what was typed; the
    // false tells the caller so.
    if (!period)
        return false;
    // The note goes out as typed; an empty one is an empty note.
    s.queue(net::Request::SetOutOfOffice{net::Request::OooPeriod{
        period->from, period->to, s.field_text(FieldId::OooNote, app)}});
    s.view_state.ooo_editor_open = false;
    return true;
}

} // namespace sevo_app::ui::controls
