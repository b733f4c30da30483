// Planning a meeting headless: the typed times under the zone's rules, the
// free/busy question and the chips' texts, the people and addresses the
// picker offers, the bodies that leave, the actions on an occurrence, the
// calendar's item list and its agenda column, the popover, and booking.
#include "main_window_harness.hpp"
#include "test_peer/rows.hpp"

#include "jsonkit/write.hpp"
#include "sevo_app/ui/meeting/planning.hpp"
#include "sevo_app/ui/shared/style.hpp"

#include <cstdio>

namespace {

using namespace main_window_harness;
using sevo_app::ui::FieldId;
using sevo_app::ui::OverlayKind;
namespace meeting = sevo_app::ui::meeting;

// The fixed clock given to ZoneAndClock, so "dnes" and dates typed without a year come out the
// same whenever the tests run. In Prague it is 9:00, an hour ahead of UTC in December.
std::int64_t plan_now() { return 1766131200; } // 2025-12-19 08:00 UTC

// A plan opened, then its four time fields typed.
void plan_type_times(Offline& o, const char* day, const char* from, const char* end_day, const char* to) {
    // The editor is opened only when there is no plan yet. A test that calls this again types over
    // the same plan and keeps its other settings, such as whole day.
    o.edit([&](Sevo& s, auto& cx) {
        if (!s.planning.plan)
            meeting::open_meeting_editor(s, std::nullopt, {}, 0, 1800, cx.app);
        s.set_field(FieldId::PlanDay, day, cx.app);
        s.set_field(FieldId::PlanTime, from, cx.app);
    });
    // The end typed after the start, which moves it along.
    o.edit([&](Sevo& s, auto& cx) {
        s.set_field(FieldId::PlanEndDay, end_day, cx.app);
        s.set_field(FieldId::PlanEndTime, to, cx.app);
    });
}

// Empty when the four fields give no usable range, otherwise the start and end in seconds since
// 1970 UTC.
std::optional<std::pair<std::int64_t, std::int64_t>> plan_planned(Offline& o) {
    return meeting::plan_time(o.s(), o.t.app());
}

// Bodies are compared as JSON text, so the order of the members counts wherever a test compares a
// whole stretch of it.
std::string plan_body_of(const jsonkit::Object& o) {
    return jsonkit::to_string(jsonkit::Value(o));
}

// Picks the requests of one kind in the order they were queued and passes over the rest. Since
// drain() empties the queue, a test that looks for several kinds must keep the drained list and
// filter it once per kind.
template <class K> std::vector<K> plan_all(const std::vector<net::Request>& rs) {
    std::vector<K> out;
    for (const auto& r : rs)
        if (const K* k = r.as<K>())
            out.push_back(*k);
    return out;
}

// An entry for the lists the picker searches. `bot` marks one that must never be offered.
net::Person plan_person(std::int64_t id, std::string name, bool bot = false) {
    net::Person p;
    p.id = id;
    p.name = std::move(name);
    p.is_bot = bot;
    return p;
}

// An hour from 10:00 Prague time on 19 December, in a series that began a day earlier. The
// occurrence and its series carry different texts, so the title in the editor tells which of the
// two was opened. One invitee has an id and the other only an address, which a plan keeps in
// separate lists.
net::Occurrence plan_occurrence(std::int64_t meeting, std::int64_t n, std::string repeat = "none") {
    net::Occurrence o;
    o.meeting = meeting;
    o.occurrence = n;
    o.title = "Porada";
    o.body = "Program";
    o.start = 1766134800; // 09:00 UTC
    o.end = 1766138400;
    o.series_title = "Řada";
    o.series_body = "Celá";
    o.series_start = 1766048400;
    o.series_end = 1766052000;
    o.repeat = std::move(repeat);
    o.organizer = {5, "Petr"};
    o.invitees = {{5, "Petr", "", "accepted"}, {std::nullopt, "", "host@venku.cz", "none"}};
    o.space = 7;
    o.space_name = "Obecné";
    return o;
}

// ---- times ----

TEST(Planning, TypedTimesTakeTheOffsetInForce) {
    // Days on which the clocks change, and for each zone the day before. By 9:00 the offset may
    // differ from the one at midnight: on 29 March 2026 Prague's 9:00 is 7:00 UTC, but midnight's
    // offset would make it 8:00 UTC. Santiago changes at midnight itself, so there the day's first
    // hour is affected too.
    struct Case {
        const char* tz;
        int y, m, d;
    } cases[] = {
        {"Europe/Prague", 2026, 3, 29},   {"Europe/Prague", 2026, 10, 25},
        {"Europe/Prague", 2026, 3, 28},   {"America/Santiago", 2026, 4, 5},
        {"America/Santiago", 2026, 9, 6}, {"America/Santiago", 2026, 4, 4},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        ZoneAndClock zone(c.tz, plan_now);
        // A fresh program for each row, made after the zone is set, so no plan or field text is
        // carried from one zone to the next.
        Offline o;
        const std::string day = std::to_string(c.d) + ". " + std::to_string(c.m) + ". " +
                                std::to_string(c.y);
        plan_type_times(o, day.c_str(), "9:00", day.c_str(), "10:00");
        const auto range = plan_planned(o);
        // The range is dereferenced below, so a missing one has to end the test here.
        ASSERT_TRUE(range) << c.tz << " " << day;
        EXPECT_EQ(range->first, zoneinfo_instant(c.tz, c.y, c.m, c.d, 9, 0)) << c.tz << " " << day;
        EXPECT_EQ(range->second, zoneinfo_instant(c.tz, c.y, c.m, c.d, 10, 0)) << c.tz << " " << day;

        // The body that leaves carries that instant and the offset then.
        o.me();
        o.set(FieldId::PlanTitle, "Porada");
        o.edit([](Sevo& s, auto& cx) { (void)meeting::send_meeting_plan(s, cx.app); });
        const auto sent = plan_all<R::CreateMeeting>(o.drain());
        ASSERT_EQ(sent.size(), 1u);
        const std::string body = plan_body_of(sent[0].body);
        EXPECT_NE(body.find("\"start\":" + std::to_string(range->first)), std::string::npos) << body;
    }
}

TEST(Planning, PlanTimeCases) {
    ZoneAndClock zone("Europe/Prague", plan_now);
    Offline o;
    // `length` is in seconds and is compared only where `some` is true. A minute is the shortest
    // range tried that counts, a dot may stand for the colon, and 23:30 to 0:00 the next day gives
    // 1800. An hour of 24, a minute of 60 and the 31st of February are refused, not carried over.
    struct Case {
        const char *day, *from, *end_day, *to;
        bool some;
        std::int64_t length;
    } cases[] = {
        {"4. 3. 2026", "9:00", "4. 3. 2026", "9:00", false, 0},
        {"4. 3. 2026", "9:00", "4. 3. 2026", "9:01", true, 60},
        {"4. 3. 2026", "9.00", "4. 3. 2026", "10.30", true, 5400},
        {"4. 3. 2026", "24:00", "4. 3. 2026", "10:00", false, 0},
        {"4. 3. 2026", "9:60", "4. 3. 2026", "10:00", false, 0},
        {"4. 3. 2026", "-1:00", "4. 3. 2026", "10:00", false, 0},
        {"4. 3. 2026", "23:30", "5. 3. 2026", "0:00", true, 1800},
        {"31. 2. 2026", "9:00", "31. 2. 2026", "10:00", false, 0},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        // The same plan serves all the rows, so a good row also shows that a refused one before it
        // left nothing behind.
        plan_type_times(o, c.day, c.from, c.end_day, c.to);
        const auto range = plan_planned(o);
        EXPECT_EQ(range.has_value(), c.some) << c.from << "–" << c.to;
        // EXPECT_EQ does not stop the test, so the range is read only when there is one.
        if (range && c.some) {
            EXPECT_EQ(range->second - range->first, c.length) << c.from << "–" << c.to;
        }
    }
    // Whole days: the end is the midnight after the last day; a last day
    // before the first gives nothing; the time fields stay as they were.
    plan_type_times(o, "29. 3. 2026", "9:00", "29. 3. 2026", "9:00");
    o.edit([](Sevo& s, auto&) { meeting::toggle_plan_all_day(s); });
    auto range = plan_planned(o);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->first, zoneinfo_instant("Europe/Prague", 2026, 3, 29, 0, 0));
    // 29 March 2026 loses an hour to the spring change, so midnight to midnight is 23 hours.
    // Adding 86400 seconds to the start would end at 1:00 on the 30th.
    EXPECT_EQ(range->second - range->first, 23 * 3600);
    plan_type_times(o, "30. 3. 2026", "9:00", "29. 3. 2026", "9:00");
    EXPECT_FALSE(plan_planned(o));
    EXPECT_EQ(o.s().field_text(FieldId::PlanTime, o.t.app()), "9:00");
}

