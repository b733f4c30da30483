// The planning panel's steps: its times, the free/busy question, the
// invitees, opening it for a new meeting or an occurrence, and sending it.
#include "sevo_app/ui/meeting/planning.hpp"

#include "core_clients/utf8.hpp"
#include "sevo_app/net/meeting_body.hpp"
#include "sevo_app/ui/state/view_helpers.hpp"
#include "sevo_app/ui/team/helpers.hpp"
#include "sevo_core/markup.hpp"

#include <gui/window.hpp>

#include <algorithm>
#include <cstdio>

namespace sevo_app::ui::meeting {

// Reads the typed fields into timestamps, keeps the open plan in step with them, and turns it into
// a queued request. plan_time is the one reading of the time fields, and the panel's button, the
// free/busy question and the sending all rely on it. forms.plan_span remembers the last span, so a
// moved start can carry the end along, while planning.freebusy_key remembers the last question, so
// edits that do not change it ask nothing. Opening must fill the fields and set the plan before
// the span is refreshed and load_freebusy is called, because both read them. Sending checks
// everything again, queues the request and only then closes the plan.
std::string day_text(when::Zone zone, std::int64_t t) {
    const when::Local l = when::local(zone, t);
    // Writes "5. 3. 2027", with no leading zeros. The text goes into the day fields and is read
    // back by typed_day, so it must stay in a form that parse_date takes.
    return std::to_string(l.day) + ". " + std::to_string(l.month) + ". " + std::to_string(l.year);
}

std::string clock_text(when::Zone zone, std::int64_t t) {
    const when::Local l = when::local(zone, t);
    // The longest clock text, "23:59", needs six bytes with its terminator. The hour is not padded
    // but the minute is, so five past nine reads "9:05".
    char text[8];
    std::snprintf(text, sizeof text, "%u:%02u", unsigned(l.hour), unsigned(l.minute));
    return text;
}

namespace {

// A day field's date once it is whole: as parse_date reads it, with the
// year, when one is typed at all, written out in its four digits. While the
// user types "14. 7. 2027" the field passes through the years 2, 20 and 202,
// each a date parse_date takes; none of them is the day meant, so none moves
// the end along or asks who is free then.
std::optional<std::int64_t> typed_day(when::Zone zone, std::string_view text) {
    // The year is whatever follows the second dot. Text with fewer dots skips the check and is
    // left to parse_date.
    const std::size_t first = text.find('.');
    const std::size_t second = first == std::string_view::npos ? first : text.find('.', first + 1);
    if (second != std::string_view::npos) {
        const std::string_view year = text.substr(second + 1);
        // Only digits are counted, so the blank before the year does not matter: " 2027" has four
        // and passes, " 202" has three and is held back. No digits at all, as in "14. 7.", also
        // passes on to parse_date.
        const auto digits = std::count_if(year.begin(), year.end(),
                                          [](char c) { return c >= '0' && c <= '9'; });
        if (digits > 0 && digits < 4)
            return std::nullopt;
    }
    return when::parse_date(zone, text);
}

} // namespace

// Gives the start and the end, with the end exclusive, or nothing while any needed field is
// unreadable or the order is wrong. Callers take nothing as "not yet a time" and must not go on
// with an old value by mistake.
std::optional<std::pair<std::int64_t, std::int64_t>> plan_time(const Sevo& s, gui::App& app) {
    if (!s.planning.plan)
        return std::nullopt;
    const when::Zone zone = s.local.zone();
    const auto first = typed_day(zone, s.field_text(FieldId::PlanDay, app));
    const auto last = typed_day(zone, s.field_text(FieldId::PlanEndDay, app));
    if (!first || !last)
        return std::nullopt;
    if (s.planning.plan->all_day) {
        // Equal days are allowed, since the end becomes the midnight after the last day: from 14.
        // 7. to 14. 7. is one whole day.
        if (*last < *first)
            return std::nullopt;
        return std::pair{*first, when::to_timestamp(zone, *last, 1)};
    }
    const auto from = parse_clock(s.field_text(FieldId::PlanTime, app));
    const auto to = parse_clock(s.field_text(FieldId::PlanEndTime, app));
    if (!from || !to)
        return std::nullopt;
    // A typed time is what the clock shows on that day, also on a day whose
    // offset changes: the meeting starts at the hour the user typed, not an
    // hour beside it. (A typed day's midnight lies on that day even where
    // the clock skips it.)
    const std::int64_t start = when::at_local_minute(zone, *first, *from);
    const std::int64_t end = when::at_local_minute(zone, *last, *to);
    // Here equal times are refused, so a timed meeting has some length and end - 1 in
    // freebusy_window does not fall before the start.
    if (start >= end)
        return std::nullopt;
    return std::pair{start, end};
}

// Widens the meeting to whole local days. Moving it from 10:00 to 14:00 on the same day therefore
// gives the same window, and load_freebusy has nothing new to ask.
std::pair<std::int64_t, std::int64_t> freebusy_window(when::Zone zone, std::int64_t start,
                                                      std::int64_t end) {
    constexpr std::int64_t kMostDays = 42 * 86400;
    const std::int64_t from = when::to_timestamp(zone, start, 0);
    // Steps back one second, so that an end at midnight does not pull in the next day: a meeting
    // from 22:00 on the 14th to 0:00 on the 15th asks about the 14th only.
    std::int64_t to = when::to_timestamp(zone, end - 1, 1);
    // The window is kept non-empty, and at most 42 times 86400 seconds long however far apart the
    // typed days are.
    if (to <= from)
        to = from + 1;
    else
        to = std::min(to, from + kMostDays);
    return {from, to};
}

// Called after edits to the time and the people, and cheap when nothing relevant changed. With no
// readable time or no invited person it leaves the last key and the last answers as they are.
void load_freebusy(Sevo& s, gui::App& app) {
    if (!s.planning.plan)
        return;
    const auto range = plan_time(s, app);
    if (!range || s.planning.plan->people.empty())
        return;
    Sevo::FreeBusyKey key;
    for (const auto& p : s.planning.plan->people)
        key.ids.push_back(p.id);
    // Sorted so that the order of inviting does not count: people 7 and 3 make the same key as 3
    // and 7.
    std::sort(key.ids.begin(), key.ids.end());
    std::tie(key.from, key.to) = freebusy_window(s.local.zone(), range->first, range->second);
    if (s.planning.freebusy_key == key)
        return;
    // The key is copied here before its ids are moved into the request below. The old answers are
    // dropped at once, so busy_status does not judge the new window by answers for another one.
    s.planning.freebusy_key = key;
    s.loaded.freebusy.clear();
    s.queue(net::Request::LoadFreeBusy{std::move(key.ids), key.from, key.to});
}

// An invitee with an id becomes a person and one without is kept by address alone. Both lists keep
// the order of the input.
std::pair<std::vector<net::Who>, std::vector<std::string>>
split_invitees(const std::vector<net::Invitee>& invitees) {
    std::pair<std::vector<net::Who>, std::vector<std::string>> out;
    for (const auto& i : invitees) {
        if (i.id)
            out.first.push_back({*i.id, i.name});
        else
            out.second.push_back(i.email);
    }
    return out;
}

// Nothing means not known: no readable time, no answers yet, or none for this person. "Volno" is
// said only when the person's answer is there and yields no label within the meeting's time.
std::optional<std::string> busy_status(const Sevo& s, std::int64_t person, gui::App& app) {
    const auto range = plan_time(s, app);
    if (!range || s.loaded.freebusy.empty())
        return std::nullopt;
    const auto found = s.loaded.freebusy.find(person);
    if (found == s.loaded.freebusy.end())
        return std::nullopt;
    const auto labels = busy_labels(found->second, range->first, range->second, s.local.zone());
    if (labels.empty())
        return std::string("Volno");
    std::string text = "Obsazeno ";
    // The comma goes before each label but the first, so labels a and b give "Obsazeno a, b".
    for (std::size_t i = 0; i < labels.size(); ++i)
        text += (i ? ", " : "") + labels[i];
    return text;
}

std::optional<std::int64_t> plan_domain(const Sevo& s) {
    if (const net::Domain* d = s.shown_domain())
        return d->id;
    return std::nullopt;
}

// The pointers lead into the loaded people list, so they hold only as long as that list is not
// changed. An empty query offers nobody, and matches come in the list's own order until limit is
// reached.
std::vector<const net::Person*> people_offers(const Sevo& s, std::string_view query,
                                              std::size_t limit) {
    std::vector<const net::Person*> out;
    const auto list = s.loaded.people.find(plan_domain(s).value_or(0));
    if (list == s.loaded.people.end() || query.empty())
        return out;
    const std::string folded = sevo_core::markup::fold(query);
    const std::optional<std::int64_t> me =
        s.loaded.me ? std::optional(s.loaded.me->id) : std::nullopt;
    // An empty list for the case without a plan. It is a named local so that invited can refer to
    // either list without a copy.
    const std::vector<net::Who> none;
    const auto& invited = s.planning.plan ? s.planning.plan->people : none;
    auto& folded_names = s.planning.folded_people;
    // One cached folded name per position in the people list, which spares folding every name on
    // each keystroke. The cache is changed even though Sevo is const here.
    folded_names.resize(list->second.size());
    for (std::size_t i = 0; i < list->second.size() && out.size() < limit; ++i) {
        const net::Person& p = list->second[i];
        if (p.is_bot || (me && p.id == *me))
            continue;
        if (std::any_of(invited.begin(), invited.end(),
                        [&](const net::Who& w) { return w.id == p.id; }))
            continue;
        auto& cached = folded_names[i];
        // The stored name is compared with the person now at this position, so a reordered or
        // different list cannot match by someone else's folded name.
        if (cached.name != p.name || (cached.folded.empty() && !p.name.empty())) {
            cached.name = p.name;
            cached.folded = sevo_core::markup::fold(p.name);
        }
        // The query may stand anywhere in the name, not just at its start; both sides are folded
        // the same way.
        if (cached.folded.find(folded) != std::string::npos)
            out.push_back(&p);
    }
    return out;
}

namespace {

// Also stores nothing when the fields give no valid time, so a span from an earlier plan does not
// linger. on_plan_edited, by contrast, keeps the last valid one.
void refresh_plan_span(Sevo& s, gui::App& app) {
    s.forms.plan_span = plan_time(s, app);
}

} // namespace

// A light test for offering the typed text as an address: an @ somewhere, no blank, and not
// already in the plan. The comparison is exact, so a different letter case counts as another
// address.
bool offers_address(const Plan& plan, std::string_view query) {
    return query.find('@') != std::string_view::npos && !core_clients::has_space(query) &&
           std::find(plan.emails.begin(), plan.emails.end(), query) == plan.emails.end();
}

std::vector<std::pair<std::int64_t, std::string>> offered_channels(const Sevo& s) {
    std::vector<std::pair<std::int64_t, std::string>> out;
    if (const net::Domain* d = s.shown_domain())
        for (const auto& space : d->spaces)
            if (net::space_kind(space.kind) != net::SpaceKind::Direct && !space.archived &&
                space.may_start)
                out.emplace_back(space.id, space.name);
    return out;
}

void open_meeting_editor(Sevo& s, std::optional<std::int64_t> channel, std::vector<net::Who> people,
                         std::int64_t start, std::int64_t end, gui::App& app) {
    const when::Zone zone = s.local.zone();
    s.clear_field(FieldId::PlanTitle, app);
    s.clear_field(FieldId::PlanWho, app);
    s.clear_field(FieldId::PlanBody, app);
    s.set_field(FieldId::PlanDay, day_text(zone, start), app);
    s.set_field(FieldId::PlanTime, clock_text(zone, start), app);
    s.set_field(FieldId::PlanEndDay, day_text(zone, end), app);
    s.set_field(FieldId::PlanEndTime, clock_text(zone, end), app);
    Plan plan;
    plan.channel = channel;
    plan.people = std::move(people);
    plan.online = true;
    s.planning.plan = std::move(plan);
    s.nav.overlay = Overlay{OverlayKind::NewMeeting};
    // Forgets the last question, so load_freebusy asks again even if this plan has the same people
    // and days as the one before.
    s.planning.freebusy_key.reset();
    refresh_plan_span(s, app);
    load_freebusy(s, app);
}

// False means that nothing was queued and the plan is still open; true means that the request is
// queued and the plan closed.
bool send_meeting_plan(Sevo& s, gui::App& app) {
    if (!s.planning.plan || !s.loaded.me)
        return false;
    const auto domain = plan_domain(s);
    const auto range = plan_time(s, app);
    if (!domain || !range)
        return false;
    // Trimmed, as the calendar's controls take the title and the description:
    // a title of blanks is no title.
    const std::string title(core_clients::trim_space(s.field_text(FieldId::PlanTitle, app)));
    if (title.empty())
        return false;
    const std::string body(core_clients::trim_space(s.field_text(FieldId::PlanBody, app)));
    const Plan& plan = *s.planning.plan;
    // The offset is taken at the meeting's start and not at the present moment, so a July meeting
    // planned in January carries the summer offset. It is sent in minutes: two hours become 120.
    const when::Offset at = when::local_offset(s.local.zone(), range->first);
    const net::MeetingZone zone{std::int64_t(at.hours) * 60 + at.minutes, when::local_zone_name()};
    net::MeetingForm form;
    form.people = plan.people;
    form.emails = plan.emails;
    form.all_day = plan.all_day;
    form.online = plan.online;
    form.repeat = plan.repeat;
    form.space = plan.channel;
    switch (plan.scope) {
    case Scope::New: form.editing = net::NewMeeting{}; break;
    case Scope::WholeSeries: form.editing = net::WholeSeries{}; break;
    case Scope::OneOccurrence: form.editing = net::OneOccurrence{plan.occurrence}; break;
    }
    auto json = net::meeting_body(form, *domain, title, body, range->first, range->second, zone);
    if (plan.scope == Scope::New)
        s.queue(net::Request::CreateMeeting{std::move(json)});
    else
        s.queue(net::Request::UpdateMeeting{plan.meeting, std::move(json)});
    // Must come last, since it destroys the plan that the reference above points to and that the
    // request takes its meeting id from.
    close_meeting_plan(s);
    return true;
}

// Editing uses the NewMeeting overlay too, so this closes both forms. An overlay of another kind
// is left alone.
void close_meeting_plan(Sevo& s) {
    s.planning.plan.reset();
    if (s.nav.overlay && s.nav.overlay->kind == OverlayKind::NewMeeting)
        s.nav.overlay.reset();
}

void toggle_plan_all_day(Sevo& s) {
    if (s.planning.plan)
        s.planning.plan->all_day = !s.planning.plan->all_day;
}

void toggle_plan_online(Sevo& s) {
    if (s.planning.plan)
        s.planning.plan->online = !s.planning.plan->online;
}

// Does not look for duplicates; people_offers already leaves out those invited. The window may be
// null, and then the focus stays where it is.
void add_plan_person(Sevo& s, net::Who person, gui::Window* window, gui::App& app) {
    if (s.planning.plan)
        s.planning.plan->people.push_back(std::move(person));
    load_freebusy(s, app);
    s.clear_field(FieldId::PlanWho, app);
    if (window)
        window->focus(s.field(FieldId::PlanWho).read(app).focus);
}

void remove_plan_person(Sevo& s, std::int64_t person, gui::App& app) {
    if (s.planning.plan)
        std::erase_if(s.planning.plan->people, [&](const net::Who& w) { return w.id == person; });
    load_freebusy(s, app);
}

// No free/busy question follows, because that goes by person id and an address has none.
void add_plan_email(Sevo& s, std::string address, gui::App& app) {
    if (s.planning.plan)
        s.planning.plan->emails.push_back(std::move(address));
    s.clear_field(FieldId::PlanWho, app);
}

void remove_plan_email(Sevo& s, const std::string& address) {
    if (s.planning.plan)
        std::erase(s.planning.plan->emails, address);
}

void choose_plan_repeat(Sevo& s, sevo_core::meeting::Repeat repeat) {
    if (s.planning.plan)
        s.planning.plan->repeat = repeat;
}

void choose_plan_channel(Sevo& s, std::optional<std::int64_t> channel) {
    if (s.planning.plan)
        s.planning.plan->channel = channel;
}

// Moves the end with the start, so the meeting keeps its length: with 10:00 to 11:00 remembered, a
// start typed as 14:00 sets the end to 15:00. The length comes from plan_span and not from the
// fields, which at this moment may hold a start later than the end.
void on_plan_start_edited(Sevo& s, gui::App& app) {
    if (s.planning.plan && s.forms.plan_span && !s.planning.plan->all_day) {
        const when::Zone zone = s.local.zone();
        const auto day = typed_day(zone, s.field_text(FieldId::PlanDay, app));
        const auto minutes = parse_clock(s.field_text(FieldId::PlanTime, app));
        if (day && minutes) {
            // The typed time on that day's clock, not the day's midnight plus
            // the minutes, which is an hour off on a day the clocks change.
            const std::int64_t start = when::at_local_minute(zone, *day, *minutes);
            const auto [old_start, old_end] = *s.forms.plan_span;
            // An edit that reads as the same start, such as a changed blank, leaves the end fields
            // untouched.
            if (start != old_start) {
                const std::int64_t end = start + (old_end - old_start);
                s.forms.plan_span = std::pair{start, end};
                s.set_field(FieldId::PlanEndDay, day_text(zone, end), app);
                s.set_field(FieldId::PlanEndTime, clock_text(zone, end), app);
            }
        }
    }
    load_freebusy(s, app);
}

// An unreadable or reversed time does not replace the span, so the last valid length is still
// there when the start is edited next.
void on_plan_edited(Sevo& s, gui::App& app) {
    if (const auto range = plan_time(s, app))
        s.forms.plan_span = range;
    load_freebusy(s, app);
}

bool repeats(const net::Occurrence& o) {
    return !o.repeat.empty() && o.repeat != "none";
}

// Cancelling and answering are queued straight away; what remains fills the fields and opens the
// editor. An empty occurrence in those two requests stands for the whole series.
void act_on_meeting(Sevo& s, const net::Occurrence& o, const Action& action, bool whole_series,
                    gui::App& app) {
    const std::optional<std::int64_t> occurrence =
        whole_series ? std::nullopt : std::optional(o.occurrence);
    if (action.kind == Action::Cancel) {
        s.queue(net::Request::CancelMeeting{o.meeting, occurrence});
        return;
    }
    if (action.kind == Action::Answer) {
        s.queue(net::Request::AnswerMeeting{o.meeting, action.answer, occurrence});
        return;
    }
    // The series' own times, title and text are used only if its start lies before its end.
    // Otherwise the form is filled from the occurrence, while the scope set below still says whole
    // series.
    const bool series = whole_series && o.series_start < o.series_end;
    const std::int64_t start = series ? o.series_start : o.start;
    const std::int64_t end = series ? o.series_end : o.end;
    const when::Zone zone = s.local.zone();
    s.set_field(FieldId::PlanTitle, series ? o.series_title : o.title, app);
    s.set_field(FieldId::PlanBody, series ? o.series_body : o.body, app);
    s.clear_field(FieldId::PlanWho, app);
    s.set_field(FieldId::PlanDay, day_text(zone, start), app);
    // A whole-day end is the midnight after the last day.
    s.set_field(FieldId::PlanEndDay, day_text(zone, o.all_day ? end - 1 : end), app);
    // Filled for a whole-day meeting as well, so the time fields are not empty if the user turns
    // the whole-day switch off.
    s.set_field(FieldId::PlanTime, clock_text(zone, start), app);
    s.set_field(FieldId::PlanEndTime, clock_text(zone, end), app);
    auto [people, emails] = split_invitees(o.invitees);
    Plan plan;
    plan.channel = o.space;
    plan.scope = whole_series ? Scope::WholeSeries : Scope::OneOccurrence;
    plan.occurrence = o.occurrence;
    plan.channel_name = o.space_name;
    plan.meeting = o.meeting;
    plan.people = std::move(people);
    plan.emails = std::move(emails);
    plan.all_day = o.all_day;
    plan.online = o.online;
    // A repeat text that cannot be parsed becomes the default Repeat, so the editor still opens.
    plan.repeat = sevo_core::meeting::Repeat::parse(o.repeat).value_or(sevo_core::meeting::Repeat{});
    s.planning.plan = std::move(plan);
    // The plan has to be in place before these calls, since plan_time and load_freebusy give up
    // without one.
    s.planning.freebusy_key.reset();
    refresh_plan_span(s, app);
    load_freebusy(s, app);
    s.nav.overlay = Overlay{OverlayKind::NewMeeting};
}

} // namespace sevo_app::ui::meeting
