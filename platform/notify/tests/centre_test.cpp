// The centre against a mock notification service on a private session bus.
#include "notify/centre.hpp"
#include "notify_testing/bus.hpp"

#include <core_base/channel.hpp>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using notify::Centre;
using notify::Notice;
using notify::Response;
using notify_testing::MockDaemon;

// The environment's SetUp runs before the first test, so the address is in place before a test
// connects to the session bus.
class PrivateBus : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(notify_testing::start_private_bus()); }
};
// Registered during static initialisation, before main runs the tests. GoogleTest takes ownership
// of the object, so nothing here deletes it.
const auto* const private_bus = ::testing::AddGlobalTestEnvironment(new PrivateBus);

// "reply" has a single action that takes typed text, with its submit label and placeholder; "call"
// has three plain buttons. The expected actions and hints below are built from these.
std::vector<notify::Category> categories() {
    return {{"reply", {{"reply", "Odpovědět", true, "Odeslat", "Napište odpověď"}}},
            {"call",
             {{"video", "Přijmout s videem"}, {"audio", "Přijmout"}, {"decline", "Odmítnout"}}}};
}

// A centre whose responses queue up for the test.
struct CentreFixture {
    // The daemon member is initialised first, so the service has its name before Centre::start
    // looks for it. centre may be null afterwards, hence the tests' check before using it.
    explicit CentreFixture(const std::string& caps) : daemon(caps) {
        answers = core_base::Channel<Response>::unbounded();
        // The callback holds its own reference to the channel and does not touch the fixture.
        auto sink = answers;
        centre = Centre::start("sevo-test", [sink](Response r) { sink->send(std::move(r)); });
        if (centre)
            centre->set_categories(categories());
    }
    // The default of 3 seconds is for an answer that should come. Tests pass 200 ms to show that
    // nothing more follows, and wait that time in full when they pass.
    std::optional<Response> next(std::chrono::milliseconds wait = std::chrono::seconds(3)) {
        return answers->recv_for(wait);
    }
    // Members are destroyed in reverse order: the centre goes first, while the channel and the
    // mock still exist.
    MockDaemon daemon;
    std::shared_ptr<core_base::Channel<Response>> answers;
    std::unique_ptr<Centre> centre;
};

// No mock is alive here. This relies on ~MockDaemon waiting for the name to be released, and on a
// bus that starts no service by itself.
TEST(Centre, DoesNotExistWithoutTheService) {
    EXPECT_EQ(Centre::start("sevo-test", {}), nullptr);
}

