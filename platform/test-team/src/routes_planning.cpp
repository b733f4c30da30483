// The account's booking calendar and what planning a meeting asks: the
// agenda with its state, the weather, people's busy spans, the kinds that
// can be booked with their free start times, booking one, and linking the
// calendar with its key.
#include "calls.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>

namespace test_team {

namespace {

jsonkit::Value plan_num(std::int64_t n) {
    return jsonkit::Number::from_i64(n);
}

// The whole text must be one number: empty text, "12x" and a value too large for 64 bits all give
// nothing, so a caller never works with a half-read id or time.
std::optional<std::int64_t> plan_int(std::string_view text) {
    std::int64_t n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return n;
}

// "2025-03-04T09:30:00Z" of a Unix time, and back; the day "2025-03-04" as
// its UTC midnight.
std::string plan_stamp(std::int64_t t) {
    namespace chr = std::chrono;
    // Division in C++ rounds towards zero, so times before 1970 are shifted first to round down to
    // their day. For t = -1, (-1 - 86399) / 86400 is day -1 and the second below is 86399, which
    // gives 1969-12-31T23:59:59Z.
    const chr::sys_days day{chr::days{(t >= 0 ? t : t - 86399) / 86400}};
    const chr::year_month_day ymd{day};
    const std::int64_t second = t - day.time_since_epoch().count() * 86400;
    char out[32];
    std::snprintf(out, sizeof out, "%04d-%02u-%02uT%02d:%02d:%02dZ", int(ymd.year()),
                  unsigned(ymd.month()), unsigned(ymd.day()), int(second / 3600),
                  int(second % 3600 / 60), int(second % 60));
    return out;
}

// Reads just the first ten characters, so a full stamp serves as a day too. The copy into a string
// gives sscanf the terminating zero that a view doesn't promise.
std::optional<std::int64_t> plan_day(std::string_view text) {
    int y = 0;
    unsigned m = 0, d = 0;
    if (text.size() < 10 || std::sscanf(std::string(text.substr(0, 10)).c_str(), "%4d-%2u-%2u", &y, &m,
                                        &d) != 3)
        return std::nullopt;
    namespace chr = std::chrono;
    const chr::year_month_day ymd{chr::year{y}, chr::month{m}, chr::day{d}};
    // The pattern accepts any digits; this turns away days the calendar lacks, such as 2025-02-30.
    if (!ymd.ok())
        return std::nullopt;
    return chr::sys_days{ymd}.time_since_epoch().count() * std::int64_t(86400);
}

// The seconds may be left out and then count as 0: "2025-03-04T09:30" is the day's midnight
// 1741046400 plus 9 * 3600 + 30 * 60, so 1741080600. The length is tested before the separator and
// the tail are read.
std::optional<std::int64_t> plan_parse_stamp(std::string_view text) {
    const auto day = plan_day(text);
    unsigned h = 0, mi = 0, sec = 0;
    if (!day || text.size() < 16 || text[10] != 'T' ||
        std::sscanf(std::string(text.substr(11)).c_str(), "%2u:%2u:%2u", &h, &mi, &sec) < 2)
        return std::nullopt;
    return *day + h * 3600 + mi * 60 + sec;
}

// The client's shape of one meeting. The place, the call flag and the guests' names are fixed
// here, and a meeting without staff carries null instead of dropping the key.
jsonkit::Value booked_json(const model::Booked& b) {
    jsonkit::Array guests;
    for (const auto& [email, answer] : b.guests)
        guests.push_back(jsonkit::Object{{"email", email}, {"name", ""}, {"partstat", answer}});
    return jsonkit::Object{{"id", plan_num(b.id)},
                           {"title", b.title},
                           {"with", b.with},
                           {"email", b.email},
                           {"slug", b.slug},
                           {"start", plan_num(b.start)},
                           {"end", plan_num(b.end)},
                           {"place_kind", ""},
                           {"place", ""},
                           {"is_call", false},
                           {"cancelled", b.cancelled},
                           {"staff", b.staff ? jsonkit::Value(*b.staff) : jsonkit::Value()},
                           {"attendees", std::move(guests)}};
}

// The pointer leads into the calendar's own list, so it holds only until a kind is added. Of two
// kinds with one slug the first is found.
const model::BookingKind* kind_of(const model::Calendar& cal, std::string_view slug) {
    for (const auto& k : cal.kinds)
        if (k.slug == slug)
            return &k;
    return nullptr;
}

} // namespace

namespace routes {

Response agenda(Call& c) {
    const auto& cal = c.m.calendar;
    jsonkit::Array meetings;
    // A copy, so that sorting for the answer leaves the model's list in the order of booking,
    // which booked() reports.
    auto booked = cal.booked;
    std::sort(booked.begin(), booked.end(),
              [](const model::Booked& a, const model::Booked& b) { return a.start < b.start; });
    // An unlinked or silent calendar lists nothing of its own.
    if (cal.state == "ok")
        for (const auto& b : booked)
            meetings.push_back(booked_json(b));
    return answer(200, jsonkit::Object{{"state", cal.state},
                                       {"meetings", std::move(meetings)},
                                       {"where", "https://kalendar.sevo.cz/propojit"},
                                       {"why", cal.why}});
}

Response weather(Call&) {
    jsonkit::Array days;
    for (const char* day : {"po", "út", "st"})
        days.push_back(jsonkit::Object{{"day", day}, {"what", "oblačno"}, {"high", 4.0}, {"low", -1.0}});
    return answer(200, jsonkit::Object{{"sky", jsonkit::Object{{"temp", 2.5}, {"days", std::move(days)}}}});
}

// Only checks that the offset is a number; nothing in the model changes.
Response clock(Call& c) {
    const jsonkit::Value* offset = field(c, "offset");
    if (!offset || !offset->is_number())
        return fail(400, "offset must be a number of minutes");
    return done();
}

// Answers one entry for each id in the order asked, also for a person with no busy spans. A single
// unreadable id refuses the whole request.
Response freebusy(Call& c) {
    const auto people = c.query("people");
    const auto from = plan_int(c.query("from").value_or(""));
    const auto to = plan_int(c.query("to").value_or(""));
    if (!people || !from || !to)
        return fail(400, "people, from and to are needed");
    jsonkit::Array out;
    std::string_view list = *people;
    while (!list.empty()) {
        // With "7,9" the first pass reads 7 and drops two characters, the second finds no comma,
        // reads 9 and empties the list. Both min calls keep the cut inside the text at the last
        // id. A trailing comma is accepted, but "7,,9" is refused for its empty middle.
        const auto comma = std::min(list.find(','), list.size());
        const auto id = plan_int(list.substr(0, comma));
        list.remove_prefix(std::min(comma + 1, list.size()));
        if (!id)
            return fail(400, "people are ids");
        // The busy spans set for the person, then those of their meetings.
        std::vector<std::pair<std::int64_t, std::int64_t>> spans;
        // Looked up with find, so asking about a person adds no entry to the map.
        if (const auto found = c.m.calendar.busy.find(*id); found != c.m.calendar.busy.end())
            for (const auto& [start, end] : found->second)
                if (start < *to && *from < end)
                    spans.emplace_back(start, end);
        meeting_busy(c.m, *id, *from, *to, spans);
        jsonkit::Array busy;
        for (const auto& [start, end] : spans)
            busy.push_back(jsonkit::Object{{"start", plan_num(start)}, {"end", plan_num(end)}});
        out.push_back(jsonkit::Object{{"id", plan_num(*id)}, {"busy", std::move(busy)}});
    }
    return answer(200, out);
}

Response booking_kinds(Call& c) {
    jsonkit::Array kinds, staff;
    for (const auto& k : c.m.calendar.kinds)
        kinds.push_back(jsonkit::Object{
            {"slug", k.slug}, {"name", k.name}, {"minutes", plan_num(std::int64_t(k.minutes))}});
    for (const auto& [id, name] : c.m.calendar.staff)
        staff.push_back(jsonkit::Object{{"id", plan_num(id)}, {"name", name}});
    return answer(200, jsonkit::Object{{"kinds", std::move(kinds)}, {"staff", std::move(staff)}});
}

// The kind's free starts of the day (UTC), on the half hour from 8:00 to
// 16:00, those that meet a booked meeting left out.
Response booking_slots(Call& c) {
    // The decoded slug is a temporary, but the pointer found leads into the calendar's kinds and
    // outlives it.
    const auto* kind = kind_of(c.m.calendar, decode(c.query("slug").value_or("")));
    const auto day = plan_day(decode(c.query("from").value_or("")));
    if (!kind || !day)
        return fail(400, "a known slug and a day are needed");
    jsonkit::Array slots;
    // The last start is 15:30, so a day offers at most 16 starts. The bound is on the start alone:
    // a kind of 60 minutes may run until 16:30.
    for (std::int64_t start = *day + 8 * 3600; start < *day + 16 * 3600; start += 1800) {
        const std::int64_t end = start + std::int64_t(kind->minutes) * 60;
        const bool taken = std::any_of(
            c.m.calendar.booked.begin(), c.m.calendar.booked.end(), [&](const model::Booked& b) {
                // Meetings that only touch don't clash. With 9:00 to 10:00 booked and a kind of 30
                // minutes, 8:30 and 10:00 stay free while 9:00 and 9:30 are taken. A cancelled
                // meeting frees its time.
                return !b.cancelled && b.start < end && start < b.end;
            });
        if (!taken)
            slots.push_back(plan_stamp(start));
    }
    return answer(200, jsonkit::Object{{"slots", std::move(slots)}});
}

Response booking_book(Call& c) {
    const auto* slug = text_field(c, "slug");
    const auto* start = text_field(c, "start");
    const auto* name = text_field(c, "name");
    const auto* email = text_field(c, "email");
    const auto* kind = slug ? kind_of(c.m.calendar, *slug) : nullptr;
    const auto at = start ? plan_parse_stamp(*start) : std::nullopt;
    // Each pointer is tested before it is read, so the order within this condition matters. Below
    // it all four fields are known to be there.
    if (!kind || !at || !name || name->empty() || !email || email->find('@') == std::string::npos)
        return fail(400, "a kind, a start, a name and an address are needed");
    model::Booked b;
    // The id comes from the model's running serial, raised before use, so it differs from the one
    // given to the booking before.
    b.id = ++c.m.serial;
    b.slug = kind->slug;
    b.title = kind->name;
    b.with = *name;
    b.email = *email;
    b.start = *at;
    // The length is the kind's at the time of booking: 30 minutes from 1741080600 end at
    // 1741082400. The end is stored, so the meeting doesn't depend on the kind later.
    b.end = *at + std::int64_t(kind->minutes) * 60;
    c.m.calendar.booked.push_back(std::move(b));
    return done();
}

// The calendar's key links it; the key itself is kept nowhere.
Response calendar_key(Call& c) {
    const auto* key = text_field(c, "key");
    if (!key || key->empty())
        return fail(400, "a key is needed");
    // This is the state in which agenda lists the meetings; the reason kept for an earlier state
    // goes with it.
    c.m.calendar.state = "ok";
    c.m.calendar.why.clear();
    return done();
}

} // namespace routes

// ---- the test's hand on the calendar

void TeamServer::set_agenda_state(std::string state, std::string why) {
    // Any state but "ok" makes agenda answer an empty list, yet the booked meetings stay and show
    // again once the state is back.
    std::lock_guard lock(s_->mu);
    s_->model.calendar.state = std::move(state);
    s_->model.calendar.why = std::move(why);
}

void TeamServer::add_booking_kind(std::string slug, std::string name, std::uint32_t minutes) {
    std::lock_guard lock(s_->mu);
    // Kinds are listed to the client in the order they were added.
    s_->model.calendar.kinds.push_back({std::move(slug), std::move(name), minutes});
}

void TeamServer::add_staff(std::int64_t id, std::string name) {
    std::lock_guard lock(s_->mu);
    s_->model.calendar.staff.emplace_back(id, std::move(name));
}

void TeamServer::add_busy(std::int64_t person, std::int64_t start, std::int64_t end) {
    std::lock_guard lock(s_->mu);
    // The first span of a person creates their entry; later ones are added to it, neither merged
    // nor sorted.
    s_->model.calendar.busy[person].emplace_back(start, end);
}

// Copies the list under the lock, so the caller may read it while requests go on. Cancelled
// meetings are included and marked.
std::vector<TeamServer::BookedEntry> TeamServer::booked() const {
    std::lock_guard lock(s_->mu);
    std::vector<BookedEntry> out;
    for (const auto& b : s_->model.calendar.booked)
        out.push_back({b.id, b.slug, b.with, b.email, b.start, b.end, b.cancelled});
    return out;
}

} // namespace test_team
