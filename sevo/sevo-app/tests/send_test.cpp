// Sending: thread messages and commands, space chat messages with their
// priority, the unsent queue and its retries, the composers bound to a
// space; and the same against the loopback team server, whose request log
// shows the bodies as they left.
#include "main_window_harness.hpp"

#include "sevo_app/ui/state/send.hpp"

#include "richtext_model/model.hpp"
#include "test_peer/deadline.hpp"
#include "test_team/team_server.hpp"

#include <gtest/gtest.h>

namespace {

using namespace main_window_harness;
using namespace std::chrono_literals;
using sevo_app::ui::Priority;
using sevo_app::ui::Unsent;
using R = net::Request;

// Three texts go out and two numbers are given. "/giphy kočka" starts with a slash, so it leaves
// with no local number, no unsent entry and its consent dropped, while its mention and reply
// target stay. The count therefore begins at 1 with the second text.
TEST(Sending, CommandsLeaveWithoutNumberOrEntryAndThreadsNeverCarryAPriority) {
    RailWindow o;
    o.edit([](Sevo& s, auto&) {
        // Set before the sends so that the empty priorities checked below come from the thread
        // path ignoring the composer and not from a composer left at standard.
        s.composing.priority = Priority::Urgent;
        s.send_text(42, "/giphy kočka", {5}, 900, std::string("souhlas"));
        s.send_text(42, " /giphy", {}, std::nullopt, std::nullopt);
        s.send_text(42, "", {}, std::nullopt, std::string("souhlas"));
    });
    auto sent = o.drain();
    ASSERT_EQ(sent.size(), 3u);
    const auto* command = sent[0].as<R::SendMessage>();
    ASSERT_TRUE(command);
    EXPECT_EQ(command->body, "/giphy kočka");
    EXPECT_EQ(command->mentions, std::vector<std::int64_t>{5});
    EXPECT_EQ(command->reply_to, 900);
    EXPECT_FALSE(command->local);
    EXPECT_FALSE(command->consent);
    EXPECT_EQ(command->priority, "");

    // A leading space is no command, and an empty text is a message too;
    // their numbers follow each other and their entries keep sending order.
    const auto* spaced = sent[1].as<R::SendMessage>();
    const auto* empty = sent[2].as<R::SendMessage>();
    ASSERT_TRUE(spaced && empty);
    EXPECT_EQ(spaced->local, 1);
    EXPECT_EQ(empty->local, 2);
    // The same consent string that the command lost above travels with an ordinary message.
    EXPECT_EQ(empty->consent, "souhlas");
    EXPECT_EQ(empty->priority, "");
    ASSERT_EQ(o.s().composing.unsent.size(), 2u);
    EXPECT_EQ(o.s().composing.unsent[0].text, " /giphy");
    EXPECT_EQ(o.s().composing.unsent[0].thread, 42);
    EXPECT_EQ(o.s().composing.unsent[1].local, 2);
    // The counter holds the last number given, not the one to come: after the numbers 1 and 2 it
    // reads 2, and a next message would take 3.
    EXPECT_EQ(o.s().composing.next_local_id, 2);
    EXPECT_EQ(o.s().composing.priority, Priority::Urgent); // a thread message leaves it alone
}

// The first send takes the composer's urgent setting and puts it back to standard, which is
// written as an empty string in the request. The second send, made right after it in the same
// update, already finds it reset.
TEST(Sending, APriorityGoesWithOneSpaceMessageOnly) {
    RailWindow o;
    o.edit([](Sevo& s, auto&) {
        s.composing.priority = Priority::Urgent;
        s.send_with_priority(7, "hoří", {5, 6}, 300, std::nullopt);
        s.send_with_priority(7, "už ne", {}, std::nullopt, std::nullopt);
    });
    auto sent = o.drain();
    ASSERT_EQ(sent.size(), 2u);
    const auto* first = sent[0].as<R::SendChatMessage>();
    const auto* second = sent[1].as<R::SendChatMessage>();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->space, 7);
    EXPECT_EQ(first->priority, "urgent");
    EXPECT_EQ(first->mentions, (std::vector<std::int64_t>{5, 6}));
    EXPECT_EQ(first->reply_to, 300);
    EXPECT_EQ(first->local, 1);
    EXPECT_EQ(second->priority, "");
    EXPECT_EQ(second->local, 2);
    EXPECT_EQ(o.s().composing.priority, Priority::Standard);
    // Draining the requests leaves the entries where they are. Each keeps what a retry needs: the
    // target, the text's priority as sent, the reply and the mentions.
    ASSERT_EQ(o.s().composing.unsent.size(), 2u);
    const Unsent& u = o.s().composing.unsent[0];
    EXPECT_EQ(u.space, 7);
    // An entry has either a space or a thread set, and this is how a retry can tell which kind of
    // request to build.
    EXPECT_FALSE(u.thread);
    EXPECT_EQ(u.priority, "urgent");
    EXPECT_EQ(u.reply_to, 300);
    EXPECT_EQ(u.mentions, (std::vector<std::int64_t>{5, 6}));
    // Sending to a space also makes the chat list follow its end, so the user's own message comes
    // into view.
    EXPECT_TRUE(o.s().sending.chat_list.state()->follow_end);
}

