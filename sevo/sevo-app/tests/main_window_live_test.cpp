// The main window's entity, continued: realtime events, the device workers,
// the find bar and the naming dialogs in the headless harness; and against
// the loopback team server with its real workers: the first requests, the
// realtime socket, a refused session and the end of the workers.
#include "main_window_harness.hpp"
#include "test_peer/rows.hpp"
#include "test_peer/deadline.hpp"
#include "devices_harness.hpp"
#include "sevo_app/ui/meeting/planning.hpp"
#include "sevo_app/ui/topbar/topbar.hpp"
#include "test_peer/server.hpp"
#include "test_peer/warnings.hpp"

#include <algorithm>
#include <atomic>

namespace {

using namespace main_window_harness;
using namespace sevo_app::ui;
using namespace sevo_app::ui;
using namespace std::chrono_literals;

// ---- realtime events ----

net::Msg message(std::int64_t id, std::int64_t author, std::string body) {
    net::Msg m;
    m.id = id;
    m.author = {author, author == 4 ? "Jana" : "Petr"};
    m.body = std::move(body);
    return m;
}

void live(Offline& o, net::Live event) {
    o.reply(net::Reply::Live{std::move(event)});
}

// One message shown in the open thread, the space's chat and a thread
// opened in a post list, once as a reply: every copy changes alike.
TEST(MainWindowLive, EventsChangeEveryLoadedCopy) {
    Offline o;
    o.me();
    net::Person petr;
    petr.id = 5;
    petr.name = "Petr";
    o.reply(net::Reply::People{{petr}, 1});
    o.edit([](Sevo& s, auto&) {
        s.nav.pane = {PaneKind::Space, 9};
        s.nav.thread = conversation(12, 9);
        s.nav.thread->messages = {message(120, 5, "a"), message(121, 4, "moje")};
        net::Chat chat;
        chat.space = 9;
        chat.messages = {message(121, 4, "moje"), message(122, 4, "smazaná")};
        chat.messages[1].deleted = true;
        s.nav.space_conversation = Sevo::SpaceConversation{9, std::nullopt, chat};
        net::Msg head = message(50, 5, "vlákno");
        head.tail = {message(120, 5, "a")};
        s.loaded.thread_cache[50] = {head};
        s.nav.editing_slot = ComposerSlot::Conversation;
        s.nav.editing_message = 121;
    });
    o.drain();
    auto copies = [&](std::int64_t id) {
        std::vector<net::Msg> out;
        const Sevo& s = o.s();
        for (const auto& m : s.nav.thread->messages)
            if (m.id == id)
                out.push_back(m);
        for (const auto& m : s.nav.space_conversation->chat->messages)
            if (m.id == id)
                out.push_back(m);
        for (const auto& r : s.loaded.thread_cache.at(50).front().tail)
            if (r.id == id)
                out.push_back(r);
        return out;
    };
    live(o, net::live::MessageEdited{120, "opraveno", 1700});
    ASSERT_EQ(copies(120).size(), 2u);
    for (const auto& m : copies(120)) {
        EXPECT_EQ(m.body, "opraveno");
        EXPECT_EQ(m.edited_at, 1700);
    }
    live(o, net::live::Reacted{120, "👍", {5, "Petr"}, true});
    live(o, net::live::Reacted{120, "👍", {4, "Jana"}, true});
    live(o, net::live::Reacted{120, "👍", {5, "Petr"}, false});
    live(o, net::live::Reacted{120, "🎉", {5, "Petr"}, false}); // nothing to take back
    live(o, net::live::Pinned{120, net::Who{5, "Petr"}});
    for (const auto& m : copies(120)) {
        ASSERT_EQ(m.reactions.size(), 1u);
        EXPECT_EQ(m.reactions[0].count, 1u);
        EXPECT_TRUE(m.reactions[0].mine);
        EXPECT_EQ(m.reactions[0].who, (net::Few<net::Who, 2>{{4, "Jana"}}));
        EXPECT_EQ(m.pinned_by(), (net::Who{5, "Petr"}));
    }
    live(o, net::live::Reacted{120, "👍", {4, "Jana"}, false});
    EXPECT_TRUE(copies(120).front().reactions.empty());

    // Read marks go on the user's own messages that still stand, by name.
    live(o, net::live::Seen{9, {7, "Adam"}});
    live(o, net::live::Seen{9, {5, "Petr"}});
    live(o, net::live::Seen{9, {5, "Petr"}});
    live(o, net::live::Seen{9, {4, "Jana"}}); // the user's own
    const auto& chat = *o.s().nav.space_conversation->chat;
    EXPECT_EQ(chat.seen_by, (std::vector<net::Who>{{7, "Adam"}, {5, "Petr"}}));
    EXPECT_EQ(chat.messages[0].seen(), (std::vector<net::Who>{{7, "Adam"}, {5, "Petr"}}));
    EXPECT_TRUE(chat.messages[1].seen().empty());

    // The message being edited goes: every copy says so and the edit ends.
    live(o, net::live::MessageDeleted{121});
    ASSERT_EQ(copies(121).size(), 2u);
    for (const auto& m : copies(121)) {
        EXPECT_TRUE(m.deleted);
        EXPECT_EQ(m.body, "zpráva byla smazána");
    }
    EXPECT_EQ(o.s().nav.editing_slot, ComposerSlot::None);

    // Status: "in-call" shows in the directory, not in the user's own key.
    live(o, net::live::StatusChanged{{4, "Jana"}, "in-call", "na poradě", std::nullopt});
    EXPECT_EQ(o.s().loaded.my_status, 6);
    EXPECT_EQ(o.s().loaded.me->settings.status, "busy");
    EXPECT_EQ(o.s().loaded.me->settings.note, "na poradě");
    live(o, net::live::StatusChanged{{5, "Petr"}, "away", "", std::string("2025-03-01")});
    EXPECT_EQ(o.s().loaded.people.at(1)[0].label, "Nepřítomno");
    EXPECT_EQ(o.s().loaded.people.at(1)[0].ooo, "2025-03-01");

    live(o, net::live::TopicChanged{9, "nové téma"});
    EXPECT_EQ(o.s().nav.thread->topic, "nové téma");
    net::Last last;
    last.text = "ahoj";
    live(o, net::live::ChatLast{9, last});
    EXPECT_EQ(o.s().find_space(9)->last, last);
    live(o, net::live::ThreadState{12, "waiting", net::Who{5, "Petr"}});
    EXPECT_EQ(o.s().nav.thread->state, "waiting");

    // A new view of a card: every copy shows it, and a click still waiting
    // on the old view no longer holds the new view's buttons.
    o.edit([](Sevo& s, auto& cx) {
        s.cards.pending["m120"] = {"approve", cx.app.now()};
        s.cards.pending["m121"] = {"approve", cx.app.now()};
    });
    live(o, net::live::ViewChanged{120, net::Screen{}});
    EXPECT_FALSE(o.s().cards.pending.count("m120"));
    EXPECT_TRUE(o.s().cards.pending.count("m121"));
    for (const auto& m : copies(120))
        EXPECT_TRUE(m.screen().has_value());
}

TEST(MainWindowLive, NewMessageArrivesOnceAndClearsItsWaitingCopy) {
    Offline o;
    o.me();
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        s.nav.thread = conversation(12, 9);
        s.nav.thread->waiting_on = net::Who{5, "Petr"};
        s.nav.thread->state = "waiting";
        s.loaded.typing.push_back({12, 5, "Petr", cx.app.now()});
        s.composing.unsent = {Unsent{1, 12, std::nullopt, "ahoj"},
                              Unsent{2, 12, std::nullopt, "ahoj"},
                              Unsent{3, std::nullopt, 9, "v chatu"}};
        s.composing.chat_threads[9] = 12;
    });
    o.drain();
    live(o, net::live::Message{12, 500, {4, "Jana"}, {}, "ahoj", 1700});
    live(o, net::live::Message{12, 501, {4, "Jana"}, {}, "v chatu", 1701});
    ASSERT_EQ(o.s().composing.unsent.size(), 1u);
    EXPECT_EQ(o.s().composing.unsent[0].local, 2);
    EXPECT_TRUE(o.s().loaded.typing.empty());
    EXPECT_EQ(o.s().nav.thread->state, "waiting"); // the user's own answer

    // A few events in a row each ask at once.
    auto queued = o.drain();
    EXPECT_EQ(o.count<R::MarkThreadSeen>(queued), 2u);
    EXPECT_EQ(o.count<R::LoadInbox>(queued), 2u);
    live(o, net::live::Message{12, 502, {5, "Petr"}, {4}, "zdravím", 1702});
    live(o, net::live::Message{12, 502, {5, "Petr"}, {4}, "zdravím", 1702}); // once only
    queued = o.drain();
    EXPECT_EQ(o.count<R::MarkThreadSeen>(queued), 1u);
    EXPECT_EQ(o.count<R::LoadInbox>(queued), 2u);
    // Past those, within the while they started, what the events ask waits
    // for its end, once however many ask it.
    live(o, net::live::ThreadState{12, "open", std::nullopt});
    live(o, net::live::ThreadState{12, "waiting", std::nullopt});
    EXPECT_EQ(o.count<R::LoadInbox>(o.drain()), 0u);
    o.t.advance_clock(1s);
    o.t.run_until_parked();
    EXPECT_EQ(o.count<R::LoadInbox>(o.drain()), 1u);
    // A flood goes on being held; a while with nothing asked ends the
    // holding, and the next events ask at once again.
    live(o, net::live::ThreadState{12, "open", std::nullopt});
    EXPECT_EQ(o.count<R::LoadInbox>(o.drain()), 0u);
    o.t.advance_clock(1s);
    o.t.run_until_parked();
    EXPECT_EQ(o.count<R::LoadInbox>(o.drain()), 1u);
    o.t.advance_clock(1s);
    o.t.run_until_parked();
    EXPECT_TRUE(o.drain().empty());
    live(o, net::live::ThreadState{12, "waiting", std::nullopt});
    EXPECT_EQ(o.count<R::LoadInbox>(o.drain()), 1u);
    live(o, net::live::ThreadState{12, "open", std::nullopt});
    EXPECT_EQ(o.count<R::LoadInbox>(o.drain()), 1u);
    const auto& msgs = o.s().nav.thread->messages;
    ASSERT_EQ(msgs.size(), 4u);
    EXPECT_TRUE(msgs.back().mentions_me);
    EXPECT_EQ(o.s().nav.thread->state, "open");
    EXPECT_FALSE(o.s().nav.thread->waiting_on);
}