// The end keeps its distance from the start: when the start is retyped, the old length is added to
// the new start and written into both end fields.
TEST(Planning, StartFieldsMoveTheEndAlong) {
    ZoneAndClock zone("Europe/Prague", plan_now);
    Offline o;
    o.edit([](Sevo& s, auto& cx) {
        // 45 minutes that cross midnight, so that both the end's day and its time have to be
        // worked out.
        meeting::open_meeting_editor(s, std::nullopt, {}, zoneinfo_instant("Europe/Prague", 2026, 3, 31, 23, 30),
                                     zoneinfo_instant("Europe/Prague", 2026, 4, 1, 0, 15), cx.app);
    });
    EXPECT_EQ(o.s().field_text(FieldId::PlanEndDay, o.t.app()), "1. 4. 2026");
    // 23:50 plus the 45 minutes is 0:35, still on 1 April, so only the end's time changes.
    o.set(FieldId::PlanTime, "23:50");
    EXPECT_EQ(o.s().field_text(FieldId::PlanEndDay, o.t.app()), "1. 4. 2026");
    EXPECT_EQ(o.s().field_text(FieldId::PlanEndTime, o.t.app()), "0:35");
    // Minutes that do not read leave the end where it was.
    o.set(FieldId::PlanTime, "23:75");
    EXPECT_EQ(o.s().field_text(FieldId::PlanEndTime, o.t.app()), "0:35");
    // With whole days nothing follows.
    o.edit([](Sevo& s, auto&) { meeting::toggle_plan_all_day(s); });
    // The toggle keeps the time fields as they are, and a start typed now no longer pulls the end
    // after it.
    o.set(FieldId::PlanTime, "10:00");
    EXPECT_EQ(o.s().field_text(FieldId::PlanEndTime, o.t.app()), "0:35");
}

// A start typed moves the end fields along; free/busy is asked once, for
// the moved meeting, not for the end half moved on the way.
TEST(Planning, AMovedStartAsksFreeBusyOnce) {
    ZoneAndClock zone("Europe/Prague", plan_now);
    auto at = [](int m, int d, int h, int mi) { return zoneinfo_instant("Europe/Prague", 2026, m, d, h, mi); };
    Offline o;
    // Fourteen hours ending exactly at midnight. Such an end adds no day, so the window asked
    // about is 4 March alone.
    plan_type_times(o, "4. 3. 2026", "10:00", "5. 3. 2026", "0:00");
    o.edit([](Sevo& s, auto& cx) { meeting::add_plan_person(s, {9, "Eva"}, nullptr, cx.app); });
    // Adding Eva already asked once. That question is dropped so that only those caused by the new
    // start are counted.
    o.drain();
    // Fourteen hours from 11:00 end at 1:00 on 5 March, so the window grows to two days and a new
    // question is due.
    o.set(FieldId::PlanTime, "11:00");
    EXPECT_EQ(o.s().field_text(FieldId::PlanEndTime, o.t.app()), "1:00");
    const auto asked = plan_all<R::LoadFreeBusy>(o.drain());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].from, at(3, 4, 0, 0));
    EXPECT_EQ(asked[0].to, at(3, 6, 0, 0));
}

// ---- free/busy ----

TEST(Planning, FreeBusyWindowAndQuestion) {
    ZoneAndClock zone("Europe/Prague", plan_now);
    const sevo_app::when::Zone z{true, {}};
    auto at = [](int m, int d, int h, int mi) { return zoneinfo_instant("Europe/Prague", 2026, m, d, h, mi); };
    struct Case {
        // The meeting's own times, then the window expected for them. The window opens at the
        // midnight that begins the start's day, whatever the hour of the meeting.
        std::int64_t start, end, from, to;
    } cases[] = {
        // Over the night of the spring change: two local days, 47 hours.
        {at(3, 28, 23, 30), at(3, 29, 0, 30), at(3, 28, 0, 0), at(3, 30, 0, 0)},
        // An end at midnight adds no day.
        {at(3, 4, 9, 0), at(3, 5, 0, 0), at(3, 4, 0, 0), at(3, 5, 0, 0)},
        // Sixty days are cut to 42.
        {at(1, 5, 9, 0), at(3, 6, 9, 0), at(1, 5, 0, 0), at(1, 5, 0, 0) + 42 * 86400},
        // An end before the start on its day: the next midnight.
        {at(3, 4, 10, 0), at(3, 4, 9, 0), at(3, 4, 0, 0), at(3, 5, 0, 0)},
        // An end on an earlier day: one second.
        {at(3, 4, 10, 0), at(3, 2, 9, 0), at(3, 4, 0, 0), at(3, 4, 0, 0) + 1},
    };
    // The cut row can add 42 * 86400 seconds because 5 January plus 42 days is 16 February, before
    // the spring change, so the sum is still a local midnight.
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(meeting::freebusy_window(z, c.start, c.end), (std::pair{c.from, c.to})) << c.start;
    }

    Offline o;
    // This hour, 11:00 to 12:00 on 4 March, is what the busy spans further down are measured
    // against.
    plan_type_times(o, "4. 3. 2026", "11:00", "4. 3. 2026", "12:00");
    o.drain();
    // No people: no question.
    o.edit([](Sevo& s, auto& cx) { meeting::load_freebusy(s, cx.app); });
    EXPECT_TRUE(plan_all<R::LoadFreeBusy>(o.drain()).empty());
    o.edit([](Sevo& s, auto& cx) {
        meeting::add_plan_person(s, {9, "Eva"}, nullptr, cx.app);
        meeting::add_plan_person(s, {5, "Petr"}, nullptr, cx.app);
    });
    // Each person added asks at once, so there are two questions: the first names Eva alone, the
    // second both.
    auto asked = plan_all<R::LoadFreeBusy>(o.drain());
    ASSERT_EQ(asked.size(), 2u);
    // The ids are sorted, although Eva was added first. This is what lets the same people in
    // another order count as the same question.
    EXPECT_EQ(asked[1].people, (std::vector<std::int64_t>{5, 9}));
    EXPECT_EQ(asked[1].from, at(3, 4, 0, 0));
    EXPECT_EQ(asked[1].to, at(3, 5, 0, 0));
    // The same people in another order ask nothing again.
    o.edit([](Sevo& s, auto& cx) {
        std::swap(s.planning.plan->people[0], s.planning.plan->people[1]);
        meeting::load_freebusy(s, cx.app);
    });
    EXPECT_TRUE(plan_all<R::LoadFreeBusy>(o.drain()).empty());

    // The chips' texts: a span that only touches says free; overlapping
    // spans are listed in the reply's order, unmerged.
    struct Busy {
        std::vector<net::Span> spans;
        std::string text;
    } busy[] = {
        {{{at(3, 4, 10, 0), at(3, 4, 11, 0)}}, "Volno"},
        {{{at(3, 4, 10, 30), at(3, 4, 11, 30)}}, "Obsazeno 10:30\u201311:30"},
        {{{at(3, 4, 11, 0), at(3, 4, 11, 30)}, {at(3, 4, 11, 15), at(3, 4, 12, 0)}},
         "Obsazeno 11:00\u201311:30, 11:15\u201312:00"},
    };
    for (const auto& b : busy) {
        TEST_ROW(busy, b);
        // The reply names only person 5, and each new reply takes the place of the one before.
        o.reply(net::Reply::FreeBusy{{{5, b.spans}}});
        EXPECT_EQ(meeting::busy_status(o.s(), 5, o.t.app()), b.text);
        // Someone the reply does not mention has no text at all: not knowing must not look like
        // "Volno".
        EXPECT_FALSE(meeting::busy_status(o.s(), 9, o.t.app()));
    }
    // Removing the person asks once more, for the one left.
    o.edit([](Sevo& s, auto& cx) { meeting::remove_plan_person(s, 5, cx.app); });
    asked = plan_all<R::LoadFreeBusy>(o.drain());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].people, (std::vector<std::int64_t>{9}));
}

