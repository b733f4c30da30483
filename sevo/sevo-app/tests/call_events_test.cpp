// The call worker's reports as the main window applies them, fed as tables
// to a call without a worker: people coming and going (tones, the leave
// when the only other person has gone, the peak), what a departure takes
// along, voices and the active speaker on the manual clock, the notice of
// talking while muted, which reports redraw, and reports of an older call.
#include "main_window_harness.hpp"
#include "test_peer/rows.hpp"

#include "sevo_app/ui/incall/call.hpp"
#include "sevo_app/ui/topbar/topbar.hpp"

namespace {

using namespace main_window_harness;
using namespace sevo_app::ui;
namespace call = sevo_app::call;
using Ids = std::vector<std::int64_t>;

// The sounds the call asked for, in order; a held one is a handle the
// test can watch.
struct HeardSounds {
    std::vector<int> played;
    std::vector<std::weak_ptr<void>> held;
    HeardSounds() {
        incall::set_sound_player([this](std::uint8_t kind, bool hold) -> std::shared_ptr<void> {
            played.push_back(kind);
            if (!hold)
                return nullptr;
            auto handle = std::make_shared<int>(kind);
            held.push_back(handle);
            return handle;
        });
    }
    ~HeardSounds() { incall::set_sound_player({}); }
};

call::event::Peers call_room(const Ids& ids) {
    call::event::Peers e;
    for (auto id : ids)
        e.peers.push_back({std::uint64_t(id), "P" + std::to_string(id), std::to_string(id)});
    return e;
}

struct EventWindow : Offline {
    HeardSounds sounds;
    std::shared_ptr<call::CommandChannel> commands;
    int redraws = 0;
    gui::Subscription watch;