// What each event asks for again depends on what is loaded.
TEST(MainWindowLive, ReloadsOnlyWhatIsLoaded) {
    struct Case {
        const char* name;
        net::Live event;
        std::function<void(Sevo&)> setup;
        std::vector<int> kinds; // request kinds, in order
    };
    const auto k = [](auto tag) { return int(net::Request::index_of<decltype(tag)>); };
    const std::vector<Case> cases = {
        {"tabs never loaded", net::live::TabsChanged{7}, {}, {}},
        {"tabs loaded", net::live::TabsChanged{7}, [](Sevo& s) { s.loaded.tabs[7] = {}; },
         {k(R::LoadTabs{})}},
        {"poll everywhere", net::live::PollChanged{12, 7},
         [](Sevo& s) {
             s.nav.pane = {PaneKind::Space, 7};
             s.nav.thread = conversation(12, 7);
             s.loaded.thread_cache[12] = {};
         },
         {k(R::LoadFeed{}), k(R::LoadThread{}), k(R::ReloadThread{})}},
        {"poll elsewhere", net::live::PollChanged{12, 7}, {}, {}},
        {"spaces on a team page", net::live::SpacesChanged{},
         [](Sevo& s) { s.nav.pane = {PaneKind::Team, 30}; },
         {k(R::LoadMe{}), k(R::LoadTeamMembers{}), k(R::LoadTeamChannels{}), k(R::LoadPeople{}),
          k(R::LoadTeamActivity{}), k(R::LoadDeletedChannels{})}},
        {"invitation", net::live::MeetingInvited{3, "Porada", 0, {5, "Petr"}},
         [](Sevo& s) { s.nav.pane = {PaneKind::Calls, 0}; },
         {k(R::LoadMeetings{}), k(R::LoadActivity{}), k(R::LoadCalls{})}},
        {"game of the shown space", net::live::GameChanged{9},
         [](Sevo& s) { s.nav.pane = {PaneKind::Space, 9}; }, {k(R::LoadChat{})}},
        {"call gone", net::live::CallChanged{12, std::nullopt},
         [](Sevo& s) { s.nav.thread = conversation(12, 7); },
         {k(R::LoadThread{}), k(R::LoadInbox{}), k(R::LoadActivity{})}},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Offline o;
        o.me();
        o.edit([&](Sevo& s, auto&) {
            s.nav.pane = {PaneKind::Inbox, 0};
            if (c.setup)
                c.setup(s);
        });
        o.drain();
        live(o, c.event);
        std::vector<int> kinds;
        for (const auto& r : o.drain())
            kinds.push_back(int(r.index()));
        EXPECT_EQ(kinds, c.kinds) << c.name;
    }
}