// The signed-in user opens a new meeting with Petr, an hour on 19 December.
void open_new_meeting(Offline& o) {
    // The times are 10:00 to 11:00 in Prague, which is what the fields show.
    o.me();
    o.edit([](Sevo& s, auto& cx) {
        meeting::open_meeting_editor(s, std::nullopt, {{5, "Petr"}}, 1766134800, 1766138400, cx.app);
    });
    // Elements can be found and clicked only in a drawn window, and callers use the panel right
    // away.
    o.draw();
}

// Typing a start day key by key into the drawn panel: the years the field
// passes through on the way to 2027 (2, 20, 202) are asked about by no
// free/busy question; this year's 14 July, a whole date while the year is
// not yet typed, and 14 July 2027 are.
TEST(Planning, AHalfTypedYearAsksWhoIsFreeNever) {
    ZoneAndClock zone("Europe/Prague", plan_now);
    Offline o;
    open_new_meeting(o);
    ASSERT_TRUE(o.w->find("plan-send"));
    o.drain();
    // The field starts out with the plan's own day, which has to go before the new one is typed.
    o.set(FieldId::PlanDay, "");
    // Typed text goes to the focused element, so without this the keys would miss the field.
    o.w->window().focus(o.s().field(FieldId::PlanDay).read(o.t.app()).focus);
    o.draw();
    for (const char key : std::string_view("14. 7. 2027")) {
        o.w->type_text(std::string(1, key));
        // Drawing after each key lets the program react to every half-typed state, which a single
        // set() of the whole text would skip.
        o.draw();
    }
    ASSERT_EQ(o.s().field_text(FieldId::PlanDay, o.t.app()), "14. 7. 2027");
    std::vector<std::int64_t> asked;
    for (const auto& r : plan_all<R::LoadFreeBusy>(o.drain()))
        asked.push_back(r.from);
    // The year left out is taken from the clock, hence 2025. Exactly one question for that day
    // shows that keys which leave the date unchanged ask nothing more.
    EXPECT_EQ(asked, (std::vector<std::int64_t>{zoneinfo_instant("Europe/Prague", 2025, 7, 14, 0, 0),
                                                zoneinfo_instant("Europe/Prague", 2027, 7, 14, 0, 0)}));
    // The end moved along with the whole date only.
    EXPECT_EQ(o.s().field_text(FieldId::PlanEndDay, o.t.app()), "14. 7. 2027");
}

// ---- the picker ----

TEST(Planning, PickerOffers) {
    Offline o;
    o.me();
    // The first is the signed-in user and the second a bot, and both would match the queries below
    // by name alone. The eight Annas are more than the list may show.
    std::vector<net::Person> people = {plan_person(4, "Jana Nováková"), plan_person(20, "Anna Bot", true)};
    for (int i = 0; i < 8; ++i)
        people.push_back(plan_person(30 + i, "Anna " + std::to_string(i)));
    people.push_back(plan_person(50, "Áňa Černá"));
    o.edit([&](Sevo& s, auto& cx) {
        s.loaded.people[1] = people;
        meeting::open_meeting_editor(s, std::nullopt, {{31, "Anna 1"}}, 0, 1800, cx.app);
    });
    // Ids are returned in the order offered, so the tests below check the order as well as the
    // choice.
    auto ids = [&](const char* q) {
        std::vector<std::int64_t> out;
        for (const auto* p : meeting::people_offers(o.s(), q))
            out.push_back(p->id);
        return out;
    };
    // Six at most, never the user, a bot or someone invited.
    EXPECT_EQ(ids("a"), (std::vector<std::int64_t>{30, 32, 33, 34, 35, 36}));
    // Accents and case are ignored, so "Áňa" reads as "ana". "Anna" has a double n and does not
    // contain it, and "Jana" does but is the user.
    EXPECT_EQ(ids("ana"), (std::vector<std::int64_t>{50}));
    // The only name that matches is the user's own.
    EXPECT_TRUE(ids("jana").empty());

    // An address already in the plan, so that the table can check it is not offered twice.
    o.edit([](Sevo& s, auto&) { s.planning.plan->emails = {"eva@venku.cz"}; });
    struct Address {
        const char* query;
        bool offered;
    } addresses[] = {{"host@venku.cz", true},      {"host venku@cz", false},
                     {"host\u00a0@venku.cz", false}, {"eva@venku.cz", false},
                     {"Eva@venku.cz", true},        {"venku.cz", false},
                     {"a@b\xE3 c", false}}; // a stray lead byte before the space
    for (const auto& a : addresses) {
        TEST_ROW(addresses, a);
        EXPECT_EQ(meeting::offers_address(*o.s().planning.plan, a.query), a.offered) << a.query;
    }

    // Typed with a trailing space: the trimmed query is offered, and taking
    // it empties the field.
    o.set(FieldId::PlanWho, "host@venku.cz ");
    ASSERT_TRUE(o.w->find("plan-offer-mail"));
    o.click("plan-offer-mail");
    // The new address goes to the end and the one already there stays.
    EXPECT_EQ(o.s().planning.plan->emails, (std::vector<std::string>{"eva@venku.cz", "host@venku.cz"}));
    EXPECT_EQ(o.s().field_text(FieldId::PlanWho, o.t.app()), "");
    // A person's row adds them; their chip's cross takes every entry away.
    o.set(FieldId::PlanWho, "Áňa");
    ASSERT_TRUE(o.w->find("plan-offer-0"));
    o.click("plan-offer-0");
    // Áňa joins after Anna 1, who was invited when the editor opened.
    EXPECT_EQ(o.s().planning.plan->people.back().id, 50);
    o.click("plan-person-off-0");
    EXPECT_EQ(o.s().planning.plan->people.size(), 1u);
    o.click("plan-mail-off-0");
    EXPECT_EQ(o.s().planning.plan->emails, (std::vector<std::string>{"host@venku.cz"}));
}