TEST(Centre, PostsButtonsPerCategoryAndTheDaemonsCapabilities) {
    struct Case {
        const char* name;
        const char* caps;
        Notice notice;
        std::vector<std::string> actions;
        const char* body;
        std::map<std::string, std::string> hints; // hints that must be there
        std::vector<std::string> absent;          // hints that must not
    };
    // Holds angle brackets, an ampersand and double quotes; the escaped form expected below
    // changes the first two and leaves the quotes. It must outlive cases, which keeps a pointer to
    // its characters.
    const std::string text = "a <b>bold</b> & <a href=\"x\">link</a>";
    // A notice is given as request, thread, title, body, category, sound and an optional picture
    // path. Where the daemon lists actions, "default" comes first. The reply button appears just
    // with inline-reply; without it the button is left out, not turned into a plain one.
    const std::vector<Case> cases = {
        {"call buttons",
         "actions body",
         {"call=42", "call=42;look", "Eva", "Příchozí hovor", "call", false},
         {"default", "Otevřít", "video", "Přijmout s videem", "audio", "Přijmout", "decline",
          "Odmítnout"},
         "Příchozí hovor",
         {{"suppress-sound", "true"}},
         {"sound-name", "image-path"}},
        {"typed reply offered",
         "actions inline-reply body",
         {"thread=7#1", "thread=7", "Eva", "ahoj", "reply", true},
         {"default", "Otevřít", "inline-reply", "Odpovědět"},
         "ahoj",
         {{"x-kde-reply-placeholder-text", "'Napište odpověď'"},
          {"x-kde-reply-submit-button-text", "'Odeslat'"},
          {"sound-name", "'message-new-instant'"}},
         {"suppress-sound"}},
        {"no typed reply without inline-reply",
         "actions body",
         {"thread=7#2", "thread=7", "Eva", "ahoj", "reply", false},
         {"default", "Otevřít"},
         "ahoj",
         {},
         {"x-kde-reply-placeholder-text"}},
        {"a picture goes as its file's address",
         "actions body",
         {"call=43", "call=43;look", "Eva", "Příchozí hovor", "call", false, "/run/u/sevo-caller-5.png"},
         {"default", "Otevřít", "video", "Přijmout s videem", "audio", "Přijmout", "decline",
          "Odmítnout"},
         "Příchozí hovor",
         {{"image-path", "'file:///run/u/sevo-caller-5.png'"}},
         {}},
        {"no buttons without actions",
         "body",
         {"call=5", "call=5;look", "Eva", "Příchozí hovor", "call", false},
         {},
         "Příchozí hovor",
         {},
         {}},
        {"markup escaped where the daemon reads it",
         "body body-markup",
         {"thread=8#3", "thread=8", "Eva <3", text, "", false},
         {},
         "a &lt;b&gt;bold&lt;/b&gt; &amp; &lt;a href=\"x\"&gt;link&lt;/a&gt;",
         {},
         {}},
        {"text left alone where the daemon shows it as it is",
         "body",
         {"thread=8#4", "thread=8", "Eva <3", text, "", false},
         {},
         text.c_str(),
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new mock per case brings that case's capabilities and an empty log, so exactly one
        // call is expected and it can be read at index 0.
        CentreFixture f(c.caps);
        ASSERT_TRUE(f.daemon.up());
        ASSERT_NE(f.centre, nullptr);
        f.centre->post(c.notice);
        f.centre->flush();
        auto calls = f.daemon.notify_calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].summary, c.notice.title);
        EXPECT_EQ(calls[0].body, c.body);
        EXPECT_EQ(calls[0].actions, c.actions);
        // A missing hint reads as an empty string through operator[] and fails the comparison.
        // That insertion cannot upset the absent check, which looks for different keys.
        for (const auto& [key, value] : c.hints)
            EXPECT_EQ(calls[0].hints[key], value) << key;
        for (const auto& key : c.absent)
            EXPECT_EQ(calls[0].hints.count(key), 0u) << key;
    }
}

// The mock numbers notices from 1, so call=42 becomes 1 and thread=1#1 becomes 2. The third post
// reuses the request call=42 and must therefore name 1 as the notice to replace.
TEST(Centre, ReplacesAndWithdrawsByRequestIdentifier) {
    CentreFixture f("actions body");
    ASSERT_TRUE(f.daemon.up());
    ASSERT_NE(f.centre, nullptr);
    f.centre->post({"call=42", "call=42;look", "Eva", "Příchozí hovor", "call", false});
    f.centre->post({"thread=1#1", "thread=1", "Jan", "ahoj", "reply", false});
    f.centre->post({"call=42", "call=42;look", "Eva", "Příchozí videohovor", "call", false});
    f.centre->withdraw("call=42");
    f.centre->withdraw("call=42"); // already gone: nothing more
    f.centre->withdraw("call=9");  // never posted
    f.centre->flush();

    auto calls = f.daemon.notify_calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].replaces_id, 0u);
    EXPECT_EQ(calls[1].replaces_id, 0u);
    EXPECT_EQ(calls[2].replaces_id, 1u); // the first call notice, in place
    EXPECT_EQ(calls[2].body, "Příchozí videohovor");
    // Three withdrawals give a single close call: the repeated one and the unknown request must
    // not reach the service.
    EXPECT_EQ(f.daemon.close_calls(), std::vector<std::uint32_t>{1});

    // The daemon's closing signal for the withdrawn notice is not routed, and
    // neither is a late click on it.
    f.daemon.action_invoked(1, "video");
    // Sent after the click on notice 1, so if that click had been routed, its response would
    // arrive first and the thread check below would fail.
    f.daemon.action_invoked(2, "default");
    auto r = f.next();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->thread, "thread=1");
    EXPECT_FALSE(f.next(std::chrono::milliseconds(200)));
}