TEST(MainWindowLive, RingingEndsByTimeOutOrByTheCallsChange) {
    Offline o;
    o.me();
    net::Msg card = message(70, 5, "Hovor");
    card.more().call = net::CallTile{88, "video", "ringing", {5, "Petr"}};
    o.edit([&](Sevo& s, auto&) {
        s.nav.thread = conversation(12, 9);
        s.nav.thread->messages = {card};
    });
    live(o, net::live::CallRinging{12, 88, {5, "Petr"}, "audio", "u"});
    ASSERT_TRUE(o.s().pumps.ringing);
    EXPECT_EQ(o.s().pumps.ringing->caller, "Petr");
    o.t.advance_clock(30s);
    o.t.run_until_parked();
    EXPECT_TRUE(o.s().pumps.ringing);
    o.t.advance_clock(1s);
    o.t.run_until_parked();
    EXPECT_FALSE(o.s().pumps.ringing);

    // A later ring replaces the first; the call's end stops it and its card
    // in every message shows the end.
    live(o, net::live::CallRinging{12, 87, {5, "Petr"}, "video", "u"});
    o.t.advance_clock(20s);
    live(o, net::live::CallRinging{12, 88, {5, "Petr"}, "video", "u"});
    o.t.advance_clock(15s);
    o.t.run_until_parked();
    ASSERT_TRUE(o.s().pumps.ringing);
    EXPECT_EQ(o.s().pumps.ringing->call, 88);
    live(o, net::live::CallChanged{12, net::CallTile{88, "video", "missed", {5, "Petr"}}});
    EXPECT_FALSE(o.s().pumps.ringing);
    EXPECT_EQ((*o.s().nav.thread->messages[0].call()).state, "missed");
}

// A started call joins at once (audio without video) or, for a meeting,
// waits on the pre-join screen; a game seat to take opens the game.
TEST(MainWindowDispatch, CallsAndGamesGoToTheirViews) {
    Offline o;
    std::vector<std::pair<std::string, bool>> started;
    incall::set_call_worker([](sevo_app::call::WorkerArgs) {});
    o.edit([](Sevo& s, auto&) { s.nav.thread = conversation(12, 7); });
    o.drain();
    auto record = [&] {
        const auto& c = o.s().calling;
        if (c.call && c.call_link)
            started.emplace_back(*c.call_link, !c.call->camera_off);
    };
    o.reply(net::Reply::CallStarted{"http://c/a", 1, "audio", 12});
    record();
    o.reply(net::Reply::CallStarted{"http://c/v", 2, "video", 12});
    record();
    o.reply(net::Reply::CallStarted{"http://c/m", 3, "meeting", 12});
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) { incall::leave_call(s, cx); });
    EXPECT_EQ(started, (std::vector<std::pair<std::string, bool>>{{"http://c/a", false},
                                                                 {"http://c/v", true}}));
    {
        const auto& pre = o.s().calling.prejoin;
        ASSERT_TRUE(pre);
        EXPECT_EQ(pre->link, "http://c/m");
        EXPECT_TRUE(pre->video);
        EXPECT_EQ(pre->call, 3);
        EXPECT_EQ(pre->place, 12);
        // A place without a title of its own: the meeting is named as one.
        EXPECT_EQ(pre->title, "Schůzka");
    }
    // No loaded row carries the meeting's call, yet the call joined from
    // the screen is a meeting (not hosted by this user).
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) { EXPECT_TRUE(incall::join_prejoin(s, cx)); });
    EXPECT_TRUE(o.s().calling.call_is_meeting);
    EXPECT_FALSE(o.s().calling.call_host);
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) { incall::leave_call(s, cx); });
    incall::set_call_worker({});
    EXPECT_EQ(o.count<R::LoadThread>(o.drain()), 3u);

    struct Seat {
        const char* status;
        std::optional<std::uint8_t> seat;
        bool opens;
    };
    for (const Seat& c : std::vector<Seat>{{"invited", 1, true},
                                           {"playing", 2, true},
                                           {"invited", 2, false},
                                           {"playing", std::nullopt, false}}) {
        test_peer::take_warnings();
        net::GameCard game;
        game.status = c.status;
        game.seat = c.seat;
        o.reply(net::Reply::Game{game});
        // Only the games' own warning tells; other threads may warn meanwhile.
        const auto said = test_peer::take_warnings();
        EXPECT_EQ(std::any_of(said.begin(), said.end(),
                              [](const test_peer::Warning& w) { return w.target == "sevo::games"; }),
                  c.opens)
            << c.status;
    }
}

