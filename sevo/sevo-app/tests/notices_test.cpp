// Answers to desktop notifications: routing by thread identifier, the slots,
// and the whole road from the notification service to the slot's channel.
#include "sevo_app/macos/notices.hpp"

#include "notify_testing/bus.hpp"
#include "test_peer/deadline.hpp"
#include "test_peer/support.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <variant>

namespace sevo_app::macos {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// CallResponse itself; in the anonymous namespace below it would not be found. The cast prints the
// action as its number, the form in which the table of cases gives it.
void PrintTo(const CallResponse& r, std::ostream* os) {
    *os << "call " << r.call << " action " << int(r.action);
}
// A missing reply prints as "(none)", so a failure message tells it from an empty string.
void PrintTo(const NoticeResponse& r, std::ostream* os) {
    *os << (r.meeting ? "meeting " : "thread ") << r.id << " reply " << r.reply.value_or("(none)");
}
} // namespace sevo_app::macos

namespace {

namespace routing = sevo_app::macos;
using routing::CallResponse;
using routing::NoticeResponse;

// Fresh channels in both slots; what one answer sent, if anything.
struct SlotCatch {
    // Both channels exist before the constructor's body runs, which hands them to the slots; the
    // members stay here to be read.
    routing::CallResponses calls = core_base::Channel<CallResponse>::unbounded();
    routing::NoticeResponses notices = core_base::Channel<NoticeResponse>::unbounded();
    // Filling replaces whatever the slots held. Nothing here empties them again, so a test that
    // needs empty slots clears them itself.
    SlotCatch() {
        routing::fill_call_response_slot(calls);
        routing::fill_notice_response_slot(notices);
    }
    // Takes at most one answer from each channel and does not wait, so it suits direct calls of
    // on_notification_response, which send before they return. Answers that come over the bus need
    // recv_for instead.
    std::variant<std::monostate, CallResponse, NoticeResponse> take() {
        auto c = calls->try_recv();
        auto n = notices->try_recv();
        // An answer belongs to one slot; the same one turning up in both is a failure.
        EXPECT_FALSE(c && n);
        if (c)
            return *c;
        if (n)
            return *n;
        return std::monostate{};
    }
};

TEST(Notices, RoutesAnswersByThreadIdentifier) {
    using Out = std::variant<std::monostate, CallResponse, NoticeResponse>;
    // A default variant holds monostate, which is what take() gives when neither channel got
    // anything.
    const Out none;
    struct Case {
        const char* thread;
        const char* action;
        std::optional<std::string_view> typed;
        Out want;
    };
    const std::vector<Case> cases = {
        // Calls: the action decides; the word after ";" is only checked.
        {"call=42;look", "default", {}, CallResponse{42, 3}},
        {"call=42;look", "video", {}, CallResponse{42, 0}},
        {"call=42;look", "audio", {}, CallResponse{42, 1}},
        {"call=42;look", "decline", {}, CallResponse{42, 2}},
        {"call=42;video", "default", {}, CallResponse{42, 3}},
        {"call=+42;look", "default", {}, CallResponse{42, 3}},
        {"call=-7;look", "default", {}, CallResponse{-7, 3}},
        {"call=42;look", "inline-reply", {}, none},
        {"call=42", "default", {}, none},
        {"call=42;ring", "default", {}, none},
        {"call=+;look", "default", {}, none},
        {"call=4x2;look", "default", {}, none},
        {"call=99999999999999999999;look", "default", {}, none},
        // Threads and meetings.
        {"thread=17", "default", {}, NoticeResponse{false, 17, std::nullopt}},
        {"meeting=5", "default", {}, NoticeResponse{true, 5, std::nullopt}},
        {"thread=17", "reply", "hned tam budu", NoticeResponse{false, 17, "hned tam budu"}},
        {"thread=17", "reply", " \t hned\u00a0\n", NoticeResponse{false, 17, "hned"}},
        {"thread=17", "reply", " \u3000 ", NoticeResponse{false, 17, std::nullopt}},
        {"meeting=5", "reply", "ok", NoticeResponse{true, 5, "ok"}},
        {"thread=+3", "default", {}, NoticeResponse{false, 3, std::nullopt}},
        {"thread=-9223372036854775808",
         "default",
         {},
         NoticeResponse{false, INT64_MIN, std::nullopt}},
        {"thread=9223372036854775808", "default", {}, none},
        {"thread=", "default", {}, none},
        {"thread=abc", "default", {}, none},
        {"thread=3a", "default", {}, none},
        {"thread=+-3", "default", {}, none},
        {"space=5", "default", {}, none},
        {"thread5", "default", {}, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.thread) + " " + c.action);
        // Fresh channels for each case, so an answer left by an earlier one cannot be taken for
        // this one's.
        SlotCatch r;
        routing::on_notification_response(c.thread, c.action, c.typed);
        EXPECT_EQ(r.take(), c.want);
    }
}

