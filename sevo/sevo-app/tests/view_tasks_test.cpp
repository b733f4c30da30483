// The main window's tasks against the loopback team server, with the real
// workers: answers to notifications through their pumps, the ringing call,
// the device and update pumps, and the root listeners (also where another
// view attaches them), driven by actions and the manual clock.
#include "sevo_app/actions.hpp"
#include "sevo_app/keymap.hpp"
#include "sevo_app/macos/notices.hpp"
#include "sevo_app/ui/window/front.hpp"
#include "sevo_app/ui/window/main_window.hpp"
#include "sevo_app/ui/incall/call.hpp"
#include "sevo_app/ui/window/root_listeners.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include <gui/img.hpp>

#include "notify_testing/bus.hpp"
#include "test_peer/deadline.hpp"
#include "test_peer/support.hpp"
#include "test_peer/warnings.hpp"
#include "test_team/team_server.hpp"

#include "main_window_harness.hpp"

#include <kit/kit.hpp>
#include <gui/div.hpp>
#include <gui/headless.hpp>

#include <gtest/gtest.h>

namespace {

using namespace sevo_app::ui;
using namespace std::chrono_literals;
namespace macos = sevo_app::macos;
namespace actions = sevo_app::sevo;
namespace net = sevo_app::net;
using main_window_harness::sent_commands;
using main_window_harness::stand_in_call;

// The main window opened for a signed-in session of the loopback server.
struct TaskWindow {
    test_peer::TempDir config;
    test_peer::EnvGuard env;
    test_team::TeamServer server;
    gui::TestApp t;
    std::optional<gui::TestWindow> w;

    static test_team::Options options() {
        test_team::Options o;
        o.domains = R"([{"id":1,"name":"Firma","internal":true,"people":[],
          "teams":[{"id":30,"name":"Vývoj","role":"owner"}],
          "spaces":[{"id":7,"name":"Obecné","kind":"channel","general":true,"team":30}]}])";
        return o;
    }
    TaskWindow() : server(options()) {
        env.unset("APPDATA");
        env.set("XDG_CONFIG_HOME", config.path().string());
        kit::init(t.app());
        sevo_app::register_actions(t.app());
        sevo_app::keymap::bind(t.app());
        test_peer::take_warnings();
        open_main_window(t.app(), server.base_url(),
                         {server.issue_ticket(), server.options().account.name}, std::nullopt);
        w.emplace(t, *remembered_main_window());
        w->window().set_active(true);
        EXPECT_TRUE(t.run_until([&] { return s().loaded.started; }, test_peer::time_left()))
            << s().loaded.error_text.value_or("") << " requests " << server.requests().size()
            << " me " << s().loaded.me.has_value();
    }
    ~TaskWindow() {
        incall::set_call_worker({});
        test_peer::take_warnings();
    }
    gui::Entity<Sevo> entity() {
        return *std::static_pointer_cast<gui::Entity<Sevo>>(w->window().root_holder());
    }
    const Sevo& s() { return entity().read(t.app()); }
    template <class F> void edit(F f) {
        entity().update(t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) { f(s, cx); });
        t.run_until_parked();
    }
    std::size_t asked(const std::string& path) { return server.requests_to(path).size(); }
    // Waits until `path` has been asked for `n` times in all.
    bool reaches(const std::string& path, std::size_t n = 1) {
        return t.run_until([&] { return asked(path) >= n; }, 5s);
    }
    // Lets whatever is under way land, for checks that something did not happen.
    void settle() { t.run_until([] { return false; }, 150ms); }
    void dispatch(const gui::Action& a) {
        w->dispatch(a);
        t.run_until_parked();
    }
};

