// The meetings' requests against the loopback team server, as the app's
// request runner sends them: a weekly meeting planned with the body the
// planner writes comes back as its occurrences a week apart; an invitation
// by another member is listed unanswered until the account answers, for one
// occurrence or the series; one occurrence is moved or cancelled alone; the
// organiser's meeting is joined as a call of its channel; a booked meeting
// is moved, handed over, gets and loses a guest and is cancelled.
#include "served_demo.hpp"
#include "sevo_app/net/meeting_body.hpp"
#include "sevo_app/net/worker.hpp"
#include "test_peer/support.hpp"
#include "test_team/team_server.hpp"

#include <gtest/gtest.h>

namespace meetings_server_tests {

namespace net = sevo_app::net;
using R = net::Request;

struct Served : served_demo::DemoRequests {
    bool saved(net::Request r) {
        auto o = run(std::move(r));
        EXPECT_TRUE(o.reply && o.reply->as<net::Reply::MeetingSaved>()) << o.failure;
        return o.reply && o.reply->as<net::Reply::MeetingSaved>();
    }
    std::vector<net::Occurrence> list() {
        auto o = run(R::LoadMeetings{});
        const auto* r = o.reply ? o.reply->as<net::Reply::Meetings>() : nullptr;
        EXPECT_TRUE(r) << o.failure;
        return r ? r->meetings : std::vector<net::Occurrence>{};
    }
    std::vector<net::Occurrence> of(std::int64_t meeting) {
        std::vector<net::Occurrence> out;
        for (auto& o : list())
            if (o.meeting == meeting)
                out.push_back(o);
        return out;
    }
};

constexpr std::int64_t kThursdayTen = 1766048400; // 2025-12-18 10:00 at +01:00

TEST(MeetingsServer, AWeeklyMeetingListsItsOccurrencesAndItsInvitees) {
    Served s;
    net::MeetingForm form;
    form.people = {{s.d.petr, "Petr"}};
    form.emails = {"host@example.cz"};
    form.repeat = sevo_core::meeting::Repeat::parse("weekly").value();
    form.space = s.d.general;
    form.online = true;
    ASSERT_TRUE(s.saved(R::CreateMeeting{net::meeting_body(
        form, s.d.domain, "Porada", "", kThursdayTen, kThursdayTen + 3600, {60, "Europe/Prague"})}));
    const auto list = s.list();
    ASSERT_GE(list.size(), 3u);
    const std::int64_t meeting = list[0].meeting;
    const auto mine = s.of(meeting);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(mine[i].start, kThursdayTen + std::int64_t(i) * 7 * 86400) << i;
        EXPECT_EQ(mine[i].end - mine[i].start, 3600);
        EXPECT_EQ(mine[i].repeat, "weekly");
        EXPECT_TRUE(mine[i].mine);
    }
    const auto& first = mine[0];
    ASSERT_EQ(first.invitees.size(), 2u);
    EXPECT_EQ(first.invitees[0].id, s.d.petr);
    EXPECT_EQ(first.invitees[0].answer, "none");
    EXPECT_FALSE(first.invitees[1].id);
    EXPECT_EQ(first.invitees[1].email, "host@example.cz");
    EXPECT_EQ(first.tally.none, 2u);
    EXPECT_EQ(first.space, s.d.general);
    ASSERT_TRUE(first.thread) << "an online meeting of a channel is held in its chat";

    // One occurrence moved half an hour and the next one cancelled; the
    // rest of the series stays.
    net::MeetingForm change = form;
    change.editing = net::OneOccurrence{mine[1].occurrence};
    ASSERT_TRUE(s.saved(R::UpdateMeeting{
        meeting, net::meeting_body(change, s.d.domain, "Porada", "", mine[1].start + 1800,
                                   mine[1].end + 1800, {60, "Europe/Prague"})}));
    ASSERT_TRUE(s.saved(R::CancelMeeting{meeting, mine[2].occurrence}));
    const auto after = s.of(meeting);
    EXPECT_EQ(after[0].start, kThursdayTen);
    EXPECT_EQ(after[1].start, mine[1].start + 1800);
    EXPECT_FALSE(after[1].cancelled);
    EXPECT_TRUE(after[2].cancelled);
    EXPECT_FALSE(after[3].cancelled);

    auto joined = s.run(R::JoinMeeting{meeting});
    const auto* call = joined.reply ? joined.reply->as<net::Reply::CallStarted>() : nullptr;
    ASSERT_TRUE(call) << joined.failure;
    EXPECT_EQ(call->kind, "meeting");
    EXPECT_EQ(call->thread, first.thread);
}