// Down and Up move the highlight over the suggestions, wrapping at both ends,
// and Return takes the highlighted one, as in the app's other lists of
// suggestions; a new query starts again on the first.
TEST(Planning, KeysTakeTheHighlightedSuggestion) {
    Offline o;
    o.me();
    o.edit([&](Sevo& s, auto& cx) {
        // Three people that all match "Anna", enough to tell a step from a jump to either end.
        s.loaded.people[1] = {plan_person(30, "Anna 0"), plan_person(31, "Anna 1"),
                              plan_person(32, "Anna 2")};
        meeting::open_meeting_editor(s, std::nullopt, {}, 0, 1800, cx.app);
    });
    o.draw();
    // Focused by a click, the pointer then leaves: what it hovers is no highlight.
    ASSERT_TRUE(o.click("PlanWho-input"));
    o.w->mouse_leave();
    // The highlight is read from the row's background colour. All rows that have it are returned,
    // so two highlighted at once would fail the comparison as well.
    auto highlighted = [&] {
        std::vector<std::string> out;
        for (const char* id : {"plan-offer-0", "plan-offer-1", "plan-offer-2", "plan-offer-mail"})
            if (auto row = o.w->find(id);
                row && row->style.background && row->style.background->color == sevo_app::ui::style::c(0xEDF2E1))
                out.push_back(id);
        return out;
    };
    // The colours are those of the last draw, so each press must be followed by one.
    auto press = [&](const char* keys) {
        o.w->keystrokes(keys);
        o.draw();
    };
    // The first suggestion is highlighted before any key is pressed, so Return alone would take
    // it.
    o.set(FieldId::PlanWho, "Anna");
    EXPECT_EQ(highlighted(), (std::vector<std::string>{"plan-offer-0"}));
    // Two steps from row 0 lead to row 2, the last one.
    press("down down");
    EXPECT_EQ(highlighted(), (std::vector<std::string>{"plan-offer-2"}));
    press("down");
    EXPECT_EQ(highlighted(), (std::vector<std::string>{"plan-offer-0"})) << "Down wraps to the first";
    press("up");
    EXPECT_EQ(highlighted(), (std::vector<std::string>{"plan-offer-2"})) << "Up wraps to the last";
    press("enter");
    ASSERT_EQ(o.s().planning.plan->people.size(), 1u);
    // Id 32 is the third person, the one the highlight had reached, not the first match.
    EXPECT_EQ(o.s().planning.plan->people[0].id, 32);
    EXPECT_EQ(o.s().field_text(FieldId::PlanWho, o.t.app()), "");

    // The address offer stands after the people and is taken alike.
    o.set(FieldId::PlanWho, "anna@venku.cz");
    // No name contains this text, so the address row stands alone and is highlighted from the
    // start.
    EXPECT_EQ(highlighted(), (std::vector<std::string>{"plan-offer-mail"}));
    press("enter");
    EXPECT_EQ(o.s().planning.plan->emails, (std::vector<std::string>{"anna@venku.cz"}));
    EXPECT_EQ(o.s().planning.plan->people.size(), 1u);
}

// ---- the panel and what it sends ----

TEST(Planning, PanelSendsNewMeeting) {
    ZoneAndClock zone("Europe/Prague", plan_now);
    Offline o;
    open_new_meeting(o);
    // The editor is an overlay, and both the plan and the overlay have to be gone once the meeting
    // is sent.
    EXPECT_EQ(o.s().nav.overlay->kind, OverlayKind::NewMeeting);
    ASSERT_TRUE(o.w->find("plan-send"));
    EXPECT_TRUE(o.w->find("plan-online"));
    // Opening the editor with Petr in it may have queued requests. They are dropped so that the
    // ones below come from the clicks.
    o.drain();
    // A title of blanks keeps the button from sending.
    o.set(FieldId::PlanTitle, "   ");
    o.click("plan-send");
    EXPECT_TRUE(plan_all<R::CreateMeeting>(o.drain()).empty());
    o.set(FieldId::PlanTitle, "  Porada ");
    o.edit([](Sevo& s, auto&) {
        // The plan is changed through the same functions the menus would call, so no menu has to
        // be opened here.
        meeting::choose_plan_repeat(s, {sevo_core::meeting::Repeat::Weekly});
        meeting::choose_plan_channel(s, 8);
        // A channel is chosen and then taken back, and the body must end up with "space" null, not
        // 8.
        meeting::choose_plan_channel(s, std::nullopt);
        s.planning.plan->emails = {"host@venku.cz"};
    });
    o.click("plan-send");
    const auto sent = plan_all<R::CreateMeeting>(o.drain());
    ASSERT_EQ(sent.size(), 1u);
    const std::string body = plan_body_of(sent[0].body);
    // The title is trimmed, the offset is given in minutes, 60 for Prague in December, and Petr
    // goes by his id while the guest goes by address.
    const std::string head = "{\"title\":\"Porada\",\"body\":\"\",\"start\":1766134800,\"end\":1766138400,"
                             "\"all_day\":false,\"repeat\":\"weekly\",\"tz_offset\":60,\"people\":[5],"
                             "\"emails\":[\"host@venku.cz\"],\"domain\":1,\"online\":true,\"space\":null";
    // Only the beginning is compared, so members that follow "space" do not break the test.
    EXPECT_EQ(body.substr(0, head.size()), head) << body;
    // A new meeting has no occurrence to name, so the member is left out altogether, not sent as
    // null.
    EXPECT_EQ(body.find("occurrence"), std::string::npos);
    // Sending closes the editor at once, without waiting for the server's answer.
    EXPECT_FALSE(o.s().planning.plan);
    EXPECT_FALSE(o.s().nav.overlay);
}