// Notice 1 is the call and notice 2 the thread. Six signals go out and four responses must come
// back in the same order; the unknown id 99 and the click after closing yield none.
TEST(Centre, TurnsTheOwnersSignalsIntoResponses) {
    CentreFixture f("actions inline-reply body");
    ASSERT_TRUE(f.daemon.up());
    ASSERT_NE(f.centre, nullptr);
    f.centre->post({"call=42", "call=42;look", "Eva", "Příchozí hovor", "call", false});
    f.centre->post({"thread=17#1", "thread=17", "Jan", "ahoj", "reply", true});
    f.centre->flush();

    f.daemon.action_invoked(1, "decline");
    // The blanks around the text are deliberate: the reply has to arrive untrimmed.
    f.daemon.replied(2, "  hned ");
    f.daemon.action_invoked(2, "default");
    f.daemon.action_invoked(99, "default"); // not ours
    f.daemon.closed(2, 2);
    f.daemon.action_invoked(2, "default"); // after it closed

    struct Want {
        Response::Kind kind;
        const char* thread;
        const char* request;
        const char* action;
        std::optional<std::string> reply;
    };
    // A typed reply is reported under the category's own action "reply", and a closing signal has
    // an empty action and no text.
    const std::vector<Want> wants = {
        {Response::Kind::Action, "call=42;look", "call=42", "decline", std::nullopt},
        {Response::Kind::Reply, "thread=17", "thread=17#1", "reply", "  hned "},
        {Response::Kind::Action, "thread=17", "thread=17#1", "default", std::nullopt},
        {Response::Kind::Closed, "thread=17", "thread=17#1", "", std::nullopt},
    };
    for (const Want& w : wants) {
        auto r = f.next();
        ASSERT_TRUE(r) << w.action;
        EXPECT_EQ(r->kind, w.kind) << w.action;
        EXPECT_EQ(r->thread, w.thread);
        EXPECT_EQ(r->request, w.request);
        EXPECT_EQ(r->action, w.action);
        EXPECT_EQ(r->reply, w.reply);
    }
    EXPECT_FALSE(f.next(std::chrono::milliseconds(200)));
}

TEST(Centre, DropsSignalsFromAnyoneButTheServiceOwner) {
    CentreFixture f("actions body");
    ASSERT_TRUE(f.daemon.up());
    ASSERT_NE(f.centre, nullptr);
    f.centre->post({"call=42", "call=42;look", "Eva", "Příchozí hovor", "call", false});
    f.centre->flush();

    // Both signals name the live notice 1, so the sender is what tells them apart. The stranger's
    // goes first; had it been accepted, "video" would be the first response instead of "decline".
    notify_testing::stranger_action_invoked(1, "video");
    f.daemon.action_invoked(1, "decline");
    auto r = f.next();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->action, "decline");
    EXPECT_FALSE(f.next(std::chrono::milliseconds(200)));
}

TEST(Centre, HoldsOneBusConnectionAndForgetsNoticesOfAServiceThatLeft) {
    auto answers = core_base::Channel<Response>::unbounded();
    std::unique_ptr<Centre> centre;
    {
        // The inner scope ends the first service while the centre lives on. Its destructor returns
        // once the name is free or its wait runs out, and then the second one starts.
        MockDaemon first("actions body");
        ASSERT_TRUE(first.up());
        centre = Centre::start("sevo-test", [answers](Response r) { answers->send(r); });
        ASSERT_NE(centre, nullptr);
        centre->post({"thread=1#1", "thread=1", "Jan", "ahoj", "", false});
        centre->flush();
        // The helper asks over the shared connection, so a count of 1 means that the centre uses
        // that one too; a private connection would make it 2.
        EXPECT_EQ(notify_testing::connections_of_this_process(), 1);
    }
    MockDaemon second("actions body");
    ASSERT_TRUE(second.up());
    // The new owner numbers its notices from 1 again: its signal for 1 is
    // about a notice that the centre never posted there.
    second.action_invoked(1, "default");
    EXPECT_FALSE(answers->recv_for(std::chrono::milliseconds(300)));
    centre->post({"thread=1#2", "thread=1", "Jan", "znovu", "", false});
    centre->flush();
    EXPECT_EQ(centre->capabilities(), (std::vector<std::string>{"actions", "body"}));
    // The same signal that was dropped above now gets through, because the second service has
    // given number 1 to thread=1#2.
    second.action_invoked(1, "default");
    auto r = answers->recv_for(std::chrono::seconds(3));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->request, "thread=1#2");
}

} // namespace