// The settings' device section runs the camera preview and the level
// meter; a new device choice restarts its worker, a failed one waits for
// another choice, and neither runs during a call or after the section closes.
TEST(MainWindowFrame, DeviceWorkersFollowTheDeviceSection) {
    devices_harness::IdleThreads idle;
    Offline o;
    auto frame = [&](auto change) {
        o.edit([&](Sevo& s, auto&) { change(s); });
        o.w->draw();
        o.t.run_until_parked();
    };
    frame([](Sevo& s) {
        s.nav.overlay = Overlay{OverlayKind::Settings, SettingsSubject{4}};
    });
    ASSERT_TRUE(o.s().pumps.preview.receiver && o.s().pumps.meter.receiver);
    const auto first_preview = o.s().pumps.preview.receiver;
    const auto first_stop = o.s().pumps.preview.stop;
    EXPECT_EQ(o.s().pumps.preview.run, 1u);
    const auto choose_camera = [&](const char* name) {
        o.edit([&](Sevo& s, gui::Context<Sevo>& cx) {
            devices::choose_device(s, devices::DeviceRow::Camera, std::string(name), cx);
        });
        o.w->draw();
        o.t.run_until_parked();
    };
    choose_camera("USB");
    EXPECT_EQ(o.s().pumps.preview.run, 2u);
    EXPECT_EQ(o.s().pumps.meter.run, 1u);
    EXPECT_TRUE(first_preview->closed());
    EXPECT_TRUE(first_stop->load());

    const auto failing = o.s().pumps.preview.receiver;
    failing->send(PreviewMsg{std::string("kamera se nespustila")});
    ASSERT_TRUE(o.t.run_until([&] { return o.s().pumps.preview.error.has_value(); }, test_peer::time_left()));
    frame([](Sevo&) {});
    EXPECT_EQ(o.s().pumps.preview.error, "kamera se nespustila");
    EXPECT_TRUE(failing->closed()) << "the failed run's pump would wait on its channel for good";
    EXPECT_EQ(o.s().pumps.preview.run, 2u) << "a failed camera is not tried again by itself";
    choose_camera("Jiná");
    EXPECT_EQ(o.s().pumps.preview.run, 3u);
    EXPECT_FALSE(o.s().pumps.preview.error);

    const auto meter = o.s().pumps.meter.receiver;
    frame([](Sevo& s) { s.nav.overlay.reset(); });
    EXPECT_FALSE(o.s().pumps.preview.receiver || o.s().pumps.meter.receiver);
    EXPECT_TRUE(meter->closed());

    frame([](Sevo& s) {
        s.calling.call.emplace();
        s.nav.overlay = Overlay{OverlayKind::Settings, SettingsSubject{4}};
    });
    EXPECT_FALSE(o.s().pumps.preview.receiver || o.s().pumps.meter.receiver);
}

// The incoming call's notice shows only while the window is behind others,
// and is taken back when the ring times out.
TEST(MainWindowLive, RingNoticeOnlyBehindOtherWindowsAndTakenBack) {
    if (!std::getenv("SEVO_IN_KEYRING"))
        GTEST_SKIP() << "needs the private session bus of scripts/with-keyring";
    notify_testing::MockDaemon daemon("actions");
    ASSERT_TRUE(daemon.up());
    const sevo_app::macos::HeldNotifications held;
    ASSERT_NE(sevo_app::macos::notification_center(), nullptr);
    Offline o;
    o.me();
    auto flush = [] { sevo_app::macos::notification_center()->flush(); };
    o.w->window().set_active(true);
    o.w->draw();
    live(o, net::live::CallRinging{12, 87, {5, "Petr"}, "audio", "u"});
    flush();
    EXPECT_TRUE(daemon.notify_calls().empty());
    o.w->window().set_active(false);
    o.w->draw();
    live(o, net::live::CallRinging{12, 88, {5, "Petr"}, "video", "u"});
    flush();
    ASSERT_TRUE(o.t.run_until([&] { return daemon.notify_calls().size() == 1; }, test_peer::time_left()));
    EXPECT_EQ(daemon.notify_calls()[0].summary, "Petr");
    EXPECT_EQ(daemon.notify_calls()[0].body, "Příchozí videohovor");
    o.t.advance_clock(31s);
    o.t.run_until_parked();
    flush();
    EXPECT_TRUE(o.t.run_until([&] { return daemon.close_calls().size() == 1; }, test_peer::time_left()));
    EXPECT_FALSE(o.s().pumps.ringing);
}

