// The small shared pieces: priority labels, names lists, meeting times, the
// person lookups of the main entity and the outside-link button of a file.
#include "sevo_app/ui/shared/message_bits.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include "main_window_harness.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

namespace message_bits_test {

namespace sui = sevo_app::ui;
namespace net = sevo_app::net;
using sevo_core::who::Who;

// The main entity with data set by hand through edit(), so the lookups are tested on exactly the
// state each test writes. The emoji links expected below begin with the address given here.
struct Main : main_window_harness::MainSheet {
    Main() : MainSheet("https://tym.example", "Jana") {}
};

TEST(MessageBits, PriorityLabelOnlyForTheTwoExactWords) {
    EXPECT_TRUE(sui::priority_label("urgent"));
    EXPECT_TRUE(sui::priority_label("important"));
    // The match is case-sensitive, and an empty or unknown priority gets no label instead of a
    // default one.
    for (const char* other : {"Urgent", "IMPORTANT", "", "low"})
        EXPECT_FALSE(sui::priority_label(other)) << other;
}

TEST(MessageBits, NamesListShowsSixThenCountsTheRest) {
    // Numbers people from 1, so the expected text shows both who was kept and in which order.
    auto people = [](int n) {
        std::vector<Who> out;
        for (int i = 1; i <= n; ++i)
            out.push_back({i, "P" + std::to_string(i)});
        return out;
    };
    EXPECT_EQ(sui::names_text(people(0)), "");
    EXPECT_EQ(sui::names_text(people(1)), "P1");
    EXPECT_EQ(sui::names_text(people(6)), "P1, P2, P3, P4, P5, P6");
    // Six names still fit in full. From seven on only the first five stay and the rest are
    // counted: 7 - 5 = 2, 8 - 5 = 3. The count therefore starts at two, and one person is never
    // hidden behind a number.
    EXPECT_EQ(sui::names_text(people(7)), "P1, P2, P3, P4, P5 a 2 další");
    EXPECT_EQ(sui::names_text(people(8)), "P1, P2, P3, P4, P5 a 3 další");
}

TEST(MessageBits, MeetingTimesFollowTheSystemsRules) {
    // Prague's rules; the offset read at start stays winter's.
    const main_window_harness::ZoneAndClock prague("Europe/Prague", nullptr);
    Main m;
    // With this fixed +1 hour the July meeting would read 8:00–9:00. The expected 9:00–10:00 holds
    // only if the zone's rules are asked for each moment.
    m.edit([](sui::Sevo& s) { s.local.utc_offset = sevo_app::when::Offset::of(3600); });
    // Wednesday 5 March 2025, 00:00 at UTC+1.
    const std::int64_t wed = 1741129200, h = 3600;
    // Tuesday 1 July 2025, 9:00 in summer time (UTC+2), and Sunday 30 March
    // 2025, 1:00 in winter time, an hour before the clocks go forward.
    const std::int64_t july = 1751353200, change = 1743292800;
    struct Case {
        std::int64_t start, end;
        bool all_day;
        const char* text;
    };
    // The March change row starts at 0:00 UTC and ends at 2:00 UTC, past the jump from 2:00 to
    // 3:00 local time, so two real hours read as 1:00–4:00. A meeting that runs over midnight
    // still names only its starting day.
    const Case cases[] = {
        {wed + 9 * h, wed + 10 * h + 1800, false, "st 5. 3. 2025, 9:00–10:30"},
        {july, july + h, false, "út 1. 7. 2025, 9:00–10:00"},
        {change, change + 2 * h, false, "ne 30. 3. 2025, 1:00–4:00"},
        {wed + 9 * h + 300, wed + 10 * h, false, "st 5. 3. 2025, 9:05–10:00"},
        {wed + 23 * h + 1800, wed + 24 * h + 1800, false, "st 5. 3. 2025, 23:30–0:30"},
        {wed, wed + 24 * h, true, "st 5. 3. 2025, celý den"},
        // Monday to Wednesday midnight: the end is exclusive.
        {wed - 48 * h, wed, true, "3. 3. 2025 – 4. 3. 2025, celý den"},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(sui::meeting_time_text(m.s(), c.start, c.end, c.all_day), c.text);
    }
}

TEST(MessageBits, PersonLookups) {
    Main m;
    m.edit([](sui::Sevo& s) {
        net::Person eva{.id = 7, .name = "Eva", .status = "Away", .note = "na obědě"};
        eva.email = "eva@a.example";
        net::Person jan{.id = 8, .name = "Jan", .status = "do-not-disturb"};
        // Spaces alone still count as being away, but give no reason, so the text below has no
        // colon after it.
        jan.ooo = "  ";
        net::Person ota{.id = 9, .name = "Ota"};
        ota.ooo = " do pátku ";
        // The key is the domain's id, and it is what person_domain() finds for the people listed
        // under it.
        s.loaded.people[2] = {eva};
        s.loaded.people[3] = {jan, ota};
        s.loaded.person_cards[7] = net::Card{7, std::string(""), std::nullopt};
        s.loaded.person_cards[9] = net::Card{9, std::string("ota@b.example"), std::nullopt};
        net::Me me;
        me.domains.push_back(net::Domain{.id = 3});
        me.domains.push_back(net::Domain{.id = 2});
        // back() is domain 2, the one added last; swapping the two push_back calls would give
        // these emoji to domain 3. The name "kolo" is there twice on purpose.
        me.domains.back().emoji = {{"kolo", 11}, {"pivo", 12}, {"kolo", 13}};
        s.loaded.me = me;
    });
    const sui::Sevo& s = m.s();
    EXPECT_EQ(sui::status_kind("Away"), 0) << "the words are exact";
    EXPECT_EQ(sui::status_kind("in-call"), 6);
    // With no absence text set, the person's note is returned as it stands, without the "Mimo
    // kancelář" prefix.
    EXPECT_EQ(s.ooo_text(7), "na obědě");
    EXPECT_EQ(s.ooo_text(8), "Mimo kancelář");
    EXPECT_EQ(s.ooo_text(9), "Mimo kancelář: do pátku");
    EXPECT_EQ(s.ooo_text(99), "");
    // The card for 7 holds an empty address, which counts as none, so the address from the people
    // list is used. Person 8 has neither and gets nullopt, not an empty string.
    EXPECT_EQ(s.person_email(7), "eva@a.example") << "an empty card address hides the directory's";
    EXPECT_EQ(s.person_email(9), "ota@b.example");
    EXPECT_EQ(s.person_email(8), std::nullopt);
    EXPECT_EQ(s.person_domain(7), 2);
    EXPECT_EQ(s.person_domain(9), 3);
    EXPECT_EQ(s.person_domain(99), std::nullopt);
    auto emoji = s.custom_emoji(2);
    // Three entries with two distinct names leave two.
    EXPECT_EQ(emoji.size(), 2u);
    EXPECT_EQ(emoji["kolo"], "https://tym.example/api/emoji/13") << "the later one wins";
    EXPECT_TRUE(s.custom_emoji(5).empty());
}

TEST(MessageBits, MailAddressesCannotAddHeaders) {
    EXPECT_EQ(sui::mail_address_url("eva@a.example"), "mailto:eva@a.example");
    // Only the last @ separates the mailbox from its host. The earlier one is escaped as %40, and
    // so are ?, = and &, so nothing in the address can begin a query with cc or body.
    EXPECT_EQ(sui::mail_address_url("x?cc=y@z&body=hi@a.example"),
              "mailto:x%3Fcc%3Dy%40z%26body%3Dhi@a.example");
    Main m;
    m.edit([&](sui::Sevo& s) { s.mail_to("a b@c.example", m.f.t.app()); });
    EXPECT_EQ(m.f.t.platform().opened_urls, std::vector<std::string>{"mailto:a%20b@c.example"});
}

TEST(MessageBits, FileLinkButtonAsksTheServerAndSaysSo) {
    Main m;
    // The button gets a weak handle, so drawing it does not keep the main entity alive.
    auto weak = m.main.downgrade();
    auto w = m.f.open(
        [weak](gui::Window&, gui::App&) { return gui::AnyElement(sui::file_link_button(42, weak)); });
    ASSERT_TRUE(w.click("link-42"));
    m.f.t.run_until_parked();
    // The click only queues a request, which is taken here straight from the queue; no server
    // answers in this test. The notice checked last is thus set by the click itself, before any
    // link exists.
    auto r = m.s().session.requests->try_recv();
    ASSERT_TRUE(r);
    ASSERT_TRUE(r->as<net::Request::CopyFileLink>());
    EXPECT_EQ(r->as<net::Request::CopyFileLink>()->file, 42);
    EXPECT_EQ(m.s().loaded.notice, "Dělám odkaz…");
}

} // namespace message_bits_test
