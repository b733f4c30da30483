// The incoming call's ring as the main window starts it from a realtime
// event: the sound is asked for (and not under do-not-disturb, chosen in
// the user menu and kept across reloads of the user's record, as another
// account's call rings through the test server), and every way the ringing
// ends silences it. The call's own changes tell the in-call views whether
// it is a meeting and whose it is.
#include "main_window_harness.hpp"

#include "sevo_app/net/worker.hpp"
#include "sevo_app/ui/shared/status_dot.hpp"
#include "sevo_app/ui/incall/call.hpp"

namespace ring_tests {

using namespace main_window_harness;
using namespace sevo_app::ui;
using namespace std::chrono_literals;

// The held sounds asked for: the kind and a handle the test watches.
struct RingSounds {
    std::vector<std::pair<int, std::weak_ptr<void>>> held;
    RingSounds() {
        incall::set_sound_player([this](std::uint8_t kind, bool hold) -> std::shared_ptr<void> {
            if (!hold)
                return nullptr;
            auto handle = std::make_shared<int>(kind);
            held.emplace_back(kind, handle);
            return handle;
        });
    }
    ~RingSounds() { incall::set_sound_player({}); }
    bool sounding(std::size_t i) const { return i < held.size() && !held[i].second.expired(); }
};

net::live::CallRinging rings(std::int64_t call) {
    return {12, call, {5, "Petr"}, "audio", "http://127.0.0.1:9/calls/" + std::to_string(call)};
}

net::CallTile tile(std::int64_t call, const char* state, std::vector<net::Who> here = {},
                   const char* kind = "audio", net::Who by = {5, "Petr"}) {
    net::CallTile t;
    t.id = call;
    t.kind = kind;
    t.state = state;
    t.started_by = std::move(by);
    t.here = std::move(here);
    return t;
}

TEST(Ring, AnIncomingCallRingsUntilTheRingingEndsAnyWay) {
    RingSounds sounds;
    Offline o;
    o.me();
    incall::set_call_worker([](sevo_app::call::WorkerArgs) {});
    struct End {
        const char* how;
        std::function<void(Offline&)> end;
    };
    const std::vector<End> ends = {
        {"the time-out",
         [](Offline& w) {
             w.t.advance_clock(31s);
             w.t.run_until_parked();
         }},
        {"the call ended", [](Offline& w) { w.reply(net::Reply::Live{net::live::CallChanged{12, tile(40, "ended")}}); }},
        {"the call missed", [](Offline& w) { w.reply(net::Reply::Live{net::live::CallChanged{12, tile(40, "missed")}}); }},
        {"joined elsewhere",
         [](Offline& w) {
             w.reply(net::Reply::Live{net::live::CallChanged{12, tile(40, "active", {{4, "Jana"}})}});
         }},
        {"declined", [](Offline& w) { w.edit([](Sevo& s, gui::Context<Sevo>& cx) { s.decline_ringing(cx); }); }},
        {"accepted",
         [](Offline& w) {
             w.edit([](Sevo& s, gui::Context<Sevo>& cx) {
                 s.accept_ringing(false, cx);
                 incall::leave_call(s, cx);
             });
         }},
    };
    for (const End& c : ends) {
        const std::size_t at = sounds.held.size();
        o.reply(net::Reply::Live{rings(40)});
        ASSERT_EQ(sounds.held.size(), at + 1) << c.how << ": the ring was asked for";
        EXPECT_EQ(sounds.held[at].first, 0) << c.how;
        EXPECT_TRUE(sounds.sounding(at)) << c.how;
        // Another call's change leaves this ring alone.
        o.reply(net::Reply::Live{net::live::CallChanged{12, tile(41, "ended")}});
        EXPECT_TRUE(sounds.sounding(at)) << c.how;
        c.end(o);
        EXPECT_FALSE(o.s().pumps.ringing) << c.how;
        EXPECT_FALSE(sounds.sounding(at)) << c.how << ": the ring still sounds";
        o.drain();
    }

    // A second call replaces the first ringing and its sound.
    const std::size_t at = sounds.held.size();
    o.reply(net::Reply::Live{rings(50)});
    o.reply(net::Reply::Live{rings(51)});
    ASSERT_EQ(sounds.held.size(), at + 2);
    EXPECT_FALSE(sounds.sounding(at)) << "the replaced call still rings";
    EXPECT_TRUE(sounds.sounding(at + 1));
    // The first call's time-out finds another call ringing and leaves it;
    // the second one's own ends it.
    o.t.advance_clock(20s);
    o.t.run_until_parked();
    EXPECT_TRUE(sounds.sounding(at + 1));
    o.t.advance_clock(11s);
    o.t.run_until_parked();
    EXPECT_FALSE(sounds.sounding(at + 1));
    incall::set_call_worker({});
}

TEST(Ring, DoNotDisturbShowsTheCallWithoutASound) {
    RingSounds sounds;
    Offline o;
    o.me();
    o.edit([](Sevo& s, auto&) { s.loaded.me->settings.status = "do-not-disturb"; });
    o.reply(net::Reply::Live{rings(60)});
    ASSERT_TRUE(o.s().pumps.ringing);
    EXPECT_TRUE(sounds.held.empty());
    o.edit([](Sevo& s, auto&) { s.loaded.me->settings.status = "busy"; });
    o.reply(net::Reply::Live{rings(61)});
    EXPECT_EQ(sounds.held.size(), 1u);
}

// Jana chooses "Nerušit" in her user menu; the server tells her windows that
// something changed, and the user record is loaded again. Petr's call then
// shows without a ring, also after a reload from a server that leaves the
// status out; once she is "K dispozici" again his call rings.
TEST(Ring, DoNotDisturbChosenInTheUserMenuSilencesACallAfterTheRecordReloads) {
    RingSounds sounds;
    SignedInDemo h;
    gui::TestWindow& w = *h.main;
    net::Api petr(h.server.issue_second_ticket());
    auto choose = [&](const char* entry) {
        const std::size_t sent = h.wait_for("/api/status", "POST", 0, 0ms).size();
        const std::size_t loads = h.wait_for("/api/me", "GET", 0, 0ms).size();
        (void)h.learn("me", ::testing::TempDir() + "sevo-ring-window.png");
        ASSERT_TRUE(w.click("me"));
        const gui::Bounds status =
            h.learn("user-menu-item-2", ::testing::TempDir() + "sevo-ring-menu.png");
        w.mouse_move(status.center());
        (void)h.learn(entry, ::testing::TempDir() + "sevo-ring-status.png");
        ASSERT_TRUE(w.click(entry));
        h.after("/api/status", "POST", sent);
        // The server's change event has the record loaded again.
        EXPECT_GT(h.wait_for("/api/me", "GET", loads + 1).size(), loads) << "no reload of the record";
        h.t.run_until_parked();
    };
    auto rung = [&](const char* what) {
        auto started = net::run_request(petr, h.server.base_url(), "petr",
                                        net::Request::StartCall{h.d.chat, "audio"});
        const auto* call = started.reply ? started.reply->as<net::Reply::CallStarted>() : nullptr;
        EXPECT_TRUE(call) << what << ": Petr's call did not start: " << started.failure;
        const std::int64_t id = call ? call->call : -1;
        EXPECT_TRUE(h.t.run_until(
            [&] { return h.s().pumps.ringing && h.s().pumps.ringing->call == id; },
            test_peer::time_left()))
            << what << ": the call does not show";
    };

    choose("user-menu-sub-1-item-2");
    ASSERT_EQ(h.s().loaded.my_status, status::DoNotDisturb);
    rung("do not disturb");
    EXPECT_TRUE(sounds.held.empty()) << "the ring sounds under do-not-disturb";

    // A server whose record says nothing of the status.
    net::Me bare = *h.s().loaded.me;
    bare.settings.status.clear();
    h.entity().update(h.t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) {
        s.apply_reply(net::Reply::Me{std::move(bare)}, cx);
    });
    h.t.run_until_parked();
    rung("do not disturb, the status left out of a reload");
    EXPECT_TRUE(sounds.held.empty()) << "a reload without the status undoes the choice";

