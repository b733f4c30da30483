// The meetings of the account: the list with the occurrences of repeating
// series, planning and changing a meeting (the whole series or one
// occurrence), answers, cancelling and joining, each change told to the
// account's sockets as "meeting-changed"; and the changes of a meeting
// booked in the account's calendar: moved, cancelled, handed over to a
// colleague, a guest invited or removed.
#include "calls.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include <date/tz.h>

namespace test_team {

namespace routes {

namespace {

using model::Meeting;

jsonkit::Value mnum(std::int64_t n) {
    return jsonkit::Number::from_i64(n);
}

// How many occurrences of a repeating series the list carries.
constexpr int kOccurrences = 60;

// The planner's zone by the name the client sent, when the system knows it.
const date::time_zone* zone_of(const Meeting& mt) {
    // Null stands for "no usable zone", whether the name is empty or unknown; occurrence_starts
    // then falls back on the plain offset.
    if (mt.tz.empty())
        return nullptr;
    try {
        // locate_zone throws for a name it does not know. The name comes from the client, so it is
        // caught here rather than failing the whole list of meetings.
        return date::locate_zone(mt.tz);
    } catch (const std::exception&) {
        return nullptr;
    }
}

// The instant of `local` (seconds of a wall clock) on the zone's rules of
// that day: an hour the clocks skip is read on the offset before the skip
// (2:30 of a spring-forward night is 3:30), a repeated hour as its first.
std::int64_t instant_of(const date::time_zone& zone, std::int64_t local) {
    const date::local_seconds at{std::chrono::seconds(local)};
    const date::local_info info = zone.get_info(at);
    // `first` is the only offset of an ordinary time, the earlier one of a repeated hour, and the
    // one before the gap of a skipped hour. Going from +1:00 to +2:00, 2:30 less one hour is 1:30
    // UTC, which the clocks then show as 3:30.
    return local - info.first.offset.count();
}

// The starts of a series' occurrences, the series' own first. Days are
// counted on the planner's wall clock: in its named zone each day keeps the
// hour of the first across summer-time changes; without a name, on the
// offset it had at the start.
std::vector<std::int64_t> occurrence_starts(const Meeting& mt) {
    namespace chr = std::chrono;
    std::vector<std::int64_t> out;
    const date::time_zone* zone = zone_of(mt);
    // The zone's offset is the one in force at the start of the series, in seconds. `tz_offset` is
    // in minutes, hence the 60.
    const std::int64_t offset =
        zone ? std::int64_t(zone->get_info(date::sys_seconds{chr::seconds(mt.start)}).offset.count())
             : mt.tz_offset * 60;
    const std::int64_t local = mt.start + offset;
    // Rounds down for times before 1970 too, where plain division would round towards zero. For
    // local = -1 this gives day -1, and the clock below comes to 86399, the last second of that
    // day; it therefore stays within 0 to 86399.
    const std::int64_t day = local >= 0 ? local / 86400 : (local - 86399) / 86400;
    const std::int64_t clock = local - day * 86400;
    const chr::year_month_day first{chr::sys_days{chr::days{day}}};
    // `n` counts the days, weeks or months tried, not the starts found, as some are skipped. The
    // second limit ends the loop whatever is skipped; a monthly series on the 31st, with seven
    // starts a year, still reaches 60 well before 400 months.
    for (std::int64_t n = 0; int(out.size()) < kOccurrences && n < 400; ++n) {
        std::int64_t d = day;
        if (mt.repeat == "none") {
            if (n > 0)
                break;
        } else if (mt.repeat == "daily" || mt.repeat == "weekdays") {
            d = day + n;
            // The ISO encoding runs from 1 for Monday to 7 for Sunday, so anything above 5 is a
            // weekend.
            const unsigned weekday = chr::weekday{chr::sys_days{chr::days{d}}}.iso_encoding();
            if (mt.repeat == "weekdays" && weekday > 5)
                continue;
        } else if (mt.repeat == "weekly") {
            d = day + 7 * n;
        } else if (mt.repeat == "monthly") {
            const chr::year_month month = chr::year_month{first.year(), first.month()} + chr::months{n};
            const chr::year_month_day at{month.year(), month.month(), first.day()};
            // A month without that day is left out, not shortened: a series from 31 January goes
            // on to 31 March, with nothing in February.
            if (!at.ok())
                continue;
            d = chr::sys_days{at}.time_since_epoch().count();
        } else {
            // Any other value of `repeat` yields no starts at all, so a new kind of series needs a
            // branch of its own above.
            break;
        }
        const std::int64_t wall = d * 86400 + clock;
        // With a zone the offset is looked up again for each day, which is what keeps the hour
        // across summer time. Without one, the offset added at the top is taken off again.
        out.push_back(zone ? instant_of(*zone, wall) : wall - offset);
    }
    return out;
}

bool invited(const Model& m, const Meeting& mt) {
    return mt.organizer == m.me ||
           std::find(mt.people.begin(), mt.people.end(), m.me) != mt.people.end();
}

// The answer to a single occurrence goes before the answer to the series: whoever accepted the
// series and declined one day reads as "declined" on that day and "accepted" on the others.
std::string answer_of(const Meeting& mt, std::int64_t person, std::int64_t occurrence) {
    if (auto it = mt.occurrence_answers.find({person, occurrence}); it != mt.occurrence_answers.end())
        return it->second;
    if (auto it = mt.answers.find(person); it != mt.answers.end())
        return it->second;
    return "none";
}

// `occurrence` is the start the series gives and serves as the key for answers, moves and
// cancellations. It stays the same after a move, while "start" and "end" show the new times.
jsonkit::Value occurrence_json(const Model& m, const Meeting& mt, std::int64_t occurrence,
                               const std::string& base) {
    // An occurrence lasts as long as the series' first: for a series from 1000 to 4600, the
    // occurrence at 87400 ends at 91000. A move replaces both ends, so it may change the length as
    // well.
    std::int64_t start = occurrence, end = occurrence + (mt.end - mt.start);
    if (auto it = mt.moved_occurrences.find(occurrence); it != mt.moved_occurrences.end())
        std::tie(start, end) = it->second;
    jsonkit::Array invitees;
    std::int64_t counts[4] = {0, 0, 0, 0}; // accepted, tentative, declined, none
    auto count = [&](const std::string& a) {
        // Any text other than the three known answers falls into the last slot, so the index stays
        // within the array.
        ++counts[a == "accepted" ? 0 : a == "tentative" ? 1 : a == "declined" ? 2 : 3];
    };
    for (std::int64_t person : mt.people) {
        const auto& p = m.person(person);
        const std::string a = answer_of(mt, person, occurrence);
        count(a);
        invitees.push_back(jsonkit::Object{
            {"id", mnum(person)}, {"name", p.name}, {"email", p.email}, {"answer", a}});
    }
    // Guests known by address alone have no id, and answers are stored by id, so they are counted
    // as "none".
    for (const auto& email : mt.emails) {
        count("none");
        invitees.push_back(jsonkit::Object{
            {"id", jsonkit::Value()}, {"name", ""}, {"email", email}, {"answer", "none"}});
    }
    // The organiser is shown as having accepted without any stored answer. The tally counts the
    // people and the addresses invited, so an organiser who is not among them is not in it.
    const bool mine = mt.organizer == m.me;
    jsonkit::Object o{
        {"meeting", mnum(mt.id)},
        {"occurrence", mnum(occurrence)},
        {"series_title", mt.title},
        {"series_body", mt.body},
        {"series_start", mnum(mt.start)},
        {"series_end", mnum(mt.end)},
        {"title", mt.title},
        {"body", mt.body},
        {"start", mnum(start)},
        {"end", mnum(end)},
        {"all_day", mt.all_day},
        {"repeat", mt.repeat},
        {"organizer", m.who(mt.organizer)},
        {"mine", mine},
        {"answer", mine ? std::string("accepted") : answer_of(mt, m.me, occurrence)},
        {"tally", jsonkit::Object{{"accepted", mnum(counts[0])},
                                  {"tentative", mnum(counts[1])},
                                  {"declined", mnum(counts[2])},
                                  {"none", mnum(counts[3])}}},
        {"invitees", std::move(invitees)},
        {"online", mt.online},
        {"cancelled", mt.cancelled || mt.cancelled_occurrences.count(occurrence) > 0},
        {"link", base + "/meet/" + std::to_string(mt.id)},
    };
    // A meeting in a channel names that channel, and adds the thread when it is held as a call.
    // One with a conversation of its own gives the thread but no "space", so a client can tell the
    // two cases apart.
    if (mt.space) {
        o.push("space", mnum(*mt.space));
        if (auto it = m.spaces.find(*mt.space); it != m.spaces.end()) {
            o.push("space_name", it->second.name);
            if (mt.online)
                o.push("thread", mnum(it->second.chat));
        }
    } else if (auto it = m.spaces.find(mt.chat_space); mt.online && it != m.spaces.end()) {
        o.push("thread", mnum(it->second.chat));
    }
    return o;
}

// A meeting held as a call without a channel gets a conversation of its
// own, for its chat and its call, as a server gives every meeting one.
void give_chat(Model& m, Meeting& mt) {
    // Does nothing once chat_space is set, so the list and the join route can both call this
    // freely and the meeting keeps one conversation. The check for an empty `domains` must come
    // before front() is used below.
    if (mt.space || !mt.online || mt.chat_space || m.domains.empty())
        return;
    // The account's first domain is the fallback. Each other invitee found in the model replaces
    // it, so the last of them decides where the conversation belongs.
    std::int64_t domain = m.domains.front();
    std::vector<std::int64_t> people;
    for (const std::int64_t p : mt.people)
        if (auto it = m.people.find(p); it != m.people.end()) {
            people.push_back(p);
            if (p != m.me)
                domain = it->second.domain;
        }
    if (mt.organizer != m.me && m.people.count(mt.organizer))
        people.push_back(mt.organizer);
    // When the account is the organiser, meeting_create has taken it off the invitees, so it is
    // put back here; otherwise it would not be a member of its own meeting's chat.
    if (std::find(people.begin(), people.end(), m.me) == people.end())
        people.insert(people.begin(), m.me);
    model::Space chat;
    // The space and its thread each draw a number from the meetings' own counter rather than from
    // next_id(): with the counter at 10, the space becomes 11 and the thread 12.
    chat.id = ++m.meeting_serial;
    chat.domain = domain;
    chat.name = mt.title;
    chat.kind = model::SpaceKind::Group;
    chat.members = std::move(people);
    chat.named = true;
    chat.chat = ++m.meeting_serial;
    chat.meeting_chat = true;
    m.threads[chat.chat] = model::Thread{chat.chat, chat.id, {}, {}, {}};
    // Remembering the id is what stops the next call from making a second conversation.
    // meeting_join also reads it to bind the call's room.
    mt.chat_space = chat.id;
    m.spaces[chat.id] = std::move(chat);
}

// Gives the meeting, or null with the refusal filled in. A meeting the account is not invited to
// is answered like one that does not exist. A cancelled one is still found.
Meeting* meeting_of(Call& c, Response& refusal) {
    auto it = c.m.meetings.find(c.id());
    if (it == c.m.meetings.end() || !invited(c.m, it->second)) {
        refusal = fail(404, "no such meeting");
        return nullptr;
    }
    return &it->second;
}

// The event carries the id and nothing of what changed, so a client has to ask for the meeting
// again to see its new state.
void changed(Model& m, std::int64_t meeting) {
    m.send_live(jsonkit::Object{{"t", "meeting-changed"}, {"meeting", mnum(meeting)}});
}

// The fields of a plan the body carries, over those of `mt`.
bool read_plan(const Call& c, Meeting& mt) {
    // Title, start and end are required even when an existing meeting is changed. They are checked
    // before the first write, so on false `mt` is as it was.
    const auto title = text_field(c, "title");
    const auto start = id_field(c, "start"), end = id_field(c, "end");
    // The end must lie after the start; a meeting of no length is refused as well.
    if (!title || title->empty() || !start || !end || *end <= *start)
        return false;
    mt.title = *title;
    if (const auto* body = text_field(c, "body"))
        mt.body = *body;
    mt.start = *start;
    mt.end = *end;
    // The optional fields keep their old value when the key is absent or has the wrong type;
    // neither makes the plan fail.
    if (const auto* v = field(c, "all_day"); v && v->as_bool())
        mt.all_day = *v->as_bool();
    if (const auto* repeat = text_field(c, "repeat"))
        mt.repeat = *repeat;
    if (const auto offset = id_field(c, "tz_offset"))
        mt.tz_offset = *offset;
    if (const auto* tz = text_field(c, "tz"))
        mt.tz = *tz;
    // A list that is given replaces the old one whole, so an empty list removes everybody. Entries
    // that are not whole numbers are dropped without an error.
    if (const auto* v = field(c, "people"); v && v->as_array()) {
        mt.people.clear();
        for (const auto& p : *v->as_array())
            if (const auto* n = p.as_number(); n && n->is_i64())
                mt.people.push_back(n->i64());
    }
    if (const auto* v = field(c, "emails"); v && v->as_array()) {
        mt.emails.clear();
        for (const auto& e : *v->as_array())
            if (const auto* text = e.as_string())
                mt.emails.push_back(*text);
    }
    if (const auto* v = field(c, "online"); v && v->as_bool())
        mt.online = *v->as_bool();
    if (const auto space = id_field(c, "space"))
        mt.space = *space;
    return true;
}

// The step on the call's meeting (where `own`, only the organiser's), then
// "meeting-changed" and an empty answer; the refusal when there is no such
// meeting or the step gives one.
template <class Step> Response change_meeting(Call& c, bool own, Step step) {
    Response refusal;
    Meeting* mt = meeting_of(c, refusal);
    if (!mt)
        return refusal;
    if (own && mt->organizer != c.m.me)
        return fail(403, "not the organiser");
    // A step returns nullopt when it is done. When it returns a refusal no event goes out and
    // nothing is rolled back, so a step has to make its checks before it touches the meeting.
    if (std::optional<Response> no = step(*mt))
        return std::move(*no);
    changed(c.m, mt->id);
    return done();
}

// "occurrence": a number names one occurrence, null (or none) the series.
std::optional<std::int64_t> occurrence_field(const Call& c) {
    return id_field(c, "occurrence");
}

// A UTC timestamp text "2025-12-18T09:00:00Z".
std::optional<std::int64_t> utc_stamp(const std::string& text) {
    std::tm tm{};
    char zulu = 0;
    // All seven fields have to be read, the last being the "Z"; a text with an offset such as
    // "+01:00" in its place is refused.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &tm.tm_year, &tm.tm_mon, &tm.tm_mday,
                    &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &zulu) != 7 ||
        zulu != 'Z')
        return std::nullopt;
    // std::tm counts years from 1900 and months from 0, so December 2025 becomes 125 and 11.
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    // timegm reads the fields as UTC; mktime would apply the zone of the machine.
    return std::int64_t(timegm(&tm));
}

// The step on the call's booked meeting; the refusal when there is none or
// the step gives one.
template <class Step> Response change_booked(Call& c, Step step) {
    // Works like change_meeting, with the step's refusal passed on, but sends no event of its own
    // to the account's sockets.
    for (auto& b : c.m.calendar.booked)
        if (b.id == c.id()) {
            if (std::optional<Response> no = step(b))
                return std::move(*no);
            return done();
        }
    return fail(404, "no such booking");
}

} // namespace