    EventWindow() {
        edit([&](Sevo& s, auto&) {
            commands = stand_in_call(s);
            s.calling.call_generation = 3;
        });
        watch = t.app().observe<Sevo>(entity, [this](gui::App&) { ++redraws; });
    }
    // Applies the report as the current call's; whether it redrew.
    bool feed(call::Event e) {
        const int before = redraws;
        edit([&](Sevo& s, gui::Context<Sevo>& cx) {
            EXPECT_TRUE(incall::apply_call_event(s, s.calling.call_generation, std::move(e), cx));
        });
        return redraws != before;
    }
    const incall::ActiveCall& call() { return *s().calling.call; }
    gui::Instant now() { return t.app().now(); }
};

TEST(CallEvents, PeopleComingAndGoingSoundAndEndACallWithOneOther) {
    struct Case {
        const char* name;
        bool meeting;
        std::vector<Ids> rooms; // successive room lists, the user (7) in each
        std::vector<int> tones;
        bool still_in_call;
        std::uint32_t peak;
    };
    const std::vector<Case> cases{
        {"one other joins and leaves: the call ends, no tone 3", false, {{7, 9}, {7}}, {2, 4}, false, 1},
        {"a meeting goes on alone", true, {{7, 9}, {7}}, {2, 3}, true, 1},
        {"three arrive at once: one tone", false, {{7, 9, 10, 11}}, {2}, true, 3},
        {"a call that had two others goes on", false, {{7, 9, 10}, {7, 10}, {7}}, {2, 3}, true, 2},
        {"a list that only changes names sounds nothing", false, {{7, 9}, {7, 9}}, {2}, true, 1},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EventWindow o;
        o.edit([&](Sevo& s, auto&) {
            s.calling.call_is_meeting = c.meeting;
            s.calling.waiting_sound = incall::play_tone(1, true);
        });
        o.feed(call::event::Joined{7});
        for (const auto& r : c.rooms)
            o.feed(call_room(r));
        EXPECT_EQ(o.sounds.played.front(), 1) << c.name;
        EXPECT_EQ(std::vector<int>(o.sounds.played.begin() + 1, o.sounds.played.end()), c.tones) << c.name;
        EXPECT_TRUE(o.sounds.held.at(0).expired()) << c.name << ": the waiting sound stops";
        EXPECT_EQ(o.s().calling.call.has_value(), c.still_in_call) << c.name;
        if (c.still_in_call) {
            EXPECT_EQ(o.s().calling.call_peak, c.peak) << c.name;
        }
    }

    // Before the user's own id is known, everyone in the list counts.
    EventWindow o;
    o.feed(call_room({7}));
    EXPECT_EQ(o.sounds.played, (std::vector<int>{2}));
    EXPECT_EQ(o.s().calling.call_peak, 1u);
}

TEST(CallEvents, AReconnectKeepsACallOfTwoAndOnlyAFailedOneEndsIt) {
    // As the call reports a lost connection: reconnecting, then the empty
    // room; back with a new own id and the room as it is then.
    struct Case {
        const char* name;
        std::vector<Ids> back; // the rooms after the return, the user (3) in each
        std::vector<int> tones; // from the loss on
        bool still_in_call;
    };
    const std::vector<Case> cases{
        {"the other is back first", {{3, 12}}, {}, true},
        {"the other comes back later", {{3}, {3, 12}}, {2}, true},
        {"the other comes back and leaves", {{3, 12}, {3}}, {4}, false},
        {"nobody is back yet", {{3}}, {}, true},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EventWindow o;
        o.feed(call::event::Joined{7});
        o.feed(call_room({7, 9}));
        o.feed(call::event::Frame{std::vector<std::uint8_t>(16, 1), 9, 2, 2});
        const std::size_t heard = o.sounds.played.size();
        o.feed(call::event::Reconnecting{true});
        o.feed(call::event::Peers{});
        ASSERT_TRUE(o.s().calling.call) << c.name << ": the lost connection ended the call";
        EXPECT_TRUE(o.call().reconnecting);
        // The same tiles while the connection is restored.
        EXPECT_EQ(o.call().peers.size(), 2u) << c.name;
        EXPECT_TRUE(o.s().calling.frames.contains(9)) << c.name;
        o.feed(call::event::Reconnecting{false});
        o.feed(call::event::Joined{3});
        for (const auto& r : c.back)
            o.feed(call_room(r));
        EXPECT_EQ(o.s().calling.call.has_value(), c.still_in_call) << c.name;
        EXPECT_EQ(std::vector<int>(o.sounds.played.begin() + long(heard), o.sounds.played.end()), c.tones)
            << c.name;
        if (o.s().calling.call) {
            EXPECT_FALSE(o.call().reconnecting);
        }
    }

    // Reconnecting given up: the call ends with its reason on the banner.
    EventWindow o;
    o.feed(call::event::Joined{7});
    o.feed(call_room({7, 9}));
    o.feed(call::event::Reconnecting{true});
    o.feed(call::event::Peers{});
    o.feed(call::event::Notice{"Spojení s hovorem se nepodařilo obnovit."});
    o.feed(call::event::Ended{});
    EXPECT_FALSE(o.s().calling.call);
    EXPECT_EQ(topbar::banner_text(o.s()),
              (topbar::BannerText{"Spojení s hovorem se nepodařilo obnovit.", true}));
}

TEST(CallEvents, AShareTheCallCannotMakeIsTakenBackWithItsNotice) {
    EventWindow o;
    o.feed(call::event::Joined{7});
    o.feed(call_room({7, 9}));
    o.edit([](Sevo& s, auto&) { (void)incall::flip_switch(s, 2); });
    ASSERT_TRUE(o.call().sharing);
    o.feed(call::event::Notice{"sdílení obrazovky je zatím jen na Windows"});
    EXPECT_TRUE(o.feed(call::event::PeerState{.peer = call::kLocalPeer, .sharing = false}));
    EXPECT_FALSE(o.call().sharing);
    // The stage's status line says why.
    ASSERT_TRUE(o.s().calling.call_notice);
    EXPECT_EQ(o.s().calling.call_notice->first, "sdílení obrazovky je zatím jen na Windows");
}

TEST(CallEvents, ADepartureTakesItsStateAlong) {
    EventWindow o;
    o.feed(call::event::Joined{7});
    o.feed(call_room({7, 9, 10}));
    for (std::int64_t peer : {9, 10, -1}) {
        const auto engine = incall::engine_peer(peer);
        o.feed(call::event::Frame{std::vector<std::uint8_t>(16, 1), engine, 2, 2});
        o.feed(call::event::PeerState{engine, "👍", false, std::nullopt, std::nullopt, true});
        o.feed(call::event::Level{engine, 0.5f});
    }
    o.feed(call::event::Quality{{{9, 1}, {10, 0}}});
    o.edit([](Sevo& s, auto&) { s.calling.pinned = 9; });
    ASSERT_EQ(o.call().speaker, 9);

    o.feed(call_room({7, 10}));
    const auto& c = o.s().calling;
    EXPECT_EQ(c.frames.size(), 2u);
    EXPECT_TRUE(c.frames.contains(-1)) << "the own picture stays";
    EXPECT_FALSE(c.frames.contains(9));
    EXPECT_FALSE(c.frame_times.contains(9));
    EXPECT_FALSE(c.pinned);
    EXPECT_EQ(o.call().hands, (Ids{10, -1}));
    EXPECT_FALSE(o.call().flags.contains(9));
    EXPECT_FALSE(o.call().links.contains(9));
    EXPECT_FALSE(o.call().voices.contains(9));
    EXPECT_TRUE(o.call().voices.contains(-1));
    EXPECT_EQ(o.call().reactions.size(), 2u);
    EXPECT_FALSE(o.call().speaker) << "the speaker left";

    // A pinned own tile stays pinned whoever leaves.
    o.edit([](Sevo& s, auto&) { s.calling.pinned = -1; });
    o.feed(call_room({7}));
    EXPECT_EQ(o.s().calling.pinned, -1);
}

TEST(CallEvents, VoicesAreSmoothedAndTheSpeakerHoldsTheSpotlight) {
    EventWindow o;
    o.feed(call::event::Joined{7});
    o.feed(call_room({7, 9, 10}));
    struct Step {
        int after_ms;
        std::int64_t peer;
        float level;
        std::optional<std::int64_t> speaker;
        bool redraw;
    };
    // A remote peer's level redraws only when a speaking state or the
    // speaker changes.
    const std::vector<Step> steps{
        {0, 9, 0.0f, std::nullopt, false},
        {0, 9, 0.05f, 9, true},        // smoothed 0.025: voice
        {100, 10, 0.03f, 9, false},    // 0.015 after silence: no voice
        {100, 10, 0.2f, 9, true},      // 10 speaks, louder; 9 keeps the spotlight
        {600, 10, 0.2f, 9, false},     // 9 silent 800 ms
        {800, 10, 0.2f, 10, true},     // 1.6 s: the loudest speaking peer takes it
        {0, -1, 0.9f, 10, true},       // the user is never the speaker
        {0, -1, 0.9f, 10, false},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& st = steps[i];
        o.t.advance_clock(std::chrono::milliseconds(st.after_ms));
        EXPECT_EQ(o.feed(call::event::Level{incall::engine_peer(st.peer), st.level}), st.redraw) << "step " << i;
        EXPECT_EQ(o.call().speaker, st.speaker) << "step " << i;
    }
    EXPECT_FLOAT_EQ(o.call().voices.at(9).level, 0.025f);
    EXPECT_FLOAT_EQ(o.s().calling.own_level, 0.9f);

    // With the devices pane open, every level of the own microphone redraws
    // its meter.
    o.edit([](Sevo& s, auto&) { s.calling.side_pane = 2; });
    EXPECT_TRUE(o.feed(call::event::Level{call::kLocalPeer, 0.9f}));
}

TEST(CallEvents, TalkingWhileMutedIsNoticedEveryHalfMinuteAtMost) {
    EventWindow o;
    o.edit([](Sevo& s, auto&) { s.calling.call->muted = true; });
    struct Step {
        int after_s;
        float level;
        bool notice;
    };
    const std::vector<Step> steps{
        {0, 0.03f, false}, {0, 0.05f, true}, {20, 0.05f, false}, {11, 0.05f, true},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        o.t.advance_clock(std::chrono::seconds(steps[i].after_s));
        o.edit([](Sevo& s, auto&) { s.calling.call_notice.clear(); });
        o.feed(call::event::Level{call::kLocalPeer, steps[i].level});
        const auto& notice = o.s().calling.call_notice;
        EXPECT_EQ(notice.has_value(), steps[i].notice) << "step " << i;
        if (notice) {
            EXPECT_EQ(notice->first, "Máte vypnutý mikrofon");
            EXPECT_EQ(notice->second, o.now() + 5s);
        }
    }
    // A notice already shown is not replaced.
    o.t.advance_clock(31s);
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        s.calling.call_notice.show(std::pair{std::string("Všichni byli ztlumeni"), cx.app.now() + 6s});
    });
    o.feed(call::event::Level{call::kLocalPeer, 0.5f});
    EXPECT_EQ(o.s().calling.call_notice->first, "Všichni byli ztlumeni");
}