// The entries get the numbers 1, 2 and 3, then two of them are retried. A retry finds its entry by
// number, removes it and appends a new one, so the queue stays in the order of the latest sending.
TEST(Sending, RetryTakesTheEntryOutAndSendsItAgainUnderANewNumber) {
    RailWindow o;
    o.edit([](Sevo& s, auto&) {
        s.composing.priority = Priority::Urgent;
        s.send_with_priority(7, "hoří", {5}, 300, std::nullopt);         // 1
        s.send_text(42, "v threadu", {6}, 301, std::nullopt);            // 2
        s.send_with_priority(8, "jiný", {}, std::nullopt, std::nullopt); // 3
        // Puts the entry into the state a refusal by the server leaves, so the checks below can
        // show that a retry starts without the old error and policy.
        s.composing.unsent[0].error = "Obsahuje rodné číslo";
        s.composing.unsent[0].policy = "dlp";
        // Differs from the urgent priority of entry 1. A retry that read the composer in place of
        // the entry would send "important".
        s.composing.priority = Priority::Important;
    });
    // Throws away the three first requests, so that the next drain holds the retry alone.
    o.drain();

    o.edit([](Sevo& s, auto& cx) { s.retry_unsent(1, std::string("Souhlasím"), cx); });
    auto again = o.drain();
    ASSERT_EQ(again.size(), 1u);
    const auto* chat = again[0].as<R::SendChatMessage>();
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->space, 7);
    EXPECT_EQ(chat->body, "hoří");
    EXPECT_EQ(chat->priority, "urgent");
    EXPECT_EQ(chat->mentions, std::vector<std::int64_t>{5});
    EXPECT_EQ(chat->reply_to, 300);
    EXPECT_EQ(chat->consent, "Souhlasím");
    // Numbers 1 to 3 are used up, so the retry is number 4 and number 1 is not given again.
    EXPECT_EQ(chat->local, 4);
    EXPECT_EQ(o.s().composing.priority, Priority::Important); // the composer's own setting
    // Entry 1 left the front and came back at the end as 4, which turns 1, 2, 3 into 2, 3, 4.
    std::vector<std::int64_t> order;
    for (const auto& u : o.s().composing.unsent)
        order.push_back(u.local);
    EXPECT_EQ(order, (std::vector<std::int64_t>{2, 3, 4}));
    EXPECT_FALSE(o.s().composing.unsent.back().error);
    EXPECT_FALSE(o.s().composing.unsent.back().policy);

    // Entry 2 belongs to a thread, so the retry builds a thread request, again without a priority
    // although the composer is set to important.
    o.edit([](Sevo& s, auto& cx) { s.retry_unsent(2, std::nullopt, cx); });
    again = o.drain();
    ASSERT_EQ(again.size(), 1u);
    const auto* thread = again[0].as<R::SendMessage>();
    ASSERT_TRUE(thread);
    EXPECT_EQ(thread->thread, 42);
    EXPECT_EQ(thread->reply_to, 301);
    EXPECT_EQ(thread->priority, "");
    EXPECT_EQ(thread->local, 5);

    // A number no entry has (the old one included) changes nothing.
    o.edit([](Sevo& s, auto& cx) { s.retry_unsent(1, std::string("x"), cx); });
    // Number 1 went with the first retry. Neither a request nor a new number comes of it, so the
    // counter stays at 5.
    EXPECT_TRUE(o.drain().empty());
    EXPECT_EQ(o.s().composing.unsent.size(), 3u);
    EXPECT_EQ(o.s().composing.next_local_id, 5);
}