TEST(Planning, ActionsOnAnOccurrence) {
    ZoneAndClock zone("Europe/Prague", plan_now);
    Offline o;
    o.me();
    using meeting::Action;
    // `whole` stands for the choice between this occurrence and the series. For one occurrence its
    // number is sent, 3 here, and for the series no number at all.
    struct Case {
        Action action;
        bool whole;
        std::optional<std::int64_t> sent;
    } cases[] = {{{Action::Cancel, ""}, false, 3}, {{Action::Cancel, ""}, true, std::nullopt},
                 {{Action::Answer, "declined"}, false, 3},
                 {{Action::Answer, "tentative"}, true, std::nullopt}};
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        o.edit([&](Sevo& s, auto& cx) { meeting::act_on_meeting(s, plan_occurrence(12, 3), c.action, c.whole, cx.app); });
        const auto q = o.drain();
        // Exactly one request: cancelling and answering leave at once, and neither opens the
        // editor.
        ASSERT_EQ(q.size(), 1u);
        if (c.action.kind == Action::Cancel) {
            EXPECT_EQ(q[0].as<R::CancelMeeting>()->occurrence, c.sent);
        } else {
            EXPECT_EQ(q[0].as<R::AnswerMeeting>()->occurrence, c.sent);
            EXPECT_EQ(q[0].as<R::AnswerMeeting>()->answer, c.action.answer);
        }
        EXPECT_FALSE(o.s().planning.plan);
    }

    // Editing one occurrence: its own texts; the panel hides the invitees,
    // the repeat rule and whole day; "Uložit" sends its id.
    o.edit([](Sevo& s, auto& cx) { meeting::act_on_meeting(s, plan_occurrence(12, 3, "weekly"), {}, false, cx.app); });
    o.draw();
    EXPECT_EQ(o.s().field_text(FieldId::PlanTitle, o.t.app()), "Porada");
    // The occurrence starts at 9:00 UTC, shown as Prague's 10:00.
    EXPECT_EQ(o.s().field_text(FieldId::PlanTime, o.t.app()), "10:00");
    EXPECT_FALSE(o.w->find("plan-repeat"));
    EXPECT_FALSE(o.w->find("plan-all-day"));
    EXPECT_FALSE(o.w->find("plan-online"));
    // The invitees are hidden in the panel but still kept in the plan, split into people with an
    // id and bare addresses.
    EXPECT_EQ(o.s().planning.plan->people, (std::vector<net::Who>{{5, "Petr"}}));
    EXPECT_EQ(o.s().planning.plan->emails, (std::vector<std::string>{"host@venku.cz"}));
    o.drain();
    o.click("plan-send");
    auto update = plan_all<R::UpdateMeeting>(o.drain());
    ASSERT_EQ(update.size(), 1u);
    EXPECT_EQ(update[0].meeting, 12);
    std::string body = plan_body_of(update[0].body);
    EXPECT_NE(body.find("\"occurrence\":3"), std::string::npos) << body;
    // A meeting that exists already stays in its domain, so the member is sent only for a new one.
    EXPECT_EQ(body.find("\"domain\""), std::string::npos) << body;

    // The whole series: the series' texts, or the occurrence's own when the
    // series has no usable range; "occurrence" null either way.
    auto broken = plan_occurrence(12, 3, "weekly");
    // A series that ends when it starts has no length, so its times cannot fill the editor and the
    // occurrence's own are used.
    broken.series_end = broken.series_start;
    for (const auto& [o2, title] : {std::pair{plan_occurrence(12, 3, "weekly"), "Řada"}, std::pair{broken, "Porada"}}) {
        // The binding is captured under its own name because C++17 does not let a lambda capture
        // structured bindings directly.
        o.edit([&, &o2 = o2](Sevo& s, auto& cx) { meeting::act_on_meeting(s, o2, {}, true, cx.app); });
        EXPECT_EQ(o.s().field_text(FieldId::PlanTitle, o.t.app()), title);
        // The rule belongs to the series, so here it is read from the occurrence's "weekly" in
        // both rows, the broken series included.
        EXPECT_EQ(o.s().planning.plan->repeat.rule, sevo_core::meeting::Repeat::Weekly);
        o.drain();
        o.edit([](Sevo& s, auto& cx) { (void)meeting::send_meeting_plan(s, cx.app); });
        update = plan_all<R::UpdateMeeting>(o.drain());
        ASSERT_EQ(update.size(), 1u);
        body = plan_body_of(update[0].body);
        EXPECT_NE(body.find("\"occurrence\":null"), std::string::npos) << body;
    }

    // A whole-day occurrence from one midnight to the next shows one date;
    // an unknown rule opens as none.
    auto day = plan_occurrence(12, 3, "yearly");
    day.all_day = true;
    // From midnight on 4 March to midnight on 5 March. The field names the last day, not the
    // moment after it, so the end shows 4 March. Reading the fields for a whole day does the
    // reverse and adds the day again.
    day.start = zoneinfo_instant("Europe/Prague", 2026, 3, 4, 0, 0);
    day.end = zoneinfo_instant("Europe/Prague", 2026, 3, 5, 0, 0);
    o.edit([&](Sevo& s, auto& cx) { meeting::act_on_meeting(s, day, {}, false, cx.app); });
    EXPECT_EQ(o.s().field_text(FieldId::PlanDay, o.t.app()), "4. 3. 2026");
    EXPECT_EQ(o.s().field_text(FieldId::PlanEndDay, o.t.app()), "4. 3. 2026");
    // "yearly" is not among the rules the editor knows, and it must not keep the occurrence from
    // opening.
    EXPECT_EQ(o.s().planning.plan->repeat.rule, sevo_core::meeting::Repeat::None);
}

// ---- the calendar's items and the agenda column ----

TEST(Planning, AgendaItemsAndColumn) {
    ZoneAndClock zone("Europe/Prague", plan_now);
    Offline o;
    o.me();
    // Two sources meet in one list: bookings from the agenda reply and occurrences from the
    // meetings reply. The booking is set five minutes after the first occurrence, so the list has
    // to be merged by time, not joined end to end.
    net::Agenda server;
    server.state = "off";
    net::Meeting booked;
    booked.id = 3;
    booked.title = "Konzultace";
    booked.with = "Host";
    booked.start = 1766134800 + 300; // 10:05 today
    booked.end = booked.start + 1800;
    booked.place_kind = "address";
    booked.place = "Praha";
    server.meetings = {booked};
    // All three start out at 10:00 on 19 December. `b` is then moved a day and `c` five hours, so
    // that the order of the reply is not the order of time.
    auto a = plan_occurrence(12, 1), b = plan_occurrence(12, 2), c = plan_occurrence(12, 3);
    b.start += 86400, b.end += 86400;        // tomorrow
    c.start += 3600 * 5, c.end += 3600 * 5; // today again, later
    o.reply(net::Reply::Agenda{server});
    auto far = plan_occurrence(12, 4);
    far.start = 400000000000; // beyond the year 9999
    far.end = far.start + 3600;
    o.reply(net::Reply::Meetings{{a, b, c, far}});
    const auto& agenda = *o.s().loaded.agenda;
    // The server said "off", but with meetings of the program's own to show the agenda counts as
    // working.
    EXPECT_EQ(agenda.state, "ok");
    std::vector<std::int64_t> ids;
    for (const auto& m : agenda.meetings)
        ids.push_back(m.id);
    // The starts in order are 10:00, 10:05, 15:00 and 10:00 the next day, and the one past the
    // year 9999 is left out. An occurrence's id is negative, here -(12 * 1000 + its place among
    // meeting 12's occurrences), so it cannot be taken for a booking's id such as 3.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{-12001, 3, -12003, -12002}));
    EXPECT_EQ(meeting::occurrence_of(o.s(), -12003)->occurrence, 3);
    // The invitee's "none" is put into the word the agenda uses for someone who has not answered.
    EXPECT_EQ(agenda.meetings[0].attendees[1].partstat, "needs-action");
    // In an item made from an occurrence the organizer's name stands in `title` and the meeting's
    // own title in `with`.
    EXPECT_EQ(agenda.meetings[0].title, "Petr");
    EXPECT_EQ(agenda.meetings[0].with, "Porada");

}