TEST(MainWindowLive, QuietHoursHoldWithinBothBounds) {
    struct Case {
        std::optional<std::int64_t> from, to;
        int minute; // local minute of the day
        bool quiet;
    };
    const std::vector<Case> cases = {
        {1320, 420, 23 * 60 + 30, true}, {1320, 420, 6 * 60 + 59, true},
        {1320, 420, 7 * 60, false},      {1320, 420, 12 * 60, false},
        {540, 600, 540, true},           {540, 600, 600, false},
        {600, 600, 600, false},          {1320, std::nullopt, 23 * 60 + 30, false},
    };
    const sevo_app::when::Zone zone{false, {1, 0, 0}};
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        net::Me me;
        me.quiet_from = c.from;
        me.quiet_to = c.to;
        const std::int64_t now = 86400 * 100 + c.minute * 60 - 3600; // local at +01:00
        EXPECT_EQ(in_quiet_hours(zone, me, now), c.quiet) << c.minute;
    }
}

// ---- the find bar, naming dialogs, settings and moved meetings ----

TEST(MainWindowFind, StepsWrapThroughTheLoadedHits) {
    Offline o;
    o.me();
    o.edit([](Sevo& s, auto&) {
        s.nav.pane = {PaneKind::Inbox, 0};
        s.nav.thread = conversation(12, 7);
        net::Msg first = message(1, 5, "Ahoj");
        first.tail = {message(2, 4, "AHOJ všem")};
        net::Msg gone = message(3, 5, "ahoj");
        gone.deleted = true;
        s.nav.thread->messages = {first, gone, message(4, 5, "nic"), message(5, 5, "ahoj zase")};
    });
    o.w->draw();
    o.w->dispatch(sevo_app::sevo::Find{});
    o.t.run_until_parked();
    ASSERT_TRUE(o.s().nav.find_open);
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) { s.set_field(FieldId::Find, " ahoj ", cx.app); });
    EXPECT_EQ(o.s().find_matches(o.t.app()), (std::vector<std::int64_t>{1, 2, 5}));
    EXPECT_EQ(o.s().nav.scroll_mark, 1);
    // The bar itself is the conversation view's; the steps come from the root.
    o.w->window().focus(o.s().nav.focus);
    o.w->draw();
    const std::vector<std::pair<bool, std::int64_t>> steps = {
        {true, 2}, {true, 5}, {true, 1}, {false, 5}, {false, 2}};
    for (const auto& [next, mark] : steps) {
        if (next)
            o.w->dispatch(sevo_app::sevo::FindNext{});
        else
            o.w->dispatch(sevo_app::sevo::FindPrev{});
        o.t.run_until_parked();
        EXPECT_EQ(o.s().nav.scroll_mark, mark);
    }
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) { s.set_field(FieldId::Find, "nenajde", cx.app); });
    EXPECT_FALSE(o.s().nav.scroll_mark);
}

TEST(MainWindowActions, NamingModesEndAsTheyShouldAndSendTheTitleAsTyped) {
    struct Case {
        std::function<void(Sevo&)> open;
        int kind;
        bool blank_ends; // a blank name ends the mode without a request
    };
    const auto k = [](auto tag) { return int(net::Request::index_of<decltype(tag)>); };
    const auto open_modes = [](const Sevo& s) {
        return int(bool(s.view_state.new_channel_for)) + int(bool(s.view_state.new_team_in)) +
               int(bool(s.view_state.rename_team)) + int(bool(s.view_state.title_form_for));
    };
    const std::vector<Case> cases = {
        {[](Sevo& s) { s.view_state.new_channel_for = 30; }, k(R::CreateChannel{}), true},
        {[](Sevo& s) { s.view_state.new_team_in = 1; }, k(R::CreateTeam{}), true},
        {[](Sevo& s) { s.view_state.rename_team = 30; }, k(R::RenameTeam{}), true},
        {[](Sevo& s) {
             if (s.nav.pane.kind != PaneKind::Space)
                 s.open_space(500, nullptr);
             s.nav.new_post_open = true; // the composer is drawn
             s.view_state.title_form_for = 500;
         },
         k(R::CreateThread{}), false},
        // Several modes at once: the rename goes first, then the new team,
        // then the new channel.
        {[](Sevo& s) {
             s.view_state.new_channel_for = 30;
             s.view_state.new_team_in = 1;
             s.view_state.rename_team = 30;
         },
         k(R::RenameTeam{}), true},
        {[](Sevo& s) {
             s.view_state.new_channel_for = 30;
             s.view_state.new_team_in = 1;
         },
         k(R::CreateTeam{}), true},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        Offline o;
        o.me();
        o.edit([&](Sevo& s, gui::Context<Sevo>& cx) {
            c.open(s);
            s.set_field(FieldId::Title, "   ", cx.app);
        });
        const int before = open_modes(o.s());
        o.w->draw();
        o.drain();
        o.w->dispatch(sevo_app::sevo::StartThread{});
        o.t.run_until_parked();
        EXPECT_TRUE(o.drain().empty()) << "a blank name makes nothing";
        EXPECT_EQ(open_modes(o.s()), before - int(c.blank_ends));
        o.edit([&](Sevo& s, gui::Context<Sevo>& cx) {
            c.open(s);
            s.set_field(FieldId::Title, "  Nový  ", cx.app);
        });
        o.w->draw();
        o.w->dispatch(sevo_app::sevo::StartThread{});
        o.t.run_until_parked();
        auto queued = o.drain();
        ASSERT_EQ(queued.size(), 1u);
        EXPECT_EQ(int(queued[0].index()), c.kind);
        if (auto* t = queued[0].as<R::CreateThread>()) {
            EXPECT_EQ(t->title, "  Nový  ");
            EXPECT_TRUE(o.w->window().is_focused(
                o.s().composer_focus(ComposerSlot::Thread, o.t.app())));
        }
        if (auto* t = queued[0].as<R::CreateChannel>()) {
            EXPECT_EQ(t->name, "  Nový  ");
        }
        if (auto* t = queued[0].as<R::RenameTeam>()) {
            EXPECT_EQ(t->name, "  Nový  ");
        }
        EXPECT_EQ(open_modes(o.s()), before - 1);
        EXPECT_EQ(o.s().field_text(FieldId::Title, o.t.app()), "");
    }
    // Settings open at the section asked for (Ctrl+, waits for their view).
    Offline o;
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) { s.open_settings(2, cx); });
    ASSERT_TRUE(o.s().nav.overlay);
    EXPECT_EQ(o.s().nav.overlay->kind, OverlayKind::Settings);
    EXPECT_EQ(o.s().nav.overlay->settings_section(), 2);
}