// The composer holds a downgraded handle to the window's state, the number of its space and a list
// of its own. With an empty editor the hand-over returns false and touches neither the queue nor
// the list.
TEST(Sending, ABoundComposerHandsItsTextToTheSpaceChat) {
    RailWindow o;
    sevo_app::ui::SpaceComposer composer{o.entity.downgrade(), 7, {}};
    richtext_model::Model editor;
    EXPECT_FALSE(sevo_app::ui::take_rich_text(composer, editor, o.t.app()));
    EXPECT_TRUE(o.drain().empty());
    EXPECT_FALSE(composer.list.state()->follow_end);

    ASSERT_TRUE(editor.type_text("Ahoj všem").ok());
    // On success the text is moved out: the editor is empty afterwards, and the message takes the
    // same road as any space message, unsent entry included.
    EXPECT_TRUE(sevo_app::ui::take_rich_text(composer, editor, o.t.app()));
    EXPECT_TRUE(editor.is_empty());
    auto sent = o.drain();
    ASSERT_EQ(sent.size(), 1u);
    const auto* chat = sent[0].as<R::SendChatMessage>();
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->space, 7);
    EXPECT_EQ(chat->body, "Ahoj všem");
    EXPECT_TRUE(chat->mentions.empty());
    EXPECT_FALSE(chat->reply_to);
    EXPECT_FALSE(chat->consent);
    // This is the list given with the composer, not the main window's chat list that the earlier
    // test looks at.
    EXPECT_TRUE(composer.list.state()->follow_end);
    ASSERT_EQ(o.s().composing.unsent.size(), 1u);
}

// ---- against the loopback team server ----