// The views the calendar pane places, drawn beside the main entity.
struct PlanPanels : MainSheet {
    // Empty until open(). reply() and drain() work without it, but click() and set() use the
    // window and need open() first.
    std::optional<gui::TestWindow> w;
    // The reply goes straight into the main entity, as if a worker had answered, and the window is
    // drawn again to show what it changed.
    void reply(net::Reply r) {
        main.update(f.t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) { s.apply_reply(std::move(r), cx); });
        f.t.run_until_parked();
        if (w)
            w->draw();
    }
    // Wraps a view in a window that draws it from the main entity's state. The entity and the view
    // are copied into the builder, because the window goes on drawing after this call has
    // returned.
    template <class V> void open(V view) {
        auto entity = main;
        w.emplace(f.open(
            [entity, view](gui::Window& win, gui::App& app) {
                return entity.update(app, [&](Sevo& s, gui::Context<Sevo>& cx) {
                    return gui::AnyElement(gui::div().w(gui::px(380)).flex_col().child(view(s, win, cx)));
                });
            },
            {420, 900}));
        w->draw();
    }
    // Returns whether the element was there instead of failing. A caller whose later checks would
    // pass without the click should assert it.
    bool click(std::string_view id) {
        const bool hit = w->click(id);
        f.t.run_until_parked();
        w->draw();
        return hit;
    }
    void set(FieldId id, std::string text) {
        main.update(f.t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) { s.set_field(id, text, cx.app); });
        f.t.run_until_parked();
        w->draw();
    }
    // Takes everything queued so far, so a call whose result is ignored serves to forget earlier
    // requests.
    std::vector<net::Request> drain() {
        std::vector<net::Request> out;
        while (auto r = s().session.requests->try_recv())
            out.push_back(std::move(*r));
        return out;
    }
};

// The column in each of its states: nothing received yet, "off", a list of meetings, "trouble" and
// "unlinked". A single agenda value is changed step by step, so each part starts from what the
// last one left.
TEST(Planning, AgendaColumn) {
    ZoneAndClock zone("Europe/Prague", plan_now);
    PlanPanels p;
    p.open([](Sevo& s, gui::Window& w, gui::Context<Sevo>& cx) { return meeting::render_agenda(s, w, cx); });
    net::Agenda server;
    server.state = "off";
    // Before the first answer the column is blank: "Nic naplánovaného" may appear only once the
    // server has said so.
    EXPECT_EQ(p.w->text("agenda"), "");
    p.reply(net::Reply::Agenda{server});
    EXPECT_NE(p.w->text("agenda").find("Nic naplánovaného"), std::string::npos);
    net::Meeting booked;
    booked.id = 3;
    booked.title = "Konzultace";
    booked.with = "Host";
    booked.start = 1766134800 + 300;
    booked.end = booked.start + 1800;
    booked.place_kind = "address";
    booked.place = "Praha";
    // Set before the copies are made, so all three are calls and only `cancelled` decides whether
    // the join button shows.
    booked.is_call = true;
    net::Meeting cancelled = booked;
    cancelled.id = 4;
    cancelled.cancelled = true;
    cancelled.start += 86400;
    cancelled.end += 86400;
    net::Meeting later = booked;
    later.id = 5;
    later.place_kind = "link";
    later.start += 3600 * 3;
    later.end += 3600 * 3;
    // Tomorrow's meeting stands between two of today's. Unsorted, the list would need the "dnes"
    // header twice.
    server.meetings = {booked, cancelled, later};
    p.reply(net::Reply::Agenda{server});
    // The calendar's list is sorted by time: one header per day.
    const std::string text = p.w->text("agenda");
    const auto today = text.find("dnes"), tomorrow = text.find("20. 12. 2025");
    ASSERT_NE(today, std::string::npos) << text;
    ASSERT_NE(tomorrow, std::string::npos) << text;
    EXPECT_LT(today, tomorrow);
    EXPECT_EQ(text.find("dnes", today + 1), std::string::npos) << text;
    EXPECT_NE(p.w->text("meeting-3").find("10:05"), std::string::npos);
    EXPECT_NE(p.w->text("meeting-3").find("Host, Praha"), std::string::npos);
    // This one still has "Praha" as its place, but its kind is "link", and a link's text is not
    // shown in the row.
    EXPECT_EQ(p.w->text("meeting-5").find("Praha"), std::string::npos);
    // For a cancelled meeting the note takes the position of the place.
    EXPECT_NE(p.w->text("meeting-4").find("Host, zrušeno"), std::string::npos);
    EXPECT_TRUE(p.w->find("join-3"));
    EXPECT_FALSE(p.w->find("join-4"));

    server.state = "trouble";
    server.why = "";
    server.meetings.clear();
    p.reply(net::Reply::Agenda{server});
    // The whole text is compared: no meetings, no empty-list note, and with no reason given the
    // sentence ends after the colon and space.
    EXPECT_EQ(p.w->text("agenda"), "Kalendář neodpovídá: ");

    // Unlinked: the link opens only a web address; the key leaves its field
    // and goes once.
    server.state = "unlinked";
    server.meetings = {booked};
    // The address comes from the server, so anything but a web address is ignored: the button can
    // be clicked but opens nothing.
    for (const auto& [where, opened] : {std::pair{"file:///etc/passwd", false},
                                        std::pair{"https://kalendar.sevo.cz/propojit", true}}) {
        server.where = where;
        p.reply(net::Reply::Agenda{server});
        // The list gathers every address opened, so it is cleared to count this click alone.
        p.f.t.platform().opened_urls.clear();
        ASSERT_TRUE(p.click("cal-open"));
        EXPECT_EQ(p.f.t.platform().opened_urls.size(), opened ? 1u : 0u) << where;
    }
    // The last reply did hold meeting 3, but an unlinked calendar shows only how to link it.
    EXPECT_FALSE(p.w->find("meeting-3"));
    p.set(FieldId::CalKey, "tajny-klic");
    p.drain();
    p.click("cal-link");
    const auto keys = plan_all<R::SetCalendarKey>(p.drain());
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].key, "tajny-klic");
    // The key is emptied as it is sent and does not wait for the server to accept it.
    EXPECT_EQ(p.s().field_text(FieldId::CalKey, p.f.t.app()), "");
}

} // namespace