TEST(ViewTasks, NotificationAnswersOpenTheThreadSendTheReplyOrShowTheMeeting) {
    TaskWindow o;
    macos::fill_notice_response_slot(o.s().session.notice_replies_tx);
    o.w->window().set_active(false);

    // A click on a thread's notification: the window comes forward and the
    // thread is asked for.
    macos::on_notification_response("thread=17", "default", std::nullopt);
    ASSERT_TRUE(o.reaches("/api/threads/17"));
    EXPECT_TRUE(o.w->window().is_active());
    EXPECT_EQ(o.s().nav.pane, (Pane{PaneKind::Space, 7})) << "a thread does not move the pane";

    // A typed reply goes into the thread, trimmed, without opening it.
    macos::on_notification_response("thread=17", "reply", "  hned tam budu ");
    ASSERT_TRUE(o.reaches("/api/threads/17/messages"));
    EXPECT_NE(o.server.requests_to("/api/threads/17/messages")[0].body.find("\"hned tam budu\""),
              std::string::npos);
    o.settle();
    EXPECT_EQ(o.asked("/api/threads/17"), 1u);

    // A reply typed into a meeting's notification is not sent: the calendar
    // opens on the meeting and the meetings are asked for again.
    const auto meetings = o.asked("/api/meetings");
    macos::on_notification_response("meeting=5", "reply", "nepřijdu");
    ASSERT_TRUE(o.reaches("/api/meetings", meetings + 1));
    EXPECT_EQ(o.s().nav.pane.kind, PaneKind::Calendar);
    o.settle();
    for (const auto& r : o.server.requests())
        EXPECT_EQ(r.body.find("nepřijdu"), std::string::npos) << r.path;
}

