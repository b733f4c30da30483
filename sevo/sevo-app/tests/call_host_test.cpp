// Who may ask everyone in a call to mute, as the main window sets its calls
// up against the test server: the caller of a call and the organiser of a
// meeting find "Ztlumit všechny" in the call's people pane, and choosing it
// asks the call; the one who answers a call does not find it, and takes the
// caller's request to mute, not a guest's. A stand-in worker plays the call.
#include "main_window_harness.hpp"
#include "test_peer/deadline.hpp"

#include "sevo_app/call/call.hpp"
#include "sevo_app/net/meeting_body.hpp"
#include "sevo_app/net/worker.hpp"
#include "sevo_app/ui/incall/call.hpp"
#include "sevo_app/ui/meeting/planning.hpp"

#include <mutex>

namespace call_host_tests {

using namespace main_window_harness;
namespace call = sevo_app::call;
namespace sui = sevo_app::ui;

// The started calls' worker arguments: the test reads their commands and
// sends their reports.
struct Workers {
    struct Record {
        std::mutex mu;
        std::vector<call::WorkerArgs> started;
    };
    std::shared_ptr<Record> record = std::make_shared<Record>();
    Workers() {
        sui::incall::set_call_worker([record = record](call::WorkerArgs args) {
            std::lock_guard lock(record->mu);
            record->started.push_back(std::move(args));
        });
    }
    ~Workers() { sui::incall::set_call_worker({}); }
    std::size_t count() {
        std::lock_guard lock(record->mu);
        return record->started.size();
    }
    call::WorkerArgs& last() {
        std::lock_guard lock(record->mu);
        return record->started.back();
    }
};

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
        if (!t.run_until([&] { return s().calling.call && s().calling.stage_window && workers.count() > 0; },
                         test_peer::time_left()))
            return ::testing::AssertionFailure() << "no call with its stage window";
        gui::TestWindow stage(t, *s().calling.stage_window);
        stage.window().set_inspecting(true);
        stage.draw();
        if (!stage.click("call-people"))
            return ::testing::AssertionFailure() << "no people control on the stage";
        t.run_until_parked();
        stage.draw();
        if (!stage.find("people-mute-all"))
            return ::testing::AssertionFailure() << "the people pane offers no \"Ztlumit všechny\"";
        (void)stage.click("people-mute-all");
        t.run_until_parked();
        bool asked = false;
        while (auto c = workers.last().commands->try_recv())
            asked = asked || std::holds_alternative<call::command::AskMute>(*c);
        if (!asked)
            return ::testing::AssertionFailure() << "\"Ztlumit všechny\" does not ask the call";
        return ::testing::AssertionSuccess();
    }
    void report(call::Event e) {
        workers.last().events->send(std::move(e));
        t.run_until_parked();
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
    const std::int64_t start = sevo_app::when::now() + 3600;
    net::MeetingForm form;
    form.people = {{h.d.petr, "Petr"}};
    form.online = true;
    form.space = h.d.general;
    auto saved = h.as(h.jana, net::Request::CreateMeeting{net::meeting_body(
                                  form, h.d.domain, "Porada", "", start, start + 1800, {60, "Europe/Prague"})});
    ASSERT_TRUE(saved.reply) << saved.failure;
    // The calendar shows the meeting; its side panel joins it.
    h.edit([&](Sevo& s) {
        s.nav.pane = {sui::PaneKind::Calendar, 0};
        s.local.calendar_time = start;
        s.queue(net::Request::LoadMeetings{});
        s.queue(net::Request::LoadAgenda{});
    });
    ASSERT_TRUE(h.t.run_until([&] { return !h.s().loaded.meetings.empty(); }, test_peer::time_left()));
    const std::int64_t meeting = h.s().loaded.meetings.front().meeting;
    h.edit([&](Sevo& s) { sui::meeting::select_item(s, sui::meeting::occurrence_key(meeting, 0)); });
    ASSERT_TRUE(h.press("sevo-join"));
    ASSERT_TRUE(h.press("pre-join"));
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

} // namespace call_host_tests
