// The loopback team server's answers to what the conversation pane asks and
// writes, read through the app's own requests: a thread's read marks and
// first unread message, a person card's time zone, hooks, a group chat's
// name (with "spaces-changed") and a message's pin (with "pinned").
#include "sevo_app/net/worker.hpp"
#include "test_team/team_server.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

namespace net = sevo_app::net;

// The members are initialised in the order they are declared, and each later one leans on an
// earlier one: api needs a ticket from server, the people need domain, and group needs both
// people. Moving a line up would read an id that is not set yet.
struct Team {
    test_team::TeamServer server;
    net::Api api{server.issue_ticket()};
    std::int64_t domain = server.add_domain("Firma");
    std::int64_t petr = server.add_person(domain, "Petr");
    std::int64_t eva = server.add_person(domain, "Eva");
    std::int64_t group = server.add_chat(domain, {petr, eva});
    // The request goes through the app's own run_request, so the tests cover how the app writes
    // the request and reads the answer as well as the server. One api, and with it one ticket,
    // serves all calls of a test.
    net::Outcome run(net::Request r) {
        return net::run_request(api, server.base_url(), "jana", std::move(r));
    }
    // Searches the raw text of the events for the "t" field. The closing quote is part of what is
    // searched, so "pin" would not match an event of kind "pinned". It tells that such an event is
    // among them, not how many there are or when they came.
    bool sent_event(std::string_view kind) {
        const auto events = server.live_events();
        return std::any_of(events.begin(), events.end(), [&](const std::string& e) {
            return e.find("\"t\":\"" + std::string(kind) + "\"") != std::string::npos;
        });
    }
    // The pointer leads into the record held by the given outcome, so it must not be used after
    // that outcome is replaced; the tests call this anew after each LoadMe. The outcome must carry
    // a Me reply, and null means that the group is not in it.
    const net::Space* space(const net::Outcome& me) {
        for (const auto& d : me.reply->as<net::Reply::Me>()->me->domains)
            for (const auto& s : d.spaces)
                if (s.id == group)
                    return &s;
        return nullptr;
    }
};

TEST(PaneServer, ThreadReadMarksAndFirstUnread) {
    Team t;
    const std::int64_t thread = t.server.chat_thread(t.group);
    const std::int64_t first = t.server.add_chat_message(t.group, t.petr, "ahoj");
    t.server.mark_read(thread, t.eva);
    t.server.set_first_unread(thread, first);
    auto got = t.run(net::Request::LoadThread{thread});
    ASSERT_TRUE(got.reply && got.reply->as<net::Reply::Thread>()) << got.failure;
    const auto& c = *got.reply->as<net::Reply::Thread>()->conversation;
    // An ASSERT, because the next line indexes the list.
    ASSERT_EQ(c.read_by.size(), 1u);
    EXPECT_EQ(c.read_by[0].id, t.eva);
    // The account and Petr have not read it.
    EXPECT_EQ(c.unread_by.size(), 2u);
    EXPECT_EQ(c.first_unread, first);
}

TEST(PaneServer, PersonCardHooksNameAndPin) {
    Team t;
    // The negative offset shows that the sign survives the way through the request and the reply.
    t.server.set_card(t.petr, "petr@example.com", -90);
    auto card = t.run(net::Request::LoadPersonCard{t.petr});
    ASSERT_TRUE(card.reply && card.reply->as<net::Reply::PersonCard>()) << card.failure;
    EXPECT_EQ(card.reply->as<net::Reply::PersonCard>()->card.tz_offset, -90);
    EXPECT_EQ(card.reply->as<net::Reply::PersonCard>()->card.email, "petr@example.com");
    EXPECT_EQ(t.run(net::Request::LoadPersonCard{999}).kind, net::Outcome::Kind::Failure);

    auto hooks = t.run(net::Request::AddHook{t.group, "Build"});
    ASSERT_TRUE(hooks.reply && hooks.reply->as<net::Reply::Hooks>()) << hooks.failure;
    const auto& list = hooks.reply->as<net::Reply::Hooks>()->hooks;
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "Build");
    // The server makes up the token, so the test can ask no more than that there is one.
    EXPECT_FALSE(list[0].token.empty());

    // A group chat without a name is called by its people until it is named.
    auto me = t.run(net::Request::LoadMe{});
    ASSERT_TRUE(t.space(me));
    EXPECT_FALSE(t.space(me)->named);
    EXPECT_EQ(t.space(me)->name, "Petr, Eva");
    (void)t.run(net::Request::RenameSpace{t.group, "Oběd"});
    EXPECT_TRUE(t.sent_event("spaces-changed"));
    // The earlier outcome still holds the record from before the rename, so it is loaded again.
    me = t.run(net::Request::LoadMe{});
    EXPECT_TRUE(t.space(me)->named);
    EXPECT_EQ(t.space(me)->name, "Oběd");
    (void)t.run(net::Request::RenameSpace{t.group, ""});
    // An empty name takes the name away: the space counts as unnamed again and is called by its
    // people as before.
    me = t.run(net::Request::LoadMe{});
    EXPECT_FALSE(t.space(me)->named);
    EXPECT_EQ(t.space(me)->name, "Petr, Eva");

    const std::int64_t message = t.server.add_chat_message(t.group, t.petr, "připni mě");
    const std::int64_t thread = t.server.chat_thread(t.group);
    (void)t.run(net::Request::PinMessage{message});
    EXPECT_TRUE(t.sent_event("pinned"));
    auto pinned = t.run(net::Request::LoadThread{thread});
    ASSERT_TRUE(pinned.reply && pinned.reply->as<net::Reply::Thread>());
    // The group has no other message in this test, so the last one is the one just pinned.
    EXPECT_TRUE(pinned.reply->as<net::Reply::Thread>()->conversation->messages.back().pinned_by());
    (void)t.run(net::Request::PinMessage{message});
    // The same request sent a second time takes the pin off again, so the message is loaded once
    // more to see it gone.
    auto unpinned = t.run(net::Request::LoadThread{thread});
    EXPECT_FALSE(
        unpinned.reply->as<net::Reply::Thread>()->conversation->messages.back().pinned_by());
}

} // namespace