TEST(CallEvents, UnchangedLinksAndOlderCallsChangeNothing) {
    EventWindow o;
    EXPECT_TRUE(o.feed(call::event::Quality{{{9, 1}, {10, 2}, {9, 0}}}));
    EXPECT_EQ(o.call().links, (std::map<std::int64_t, std::uint8_t>{{9, 0}, {10, 2}})) << "the later pair wins";
    EXPECT_FALSE(o.feed(call::event::Quality{{{10, 2}, {9, 0}}}));
    EXPECT_TRUE(o.feed(call::event::Quality{{{10, 2}}}));

    bool applied = true;
    o.edit([&](Sevo& s, gui::Context<Sevo>& cx) {
        applied = incall::apply_call_event(s, s.calling.call_generation - 1, call::event::Notice{"stará"}, cx);
    });
    EXPECT_FALSE(applied);
    EXPECT_FALSE(o.s().calling.call_error);
}

TEST(CallEvents, WithoutARunningCallOnlyPicturesLevelsAndErrorsCount) {
    EventWindow o;
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        s.calling.frames[9] = {};
        incall::leave_call(s, cx);
        s.calling.frames[9] = {};
    });
    o.sounds.played.clear();
    for (call::Event e : std::vector<call::Event>{
             call::event::Joined{7}, call::event::PeerState{9, "👍", true}, call::event::AskedToMute{9},
             call::event::Quality{{{9, 1}}}, call::event::Reconnecting{true},
             call::event::Waiting{{9, "Host", std::nullopt}}, call::event::CameraFailed{}, call::event::MicFailed{},
             call::event::Ended{}, call::event::Level{9, 0.5f}})
        EXPECT_FALSE(o.feed(std::move(e)));
    o.feed(call_room({}));
    EXPECT_FALSE(o.s().calling.frames.contains(9)) << "a departed peer's picture goes";
    // The first picture redraws the call screen through the main state;
    // later ones only the windows that show pictures.
    EXPECT_TRUE(o.feed(call::event::Frame{std::vector<std::uint8_t>(16, 1), call::kLocalPeer, 2, 2}));
    EXPECT_FALSE(o.feed(call::event::Frame{std::vector<std::uint8_t>(16, 1), call::kLocalPeer, 2, 2}));
    EXPECT_TRUE(o.s().calling.frames.contains(-1));
    EXPECT_FALSE(o.feed(call::event::Level{call::kLocalPeer, 0.3f}));
    EXPECT_FLOAT_EQ(o.s().calling.own_level, 0.3f);
    EXPECT_TRUE(o.feed(call::event::Notice{"spojení spadlo"}));
    EXPECT_EQ(o.s().calling.call_error, "spojení spadlo");
    EXPECT_FALSE(o.s().calling.call);
    EXPECT_TRUE(o.sounds.played.empty());
}