TEST(Notices, DropsAnswersWithoutAListener) {
    // With null in both slots the two answers below have nowhere to go; the test asks only that
    // the calls return.
    routing::fill_call_response_slot(nullptr);
    routing::fill_notice_response_slot(nullptr);
    routing::on_notification_response("call=1;look", "default", std::nullopt);
    routing::on_notification_response("thread=1", "default", std::nullopt);

    SlotCatch r;
    // The slot still holds this channel, but it is closed: the answer is dropped, not queued.
    r.calls->close();
    routing::on_notification_response("call=1;look", "default", std::nullopt);
    EXPECT_EQ(r.calls->size(), 0u);
    // A later post's sender takes the slot's place.
    SlotCatch later;
    // r.notices is still open, so its zero comes from the slot having been refilled, not from
    // closing.
    routing::on_notification_response("thread=2", "default", std::nullopt);
    EXPECT_EQ(r.notices->size(), 0u);
    EXPECT_EQ(later.notices->size(), 1u);
}

TEST(Notices, IdentifiersOfThePostedNotifications) {
    EXPECT_EQ(routing::notice_thread(false, 17), "thread=17");
    EXPECT_EQ(routing::notice_thread(true, -5), "meeting=-5");
    EXPECT_EQ(routing::call_thread(42), "call=42;look");
    // The request identifier lacks ";look". The two are not interchangeable: as a thread
    // identifier, "call=42" is refused in the table above.
    EXPECT_EQ(routing::call_request(42), "call=42");
    auto a = routing::next_notice_request("thread=17");
    auto b = routing::next_notice_request("thread=17");
    // Asserted because the next line cuts off these 10 characters, and substr throws on a shorter
    // string.
    ASSERT_EQ(a.rfind("thread=17#", 0), 0u);
    EXPECT_EQ(std::stoull(b.substr(10)), std::stoull(a.substr(10)) + 1);
}

// One centre for every holder, ended with the last one to go, its thread
// joined.
TEST(Notices, TheCentreEndsWithItsLastHolder) {
    if (!std::getenv("SEVO_IN_KEYRING"))
        GTEST_SKIP() << "needs the private session bus of scripts/with-keyring";
    // Declared before the holders, so the daemon outlives the centre that talks to it.
    notify_testing::MockDaemon daemon("actions body");
    ASSERT_TRUE(daemon.up());
    {
        const routing::HeldNotifications first;
        auto* centre = routing::notification_center();
        ASSERT_NE(centre, nullptr);
        {
            // A second holder shares the running centre, and its end must not stop it.
            const routing::HeldNotifications second;
            EXPECT_EQ(routing::notification_center(), centre);
        }
        EXPECT_EQ(routing::notification_center(), centre) << "still held";
        EXPECT_EQ(test_peer::threads_named("sevo-notify"), 1);
    }
    // The pointer in centre dangles from here on; asking again gives null and starts nothing.
    EXPECT_EQ(routing::notification_center(), nullptr);
    // Joined, its thread may still be listed for a moment.
    EXPECT_TRUE(test_peer::eventually([] { return test_peer::threads_named("sevo-notify") == 0; },
                                      test_peer::within(std::chrono::seconds(5))));
}

// From the service's signal to the slot's channel, with the categories that
// start-up registers, on the private bus of the test session.
TEST(Notices, AnswersFromTheServiceReachTheSlots) {
    if (!std::getenv("SEVO_IN_KEYRING"))
        GTEST_SKIP() << "needs the private session bus of scripts/with-keyring";
    notify_testing::MockDaemon daemon("actions inline-reply body");
    ASSERT_TRUE(daemon.up());
    const routing::HeldNotifications held;
    auto* centre = routing::notification_center();
    ASSERT_NE(centre, nullptr);
    SlotCatch r;
    // Posting order matters: the daemon's signals below name this call as 1 and the thread's
    // notice as 2.
    centre->post(
        {routing::call_request(42), routing::call_thread(42), "Eva", "Příchozí hovor", "call"});
    auto thread = routing::notice_thread(false, 17);
    centre->post({routing::next_notice_request(thread), thread, "Jan", "ahoj", "reply", true});
    // The posts must have reached the daemon before its calls are read, as notify_calls does not
    // wait.
    centre->flush();
    auto posted = daemon.notify_calls();
    ASSERT_EQ(posted.size(), 2u);
    // The list alternates key and label, so four actions make 8 strings and two make 4.
    EXPECT_EQ(posted[0].actions.size(), 8u); // default and the three call buttons
    EXPECT_EQ(posted[1].actions.size(), 4u); // default and the typed reply

    // The signal crosses the bus and another thread, so these reads wait; a timeout gives an empty
    // result, which equals no expected answer.
    auto wait = [](auto& channel) { return channel->recv_for(std::chrono::seconds(3)); };
    daemon.action_invoked(1, "audio");
    EXPECT_EQ(wait(r.calls), (CallResponse{42, 1}));
    daemon.replied(2, "  hned ");
    EXPECT_EQ(wait(r.notices), (NoticeResponse{false, 17, "hned"}));
    daemon.replied(2, "   ");
    EXPECT_EQ(wait(r.notices), (NoticeResponse{false, 17, std::nullopt}));

    // The ring ended: its notification is taken back and a late answer to it
    // goes nowhere.
    routing::withdraw_notifications(42);
    centre->flush();
    // 42 is the call's number, 1 the notification's; the thread's notice, 2, stays open.
    EXPECT_EQ(daemon.close_calls(), std::vector<std::uint32_t>{1});
    daemon.action_invoked(1, "video");
    // Here the full 200 ms pass on success, being the span in which no answer may come.
    EXPECT_FALSE(r.calls->recv_for(std::chrono::milliseconds(200)));
}

} // namespace