TEST(MainWindowNavigation, MovedEntriesSaveByTheirKind) {
    Offline o;
    o.me();
    net::Occurrence mine;
    mine.meeting = 40;
    mine.occurrence = 2;
    mine.title = "Porada";
    mine.start = 1700000000;
    mine.end = 1700003600;
    mine.mine = true;
    mine.invitees = {{5, "Petr", "", ""}, {std::nullopt, "", "host@example.cz", ""}};
    net::Occurrence theirs = mine;
    theirs.meeting = 41;
    theirs.mine = false;
    o.reply(net::Reply::Meetings{{mine, theirs}});
    o.drain();
    namespace meeting = sevo_app::ui::meeting;
    o.edit([](Sevo& s, auto&) {
        s.save_meeting(5, 1700007200);                              // a booking
        s.save_meeting(meeting::occurrence_key(40, 0), 1700007200); // the user's, an hour long
        s.save_meeting(meeting::occurrence_key(41, 0), 1700007200); // not the user's to move
        s.save_meeting(meeting::occurrence_key(40, 1), 1700007200); // no such entry
    });
    auto queued = o.drain();
    ASSERT_EQ(queued.size(), 2u);
    const auto* booking = queued[0].as<R::MoveBooking>();
    ASSERT_TRUE(booking);
    EXPECT_EQ(booking->booking, 5);
    EXPECT_EQ(booking->start, "2023-11-15T00:13:20Z");
    const auto* update = queued[1].as<R::UpdateMeeting>();
    ASSERT_TRUE(update);
    EXPECT_EQ(update->meeting, 40);
    EXPECT_EQ(update->body.find("start")->as_number()->i64(), 1700007200);
    EXPECT_EQ(update->body.find("end")->as_number()->i64(), 1700010800);
    EXPECT_EQ(*update->body.find("title")->as_string(), "Porada");
    EXPECT_EQ(update->body.find("emails")->as_array()->size(), 1u);

    // A start the system's rules give no offset for takes the offset read at
    // start, as the planner's send does.
    o.edit([](Sevo& s, auto&) {
        s.local.utc_offset = sevo_app::when::Offset::of(3 * 3600);
        s.save_meeting(meeting::occurrence_key(40, 0), sevo_app::when::MAX_TIME + 1);
    });
    queued = o.drain();
    ASSERT_EQ(queued.size(), 1u);
    ASSERT_TRUE(queued[0].as<R::UpdateMeeting>());
    EXPECT_EQ(queued[0].as<R::UpdateMeeting>()->body.find("tz_offset")->as_number()->i64(), 180);
}

// ---- against the loopback team server, with the real workers ----

struct Online {
    test_peer::TempDir config;
    test_peer::EnvGuard env;
    test_team::TeamServer server;
    gui::TestApp t;
    std::optional<gui::TestWindow> w;
    gui::WindowId id = 0;
    std::string ticket;

    static test_team::Options options() {
        test_team::Options o;
        o.domains = kDomainsJson;
        return o;
    }
    Online() : server(options()) {
        env.unset("APPDATA");
        env.set("XDG_CONFIG_HOME", config.path().string());
        env.set("TZ", "XYZ+03:30");
        tzset();
        kit::init(t.app());
        sevo_app::register_actions(t.app());
        sevo_app::keymap::bind(t.app());
        test_peer::take_warnings();
        ticket = server.issue_ticket();
        open_main_window(t.app(), server.base_url(), {ticket, server.options().account.name},
                         std::nullopt);
        id = *remembered_main_window();
        w.emplace(t, id);
        w->window().set_inspecting(true);
        w->window().set_active(true);
        t.run_until_parked();
    }
    ~Online() {
        env.unset("TZ");
        tzset();
        test_peer::take_warnings();
    }
    gui::Entity<Sevo> entity() {
        return *std::static_pointer_cast<gui::Entity<Sevo>>(w->window().root_holder());
    }
    const Sevo& s() { return entity().read(t.app()); }
    std::size_t asked(const std::string& path) { return server.requests_to(path).size(); }
};