Response meetings(Call& c) {
    std::vector<jsonkit::Value> list;
    std::vector<std::int64_t> starts;
    // Not const, because give_chat may write the id of a new conversation into the meeting. That
    // has to happen before occurrence_json looks for the thread.
    for (auto& [id, mt] : c.m.meetings) {
        if (!invited(c.m, mt))
            continue;
        give_chat(c.m, mt);
        for (std::int64_t at : occurrence_starts(mt)) {
            list.push_back(occurrence_json(c.m, mt, at, c.s.base));
            // The start is read back from the finished object, since a moved occurrence differs
            // from `at`. This makes the list follow the times at which the meetings really take
            // place.
            starts.push_back(list.back().get("start")->as_number()->i64());
        }
    }
    // Positions are sorted instead of the JSON values, because `starts` runs parallel to `list`
    // and both have to keep their order while the comparison reads them.
    std::vector<std::size_t> order(list.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Stable, so occurrences with the same start stay in the order in which the loop above met
    // them.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return starts[a] < starts[b]; });
    jsonkit::Array out;
    for (std::size_t i : order)
        out.push_back(std::move(list[i]));
    return answer(200, out);
}

Response meeting_create(Call& c) {
    Meeting mt;
    if (!read_plan(c, mt))
        return fail(400, "title, start and end are needed");
    // The id is drawn after the plan has passed, so a refused request uses none up.
    mt.id = c.m.next_id();
    mt.organizer = c.m.me;
    const std::int64_t id = mt.id;
    // The account is the organiser, and occurrence_json would otherwise list it among the invitees
    // and count it in the tally.
    std::erase(mt.people, c.m.me);
    // `mt` is moved from here, so the rest of the function reads the stored meeting through
    // `made`, and the id from the copy taken above.
    const Meeting& made = c.m.meetings[id] = std::move(mt);
    changed(c.m, id);
    // Each member invited hears of it on their own sockets and in their feed.
    for (const std::int64_t person : made.people) {
        // An id that belongs to nobody in the model gets neither a feed item nor an event.
        if (!c.m.people.count(person))
            continue;
        ActivityItem item;
        item.kind = "meeting";
        item.who = c.m.me;
        item.title = made.title;
        item.id = c.m.next_id();
        item.at = c.m.record_time();
        auto& feed = c.m.feed(person);
        feed.insert(feed.begin(), std::move(item));
        c.m.send_to(person, jsonkit::Object{{"t", "meeting-invited"},
                                            {"meeting", mnum(id)},
                                            {"title", made.title},
                                            {"start", mnum(made.start)},
                                            {"from", c.m.who(c.m.me)},
                                            {"notify", "interrupt"}});
    }
    return answer(200, jsonkit::Object{{"id", mnum(id)}});
}

Response meeting_update(Call& c) {
    return change_meeting(c, true, [&](Meeting& mt) -> std::optional<Response> {
        // The plan is read into a copy, so that a refused body, or a move of one occurrence,
        // leaves the series itself as it was.
        Meeting changed_one = mt;
        if (!read_plan(c, changed_one))
            return fail(400, "title, start and end are needed");
        // Only the times are taken for a single occurrence; a new title or other field in the body
        // is not kept. The key is the original start, so moving the same occurrence again replaces
        // the earlier move.
        if (const auto occurrence = occurrence_field(c))
            // One occurrence moves; the series stays.
            mt.moved_occurrences[*occurrence] = {changed_one.start, changed_one.end};
        else
            mt = std::move(changed_one);
        return std::nullopt;
    });
}

Response meeting_answer(Call& c) {
    return change_meeting(c, false, [&](Meeting& mt) -> std::optional<Response> {
        const auto* a = text_field(c, "answer");
        if (!a || (*a != "accepted" && *a != "tentative" && *a != "declined"))
            return fail(400, "answer is accepted, tentative or declined");
        // An answer to the series does not clear the answers given to single occurrences, and
        // answer_of goes on preferring those.
        if (const auto occurrence = occurrence_field(c))
            mt.occurrence_answers[{c.m.me, *occurrence}] = *a;
        else
            mt.answers[c.m.me] = *a;
        return std::nullopt;
    });
}

Response meeting_cancel(Call& c) {
    return change_meeting(c, true, [&](Meeting& mt) -> std::optional<Response> {
        // Nothing is removed: a cancelled meeting or occurrence stays in the list with "cancelled"
        // set, while meeting_busy stops counting it.
        if (const auto occurrence = occurrence_field(c))
            mt.cancelled_occurrences.insert(*occurrence);
        else
            mt.cancelled = true;
        return std::nullopt;
    });
}

Response meeting_join(Call& c) {
    Response refusal;
    Meeting* mt = meeting_of(c, refusal);
    if (!mt)
        return refusal;
    if (!mt->online)
        return fail(409, "the meeting is not held as a call");
    // The meeting's call is a room of the call server like any call's.
    open_call_room(c.s, "meet/" + std::to_string(mt->id), {});
    jsonkit::Object out{{"url", c.s.base + "/meet/" + std::to_string(mt->id)},
                        {"call", mnum(mt->id)},
                        {"kind", "meeting"}};
    // Has to run before the space is read on the next line, since it may be what sets chat_space.
    // A meeting joined before it was ever listed gets its conversation here.
    give_chat(c.m, *mt);
    const std::int64_t space = mt->space ? *mt->space : mt->chat_space;
    bind_call_room(c.s, "meet/" + std::to_string(mt->id), space);
    if (auto it = c.m.spaces.find(space); it != c.m.spaces.end())
        out.push("thread", mnum(it->second.chat));
    return answer(200, out);
}

// Appends to `busy` without clearing it, so a caller can gather times from several sources. The
// entries are neither merged nor sorted, and meetings that overlap appear separately.
void meeting_busy(const Model& m, std::int64_t person, std::int64_t from, std::int64_t to,
                  std::vector<std::pair<std::int64_t, std::int64_t>>& busy) {
    for (const auto& [id, mt] : m.meetings) {
        const bool in = mt.organizer == person ||
                        std::find(mt.people.begin(), mt.people.end(), person) != mt.people.end();
        if (!in || mt.cancelled)
            continue;
        for (std::int64_t at : occurrence_starts(mt)) {
            // A declined occurrence leaves the person free, while a tentative one or one without
            // an answer still counts as busy. The organiser's answer is not looked at, since the
            // organiser takes part in any case.
            if (mt.cancelled_occurrences.count(at) ||
                (mt.organizer != person && answer_of(mt, person, at) == "declined"))
                continue;
            std::int64_t start = at, end = at + (mt.end - mt.start);
            if (auto moved = mt.moved_occurrences.find(at); moved != mt.moved_occurrences.end())
                std::tie(start, end) = moved->second;
            // Compared after any move, so an occurrence moved out of the window drops out and one
            // moved into it counts. Touching ends do not overlap: for the window 100 to 200, a
            // meeting from 50 to 100 is left out and one from 50 to 101 is in.
            if (start < to && from < end)
                busy.emplace_back(start, end);
        }
    }
}

Response booked_move(Call& c) {
    return change_booked(c, [&](model::Booked& b) -> std::optional<Response> {
        const auto* text = text_field(c, "start");
        const auto start = text ? utc_stamp(*text) : std::nullopt;
        if (!start)
            return fail(400, "start is a UTC timestamp");
        // The end must be set first, while b.start still holds the old start, or the length would
        // be lost. A booking from 100 to 400 moved to 1000 ends at 1000 + 300 = 1300.
        b.end = *start + (b.end - b.start);
        b.start = *start;
        return std::nullopt;
    });
}

Response booked_cancel(Call& c) {
    return change_booked(c, [](model::Booked& b) -> std::optional<Response> {
        b.cancelled = true;
        return std::nullopt;
    });
}

Response booked_hand_over(Call& c) {
    return change_booked(c, [&](model::Booked& b) -> std::optional<Response> {
        // Colleague, start and length are each optional and applied in this order; a key that is
        // absent leaves its part of the booking alone.
        if (const auto staff = id_field(c, "staff_id")) {
            const auto& list = c.m.calendar.staff;
            const auto found = std::find_if(list.begin(), list.end(),
                                            [&](const auto& p) { return p.first == *staff; });
            if (found == list.end())
                return fail(404, "no such colleague");
            b.staff = found->second;
        }
        if (const auto* text = text_field(c, "start")) {
            const auto start = utc_stamp(*text);
            if (!start)
                return fail(400, "start is a UTC timestamp");
            b.end = *start + (b.end - b.start);
            b.start = *start;
        }
        // Counted from the start as it now stands, so it comes after the move and overrides the
        // length the move had kept: start 1000 with 30 minutes ends at 2800. Zero or less is
        // ignored.
        if (const auto minutes = id_field(c, "minutes"); minutes && *minutes > 0)
            b.end = b.start + *minutes * 60;
        return std::nullopt;
    });
}

Response booked_invite(Call& c) {
    return change_booked(c, [&](model::Booked& b) -> std::optional<Response> {
        const auto* email = text_field(c, "email");
        if (!email || email->find('@') == std::string::npos)
            return fail(400, "an e-mail address is needed");
        const auto* remove = field(c, "remove");
        // The guest is taken out in both cases, so inviting the same address again leaves one
        // entry, with its answer back at "needs-action". Removing somebody who is not a guest is
        // answered as done.
        std::erase_if(b.guests, [&](const auto& g) { return g.first == *email; });
        if (!(remove && remove->as_bool() && *remove->as_bool()))
            b.guests.emplace_back(*email, "needs-action");
        return std::nullopt;
    });
}

} // namespace routes

} // namespace test_team