// A weekly meeting planned in Prague for Monday 22. 3. 2027 at 10:00 stays
// at 10:00 on Prague's clock across both summer-time changes of the year;
// a plan without a zone name keeps the offset it was planned with.
TEST(MeetingsServer, AWeeklySeriesKeepsItsHourOnThePlannersZone) {
    constexpr std::int64_t kMondayTen = 1805706000; // 2027-03-22 10:00 +01:00
    struct Row {
        std::optional<std::string> tz;
        std::size_t week;
        std::int64_t start;
    };
    const Row rows[] = {
        {"Europe/Prague", 0, kMondayTen},
        {"Europe/Prague", 1, 1806307200},  // 2027-03-29 10:00 +02:00
        {"Europe/Prague", 31, 1824451200}, // 2027-10-25 10:00 +02:00
        {"Europe/Prague", 32, 1825059600}, // 2027-11-01 10:00 +01:00
        {std::nullopt, 1, kMondayTen + 7 * 86400},
        {std::nullopt, 32, kMondayTen + 32 * 7 * 86400},
    };
    for (const auto& tz : {std::optional<std::string>("Europe/Prague"), std::optional<std::string>()}) {
        Served s;
        net::MeetingForm form;
        form.repeat = sevo_core::meeting::Repeat::parse("weekly").value();
        ASSERT_TRUE(s.saved(R::CreateMeeting{net::meeting_body(
            form, s.d.domain, "Porada", "", kMondayTen, kMondayTen + 3600, {60, tz})}));
        std::int64_t meeting = 0;
        for (const auto& o : s.list())
            if (o.start == kMondayTen)
                meeting = o.meeting;
        const auto mine = s.of(meeting);
        for (const Row& row : rows) {
            if (row.tz != tz)
                continue;
            ASSERT_GT(mine.size(), row.week);
            EXPECT_EQ(mine[row.week].start, row.start)
                << "tz " << tz.value_or("none") << ", week " << row.week;
            EXPECT_EQ(mine[row.week].end - mine[row.week].start, 3600);
        }
    }
}

TEST(MeetingsServer, AnInvitationIsAnsweredForOneOccurrenceOrTheSeries) {
    Served s;
    const std::int64_t meeting = s.server.invite_as(s.d.petr, "Plánování", kThursdayTen, kThursdayTen + 1800);
    auto list = s.of(meeting);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FALSE(list[0].mine);
    EXPECT_EQ(list[0].answer, "none");
    EXPECT_EQ(list[0].organizer.id, s.d.petr);
    ASSERT_TRUE(s.saved(R::AnswerMeeting{meeting, "tentative", list[0].occurrence}));
    EXPECT_EQ(s.of(meeting)[0].answer, "tentative");
    ASSERT_TRUE(s.saved(R::AnswerMeeting{meeting, "accepted", std::nullopt}));
    EXPECT_EQ(s.of(meeting)[0].answer, "tentative") << "the occurrence's own answer stands";
    // Not the account's to cancel, nor an answer the server knows.
    auto cancel = s.run(R::CancelMeeting{meeting, std::nullopt});
    EXPECT_FALSE(cancel.reply && cancel.reply->as<net::Reply::MeetingSaved>());
    auto odd = s.run(R::AnswerMeeting{meeting, "maybe", std::nullopt});
    EXPECT_FALSE(odd.reply && odd.reply->as<net::Reply::MeetingSaved>());
}

// A meeting booked for a guest is moved, handed over, gets a guest and
// loses one, and is cancelled, each as the agenda then lists it.
TEST(MeetingsServer, ABookedMeetingMovesIsHandedOverAndCancelled) {
    Served s;
    s.server.set_agenda_state("ok");
    s.server.add_booking_kind("konzultace", "Konzultace", 30);
    s.server.add_staff(77, "Eva Dvořáková");
    auto booked = s.run(R::BookSlot{"konzultace", "2025-12-18T09:00:00Z", "Host", "host@example.cz", ""});
    ASSERT_TRUE(booked.reply && booked.reply->as<net::Reply::BookingChanged>()) << booked.failure;
    ASSERT_EQ(s.server.booked().size(), 1u);
    const std::int64_t id = s.server.booked()[0].id;
    const auto changed = [&](net::Request r) {
        auto o = s.run(std::move(r));
        return o.reply && o.reply->as<net::Reply::BookingChanged>();
    };
    EXPECT_TRUE(changed(R::MoveBooking{id, "2025-12-18T09:30:00Z"}));
    EXPECT_EQ(s.server.booked()[0].start, 1766050200);
    EXPECT_EQ(s.server.booked()[0].end - s.server.booked()[0].start, 1800);
    EXPECT_FALSE(changed(R::MoveBooking{id, "zítra"}));
    EXPECT_TRUE(changed(R::HandOverBooking{id, 77, std::nullopt, 45}));
    EXPECT_FALSE(changed(R::HandOverBooking{id, 78, std::nullopt, std::nullopt})) << "no such colleague";
    EXPECT_TRUE(changed(R::InviteToBooking{id, "druhy@example.cz", "", false}));
    auto agenda = s.run(R::LoadAgenda{});
    const auto* a = agenda.reply ? agenda.reply->as<net::Reply::Agenda>() : nullptr;
    ASSERT_TRUE(a && a->agenda) << agenda.failure;
    ASSERT_EQ(a->agenda->meetings.size(), 1u);
    const net::Meeting& m = a->agenda->meetings[0];
    EXPECT_EQ(m.staff, "Eva Dvořáková");
    EXPECT_EQ(m.end - m.start, 45 * 60);
    ASSERT_FALSE(m.attendees.empty());
    EXPECT_EQ(m.attendees.back().email, "druhy@example.cz");
    const std::size_t guests = m.attendees.size();
    EXPECT_TRUE(changed(R::InviteToBooking{id, "druhy@example.cz", "", true}));
    EXPECT_TRUE(changed(R::CancelBooking{id}));
    EXPECT_TRUE(s.server.booked()[0].cancelled);
    agenda = s.run(R::LoadAgenda{});
    a = agenda.reply ? agenda.reply->as<net::Reply::Agenda>() : nullptr;
    ASSERT_TRUE(a && a->agenda);
    EXPECT_EQ(a->agenda->meetings[0].attendees.size(), guests - 1);
    EXPECT_FALSE(changed(R::CancelBooking{id + 1000}));
}

} // namespace meetings_server_tests