// A notice of the running call (a screen share it cannot start) shows on the
// stage's status line as well as the banner, and stays on the banner until
// the next error replaces it, the call gone or not.
TEST(CallEvents, ANoticeOfTheCallStaysOnTheBannerAfterIt) {
    const std::string sharing = "sdílení obrazovky je zatím jen na Windows";
    EventWindow o;
    o.feed(call::event::Joined{7});
    o.feed(call_room({7, 9}));
    o.feed(call::event::Notice{sharing});
    o.draw();
    EXPECT_TRUE(view_sheet::painted_text(*o.w, "Sdílení obrazovky je zatím jen na Windows"));
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) { incall::leave_call(s, cx); });
    EXPECT_EQ(o.s().calling.call_error, sharing);
    o.feed(call::event::Notice{"Spojení s hovorem se nepodařilo obnovit."});
    EXPECT_EQ(o.s().calling.call_error, "Spojení s hovorem se nepodařilo obnovit.");
}

// The microphone went away with none to take its place: the call shows
// itself muted and tells the worker so, and the loss is said.
TEST(CallEvents, ALostMicrophoneWithNoneLeftMutesTheCallAndSaysSo) {
    EventWindow o;
    o.feed(call::event::Joined{7});
    o.feed(call_room({7, 9}));
    (void)main_window_harness::sent_commands(*o.commands);
    EXPECT_TRUE(o.feed(call::event::Notice{"Mikrofon byl odpojen a žádný jiný tu není"}));
    EXPECT_TRUE(o.feed(call::event::MicFailed{}));
    EXPECT_TRUE(o.call().muted) << "the mute button still shows the microphone on";
    const auto sent = main_window_harness::sent_commands(*o.commands);
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<call::command::Mic>(sent[0]));
    EXPECT_TRUE(std::get<call::command::Mic>(sent[0]).muted);
    EXPECT_EQ(o.s().calling.call_error, "Mikrofon byl odpojen a žádný jiný tu není");
}

