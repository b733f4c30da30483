// The planning and booking requests against the loopback team server, as
// the app's request runner sends them: the agenda's states and the key that
// links it, people's busy spans, the booking kinds, their free starts, and
// a booking that takes its start and shows in the agenda.
#include "sevo_app/net/worker.hpp"
#include "test_team/team_server.hpp"

#include <gtest/gtest.h>

namespace {

namespace net = sevo_app::net;
using R = net::Request;

struct PlanServed {
    test_team::TeamServer server;
    net::Api api{server.issue_ticket()};

    net::Outcome run(net::Request r) {
        return net::run_request(api, server.base_url(), "jana", std::move(r));
    }
    template <class K> K reply(net::Request r) {
        auto o = run(std::move(r));
        EXPECT_TRUE(o.reply && o.reply->as<K>()) << o.failure;
        return o.reply && o.reply->as<K>() ? *o.reply->as<K>() : K{};
    }
    net::Agenda agenda() {
        auto a = reply<net::Reply::Agenda>(R::LoadAgenda{});
        return a.agenda ? *a.agenda : net::Agenda{};
    }
};

TEST(PlanningServer, AgendaStatesAndTheKey) {
    PlanServed h;
    EXPECT_EQ(h.agenda().state, "off");
    h.server.set_agenda_state("unlinked");
    net::Agenda a = h.agenda();
    EXPECT_EQ(a.state, "unlinked");
    EXPECT_EQ(a.where.rfind("https://", 0), 0u);
    // An empty key is refused; a key links the calendar, and the agenda
    // comes back with the answer.
    EXPECT_EQ(h.run(R::SetCalendarKey{""}).kind, net::Outcome::Kind::Failure);
    auto linked = h.reply<net::Reply::Agenda>(R::SetCalendarKey{"tajny-klic"});
    ASSERT_TRUE(linked.agenda);
    EXPECT_EQ(linked.agenda->state, "ok");
    h.server.set_agenda_state("trouble", "timeout");
    a = h.agenda();
    EXPECT_EQ(a.state, "trouble");
    EXPECT_EQ(a.why, "timeout");
    EXPECT_FALSE(h.reply<net::Reply::Weather>(R::LoadWeather{}).sky.days.empty());
}

TEST(PlanningServer, BusySpansOfTheAskedWindow) {
    PlanServed h;
    h.server.add_busy(5, 1000, 2000);
    h.server.add_busy(5, 5000, 6000);
    h.server.add_busy(7, 1500, 1600);
    const auto busy = h.reply<net::Reply::FreeBusy>(R::LoadFreeBusy{{5, 9}, 0, 3000});
    ASSERT_EQ(busy.people.size(), 2u);
    EXPECT_EQ(busy.people[0].id, 5);
    EXPECT_EQ(busy.people[0].busy, (std::vector<net::Span>{{1000, 2000}}));
    EXPECT_EQ(busy.people[1].id, 9);
    EXPECT_TRUE(busy.people[1].busy.empty());
}

TEST(PlanningServer, ABookingTakesItsSlotAndShowsInTheAgenda) {
    PlanServed h;
    h.server.set_agenda_state("ok");
    h.server.add_booking_kind("intro", "Úvod", 30);
    h.server.add_staff(31, "Eva");
    const auto kinds = h.reply<net::Reply::BookingKinds>(R::LoadBookingKinds{});
    ASSERT_EQ(kinds.kinds.size(), 1u);
    EXPECT_EQ(kinds.kinds[0].minutes, 30u);
    ASSERT_EQ(kinds.staff.size(), 1u);
    EXPECT_EQ(kinds.staff[0].name, "Eva");

    auto slots = h.reply<net::Reply::BookingSlots>(R::LoadBookingSlots{"intro", "2025-12-19", "2025-12-19"}).slots;
    ASSERT_EQ(slots.size(), 16u);
    EXPECT_EQ(slots[0], "2025-12-19T08:00:00Z");
    // A guest's address only in the body; an incomplete form is refused.
    EXPECT_EQ(h.run(R::BookSlot{"intro", slots[2], "", "host@venku.cz", ""}).kind, net::Outcome::Kind::Failure);
    auto booked = h.run(R::BookSlot{"intro", slots[2], "Hana Hostová", "host@venku.cz", ""});
    ASSERT_TRUE(booked.reply && booked.reply->as<net::Reply::BookingChanged>()) << booked.failure;
    const auto after =
        h.reply<net::Reply::BookingSlots>(R::LoadBookingSlots{"intro", "2025-12-19", "2025-12-19"}).slots;
    EXPECT_EQ(after.size(), 15u);
    EXPECT_EQ(std::find(after.begin(), after.end(), slots[2]), after.end());
    const net::Agenda a = h.agenda();
    ASSERT_EQ(a.meetings.size(), 1u);
    EXPECT_EQ(a.meetings[0].with, "Hana Hostová");
    EXPECT_EQ(a.meetings[0].email, "host@venku.cz");
    EXPECT_EQ(a.meetings[0].end - a.meetings[0].start, 1800);
    EXPECT_EQ(h.server.booked().size(), 1u);
}

} // namespace
