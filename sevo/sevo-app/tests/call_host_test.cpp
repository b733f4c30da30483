// Calls as the main window sets them up against the test server, with a
// stand-in worker playing the call. Who may ask everyone to mute: the caller
// of a call and the organiser of a meeting find "Ztlumit všechny" in the
// call's people pane, and choosing it asks the call; the one who answers a
// call does not find it, and takes the caller's request to mute, not a
// guest's. A meeting's chat in the call says nothing of who has not read it
// before anyone wrote there, and who has not read it once someone has.
#include "main_window_harness.hpp"
#include "call_workers.hpp"
#include "test_peer/deadline.hpp"

#include "sevo_app/net/meeting_body.hpp"
#include "sevo_app/net/worker.hpp"
#include "sevo_app/ui/meeting/planning.hpp"

namespace call_host_tests {

using namespace main_window_harness;
namespace call = sevo_app::call;
namespace sui = sevo_app::ui;

using call_workers::Workers;

struct CallHost : SignedInDemo {
    Workers workers;
    net::Api petr{server.issue_second_ticket()};
    net::Api jana{server.issue_ticket()};

    template <class F> void edit(F f) {
        entity().update(t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) {
            f(s);
            cx.notify();
        });
        t.run_until_parked();
    }
    net::Outcome as(net::Api& who, net::Request r) {
        return net::run_request(who, server.base_url(), "test", std::move(r));
    }
    // Clicks an element of the main window once a frame draws it.
    bool press(const std::string& id) {
        (void)learn(id, ::testing::TempDir() + "sevo-call-host-" + id + ".png");
        const bool hit = main->click(id);
        t.run_until_parked();
        return hit;
    }
    // Once the call runs with its worker: whether its people pane offers
    // "Ztlumit všechny", and when it does, whether choosing it asks the call.
    ::testing::AssertionResult mute_all_offered() {
        std::optional<gui::TestWindow> window = this->stage();
        if (!window)
            return ::testing::AssertionFailure() << "no call with its stage window";
        gui::TestWindow& stage = *window;
        if (!stage.click("call-people"))
            return ::testing::AssertionFailure() << "no people control on the stage";
        t.run_until_parked();
        stage.draw();
        if (!stage.find("people-mute-all"))
            return ::testing::AssertionFailure() << "the people pane offers no \"Ztlumit všechny\"";
        (void)stage.click("people-mute-all");
        t.run_until_parked();
        bool asked = false;
        for (const auto& c : workers.commands(workers.count() - 1))
            asked = asked || std::holds_alternative<call::command::AskMute>(c);
        if (!asked)
            return ::testing::AssertionFailure() << "\"Ztlumit všechny\" does not ask the call";
        return ::testing::AssertionSuccess();
    }
    void report(call::Event e) {
        workers.at(workers.count() - 1).events->send(std::move(e));
        t.run_until_parked();
    }
    // The stage window of the running call, drawn, once it has opened.
    std::optional<gui::TestWindow> stage() {
        if (!t.run_until([&] { return s().calling.call && s().calling.stage_window && workers.count() > 0; },
                         test_peer::time_left()))
            return std::nullopt;
        gui::TestWindow stage(t, *s().calling.stage_window);
        stage.window().set_inspecting(true);
        stage.draw();
        return stage;
    }
    // Jana's meeting "Porada" with Petr in an hour, held as a call (in
    // `space`, or in a chat of its own), joined from the calendar's side
    // panel and its pre-join screen. Gives the meeting's occurrence.
    net::Occurrence join_own_meeting(std::optional<std::int64_t> space) {
        const std::int64_t start = sevo_app::when::now() + 3600;
        net::MeetingForm form;
        form.people = {{d.petr, "Petr"}};
        form.online = true;
        form.space = space;
        auto saved = as(jana, net::Request::CreateMeeting{net::meeting_body(
                                  form, d.domain, "Porada", "", start, start + 1800, {60, "Europe/Prague"})});
        EXPECT_TRUE(saved.reply) << saved.failure;
        edit([&](Sevo& s) {
            s.nav.pane = {sui::PaneKind::Calendar, 0};
            s.local.calendar_time = start;
            s.queue(net::Request::LoadMeetings{});
            s.queue(net::Request::LoadAgenda{});
        });
        EXPECT_TRUE(t.run_until([&] { return !s().loaded.meetings.empty() && s().loaded.meetings.front().thread; },
                                test_peer::time_left()))
            << "the meeting is not listed with its conversation";
        if (s().loaded.meetings.empty())
            return {};
        const net::Occurrence meeting = s().loaded.meetings.front();
        edit([&](Sevo& s) { sui::meeting::select_item(s, sui::meeting::occurrence_key(meeting.meeting, 0)); });
        EXPECT_TRUE(press("sevo-join"));
        EXPECT_TRUE(press("pre-join"));
        return meeting;
    }
};