TEST(MainWindowOnline, FirstRequestsInOrderThenTheSessionStarts) {
    Online o;
    ASSERT_TRUE(o.t.run_until(
        [&] { return o.s().loaded.started && o.asked("/api/spaces/7/feed") > 0; }, test_peer::time_left()));
    std::vector<std::string> paths;
    for (const auto& r : o.server.requests())
        if (r.path != "/ws")
            paths.push_back(r.path);
    ASSERT_GE(paths.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(paths.begin(), paths.begin() + 7),
              (std::vector<std::string>{"/api/me", "/api/inbox", "/api/activity", "/api/agenda",
                                        "/api/meetings", "/api/weather", "/api/clock"}));
    EXPECT_NE(o.server.requests_to("/api/clock").at(0).body.find("-210"), std::string::npos);
    EXPECT_EQ(o.s().nav.pane, (Pane{PaneKind::Space, 7}));
    EXPECT_EQ(o.t.app().window(o.id)->title(), "Jana Nováková | sevo");

    // Ctrl+R reaches the server.
    const auto before = o.asked("/api/me");
    o.w->keystrokes("ctrl-r");
    ASSERT_TRUE(o.t.run_until([&] { return o.asked("/api/me") > before; }, test_peer::time_left()));
}

TEST(MainWindowOnline, RealtimeSocketCarriesTypingAndEvents) {
    Online o;
    ASSERT_TRUE(o.t.run_until([&] { return o.s().loaded.connected && o.s().loaded.started; }, test_peer::time_left()));
    o.entity().update(o.t.app(), [](Sevo& s, gui::Context<Sevo>&) {
        s.nav.thread = conversation(42, 7);
        type_into(s, ComposerSlot::Conversation, "a");
    });
    ASSERT_TRUE(o.t.run_until([&] { return !o.server.live_texts().empty(); }, test_peer::time_left()));
    EXPECT_EQ(o.server.live_texts()[0], R"({"t":"typing","thread":42})");
    o.server.push_live(R"({"t":"presence","who":{"id":5,"name":"Petr"},"online":true})");
    EXPECT_TRUE(o.t.run_until([&] { return o.s().loaded.presence.count(5) == 1; }, test_peer::time_left()));
}

// A hostile server floods the realtime socket with alerting messages for
// the open thread while the window is behind others: every message reaches
// the thread, and the flood costs two alerts at once and one for the
// newest at the end of the while (each the attention notice and the
// message's own), and a few reloads of each kind at once
// and one at the end of its while, not one of each per message.
TEST(MainWindowOnline, AFloodOfMessagesCostsAFewNoticesAndReloads) {
    if (!std::getenv("SEVO_IN_KEYRING"))
        GTEST_SKIP() << "needs the private session bus of scripts/with-keyring";
    NoticeService service("actions inline-reply body");
    ASSERT_NE(service.centre, nullptr);
    Online o;
    ASSERT_TRUE(o.t.run_until(
        [&] { return o.s().loaded.connected && o.s().loaded.started && o.s().loaded.me; }, test_peer::time_left()));
    o.entity().update(o.t.app(), [](Sevo& s, gui::Context<Sevo>&) {
        s.nav.pane = {PaneKind::Inbox, 0};
        s.nav.thread = conversation(42, 7);
    });
    o.w->window().set_active(false);
    // What the start asked for is answered before the flood.
    o.t.run_until([] { return false; }, 500ms);
    const std::size_t inbox = o.asked("/api/inbox"), activity = o.asked("/api/activity"),
                      seen = o.asked("/api/threads/42/seen");
    const std::size_t notices = service.daemon.notify_calls().size();

    constexpr int kFlood = 2000;
    for (int i = 0; i < kFlood; ++i)
        o.server.push_live(R"({"t":"message","thread":42,"id":)" + std::to_string(10000 + i) +
                           R"(,"author":{"id":5,"name":"Petr"},"body":"zpráva )" + std::to_string(i) +
                           R"(","at":1700000000,"notify":"interrupt"})");
    ASSERT_TRUE(o.t.run_until([&] { return o.s().nav.thread->messages.size() == kFlood + 1; }, test_peer::time_left()))
        << o.s().nav.thread->messages.size();
    o.t.run_until([] { return false; }, 500ms);
    // The first few messages ask and alert at once (the client may merge
    // reloads that are still on their way), the rest of the flood waits.
    const std::size_t inbox_at_once = o.asked("/api/inbox") - inbox, seen_at_once = o.asked("/api/threads/42/seen") - seen;
    EXPECT_GE(inbox_at_once, 1u);
    EXPECT_LE(inbox_at_once, 4u);
    EXPECT_GE(o.asked("/api/activity") - activity, 1u);
    EXPECT_LE(o.asked("/api/activity") - activity, 4u);
    EXPECT_GE(seen_at_once, 1u);
    EXPECT_LE(seen_at_once, 4u);
    service.centre->flush();
    EXPECT_EQ(service.daemon.notify_calls().size() - notices, 4u);

    // The ends of the whiles: the reloads once more, the newest notice.
    o.t.advance_clock(1s);
    o.t.advance_clock(2s);
    ASSERT_TRUE(o.t.run_until([&] { return o.asked("/api/inbox") - inbox == inbox_at_once + 1; }, test_peer::time_left()));
    ASSERT_TRUE(o.t.run_until([&] {
        service.centre->flush();
        return service.daemon.notify_calls().size() - notices == 6;
    }, test_peer::time_left()));
    const auto newest = service.daemon.notify_calls().back();
    EXPECT_NE(newest.body.find("zpráva " + std::to_string(kFlood - 1)), std::string::npos) << newest.body;
    o.t.advance_clock(5s);
    o.t.run_until([] { return false; }, 500ms);
    service.centre->flush();
    EXPECT_EQ(o.asked("/api/inbox") - inbox, inbox_at_once + 1);
    EXPECT_EQ(o.asked("/api/threads/42/seen") - seen, seen_at_once + 1);
    EXPECT_EQ(service.daemon.notify_calls().size() - notices, 6u);
    test_peer::take_warnings();
}

