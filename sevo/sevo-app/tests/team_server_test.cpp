// The loopback team server as the app's requests and realtime socket see it:
// the account requests answer with the issued ticket, and a revoked ticket
// gets 401 everywhere.
#include "sevo_app/net/realtime.hpp"
#include "sevo_app/net/worker.hpp"
#include "sevo_app/release.hpp"
#include "test_team/team_server.hpp"

#include <websocket/websocket.hpp>

#include <gtest/gtest.h>

namespace {

namespace net = sevo_app::net;

TEST(TeamServer, AnswersTheAppUntilTheTicketIsRevoked) {
    test_team::TeamServer server;
    const std::string ticket = server.issue_ticket();
    net::Api api{ticket};
    // Runs one request to its end and returns the outcome. Every call shares the one `api`, so
    // after the revocation the same ticket is still the one presented.
    auto run = [&](net::Request r) {
        return net::run_request(api, server.base_url(), "jana", std::move(r));
    };
    auto live = [&] {
        auto opening =
            websocket::opening_request("ws" + server.base_url().substr(4) + "/ws?who=jana");
        EXPECT_TRUE(opening.ok());
        opening->headers.emplace_back("authorization", "Bearer " + ticket);
        return websocket::dial(*opening, {}, nullptr);
    };

    auto me = run(net::Request::LoadMe{});
    // Stops the test here if the request failed, since the lines below read the reply without
    // asking again whether there is one.
    ASSERT_EQ(me.kind, net::Outcome::Kind::Reply) << me.failure;
    ASSERT_TRUE(me.reply->as<net::Reply::Me>());
    EXPECT_EQ(me.reply->as<net::Reply::Me>()->me->id, 4);
    auto branding = run(net::Request::LoadBranding{});
    ASSERT_TRUE(branding.reply && branding.reply->as<net::Reply::Branding>());
    EXPECT_EQ(branding.reply->as<net::Reply::Branding>()->logo, "sevo");
    // This answer is not read from the outcome: the request leaves the ring in the release module,
    // where the next line finds it.
    run(net::Request::LoadUpdateRing{});
    EXPECT_EQ(sevo_app::release::ring(), "stable");
    {
        // The block ends the socket's life before the ticket is revoked, so the later refusal
        // concerns a new dial and not an open connection.
        auto socket = live();
        ASSERT_TRUE(socket.ok()) << socket.error().text();
        (*socket)->close();
    }

    server.revoke(ticket);
    auto refused = run(net::Request::LoadMe{});
    // A refused ticket is not a failure to the app: it comes as a reply of its own kind,
    // `SignedOut`.
    ASSERT_TRUE(refused.reply && refused.reply->as<net::Reply::SignedOut>()) << refused.failure;
    EXPECT_FALSE(live().ok());
    // The server records refused requests too, so both attempts to load the account are counted.
    EXPECT_EQ(server.requests_to("/api/me").size(), 2u);
}

// The search page's tabs over the sample team: each answers in its shape,
// and the messages tab narrows by author.
TEST(TeamServer, SearchTabsFindTheSampleTeam) {
    test_team::TeamServer server;
    server.seed_demo();
    net::Api api{server.issue_ticket()};
    // Returns the results of one tab, with `from` left empty for any author. Without a reply it
    // records the failure and gives empty results, so the missing reply is never read.
    auto found = [&](const char* q, const char* tab, std::optional<std::string> from = {}) {
        auto out = net::run_request(api, server.base_url(), "jana",
                                    net::Request::SearchTab{{{}, {}, from, false, false, q, tab}});
        EXPECT_EQ(out.kind, net::Outcome::Kind::Reply) << out.failure;
        return out.reply ? out.reply->as<net::Reply::SearchResults>()->results : net::SearchResults{};
    };
    // `std::get` throws if the answer has another tab's shape, so each of these lines checks the
    // shape before the content.
    const auto lunch = std::get<net::search::Messages>(found("mě FUNGUJE", "messages")).hits;
    ASSERT_EQ(lunch.size(), 1u) << "ASCII letters in any case";
    EXPECT_EQ(lunch[0].author.name, "Petr Svoboda");
    // The same word as above, but its only message is Petr's, so narrowing to Eva leaves nothing.
    EXPECT_TRUE(std::get<net::search::Messages>(found("funguje", "messages", "Eva Dvořáková")).hits.empty());
    const auto people = std::get<net::search::People>(found("petr", "people")).people;
    ASSERT_EQ(people.size(), 1u);
    EXPECT_EQ(people[0].name, "Petr Svoboda");
    // Only the kind of the answer matters here: it has to follow the tab that was asked for.
    EXPECT_TRUE(std::holds_alternative<net::search::Files>(found("zz", "files")));
    EXPECT_TRUE(std::holds_alternative<net::search::Places>(found("zz", "places")));
}

// What other members do live reaches the app's readers as it would from a
// real server: a mention names the account, alerts it and enters its feed;
// nudges, reactions, invitations and calls come as their events; the
// invitation is listed, the missed call kept in the history; a thread read
// around an old message holds it.
TEST(TeamServer, OtherMembersActLive) {
    test_team::TeamServer server;
    const auto demo = server.seed_demo();
    net::Api api{server.issue_ticket()};
    auto run = [&](net::Request r) {
        auto out = net::run_request(api, server.base_url(), "jana", std::move(r));
        EXPECT_EQ(out.kind, net::Outcome::Kind::Reply) << out.failure;
        return out;
    };
    // The server's list of events keeps growing, and this is the index of the first one not yet
    // read. Each action below must be followed by reading its event, or the next `std::get` meets
    // the wrong kind and throws.
    std::size_t seen = 0;
    auto next_event = [&]() -> net::Live {
        const auto events = server.live_events();
        EXPECT_GT(events.size(), seen);
        // Goes through the app's own decoder, so an event the app could not read fails here. The
        // index moves on in the same step, hence the minus one in the message.
        auto reply = net::decode_live(events.at(seen++));
        EXPECT_TRUE(reply && reply->as<net::Reply::Live>()) << events.at(seen - 1);
        return reply->as<net::Reply::Live>()->event;
    };

    // A mention must match the whole name: "@Janička" begins with the same letters but adds
    // nobody, so the list holds account 4 alone.
    const std::int64_t mention =
        server.post_as(demo.petr, demo.tailed, "@Jana prosím o nasazení, @Janička ne");
    const auto said = std::get<net::live::Message>(next_event());
    EXPECT_EQ(said.mentions, (std::vector<std::int64_t>{4}));
    EXPECT_EQ(said.notify, net::NotifyMode::Interrupt);
    EXPECT_EQ(said.id, mention);
    // The name inside a mail address is no mention, so this message arrives without an alert and
    // adds no second entry to the feed counted below.
    server.post_as(demo.petr, demo.tailed, "bez jmen, jana@firma.cz");
    EXPECT_EQ(std::get<net::live::Message>(next_event()).notify, net::NotifyMode::Nothing);
    // The newest entry comes first, which the checks of `activity()[0]` further down rely on too.
    auto feed = server.activity();
    ASSERT_FALSE(feed.empty());
    EXPECT_EQ(feed[0].kind, "mention");
    EXPECT_EQ(feed[0].message, mention);
    EXPECT_EQ(feed[0].thread, demo.tailed);
    EXPECT_EQ(std::count_if(feed.begin(), feed.end(), [](auto& a) { return a.kind == "mention"; }),
              1);

    server.nudge_as(demo.eva, demo.tailed, "ozvi se");
    const auto nudge = std::get<net::live::Nudge>(next_event());
    EXPECT_EQ(nudge.author.id, demo.eva);
    EXPECT_EQ(nudge.body, "ozvi se");
    // The reaction needs a message of the account's own to alert it. Adding one this way sends no
    // live event: the next one read is already the reaction.
    const std::int64_t mine = server.add_reply(demo.tailed, 4, "moje");
    server.react_as(demo.eva, mine, "👍");
    const auto reacted = std::get<net::live::Reacted>(next_event());
    EXPECT_TRUE(reacted.on);
    EXPECT_EQ(reacted.notify, net::NotifyMode::Interrupt);
    EXPECT_EQ(server.activity()[0].emoji, "👍");

    // Start and end are in seconds, one hour apart. The invitation is checked twice, as a live
    // event and in the list the app loads by request.
    const std::int64_t meeting = server.invite_as(demo.eva, "Porada", 1766200000, 1766203600);
    EXPECT_EQ(std::get<net::live::MeetingInvited>(next_event()).meeting, meeting);
    auto listed = run(net::Request::LoadMeetings{});
    ASSERT_TRUE(listed.reply && listed.reply->as<net::Reply::Meetings>());
    const auto& meetings = listed.reply->as<net::Reply::Meetings>()->meetings;
    ASSERT_EQ(meetings.size(), 1u);
    EXPECT_EQ(meetings[0].title, "Porada");
    EXPECT_EQ(meetings[0].organizer.id, demo.eva);

    const std::int64_t call = server.ring_as(demo.petr, demo.chat, "audio");
    const auto ring = std::get<net::live::CallRinging>(next_event());
    EXPECT_EQ(ring.call, call);
    EXPECT_EQ(ring.thread, server.chat_thread(demo.chat));
    // Ends the ringing as missed. That one change sends an event, puts the call at the top of the
    // feed and files it in the history under "missed".
    server.change_call(call, "missed");
    const auto changed = std::get<net::live::CallChanged>(next_event());
    ASSERT_TRUE(changed.tile);
    EXPECT_EQ(changed.tile->state, "missed");
    EXPECT_EQ(server.activity()[0].kind, "call");
    auto calls = run(net::Request::LoadCalls{std::string("missed")});
    ASSERT_TRUE(calls.reply && calls.reply->as<net::Reply::Calls>());
    ASSERT_FALSE(calls.reply->as<net::Reply::Calls>()->calls.empty());
    EXPECT_EQ(calls.reply->as<net::Reply::Calls>()->calls[0].id, call);
    // The call is already missed, and asking to turn it into an ended one throws.
    EXPECT_THROW(server.change_call(call, "ended"), std::invalid_argument);

    // Around its first message a long thread is read from there on.
    const std::int64_t first = server.head_of(demo.tailed);
    // Sixty replies after everything said before make the thread long. The page still has to start
    // exactly at the first message and reach the last reply, number 59.
    for (int i = 0; i < 60; ++i)
        server.add_reply(demo.tailed, demo.eva, "odpověď " + std::to_string(i));
    auto around = run(net::Request::LoadThreadAround{demo.tailed, first});
    ASSERT_TRUE(around.reply && around.reply->as<net::Reply::Thread>()) << around.failure;
    const auto& page = *around.reply->as<net::Reply::Thread>()->conversation;
    EXPECT_EQ(page.messages.front().id, first);
    EXPECT_TRUE(page.messages.back().body == "odpověď 59");
}

} // namespace