TEST(SendingOnline, AcceptedFailedAndRefusedMessagesAsTheServerAnswers) {
    test_team::Options options;
    options.domains = R"([{"id":1,"name":"Firma","internal":true,"people":[],"teams":[],
      "spaces":[{"id":7,"name":"Obecné","kind":"channel"},{"id":9,"name":"Petr","kind":"direct"}]}])";
    test_team::TeamServer server(options);
    // The chat answers by what the message says.
    server.http().on("POST", "/api/spaces/9/chat", [](const test_peer::Request& r) {
        // "tajné" gets a JSON refusal with a policy and a reason, "dlouhé" a plain 413, and other
        // texts are accepted, so one run meets all three outcomes.
        if (r.body.find("tajné") != std::string::npos)
            return test_peer::Response::json(
                403, R"({"policy":"dlp","why":"Zpráva obsahuje rodné číslo"})");
        if (r.body.find("dlouhé") != std::string::npos)
            return test_peer::Response::text(413, "Message too long");
        return test_peer::Response::json(200, "{}");
    });
    server.http().on("POST", "/api/threads/42/messages", [](const test_peer::Request&) {
        return test_peer::Response::json(200, "{}");
    });
    // Reads the server's log anew at each call and keeps the POSTs, so a GET to the same path does
    // not disturb the counts.
    auto posts = [&](const std::string& path) {
        std::vector<test_peer::Request> out;
        for (auto& r : server.requests_to(path))
            if (r.method == "POST")
                out.push_back(std::move(r));
        return out;
    };
    RailWindow o(server.base_url(), server.issue_ticket());
    // The messages wait until the window has finished its start against the server.
    ASSERT_TRUE(o.t.run_until([&] { return o.s().loaded.started; }, test_peer::time_left()));

    o.edit([](Sevo& s, auto&) {
        s.composing.priority = Priority::Important;
        s.send_with_priority(9, "ahoj", {5}, std::nullopt, std::nullopt);
        s.send_with_priority(9, "tajné 010101/0001", {}, 77, std::nullopt);
        s.send_with_priority(9, "dlouhé", {}, std::nullopt, std::nullopt);
        s.send_text(42, "/shrug", {}, std::nullopt, std::string("nic"));
    });
    // Four texts are sent but three entries are expected, as the command makes none. Each entry is
    // recognised by the field its own answer fills, and the wait ends when all three are there.
    auto settled = [&] {
        const auto& u = o.s().composing.unsent;
        return u.size() == 3 && u[0].accepted && u[1].policy && u[2].error;
    };
    ASSERT_TRUE(o.t.run_until(settled, test_peer::time_left()));
    const auto& u = o.s().composing.unsent;
    EXPECT_EQ(u[1].policy, "dlp");
    EXPECT_EQ(u[1].error, "Zpráva obsahuje rodné číslo");
    // For a 413 the user sees the app's own wording and not the server's "Message too long", while
    // the 403 above shows the server's reason word for word.
    EXPECT_EQ(u[2].error, "na server je to příliš velké");
    EXPECT_FALSE(u[2].policy);

    auto chat = posts("/api/spaces/9/chat");
    ASSERT_EQ(chat.size(), 3u);
    EXPECT_EQ(
        chat[0].body,
        R"({"body":"ahoj","reply_to":null,"priority":"important","consent":null,"mentions":[5]})");
    EXPECT_EQ(
        chat[1].body,
        R"({"body":"tajné 010101/0001","reply_to":77,"priority":"","consent":null,"mentions":[]})");
    EXPECT_EQ(chat[2].body,
              R"({"body":"dlouhé","reply_to":null,"priority":"","consent":null,"mentions":[]})");
    // The command has no entry, so the wait above says nothing about it; its arrival is read from
    // the log.
    ASSERT_TRUE(o.t.run_until([&] { return posts("/api/threads/42/messages").size() == 1; }, test_peer::time_left()));
    EXPECT_EQ(posts("/api/threads/42/messages")[0].body,
              R"({"body":"/shrug","reply_to":null,"priority":"","consent":null,"mentions":[]})");

    // The refused message goes again with the user's consent; the server
    // takes it this time, being told why.
    server.http().on("POST", "/api/spaces/9/chat", [](const test_peer::Request&) {
        // This answer has to replace the earlier one for the path, or "tajné" would be refused
        // again.
        return test_peer::Response::json(200, "{}");
    });
    o.edit([&](Sevo& s, auto& cx) {
        s.retry_unsent(s.composing.unsent[1].local, std::string("Se souhlasem"), cx);
    });
    // Three chat posts came before, so the retry is the fourth and has index 3.
    ASSERT_TRUE(o.t.run_until([&] { return posts("/api/spaces/9/chat").size() == 4; }, test_peer::time_left()));
    EXPECT_EQ(
        posts("/api/spaces/9/chat")[3].body,
        R"({"body":"tajné 010101/0001","reply_to":77,"priority":"","consent":"Se souhlasem","mentions":[]})");
    // The log shows the request before its answer has reached the window, hence a second wait. The
    // retried entry is the last one in the queue.
    ASSERT_TRUE(o.t.run_until([&] { return o.s().composing.unsent.back().accepted; }, test_peer::time_left()));
}

} // namespace