namespace {

// ---- the answers and the popover ----

TEST(Planning, AnswerButtonsAndPopover) {
    // The buttons are drawn twice, once as a card that knows only the meeting's id and once with
    // the occurrence itself. The prefix in the ids keeps the two sets apart.
    PlanPanels p;
    auto weekly = plan_occurrence(42, 7, "weekly");
    weekly.answer = "tentative";
    // The view holds its own copy of `weekly`, and the address given to render_rsvp points into
    // that copy, which lives as long as the view.
    p.open([weekly](Sevo&, gui::Window&, gui::Context<Sevo>& cx) {
        return gui::AnyElement(gui::div()
                                   .flex_col()
                                   .child(meeting::render_rsvp(42, "ACCEPTED", "card-1", nullptr, cx.weak_entity()))
                                   .child(meeting::render_rsvp(42, weekly.answer, "panel-answer", &weekly,
                                                               cx.weak_entity())));
    });
    for (const char* id : {"panel-answer-42-accepted", "panel-answer-42-tentative", "panel-answer-42-declined"})
        EXPECT_TRUE(p.w->find(id)) << id;
    // The card answers at once, for the whole series.
    p.drain();
    p.click("card-1-42-tentative");
    auto answers = plan_all<R::AnswerMeeting>(p.drain());
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].answer, "tentative");
    EXPECT_EQ(answers[0].occurrence, std::nullopt);
    // A repeating occurrence asks first; "Tuto událost" sends its id.
    p.click("panel-answer-42-declined");
    EXPECT_TRUE(plan_all<R::AnswerMeeting>(p.drain()).empty());
    ASSERT_TRUE(p.w->find("dropdown-menu:panel-answer-42-declined-menu"));
    // Item 0 is the single occurrence, so the request carries its number, 7.
    p.click("dropdown-menu:panel-answer-42-declined-menu-item-0");
    answers = plan_all<R::AnswerMeeting>(p.drain());
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].answer, "declined");
    EXPECT_EQ(answers[0].occurrence, 7);

    // The popover, by the occurrence the key names.
    auto plain = plan_occurrence(43, 1);
    // A thread, the online flag and a link together make all of the entries available.
    plain.thread = 77;
    plain.online = true;
    plain.link = "https://sevo.cz/m/43";
    auto cancelled = plan_occurrence(44, 1);
    cancelled.cancelled = true;
    auto mine = plan_occurrence(45, 1);
    mine.mine = true;
    p.reply(net::Reply::Meetings{{weekly, plain, cancelled, mine}});
    // Each entry by its label, "-" after a disabled one; "|" a separator.
    auto entries = [&](std::int64_t key) {
        kit::PopupMenu menu;
        meeting::meeting_menu(key, p.main.downgrade(), menu, p.f.t.app());
        std::string out;
        for (const auto& item : menu.items)
            out += item.kind == kit::MenuItem::Kind::Separator ? std::string("|")
                                                               : item.label + (item.disabled ? "- " : " ");
        return out;
    };
    const std::string answer_entries = "|Přijmout Nezávazně Odmítnout ";
    // The second argument counts the meeting's occurrences in the reply from 0 and is not the
    // occurrence's number: occurrence 7 of meeting 42 is found below under (42, 0).
    EXPECT_EQ(entries(meeting::occurrence_key(43, 0)),
              "Otevřít Připojit se Kopírovat odkaz Chat " + answer_entries);
    // No thread: neither join nor chat, even online.
    EXPECT_EQ(entries(meeting::occurrence_key(42, 0)),
              "Otevřít Připojit se- Kopírovat odkaz- Chat- " + answer_entries);
    // A cancelled meeting cannot be answered, so the separator and the three answers are missing.
    // The user's own meeting, next, leaves them out too.
    EXPECT_EQ(entries(meeting::occurrence_key(44, 0)), "Otevřít Připojit se- Kopírovat odkaz- Chat- ");
    EXPECT_EQ(entries(meeting::occurrence_key(45, 0)), "Otevřít Připojit se- Kopírovat odkaz- Chat- ");
    // No occurrence has this key, and what is left is the one entry that needs none.
    EXPECT_EQ(entries(-99001), "Otevřít ");

    // Answering from the popover: a single meeting answers, a repeating one
    // opens in the side panel.
    p.main.update(p.f.t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) {
        meeting::answer_from_popover(s, plain, "accepted", meeting::occurrence_key(43, 0), cx.app);
        meeting::answer_from_popover(s, weekly, "accepted", meeting::occurrence_key(42, 0), cx.app);
    });
    answers = plan_all<R::AnswerMeeting>(p.drain());
    // Two answers were given but only the single meeting's is sent. The weekly one waits in the
    // side panel, where the user says whether the whole series is meant.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].meeting, 43);
    EXPECT_EQ(answers[0].occurrence, std::nullopt);
    EXPECT_EQ(p.s().planning.calendar_pick, meeting::occurrence_key(42, 0));
    // "Chat" keeps the draft and asks for the thread; without one, nothing.
    p.main.update(p.f.t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) {
        meeting::open_meeting_chat(s, std::nullopt, cx.app);
        meeting::open_meeting_chat(s, 77, cx.app);
        meeting::join_meeting(s, 43);
    });
    const auto q = p.drain();
    // One request from two calls: the one without a thread asked nothing.
    EXPECT_EQ(plan_all<R::LoadThread>(q).size(), 1u);
    EXPECT_EQ(plan_all<R::JoinMeeting>(q).size(), 1u);
}

// A menu's width is given in design pixels and grows with the UI scale
// once: at 150 % the scope menu (190) is 285 wide.
TEST(Planning, MenusGrowOnceWithTheScale) {
    const UiScale scale(150);
    PlanPanels p;
    auto weekly = plan_occurrence(42, 7, "weekly");
    p.open([weekly](Sevo&, gui::Window&, gui::Context<Sevo>& cx) {
        return meeting::render_rsvp(42, "", "panel-answer", &weekly, cx.weak_entity());
    });
    p.click("panel-answer-42-accepted");
    const std::string menu = "dropdown-menu:panel-answer-42-accepted-menu";
    ASSERT_TRUE(p.w->find(menu));
    // 190 * 1.5 is 285. Scaled a second time it would be 427.5.
    EXPECT_FLOAT_EQ(p.w->bounds(menu).size.width, 285.0f);
}

// ---- booking ----

TEST(Planning, SlotTimes) {
    // Only the date and the clock time are read: +02:00 and -05:00 give the same instant as Z, and
    // a fraction of a second is dropped. Text that does not fit gives 0. The day is not checked
    // against its month, so 31 February runs on to 3 March, three days past the 28th.
    struct Case {
        const char* slot;
        std::int64_t at;
    } cases[] = {
        {"2025-03-04T09:30:00Z", 1741080600},      {"2025-03-04T09:30:00+02:00", 1741080600},
        {"2025-03-04T09:30", 1741080600},          {" 2025-03-04T09:30:15.250Z ", 1741080615},
        {"2025-03-04T09:30:00-05:00", 1741080600}, {"2025-13-04T09:30", 0},
        {"2025-03-04 09:30", 0},                   {"2025-03-04T24:00", 0},
        {"+2025-03-04T09:30", 1741080600},         {"2025-02-31T00:00", 1740960000},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(meeting::slot_time(c.slot), c.at) << c.slot;
    }
    net::Meeting m;
    // Whole minutes, rounded down, and never fewer than 15. So 959 seconds give 15, 960 give 16,
    // and an end before the start gives 15 as well.
    struct Length {
        std::int64_t seconds;
        std::uint32_t minutes;
    } lengths[] = {{600, 15}, {15 * 60 + 59, 15}, {16 * 60, 16}, {-3600, 15}, {3600, 60}};
    for (const auto& l : lengths) {
        TEST_ROW(lengths, l);
        m.start = 1000;
        m.end = 1000 + l.seconds;
        EXPECT_EQ(meeting::booked_minutes(m), l.minutes) << l.seconds;
    }
}