TEST(MainWindowOnline, RefusedSessionForgetsTheTicketAndSignsInAgain) {
    Online o;
    ASSERT_TRUE(o.t.run_until([&] { return o.s().loaded.started; }, test_peer::time_left()));
    soubory::sign_in::save("sevo", o.server.base_url(), {o.ticket, "Jana Nováková"});
    ASSERT_TRUE(core_clients::native::load("sevo", o.server.base_url()));
    o.server.revoke(o.ticket);
    o.w->keystrokes("ctrl-r");
    ASSERT_TRUE(o.t.run_until([&] { return o.t.app().window(o.id) == nullptr; }, test_peer::time_left()));
    EXPECT_FALSE(core_clients::native::load("sevo", o.server.base_url()));
    ASSERT_EQ(o.t.app().windows().size(), 1u); // the sign-in window
    test_peer::take_warnings();
}

TEST(MainWindowOnline, QuittingStoresTheWindowPreferences) {
    Online o;
    o.entity().update(o.t.app(), [](Sevo& s, gui::Context<Sevo>&) {
        s.nav.pane = {PaneKind::Space, 7};
        s.local.compact = true;
        s.local.calendar_view = CalendarView::Month;
    });
    o.t.app().quit();
    auto stored = read_prefs("Jana Nováková");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->space, 7);
    EXPECT_TRUE(stored->compact);
    EXPECT_EQ(stored->calendar, 1);
    EXPECT_EQ(stored->zoom, 100u);
    EXPECT_GE(stored->w, 400);
}

// The user's record answered too deep, then too big: each failure's reason
// stays on screen while the window has no user,
// and the record is asked for again after 5 s, then after 10 s.
TEST(MainWindowOnline, AFailedUserLoadIsShownAndAskedForAgain) {
    test_peer::Server server;
    std::atomic<int> asked{0};
    server.on("GET", "/api/me", [&](const test_peer::Request&) {
        switch (asked++) {
        case 0: return test_peer::Response::json(200, std::string(100'000, '['));
        case 1: return test_peer::Response::json(200, "[" + std::string(11 << 20, ' ') + "]");
        default: return test_peer::Response::json(200, R"({"id":4,"domains":[]})");
        }
    });
    RailWindow w(server.base_url());
    // The banner once the other requests' errors (nobody answers them) are gone.
    auto shown = [&] {
        w.edit([](Sevo& s, auto&) { s.loaded.error_text.clear(); });
        auto banner = sevo_app::ui::topbar::banner_text(w.s());
        return banner ? banner->text : std::string();
    };
    auto failure = [&] { return w.s().loaded.user_load_failure.value_or("(none)"); };
    ASSERT_TRUE(w.t.run_until([&] { return w.s().loaded.user_load_failure.has_value(); }, test_peer::time_left()));
    EXPECT_EQ(shown().rfind("nečitelná odpověď", 0), 0u) << shown();
    w.t.advance_clock(4900ms);
    w.t.run_until_parked();
    EXPECT_EQ(asked.load(), 1);
    EXPECT_EQ(shown(), failure());
    w.t.advance_clock(200ms);
    ASSERT_TRUE(w.t.run_until([&] { return asked.load() == 2 && w.s().loaded.user_load_wait == 10s; }, test_peer::time_left()));
    EXPECT_EQ(shown(), failure());
    w.t.advance_clock(9800ms);
    w.t.run_until_parked();
    EXPECT_EQ(asked.load(), 2);
    w.t.advance_clock(400ms);
    ASSERT_TRUE(w.t.run_until([&] { return w.s().loaded.me.has_value(); }, test_peer::time_left()));
    EXPECT_FALSE(w.s().loaded.user_load_failure);
    EXPECT_EQ(w.s().loaded.user_load_wait, 0s);
    w.t.advance_clock(120s);
    w.t.run_until_parked();
    EXPECT_EQ(asked.load(), 3);
    test_peer::take_warnings();
}

TEST(MainWindowOnline, ClosingTheWindowEndsBothWorkers) {
    Online o;
    ASSERT_TRUE(
        o.t.run_until([&] { return o.s().loaded.connected && o.server.live_sockets() == 1; }, test_peer::time_left()));
    auto requests = o.s().session.requests;
    auto replies = o.s().session.replies;
    auto live = o.s().session.live_commands;
    o.t.app().close_window(o.id);
    o.t.run_until_parked();
    EXPECT_TRUE(requests->closed());
    EXPECT_TRUE(replies->closed());
    EXPECT_TRUE(live->closed());
    // The realtime worker lets its connection go.
    EXPECT_TRUE(o.t.run_until([&] { return o.server.live_sockets() == 0; }, test_peer::time_left()));
}

} // namespace

// Custom emoji are fetched at the address the views look them up by.
TEST(MainWindowDispatch, EmojiPicturesAreFetchedAtTheirDrawnAddress) {
    Offline o;
    net::Me me = sample_me();
    me.domains[0].emoji = {{"kapr", 90}};
    o.reply(net::Reply::Me{me});
    const auto drawn = o.s().custom_emoji(1).at("kapr");
    bool asked = false;
    for (const auto& r : o.drain())
        if (const auto* p = r.as<R::FetchPicture>())
            asked = asked || p->url == drawn;
    EXPECT_TRUE(asked) << drawn;
}