TEST(CallEvents, OwnQuickReactionsFlyAndGoToTheOthers) {
    EventWindow o;
    for (const char* text : {"👍", "👍", "\u2764", "\u2764\uFE0F", "🦄"})
        o.edit([&](Sevo& s, gui::Context<Sevo>& cx) { incall::send_quick_reaction(s, text, cx); });
    const auto& flying = o.call().reactions;
    ASSERT_EQ(flying.size(), 3u);
    EXPECT_EQ(flying[0].id, 1u);
    EXPECT_EQ(flying[1].id, 2u);
    EXPECT_EQ(flying[2].emoji, "\u2764\uFE0F");
    EXPECT_EQ(flying[0].peer, incall::kLocalPeer);
    std::vector<std::string> sent;
    for (const auto& c : sent_commands(*o.commands))
        sent.push_back(std::get<call::command::React>(c).text);
    EXPECT_EQ(sent, (std::vector<std::string>{"👍", "👍", "\u2764\uFE0F"}));
}

TEST(CallEvents, TheOwnHandQueuesWithTheOthers) {
    EventWindow o;
    const call::event::PeerState raise9{9, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true};
    o.feed(raise9);
    o.edit([](Sevo& s, auto&) { incall::flip_switch(s, 3); });
    EXPECT_EQ(o.call().hands, (Ids{9, -1}));
    o.feed(raise9);
    EXPECT_EQ(o.call().hands, (Ids{-1, 9})) << "a repeated raise goes last";
    o.edit([](Sevo& s, auto&) { incall::flip_switch(s, 3); });
    EXPECT_EQ(o.call().hands, (Ids{9}));
    const auto sent = sent_commands(*o.commands);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(std::get<call::command::Hand>(sent[0]).raised);
    EXPECT_FALSE(std::get<call::command::Hand>(sent[1]).raised);
}

} // namespace