// Booking a guest step by step: the kinds are asked for, choosing one asks for the day's free
// starts, and clicking a start books it if the guest's name and address are filled in.
TEST(Planning, BookingPanel) {
    ZoneAndClock zone("Europe/Prague", plan_now);
    PlanPanels p;
    // Sets the day the calendar stands on, which is the day booked for and the one asked about
    // below.
    p.edit([](Sevo& s) { s.local.calendar_time = plan_now(); });
    p.main.update(p.f.t.app(), [](Sevo& s, gui::Context<Sevo>&) { meeting::start_booking(s, nullptr); });
    // The kinds are asked for when booking starts, before the panel has ever been drawn.
    EXPECT_EQ(plan_all<R::LoadBookingKinds>(p.drain()).size(), 1u);
    p.open([](Sevo& s, gui::Window& w, gui::Context<Sevo>& cx) { return meeting::render_booking(s, w, cx); });
    EXPECT_NE(p.w->text("booking-panel").find("Žádné druhy schůzek"), std::string::npos);
    EXPECT_NE(p.w->text("booking-panel").find("dnes"), std::string::npos);
    // Times depend on the kind, so without one that part is not shown.
    EXPECT_EQ(p.w->text("booking-panel").find("Kdy"), std::string::npos);
    net::Reply::BookingKinds kinds;
    kinds.kinds = {{"intro", "Úvod", 30}, {"demo", "Ukázka", 45}};
    p.reply(std::move(kinds));
    p.click("kind-demo");
    auto asked = plan_all<R::LoadBookingSlots>(p.drain());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].slug, "demo");
    // A single day is asked for, so `from` and `to` name the same date and both are included.
    EXPECT_EQ(asked[0].from, "2025-12-19");
    EXPECT_EQ(asked[0].to, "2025-12-19");
    // Until the answer comes, the panel reads as it does for a day with nothing free.
    EXPECT_NE(p.w->text("booking-panel").find("Žádný volný termín"), std::string::npos);
    std::vector<std::string> slots;
    for (int i = 0; i < 60; ++i)
        slots.push_back("2025-12-19T" + std::to_string(10 + i / 6) + ":" + std::to_string(i % 6) + "0:00Z");
    p.reply(net::Reply::BookingSlots{slots});
    EXPECT_TRUE(p.w->find("slot-47"));
    EXPECT_FALSE(p.w->find("slot-48"));
    // 10:00 UTC is 11:00 in Prague, while the request further down carries the start exactly as
    // the server wrote it.
    EXPECT_EQ(p.w->text("slot-0"), "11:00");
    // Incomplete: nothing is booked.
    p.set(FieldId::GuestName, "   ");
    p.set(FieldId::GuestMail, "host@venku.cz");
    p.click("slot-0");
    EXPECT_TRUE(plan_all<R::BookSlot>(p.drain()).empty());
    // Blanks around the name and address are allowed in the fields and trimmed from what is sent.
    p.set(FieldId::GuestName, "  Hana Hostová ");
    p.set(FieldId::GuestMail, " host@venku.cz ");
    p.click("slot-1");
    const auto booked = plan_all<R::BookSlot>(p.drain());
    ASSERT_EQ(booked.size(), 1u);
    EXPECT_EQ(booked[0].slug, "demo");
    EXPECT_EQ(booked[0].start, slots[1]);
    EXPECT_EQ(booked[0].name, "Hana Hostová");
    EXPECT_EQ(booked[0].email, "host@venku.cz");
    EXPECT_EQ(booked[0].note, "");
    // Booking ends at once: the day is forgotten and the guest's fields are emptied for the next
    // one.
    EXPECT_FALSE(p.s().view_state.booking_day);
    EXPECT_EQ(p.s().field_text(FieldId::GuestName, p.f.t.app()), "");
    EXPECT_EQ(p.s().field_text(FieldId::GuestMail, p.f.t.app()), "");
}

// The side panel of a booking, with its buttons for moving, copying, handing over, inviting and
// cancelling. All but the last are clicked in a row and then sorted out by kind of request.
TEST(Planning, BookedMeetingPanel) {
    ZoneAndClock zone("Europe/Prague", plan_now);
    PlanPanels p;
    net::Meeting m;
    m.id = 9;
    m.title = "Konzultace";
    m.with = "  ";
    m.email = "host@venku.cz";
    m.slug = "intro";
    // The day before the spring change, so a move by 86400 seconds would show up as 10:00 instead
    // of 9:00.
    m.start = zoneinfo_instant("Europe/Prague", 2026, 3, 28, 9, 0);
    // Ten minutes, shorter than the 15 that booked_minutes() gives at least.
    m.end = m.start + 600;
    m.is_call = true;
    m.place = "https://sevo.cz/m/9";
    m.attendees = {{"a@venku.cz", "Anna", "ACCEPTED"}, {"b@venku.cz", "", "declined"}};
    // Handing over needs someone to hand to: the button give-31 stands for this colleague.
    p.edit([](Sevo& s) {
        net::Reply::BookingKinds k;
        k.staff = {{31, "Eva"}};
        s.loaded.calendar_kinds = k;
    });
    p.open([&m](Sevo& s, gui::Window&, gui::Context<Sevo>& cx) {
        auto column = gui::div().id("booked").flex_col();
        for (auto& e : meeting::render_booked(s, m, cx))
            column.child(std::move(e));
        return gui::AnyElement(std::move(column));
    });
    const std::string text = p.w->text("booked");
    EXPECT_NE(text.find("28. 3. 2026, 9:00\u20139:10"), std::string::npos) << text;
    // The name and the state are drawn as separate elements and text() joins them without a space.
    // The state is matched as written, so "ACCEPTED" in capitals counts as no answer.
    EXPECT_NE(text.find("Annaneodpověděl"), std::string::npos) << text;
    // An attendee without a name is shown by address.
    EXPECT_NE(text.find("b@venku.cznepřijde"), std::string::npos) << text;
    EXPECT_TRUE(p.w->find("cal-join"));
    p.drain();
    // Across the spring change the next day keeps 9:00; the copy books a
    // week later for the same guest.
    p.click("cal-tomorrow");
    p.click("cal-copy");
    p.click("give-31");
    p.click("off-9-b@venku.cz");
    p.set(FieldId::AskMail, "   ");
    p.click("cal-ask");
    p.set(FieldId::AskMail, " c@venku.cz");
    p.click("cal-ask");
    const auto q = p.drain();
    const auto moved = plan_all<R::MoveBooking>(q);
    ASSERT_EQ(moved.size(), 1u);
    // 9:00 on 29 March is 7:00 UTC, only 23 hours after 9:00 on the 28th.
    EXPECT_EQ(moved[0].start, sevo_app::when::timestamp_text(zoneinfo_instant("Europe/Prague", 2026, 3, 29, 9, 0)));
    const auto copy = plan_all<R::BookSlot>(q);
    ASSERT_EQ(copy.size(), 1u);
    // A week from 28 March, not from the 29th: the view draws the test's own `m`, which the move
    // just asked for does not change.
    EXPECT_EQ(copy[0].start, sevo_app::when::timestamp_text(zoneinfo_instant("Europe/Prague", 2026, 4, 4, 9, 0)));
    EXPECT_EQ(copy[0].email, "host@venku.cz");
    const auto given = plan_all<R::HandOverBooking>(q);
    ASSERT_EQ(given.size(), 1u);
    // The booking lasts 10 minutes, but the length sent is the least allowed. No start is given,
    // so the time is left as it is.
    EXPECT_EQ(given[0].minutes, 15u);
    EXPECT_EQ(given[0].start, std::nullopt);
    const auto invites = plan_all<R::InviteToBooking>(q);
    // One for the attendee taken off and one for the address added. The click with only blanks in
    // the field sent nothing.
    ASSERT_EQ(invites.size(), 2u);
    EXPECT_TRUE(invites[0].remove);
    EXPECT_EQ(invites[1].email, " c@venku.cz"); // as typed
    EXPECT_FALSE(invites[1].remove);
    EXPECT_EQ(p.s().field_text(FieldId::AskMail, p.f.t.app()), "");
    // Cancelling closes the side panel at once.
    p.edit([](Sevo& s) { s.planning.calendar_pick = 9; });
    p.click("cal-cancel");
    EXPECT_EQ(plan_all<R::CancelBooking>(p.drain()).size(), 1u);
    EXPECT_FALSE(p.s().planning.calendar_pick);
}

} // namespace