TEST(ViewTasks, CallAnswersActOnlyOnTheRingingCall) {
    struct Answer {
        bool camera;
        std::int64_t call;
    };
    struct Case {
        const char* name;
        macos::CallResponse response;
        bool forward;         // the window comes forward
        bool rings_on;        // the call still rings afterwards
        const char* asked;    // the request it leads to, if any
        std::optional<bool> camera; // answered, with or without the camera
    };
    const std::vector<Case> cases = {
        {"another call's answer", {42, 0}, false, true, nullptr, std::nullopt},
        {"video", {43, 0}, true, false, "/api/threads/9", true},
        {"audio", {43, 1}, true, false, "/api/threads/9", false},
        {"decline", {43, 2}, false, false, "/api/calls/43/decline", std::nullopt},
        {"a click on the notification", {43, 3}, true, true, nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TaskWindow o;
        std::vector<Answer> answers;
        // The answer starts a call; its worker is not needed here.
        incall::set_call_worker([](sevo_app::call::WorkerArgs) {});
        auto answered = [&] {
            const auto& c = o.s().calling;
            if (c.call && answers.empty())
                answers.push_back({!c.call->camera_off, c.call_presence.value_or(0)});
        };
        o.edit([](Sevo& s, auto&) { s.pumps.ringing = RingingCall{"Petr", "video", 43, 9, "http://127.0.0.1:9/calls/43"}; });
        o.w->window().set_active(false);

        ASSERT_TRUE(o.s().session.call_actions_tx->send(c.response));
        o.t.run_until([&] { return o.s().session.call_actions_tx->size() == 0; });
        o.settle();
        EXPECT_EQ(o.w->window().is_active(), c.forward);
        // An answer is taken a quarter of a second after the window is asked forward.
        o.t.advance_clock(std::chrono::milliseconds(250));
        o.t.run_until_parked();
        answered();
        if (c.camera) {
            ASSERT_EQ(answers.size(), 1u);
            EXPECT_EQ(answers[0].camera, *c.camera);
            EXPECT_EQ(answers[0].call, 43);
        } else {
            EXPECT_TRUE(answers.empty());
        }
        EXPECT_EQ(o.s().pumps.ringing.has_value(), c.rings_on);
        if (c.asked) {
            EXPECT_TRUE(o.reaches(c.asked));
        } else {
            o.settle();
            EXPECT_EQ(o.asked("/api/threads/9") + o.asked("/api/calls/43/decline"), 0u);
        }
    }
}

TEST(ViewTasks, DevicePumpsFollowTheirRunAndUpdatesTheLatestVersion) {
    TaskWindow o;
    using PreviewChannel = core_base::Channel<PreviewMsg>;
    auto first = PreviewChannel::bounded(2);
    auto first_stop = std::make_shared<std::atomic<bool>>(false);
    // The device section is open, so the frames keep the runs going.
    o.edit([&](Sevo& s, auto& cx) {
        s.nav.overlay = Overlay{OverlayKind::Settings, SettingsSubject{4}};
        s.start_preview(first, first_stop, cx);
    });
    const std::shared_ptr<const gui::ImageData> kept = std::make_shared<gui::ImageData>();
    ASSERT_TRUE(first->send(PreviewFrame{kept}));
    ASSERT_TRUE(o.t.run_until([&] { return o.s().pumps.preview.last.has_value(); }));
    EXPECT_EQ(o.s().pumps.preview.last->image, kept);

    // A new run: the old one is asked to stop and its late frame is dropped.
    auto second = PreviewChannel::bounded(2);
    o.edit([&](Sevo& s, auto& cx) {
        s.start_preview(second, std::make_shared<std::atomic<bool>>(false), cx);
    });
    EXPECT_TRUE(first_stop->load());
    EXPECT_TRUE(first->closed()) << "the old run's pump ended";
    EXPECT_FALSE(first->send(PreviewFrame{std::make_shared<gui::ImageData>()}));
    o.settle();
    EXPECT_EQ(o.s().pumps.preview.last->image, kept);

    // The meter's worker fails: the meter stops and shows the error; later
    // levels are dropped.
    auto levels = core_base::Channel<LevelReport>::bounded(4);
    auto meter_stop = std::make_shared<std::atomic<bool>>(false);
    o.edit([&](Sevo& s, auto& cx) { s.start_meter(levels, meter_stop, cx); });
    ASSERT_TRUE(levels->send(0.07f));
    ASSERT_TRUE(levels->send(std::string("mikrofon nejde otevřít")));
    ASSERT_TRUE(o.t.run_until([&] { return o.s().pumps.meter.error.has_value(); }));
    EXPECT_TRUE(meter_stop->load());
    EXPECT_FALSE(o.s().pumps.meter.receiver);
    EXPECT_EQ(o.s().pumps.meter.last, 0.07f);
    (void)levels->send(0.005f);
    o.settle();
    EXPECT_EQ(o.s().pumps.meter.last, 0.07f);

    auto versions = core_base::Channel<std::string>::unbounded();
    o.edit([&](Sevo& s, auto& cx) { s.watch_updates(versions, cx); });
    versions->send("2.1.0");
    versions->send("2.2.0");
    EXPECT_TRUE(o.t.run_until([&] { return o.s().pumps.ready_update == "2.2.0"; }));
}

// A window that goes lets go of the update reports it listened to, so the
// worker waiting on them ends and the update thread learns nobody listens;
// and it leaves no timer of its clocks waiting behind it.
TEST(ViewTasks, ClosingTheWindowEndsItsUpdatePumpAndItsTimers) {
    TaskWindow o;
    auto versions = core_base::Channel<std::string>::unbounded();
    o.edit([&](Sevo& s, auto& cx) { s.watch_updates(versions, cx); });
    ASSERT_TRUE(o.t.app().next_timer()) << "the calendar's minute";
    o.t.app().close_window(o.w->id());
    EXPECT_TRUE(o.t.run_until([&] { return versions->closed(); }));
    EXPECT_FALSE(versions->send("2.3.0"));
    EXPECT_FALSE(o.t.app().next_timer());
}

TEST(ViewTasks, RootListenersWrapStepAndAskOnlyWhenTheyApply) {
    TaskWindow o;
    // The viewer's arrows wrap at both ends; without pictures nothing moves.
    // They are the drawn viewer's own listeners.
    o.edit([](Sevo& s, auto&) { s.view_state.viewer = Sevo::Viewer{{Sevo::ViewerEntry{.file = 1, .name = "a"}, Sevo::ViewerEntry{.file = 2, .name = "b"}, Sevo::ViewerEntry{.file = 3, .name = "c"}}, 0}; });
    o.w->draw();
    o.dispatch(actions::ViewerPrev{});
    EXPECT_EQ(o.s().view_state.viewer->index, 2u);
    o.dispatch(actions::ViewerNext{});
    EXPECT_EQ(o.s().view_state.viewer->index, 0u);
    o.edit([](Sevo& s, auto&) { s.view_state.viewer = Sevo::Viewer{{}, 0}; });
    o.dispatch(actions::ViewerNext{});
    EXPECT_EQ(o.s().view_state.viewer->index, 0u);

    // The completion list's highlight wraps too.
    o.edit([](Sevo& s, auto&) {
        s.composing.completion = Completion{"pe", {{"@Petr"}, {"@Pavel"}, {"@Pepa"}}, 0, '@'};
    });
    o.dispatch(actions::HitUp{});
    EXPECT_EQ(o.s().composing.completion->selected, 2u);
    o.dispatch(actions::HitUp{});
    EXPECT_EQ(o.s().composing.completion->selected, 1u);
    o.dispatch(actions::HitDown{});
    o.dispatch(actions::HitDown{});
    EXPECT_EQ(o.s().composing.completion->selected, 0u);

    // Ctrl+Enter sends even while the list is open, leaving its entry out.
    o.edit([](Sevo& s, auto&) {
        net::Conversation c;
        c.id = 13;
        c.space = 7;
        s.nav.thread = c;
        s.local.ctrl_enter = true;
        main_window_harness::type_into(s, ComposerSlot::Conversation, "ahoj @pe");
    });
    o.edit([](Sevo& s, auto&) {
        s.composing.completion = Completion{"pe", {{"@Petr"}}, 0, '@'};
    });
    ASSERT_TRUE(o.s().composing.completion);
    o.dispatch(actions::SendNow{});
    ASSERT_TRUE(o.reaches("/api/threads/13/messages"));
    const auto sent = o.server.requests_to("/api/threads/13/messages")[0].body;
    EXPECT_NE(sent.find("ahoj @pe"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("Petr"), std::string::npos) << sent;
    o.edit([](Sevo& s, auto&) {
        s.local.ctrl_enter = false;
        s.composing.completion.reset();
    });

    // Marking unread takes the message the thread record names, else the
    // last loaded one; a thread without messages changes nothing.
    struct Mark {
        std::optional<std::int64_t> named;
        std::vector<std::int64_t> loaded;
        const char* asked; // nothing: no request, the thread stays open
    };
    for (const Mark& m : std::vector<Mark>{{55, {70, 71}, "/api/messages/55/unread"},
                                           {std::nullopt, {70, 71}, "/api/messages/71/unread"},
                                           {std::nullopt, {}, nullptr}}) {
        o.edit([&](Sevo& s, auto&) {
            net::Conversation c;
            c.id = 12;
            c.space = 7;
            for (auto id : m.loaded) {
                net::Msg msg;
                msg.id = id;
                c.messages.push_back(msg);
            }
            s.nav.thread = c;
            s.nav.thread_message = m.named;
        });
        const auto inbox = o.asked("/api/inbox");
        o.w->keystrokes("ctrl-u");
        o.t.run_until_parked();
        if (m.asked) {
            EXPECT_TRUE(o.reaches(m.asked));
            EXPECT_TRUE(o.reaches("/api/inbox", inbox + 1));
            EXPECT_FALSE(o.s().nav.thread);
        } else {
            EXPECT_TRUE(o.s().nav.thread);
        }
    }
}

TEST(ViewTasks, CallKeysActOnTheRunningCallAndLeaveFullScreenOnlyFromIt) {
    TaskWindow o;
    std::shared_ptr<sevo_app::call::CommandChannel> commands;
    std::vector<std::string> done;
    auto take = [&] {
        if (!commands)
            return;
        for (const auto& c : sent_commands(*commands)) {
            namespace command = sevo_app::call::command;
            if (const auto* m = std::get_if<command::Mic>(&c))
                done.push_back(std::string("mic ") + (m->muted ? "on" : "off"));
            else if (const auto* k = std::get_if<command::Camera>(&c))
                done.push_back(std::string("camera ") + (k->off ? "on" : "off"));
            else if (const auto* h = std::get_if<command::Share>(&c))
                done.push_back(std::string("share ") + (h->on ? "on" : "off"));
            else if (const auto* r = std::get_if<command::Hand>(&c))
                done.push_back(std::string("hand ") + (r->raised ? "on" : "off"));
            else if (std::holds_alternative<command::Leave>(c))
                done.push_back("leave");
        }
    };

    // No call: the keys do nothing.
    o.w->keystrokes("ctrl-shift-m ctrl-shift-h");
    o.t.run_until_parked();
    o.dispatch(actions::CallCamera{});
    EXPECT_FALSE(o.s().calling.call);

    o.edit([&](Sevo& s, auto&) { commands = stand_in_call(s); });
    o.w->keystrokes("ctrl-shift-m");
    o.t.run_until_parked();
    o.dispatch(actions::CallMute{});
    o.dispatch(actions::CallCamera{});
    o.dispatch(actions::CallShare{});
    o.dispatch(actions::CallHand{});
    take();
    EXPECT_EQ(done, (std::vector<std::string>{"mic on", "mic off", "camera on", "share on", "hand on"}));
    const incall::ActiveCall& call = *o.s().calling.call;
    EXPECT_TRUE(call.camera_off && call.sharing && call.hand_up && !call.muted);

    // A full-screen stage in a full-screen window: the window is restored
    // and the call left.
    done.clear();
    o.edit([](Sevo& s, auto&) { s.calling.stage_expanded = true; });
    o.w->window().toggle_fullscreen();
    o.dispatch(actions::CallLeave{});
    take();
    EXPECT_EQ(done, std::vector<std::string>{"leave"});
    EXPECT_FALSE(o.w->window().is_fullscreen());
    EXPECT_FALSE(o.s().calling.call);
    EXPECT_FALSE(o.s().calling.stage_expanded);
    // A stage shown over the whole of a window that is not in full screen:
    // the window is not put into full screen.
    done.clear();
    o.edit([&](Sevo& s, auto&) {
        commands = stand_in_call(s);
        s.calling.stage_expanded = true;
    });
    o.dispatch(actions::CallLeave{});
    take();
    EXPECT_EQ(done, std::vector<std::string>{"leave"});
    EXPECT_FALSE(o.w->window().is_fullscreen());
}

// A view of its own that attaches the main window's Escape and viewer
// arrows, as the calendar's toolbar and the picture viewer do.
struct OtherView {
    gui::WeakEntity<Sevo> main;
    gui::FocusHandle focus{};
    gui::AnyElement render(gui::Window&, gui::Context<OtherView>&) {
        auto d = gui::div().id("other").size_full().key_context("Viewer").track_focus(focus);
        attach_listener<actions::Escape>(d, main);
        attach_listener<actions::ViewerNext>(d, main);
        return gui::AnyElement(std::move(d));
    }
};

TEST(ViewTasks, AttachedListenersReachTheMainEntityFromAnotherView) {
    TaskWindow o;
    auto other = o.t.open_window<OtherView>(
        {300, 200}, [&](gui::Window&, gui::Context<OtherView>&) { return OtherView{o.entity().downgrade()}; });
    other.draw();
    other.window().focus(
        std::static_pointer_cast<gui::Entity<OtherView>>(other.window().root_holder())
            ->read(o.t.app())
            .focus);
    other.draw();
    o.edit([](Sevo& s, auto&) { s.view_state.viewer = Sevo::Viewer{{Sevo::ViewerEntry{.file = 1, .name = "a"}, Sevo::ViewerEntry{.file = 2, .name = "b"}}, 0}; });
    other.keystrokes("right");
    o.t.run_until_parked();
    EXPECT_EQ(o.s().view_state.viewer->index, 1u);
    other.dispatch(actions::Escape{});
    o.t.run_until_parked();
    EXPECT_FALSE(o.s().view_state.viewer);

    // Once the main window is gone the attached listener does nothing (and
    // does not fail), and the answers' and devices' pumps have ended.
    auto calls = o.s().session.call_actions_tx;
    auto notices = o.s().session.notice_replies_tx;
    auto frames = core_base::Channel<PreviewMsg>::bounded(2);
    o.edit([&](Sevo& s, auto& cx) {
        s.start_preview(frames, std::make_shared<std::atomic<bool>>(false), cx);
    });
    o.t.app().close_window(o.w->id());
    o.t.run_until_parked();
    EXPECT_TRUE(calls->closed());
    EXPECT_TRUE(notices->closed());
    EXPECT_TRUE(frames->closed());
    other.dispatch(actions::Escape{});
    o.t.run_until_parked();
}

} // namespace

namespace {

// Realtime messages become desktop notifications only where the user is not
// already reading them; the answer's channel reaches the slot with them.
TEST(ViewTasks, RealtimeMessagesAreNotifiedOnlyWhereNeeded) {
    if (!std::getenv("SEVO_IN_KEYRING"))
        GTEST_SKIP() << "needs the private session bus of scripts/with-keyring";
    notify_testing::MockDaemon daemon("actions inline-reply body");
    ASSERT_TRUE(daemon.up());
    const macos::HeldNotifications held;
    ASSERT_NE(macos::notification_center(), nullptr);
    TaskWindow o;
    ASSERT_TRUE(o.t.run_until([&] { return o.s().loaded.connected; }, test_peer::time_left()));
    std::int64_t ids = 0;
    auto message = [&ids](std::int64_t thread, std::int64_t author, const char* notify) {
        return std::string(R"({"t":"message","thread":)") + std::to_string(thread) +
               R"(,"id":)" + std::to_string(++ids) + R"(,"author":{"id":)" + std::to_string(author) +
               R"(,"name":"Petr"},"body":"ahoj","at":1,"notify":")" + notify + "\"}";
    };
    net::Conversation open;
    open.id = 12;
    o.edit([&](Sevo& s, auto&) { s.nav.thread = open; });
    // The user's own message, one that wants no notice, and one in the open
    // thread of the active window: nothing. Then another thread's message.
    o.server.push_live(message(30, 4, "interrupt"));
    o.server.push_live(message(30, 5, "nothing"));
    o.server.push_live(message(12, 5, "interrupt"));
    o.server.push_live(message(30, 5, "quietly"));
    ASSERT_TRUE(o.t.run_until([&] { return !daemon.notify_calls().empty(); }, test_peer::time_left()));
    o.settle();
    macos::notification_center()->flush();
    auto posted = daemon.notify_calls();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].summary, "Petr");
    EXPECT_EQ(posted[0].body, "ahoj");
    EXPECT_EQ(posted[0].actions,
              (std::vector<std::string>{"default", "Otevřít", "inline-reply", "Odpovědět"}));

    // With previews off the text stays hidden; behind other windows the
    // attention notice comes first; the answer comes back to this window's
    // channel.
    o.edit([](Sevo& s, auto&) { s.loaded.me->settings.preview = false; });
    o.w->window().set_active(false);
    o.server.push_live(message(12, 5, "interrupt"));
    ASSERT_TRUE(o.t.run_until([&] { return daemon.notify_calls().size() == 3; }, test_peer::time_left()));
    EXPECT_EQ(daemon.notify_calls()[1].body, "Někdo na vás čeká.");
    EXPECT_EQ(daemon.notify_calls()[2].body, "Nová zpráva");
    daemon.replied(3, "hned");
    EXPECT_TRUE(o.reaches("/api/threads/12/messages"));
}

} // namespace
