// The incoming call's ring as the main window starts it from a realtime
// event: the sound is asked for (and not under do-not-disturb), and every
// way the ringing ends silences it. The call's own changes tell the
// in-call views whether it is a meeting and whose it is.
#include "main_window_harness.hpp"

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