    choose("user-menu-sub-1-item-0");
    rung("available");
    EXPECT_EQ(sounds.held.size(), 1u) << "the ring never sounds";
}

// The in-call views learn from the server's record of the running call
// whether it is a meeting and whether this user started it.
TEST(Ring, TheRunningCallsChangesSayWhatItIs) {
    RingSounds sounds;
    Offline o;
    o.me();
    o.edit([](Sevo& s, auto&) {
        stand_in_call(s);
        s.calling.call_presence = 70;
    });
    struct Case {
        std::int64_t call;
        const char* kind;
        net::Who by;
        bool meeting, host;
    };
    for (const Case& c : std::vector<Case>{{70, "meeting", {4, "Jana"}, true, true},
                                           {70, "video", {5, "Petr"}, false, false},
                                           {70, "meeting", {5, "Petr"}, true, false},
                                           // Another call's record changes nothing.
                                           {71, "meeting", {4, "Jana"}, true, false}}) {
        o.reply(net::Reply::Live{
            net::live::CallChanged{12, tile(c.call, "active", {{4, "Jana"}}, c.kind, c.by)}});
        EXPECT_EQ(o.s().calling.call_is_meeting, c.meeting) << c.call << " " << c.kind;
        EXPECT_EQ(o.s().calling.call_host, c.host) << c.call << " " << c.by.name;
    }
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) { incall::leave_call(s, cx); });
}

} // namespace ring_tests