TEST(CallHost, TheCallerMayMuteEveryone) {
    CallHost h;
    h.edit([&](Sevo& s) {
        s.nav.pane = {sui::PaneKind::Space, h.d.chat};
        s.load_conversation(h.d.chat);
    });
    ASSERT_TRUE(h.press("space-audio"));
    EXPECT_TRUE(h.mute_all_offered());
}

TEST(CallHost, TheOrganiserOfAMeetingMayMuteEveryone) {
    CallHost h;
    (void)h.join_own_meeting(h.d.general);
    EXPECT_TRUE(h.mute_all_offered());
}

TEST(CallHost, WhoAnswersTakesTheCallersRequestToMuteAndNoGuests) {
    CallHost h;
    auto started = h.as(h.petr, net::Request::StartCall{h.d.chat, "audio"});
    ASSERT_TRUE(started.reply && started.reply->as<net::Reply::CallStarted>()) << started.failure;
    ASSERT_TRUE(h.press("ring-audio"));
    EXPECT_FALSE(h.mute_all_offered());
    ASSERT_TRUE(h.s().calling.call);
    const std::string petr = std::to_string(h.d.petr);
    h.report(call::event::Peers{{{3, "Petr Svoboda", petr}, {4, "Host", std::nullopt}}});
    h.report(call::event::AskedToMute{4});
    EXPECT_FALSE(h.s().calling.call->muted) << "a guest's request counts";
    h.report(call::event::AskedToMute{3});
    EXPECT_TRUE(h.s().calling.call->muted) << "the caller's request is refused";
}

// The meeting's chat in the call has its read line by the readers' lists
// the server gives, before a message as after one.
TEST(CallHost, AMeetingsChatInTheCallFollowsTheReadersLists) {
    CallHost h;
    const net::Occurrence meeting = h.join_own_meeting(std::nullopt);
    ASSERT_TRUE(meeting.thread);
    const std::int64_t thread = *meeting.thread;
    std::optional<gui::TestWindow> stage = h.stage();
    ASSERT_TRUE(stage) << "no call with its stage window";
    ASSERT_TRUE(stage->click("call-chat"));
    auto chat_shows = [&](const std::function<bool()>& done) {
        return h.t.run_until(
            [&] {
                stage->draw();
                return h.s().nav.thread && h.s().nav.thread->id == thread && stage->find("chat-pane") && done();
            },
            test_peer::time_left());
    };
    ASSERT_TRUE(chat_shows([] { return true; })) << "the meeting's chat does not open in the call";
    EXPECT_TRUE(chat_shows([&] { return stage->find("read-line").has_value(); })) << "an empty chat has no read line";
    EXPECT_NE(stage->text("read-line").find("Petr Svoboda"), std::string::npos) << stage->text("read-line");

    // Jana writes there; Petr has not read it.
    net::Request::SendMessage say;
    say.thread = thread;
    say.body = "Začneme v deset.";
    auto said = h.as(h.jana, std::move(say));
    ASSERT_NE(said.kind, net::Outcome::Kind::Failure) << said.failure;
    h.edit([&](Sevo& s) { s.queue(net::Request::LoadThread{thread}); });
    EXPECT_TRUE(chat_shows([&] { return stage->find("read-line").has_value(); }))
        << "a written chat says nothing of its readers";
    EXPECT_NE(stage->text("read-line").find("Petr Svoboda"), std::string::npos) << stage->text("read-line");
}

} // namespace call_host_tests
