// A call from the main window's side, with a stand-in worker that keeps
// the call's two channels for the test: the start (presence, ticket, stage
// window, generation), the worker's reports applied to the call they belong
// to, the leave, the title, and the ways in (the ringing call's answer, the
// server's started call, the keys).
#include "main_window_harness.hpp"
#include "call_workers.hpp"
#include "test_peer/rows.hpp"
#include "test_peer/deadline.hpp"

#include "sevo_app/call/media.hpp"
#include "sevo_app/ui/incall/call.hpp"
#include "sevo_app/ui/incall/incall.hpp"
#include "sevo_app/ui/incall/strip.hpp"
#include "sevo_app/ui/shared/style.hpp"

namespace {

using namespace main_window_harness;
using namespace sevo_app::ui;
namespace call = sevo_app::call;

using call_workers::Workers;

// Fixture for most tests below. Workers are numbered in the order they started, counting from 0,
// so the second start() of a test is worker 1. A start runs its worker on another thread, which is
// why tests wait for it before they read its arguments or channels.
struct CallWindow : Offline {
    Workers workers;
    // Unpacks the test's short form into start_call's arguments. The id counts only with kind 1:
    // start(link, true, 1, 42, 12) is server call 42 in conversation 12, while kind 0 passes no
    // call id, whatever id says. A missing thread becomes the pair false, 0.
    void start(const std::string& link, bool video, std::uint64_t kind, std::int64_t id,
               std::optional<std::int64_t> thread = std::nullopt) {
        edit([&](Sevo& s, gui::Context<Sevo>& cx) {
            incall::start_call(s, link, video, false, kind == 1 ? std::optional(id) : std::nullopt,
                               thread.has_value(), thread.value_or(0), cx);
        });
    }
    // Waits until the worker thread of start `i` has run.
    void await_worker(std::size_t i) {
        // count() has to exceed i because indexes start at 0: worker 0 is there once the count is
        // 1. The wait is bounded by the test's remaining time. ASSERT_TRUE needs a void function
        // and returns from this one alone.
        ASSERT_TRUE(t.run_until([&] { return workers.count() > i; }, test_peer::time_left()));
    }
    // A report of start `i`'s worker, as it sends them, and its effect.
    void report(std::size_t i, call::Event e) {
        // The event goes through the worker's own channel, not straight into the state. Running
        // until parked lets the window's side take it, so a caller can check the effect on its
        // next line.
        workers.at(i).events->send(std::move(e));
        t.run_until_parked();
    }
    // Returns the presence reports queued since the last drain, in order, as (call, here).
    // Draining empties the queue, so requests of other kinds are dropped too. A test that needs
    // both must drain once and count in the result, and a test that wants a clean start calls this
    // and ignores the answer.
    std::vector<std::pair<std::int64_t, bool>> presence() {
        std::vector<std::pair<std::int64_t, bool>> out;
        for (const auto& r : drain())
            if (const auto* p = r.as<R::SetCallPresence>())
                out.emplace_back(p->call, p->here);
        return out;
    }
    // Needs a running call, since the optional is dereferenced unchecked. The reference points
    // into the state, so fetch it anew after a start or a leave.
    const incall::ActiveCall& call() { return *s().calling.call; }
};

using Presence = std::vector<std::pair<std::int64_t, bool>>;
using Ids = std::vector<std::int64_t>;

// Tells a leave by the variant's alternative; the command carries nothing else that these tests
// look at.
bool is_leave(const call::Command& c) { return std::holds_alternative<call::command::Leave>(c); }

// Three starts in a row: one with its own conversation, one that falls back to the open
// conversation, one with neither. Each replaces the call before it, so the later steps also check
// what a start does to a running call.
TEST(CallStart, AValidLinkMakesTheCallReportsPresenceAndOpensTheStage) {
    CallWindow o;
    // Counted before the start, so the check is for one window more, however many the harness
    // opened.
    const std::size_t windows = o.t.app().windows().size();
    // Set to true first, so that false after the start shows the start itself cleared it.
    o.edit([](Sevo& s, auto&) { s.calling.stage_expanded = true; });
    o.start("https://hovory.example/ab12?x=1", true, 1, 42, 12);
    EXPECT_FALSE(o.s().calling.stage_expanded) << "the stage has a window of its own";
    ASSERT_TRUE(o.s().calling.call);
    EXPECT_FALSE(o.call().camera_off);
    EXPECT_FALSE(o.call().muted);
    EXPECT_FALSE(o.call().me);
    // The generation goes up by one with each call made: 1 here, 2 after the next start.
    EXPECT_EQ(o.s().calling.call_generation, 1u);
    EXPECT_EQ(o.s().calling.call_link, "https://hovory.example/ab12?x=1");
    EXPECT_EQ(o.presence(), (Presence{{42, true}}));
    ASSERT_TRUE(o.s().calling.stage_window);
    EXPECT_EQ(o.t.app().windows().size(), windows + 1);

    // The arguments are recorded by the worker's thread, so they can be read only after this wait.
    o.await_worker(0);
    {
        const call::WorkerArgs& args = o.workers.at(0);
        // The worker's address is derived from the link: https becomes wss, "/ws" goes in front of
        // the path, and the query stays. The plain http link further down becomes ws in the same
        // way.
        EXPECT_EQ(args.url, "wss://hovory.example/ws/ab12?x=1");
        EXPECT_EQ(args.name, "Jana Nováková");
        ASSERT_TRUE(args.ticket);
        EXPECT_EQ(args.ticket->thread, 12);
        EXPECT_EQ(args.ticket->server, o.s().session.server);
        EXPECT_TRUE(args.video);
        EXPECT_FALSE(args.mic_muted);
    }

    // Another call, of no server call, from an open conversation: the first
    // is left before anything else, its presence taken back; the ticket is
    // the open conversation's.
    o.edit([](Sevo& s, auto&) { s.nav.thread = conversation(77, 9); });
    // Kind 0 gives no server call and no thread is passed, so the ticket has to come from the
    // conversation opened above, 77. With video false the call starts with its camera off.
    o.start("http://127.0.0.1:9/pokoj", false, 0, 0);
    // One report, not two: call 42 is taken back, and the new call has no server id to report.
    EXPECT_EQ(o.presence(), (Presence{{42, false}}));
    EXPECT_TRUE(o.call().camera_off);
    EXPECT_EQ(o.s().calling.call_generation, 2u);
    EXPECT_FALSE(o.s().calling.call_presence);
    // Worker 0 has heard one command in its whole life, the leave caused by the second start.
    const auto first = o.workers.commands(0);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(is_leave(first[0]));
    o.await_worker(1);
    EXPECT_EQ(o.workers.at(1).url, "ws://127.0.0.1:9/ws/pokoj");
    ASSERT_TRUE(o.workers.at(1).ticket);
    EXPECT_EQ(o.workers.at(1).ticket->thread, 77);
    EXPECT_TRUE(o.s().calling.stage_window) << "one stage window for the calls";
    // Still one more than at the beginning: the second call did not add another window.
    EXPECT_EQ(o.t.app().windows().size(), windows + 1);

    // Without either, no ticket.
    o.edit([](Sevo& s, auto&) { s.nav.thread.reset(); });
    o.start("http://127.0.0.1:9/jiny", true, 0, 0);
    o.await_worker(2);
    EXPECT_FALSE(o.workers.at(2).ticket);
}

// A bad link is found out late in the start, after the old call has gone. So a failed start still
// ends the running call, and what remains is the error text with neither a call nor a stage
// window.
TEST(CallStart, ALinkThatNamesNoRoomLeavesOnlyTheErrorLine) {
    CallWindow o;
    o.start("https://h/r", true, 1, 5);
    o.await_worker(0);
    (void)o.presence();
    // The running call is left and the new place's presence reported before
    // the link is looked at.
    o.start("ftp://h/r", true, 1, 6);
    // The order matters here: call 5 is taken back before call 6 is announced, and both happen
    // although the link is then refused.
    EXPECT_EQ(o.presence(), (Presence{{5, false}, {6, true}}));
    EXPECT_TRUE(is_leave(o.workers.commands(0).at(0)));
    EXPECT_FALSE(o.s().calling.call);
    EXPECT_FALSE(o.s().calling.stage_window);
    EXPECT_EQ(o.s().calling.call_error, "tenhle odkaz nevypadá jako místnost");

    // One link for each way to fail: a scheme in capitals, no scheme, a host with no room, a
    // scheme that is neither http nor https, and nothing at all.
    for (const char* link : {"HTTPS://h/r", "h/r", "https://h", "wss://h/r", ""}) {
        // Cleared before each link, or the message left by the one before would satisfy the check.
        o.edit([](Sevo& s, auto&) { s.calling.call_error.clear(); });
        o.start(link, true, 0, 0);
        EXPECT_EQ(o.s().calling.call_error, "tenhle odkaz nevypadá jako místnost") << link;
        EXPECT_FALSE(o.s().calling.call) << link;
    }
    // An empty host is a room all the same.
    o.start("http:///r", true, 0, 0);
    // Three slashes leave the host empty and the room "r", which is enough to make a call; the
    // worker's address then has an empty host as well.
    EXPECT_TRUE(o.s().calling.call);
    o.await_worker(1);
    // Two workers for eight starts: the first link and this one. The six refused links never got
    // as far as a worker.
    EXPECT_EQ(o.workers.count(), 2u);
    EXPECT_EQ(o.workers.at(1).url, "ws:///ws/r");
}

// Feeds one worker's reports in sequence and checks the state after each group. The steps build on
// each other: peers 3 and 9 keep their flags and frames from one block to the next.
TEST(CallEvents, ReportsChangeTheCallTheyBelongTo) {
    CallWindow o;
    o.start("https://h/r", true, 0, 0);
    o.await_worker(0);
    o.report(0, call::event::Joined{7});
    EXPECT_EQ(o.call().me, 7);
    o.report(0, call::event::Peers{{{7, "Jana", std::nullopt}, {9, "Petr", "12"}}});
    ASSERT_EQ(o.call().peers.size(), 2u);
    // The event lists the peer's number first and CallPeer lists it last, so {9, "Petr", "12"} is
    // stored as {"Petr", "12", 9}.
    EXPECT_EQ(o.call().peers[1], (incall::CallPeer{"Petr", "12", 9}));
    o.report(0, call::event::Notice{"server je pryč"});
    EXPECT_EQ(o.s().calling.call_error, "server je pryč");

    // A peer's state changes only what it carries; hands keep their order.
    o.report(0, call::event::PeerState{9, std::nullopt, false, std::nullopt, std::nullopt, true});
    o.report(0, call::event::PeerState{3, "👍", std::nullopt, false, std::nullopt, true});
    o.report(0, call::event::PeerState{9, "🦄", true, std::nullopt, true, std::nullopt});
    // The event's third and fourth values are stored inverted in the first two flags; the last two
    // are stored as sent. For peer 9 the third value came as false and then true, so the first
    // flag ends false. The hand raised by the first report survives the second, which does not
    // mention it.
    EXPECT_EQ(o.call().flags.at(9), (incall::PeerFlags{false, false, true, true}));
    EXPECT_EQ(o.call().flags.at(3), (incall::PeerFlags{false, true, false, true}));
    // Hands stand in the order they went up. Peer 9's second report says nothing about its hand,
    // so it keeps its place ahead of 3.
    EXPECT_EQ(o.call().hands, (std::vector<std::int64_t>{9, 3}));
    // Lowering the hand takes 9 out of the list, and raising it again puts it at the end, behind
    // 3.
    o.report(0, call::event::PeerState{9, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false});
    o.report(0, call::event::PeerState{9, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true});
    EXPECT_EQ(o.call().hands, (std::vector<std::int64_t>{3, 9}));
    // Two reports carried an emoji, but the unicorn from peer 9 left no reaction behind.
    ASSERT_EQ(o.call().reactions.size(), 1u) << "only a quick reaction floats";
    EXPECT_EQ(o.call().reactions[0].emoji, "👍");
    EXPECT_EQ(o.call().reactions[0].peer, 3);
    // Reaction ids count from 1, and the refused emoji did not use one up.
    EXPECT_EQ(o.call().reactions[0].id, 1u);

    // The engine's own peer (2^64-1) is -1 here; every picture is kept, and
    // one whose bytes do not cover its size makes no image.
    o.report(0, call::event::Level{call::kLocalPeer, 0.5f});
    o.report(0, call::event::Quality{{{9, 2}}});
    // Four bytes a pixel: a 2 by 2 picture needs 16 bytes, which this frame has exactly. The next
    // one has 5.
    o.report(0, call::event::Frame{std::vector<std::uint8_t>(2 * 2 * 4, 7), call::kLocalPeer, 2, 2});
    o.report(0, call::event::Frame{std::vector<std::uint8_t>(5, 7), 9, 2, 2});
    // The first level moves half the way up from 0, so 0.5 is stored as 0.25. Both are exact in
    // binary, so plain equality works.
    EXPECT_EQ(o.call().voices.at(-1).level, 0.25f) << "smoothed from silence";
    EXPECT_EQ(o.call().links.at(9), 2);
    ASSERT_TRUE(o.s().calling.frames.count(-1));
    EXPECT_EQ(o.s().calling.frames.at(-1).width, 2u);
    // Asks for a peer's picture as an image. A null result means the stored frame could not be
    // made into one, which is a different thing from having no frame.
    const auto image = [&](std::int64_t peer) {
        std::shared_ptr<const gui::ImageData> out;
        o.edit([&](Sevo& s, auto&) { out = sevo_app::ui::incall::frame_image(s, peer); });
        return out;
    };
    // The short frame is stored all the same; it is refused when the image is made, not when the
    // report arrives.
    EXPECT_TRUE(o.s().calling.frames.count(9));
    EXPECT_FALSE(image(9));
    // Bytes beyond the size, and a picture larger than 4K, are pictures too.
    o.report(0, call::event::Frame{std::vector<std::uint8_t>(2 * 2 * 4 + 3, 7), 9, 2, 2});
    // 19 bytes where 16 are needed: the extra three do no harm. The good frame also replaces the
    // short one, so peer 9 now has an image.
    EXPECT_TRUE(image(9));
    o.report(0, call::event::Frame{std::vector<std::uint8_t>(4096u * 2160u * 4u, 7), 9, 4096, 2160});
    ASSERT_TRUE(image(9));
    EXPECT_EQ(image(9)->width, 4096u);

    // Guests at the door once each; the connection's trouble; a camera that fails.
    o.report(0, call::event::Waiting{{20, "Host", std::nullopt}});
    o.report(0, call::event::Waiting{{20, "Host", std::nullopt}});
    // The same guest, number 20, was reported twice and stands at the door once.
    EXPECT_EQ(o.call().door.size(), 1u);
    o.report(0, call::event::Reconnecting{true});
    EXPECT_TRUE(o.call().reconnecting);
    o.report(0, call::event::CameraFailed{});
    EXPECT_TRUE(o.call().camera_off);
    // Of all the reports in this test, the camera's failure alone made the window answer. The
    // worker is told that the camera is off, so that both sides agree.
    const auto sent = o.workers.commands(0);
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<call::command::Camera>(sent[0]));
    EXPECT_TRUE(std::get<call::command::Camera>(sent[0]).off);
}

// A request names a peer by its number in the room, while the host is known by user id. The two
// are matched through the peer list: peer 3 carries the id "5", and the call's card says user 5
// started it.
TEST(CallEvents, AMuteRequestCountsFromTheHostOfTheConversationsCall) {
    CallWindow o;
    o.me();
    net::Msg card;
    card.id = 70;
    card.author = {5, "Petr"};
    card.more().call = net::CallTile{88, "video", "live", {5, "Petr"}};
    // The open conversation holds the card of call 88, which is where the call's starter is looked
    // up.
    o.edit([&](Sevo& s, auto&) {
        s.nav.thread = conversation(12, 9);
        s.nav.thread->messages = {card};
    });
    o.start("https://h/r", true, 1, 88, 12);
    o.await_worker(0);
    EXPECT_FALSE(o.s().calling.call_host) << "Petr started it";
    o.report(0, call::event::Peers{{{3, "Petr", "5"}, {4, "Eva", "9"}}});
    // Peer 4 is in the room but is user 9, not the starter; peer 8 is not in the list at all.
    // Neither request may mute.
    o.report(0, call::event::AskedToMute{4});
    o.report(0, call::event::AskedToMute{8});
    EXPECT_FALSE(o.call().muted) << "not the host";
    o.report(0, call::event::AskedToMute{3});
    EXPECT_TRUE(o.call().muted);
    ASSERT_TRUE(o.s().calling.call_notice);
    EXPECT_EQ(o.s().calling.call_notice->first, "Všichni byli ztlumeni");
    // The notice is stored with the moment it runs out, six seconds on by the test app's clock.
    EXPECT_EQ(o.s().calling.call_notice->second, o.t.app().now() + 6s);
    // The host asks a second time. The microphone is muted already, so no second command goes to
    // the worker.
    o.report(0, call::event::AskedToMute{3});
    const auto sent = o.workers.commands(0);
    ASSERT_EQ(sent.size(), 1u) << "a muted microphone is not muted again";
    EXPECT_TRUE(std::get<call::command::Mic>(sent[0]).muted);

    // Whoever owns the call is not known: nobody's request counts, the
    // owner's look-alike in the room included. A call whose place is not
    // loaded but whose changes name its starter takes the starter's request,
    // and still nobody else's.
    struct Case {
        const char* name;
        // Also picks the kind of start: 0 starts a call with no server id, anything else is passed
        // on as the server's call.
        std::int64_t presence; // 0: none
        bool named;            // the call's changes say Petr started it
    };
    // Conversation 12 is still open and its card is for call 88, so it says nothing of who started
    // 89 or 90. For 90 the name comes from the live change sent in the loop.
    const std::vector<Case> rows{{"a room of no known call", 0, false},
                                 {"a call whose place is not loaded", 89, false},
                                 {"a call whose changes name its host", 90, true}};
    // Worker 0 belongs to the call started above, so the rows begin with 1 and go up by one for
    // each start.
    std::size_t worker = 1;
    for (const auto& c : rows) {
        TEST_ROW(rows, c);
        o.start("https://h/jiny", true, c.presence ? 1 : 0, c.presence);
        o.await_worker(worker);
        // Sent before any request, since the host has to be known by the time peer 3 asks.
        if (c.named)
            o.reply(net::Reply::Live{
                net::live::CallChanged{12, net::CallTile{c.presence, "video", "live", {5, "Petr"}}}});
        o.report(worker, call::event::Peers{{{3, "Petr", "5"}, {4, "Host", "9"}}});
        o.report(worker, call::event::AskedToMute{4});
        // Asked first by the guest: once the host's request has muted the call, a wrongly accepted
        // guest could no longer be told apart.
        EXPECT_FALSE(o.call().muted) << c.name << ": a guest's request";
        o.report(worker, call::event::AskedToMute{3});
        EXPECT_EQ(o.call().muted, c.named) << c.name;
        // One mute command for the named host, none otherwise. It is read before the next row's
        // start, whose leave would add a command to this worker.
        EXPECT_EQ(o.workers.commands(worker).size(), c.named ? 1u : 0u) << c.name;
        ++worker;
    }
}

// A call that has been replaced may still send reports. They must not touch the state of the call
// that replaced it, neither its error line nor its presence.
TEST(CallEvents, TheEndOfAnEarlierCallLeavesTheNewOneRunning) {
    CallWindow o;
    o.start("https://h/a", true, 1, 1);
    // The second start leaves call 1 by itself. Its presence reports are thrown away below, so
    // what follows starts from an empty queue.
    o.start("https://h/b", true, 1, 2);
    o.await_worker(1);
    (void)o.presence();
    o.report(0, call::event::Notice{"stará"});
    o.report(0, call::event::Ended{});
    ASSERT_TRUE(o.s().calling.call);
    EXPECT_FALSE(o.s().calling.call_error);
    EXPECT_TRUE(o.presence().empty());
    // A false from send() shows that the receiving end is gone, not merely that the reports were
    // ignored.
    EXPECT_FALSE(o.workers.at(0).events->send(call::event::Ended{}))
        << "the earlier call's reports are no longer taken";

    // The running call's own end leaves it.
    o.report(1, call::event::Ended{});
    // The same event that did nothing from worker 0 ends the call when it comes from worker 1:
    // call, stage window and presence all go.
    EXPECT_FALSE(o.s().calling.call);
    EXPECT_FALSE(o.s().calling.stage_window);
    EXPECT_EQ(o.presence(), (Presence{{2, false}}));
}

// A worker that fails at once reports and ends before the UI thread looks:
// what it said still arrives, and ends the call.
TEST(CallEvents, AWorkerThatEndsAtOnceIsStillHeard) {
    // The plain harness is enough, as this test puts in a worker of its own that sends two events
    // and returns.
    Offline o;
    // Both events are in the channel when the worker returns. They have to be delivered in order,
    // the notice before the end, and not be lost with the worker's thread.
    incall::set_call_worker([](call::WorkerArgs args) {
        args.events->send(call::event::Notice{"spojení se nepodařilo"});
        args.events->send(call::event::Ended{});
    });
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        incall::start_call(s, "https://h/r", true, false, 42, false, 0, cx);
    });
    // The outcome is kept and checked after the worker is put back. An ASSERT here would return
    // early and leave this test's worker in place for the tests that follow.
    const bool ended = o.t.run_until([&] { return !o.s().calling.call; }, 5s);
    incall::set_call_worker({});
    ASSERT_TRUE(ended);
    EXPECT_EQ(o.s().calling.call_error, "spojení se nepodařilo");
    EXPECT_FALSE(o.s().calling.stage_window);
    std::vector<bool> here;
    for (const auto& r : o.drain())
        if (const auto* p = r.as<R::SetCallPresence>())
            here.push_back(p->here);
    // Presence was reported once on the start and taken back once by the worker's end.
    EXPECT_EQ(here, (std::vector<bool>{true, false}));
}

// Leaving has three sides: the worker gets a leave command, the server gets the presence taken
// back, and the state forgets everything tied to the call.
TEST(CallLeave, TheWorkerIsToldAndTheServerHearsTheUserIsGone) {
    CallWindow o;
    o.start("https://h/r", true, 1, 42, 12);
    o.await_worker(0);
    (void)o.presence();
    ASSERT_TRUE(o.s().calling.stage_window);
    // The id is copied because leaving clears it from the state, and the check below needs it to
    // ask the app whether the window itself has closed.
    const gui::WindowId stage = *o.s().calling.stage_window;
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        s.calling.stage_expanded = true;
        incall::leave_call(s, cx);
    });
    EXPECT_FALSE(o.s().calling.call);
    EXPECT_EQ(o.presence(), (Presence{{42, false}}));
    EXPECT_FALSE(o.s().calling.call_presence);
    EXPECT_FALSE(o.s().calling.call_link);
    EXPECT_FALSE(o.s().calling.call_place);
    EXPECT_FALSE(o.s().calling.call_started);
    EXPECT_FALSE(o.s().calling.stage_expanded);
    EXPECT_FALSE(o.s().calling.stage_window);
    // An empty stage_window in the state would not prove this: the window has to be gone from the
    // app as well.
    EXPECT_FALSE(o.t.app().window(stage));
    const auto sent = o.workers.commands(0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(is_leave(sent[0]));
    // Leaving again, with no call: nothing more goes out.
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) { incall::leave_call(s, cx); });
    // A second leave must be harmless, since a call can be ended from more than one place.
    EXPECT_TRUE(o.presence().empty());
}

// The people pane of a new call opens with its invite panel closed, not
// saying the link of the call before was copied.
TEST(CallLeave, TheNextCallsPeoplePaneStartsWithTheInvitePanelClosed) {
    CallWindow o;
    // The people pane in the stage window of the call running now.
    auto people = [&] {
        // Opens the pane by setting the state, then notifies so that the stage window is drawn
        // again with it.
        o.edit([](Sevo& s, gui::Context<Sevo>& cx) {
            s.calling.side_pane = 1;
            cx.notify();
        });
        EXPECT_TRUE(o.s().calling.stage_window);
        // This lambda returns a value, so it cannot use ASSERT, which returns nothing. value_or
        // keeps the empty optional from being dereferenced when the check above has failed.
        gui::TestWindow stage(o.t, o.s().calling.stage_window.value_or(gui::WindowId{}));
        stage.window().set_inspecting(true);
        o.t.run_until_parked();
        stage.draw();
        return stage;
    };
    // Draws again after the click, so that the next click or text lookup sees the changed pane and
    // not the layout from before.
    auto click = [&](gui::TestWindow& stage, const char* id) {
        ASSERT_TRUE(stage.click(id)) << id;
        o.t.run_until_parked();
        stage.draw();
    };
    o.start("https://h/r", true, 0, 0);
    o.await_worker(0);
    {
        // The block ends the test's hold on this window before the leave below closes it.
        gui::TestWindow stage = people();
        click(stage, "people-invite");
        // Copying changes the button's text. That is the state which must not show up in the next
        // call.
        click(stage, "invite-copy");
        EXPECT_TRUE(view_sheet::painted_text(stage, "Odkaz zkopírován"));
    }
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) { incall::leave_call(s, cx); });
    o.start("https://h/jina", true, 0, 0);
    o.await_worker(1);
    gui::TestWindow stage = people();
    // The pane itself has to be there first; otherwise the missing copy button below would prove
    // nothing.
    ASSERT_TRUE(stage.find("people-invite"));
    EXPECT_FALSE(stage.find("invite-copy")) << "the invite panel is open from the call before";
    click(stage, "people-invite");
    // The panel opened afresh offers to copy, rather than saying that it has been done.
    EXPECT_TRUE(view_sheet::painted_text(stage, "Kopírovat odkaz"));
}

// The title is looked up by the call's conversation: first in the list now on screen, then in the
// open conversation, and at last by kind, "Schůzka" for a meeting and "Hovor" for the rest.
TEST(CallTitle, TheShownListThenTheOpenConversationThenTheKind) {
    Offline o;
    net::CallRecord record;
    record.id = 88;
    record.thread = 30;
    record.space_name = "Porada týmu";
    struct Case {
        const char* name;
        std::optional<std::int64_t> place;
        bool calls_pane, meeting;
        std::string title;
    };
    // The list's record is for conversation 30, the inbox row for 32 and the open conversation is
    // 12. So 30 has a name while the calls list is shown, and falls through to the kind when the
    // inbox is shown instead; 32 is the other way round. 31 is in none of them.
    const std::vector<Case> cases{
        {"the calls list's entry", 30, true, false, "Porada týmu"},
        {"the list is not shown", 30, false, false, "Hovor"},
        {"another place", 31, true, true, "Schůzka"},
        {"the open conversation", 12, false, false, "Vlákno"},
        {"no place: the open conversation", std::nullopt, true, true, "Vlákno"},
        {"the inbox's row", 32, false, false, "Porada"},
        {"the inbox is not shown", 32, true, true, "Schůzka"},
    };
    // The function has to be qualified, because the new variable row already hides its name within
    // its own initializer.
    net::Row row = main_window_harness::row(32, 9);
    row.title = "Porada";
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        // Both lists are loaded for each case; the pane alone decides which of them is asked.
        o.edit([&](Sevo& s, auto&) {
            s.nav.pane = {c.calls_pane ? PaneKind::Calls : PaneKind::Inbox, 0};
            s.loaded.calls_list = {record};
            s.loaded.inbox = {row};
            s.nav.thread = conversation(12, 9);
            s.nav.thread->title = "Vlákno";
            s.calling.call_is_meeting = c.meeting;
        });
        EXPECT_EQ(o.s().call_title(c.place), c.title) << c.name;
    }
    o.edit([](Sevo& s, auto&) { s.nav.thread->title.clear(); });
    // The meeting flag is still true from the last case, hence "Schůzka" and not "Hovor".
    EXPECT_EQ(o.s().call_title(12), "Schůzka") << "an empty title counts for none";
}

// Starts calls by the routes a user or the server takes, without the fixture's start(): the answer
// to a ringing call, then the server's reply. The second replaces the first, and the keys act on
// whichever is running.
TEST(CallWays, TheWaysInReachTheRunningCall) {
    CallWindow o;
    // The ringing call's answer: its link, its call and its conversation.
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        incall::show_prejoin(s, "https://h/jinam", true, std::nullopt, false, 0, cx);
        // The waiting screen is muted on purpose: the answered call must not take that over.
        s.calling.prejoin->muted = true;
        s.nav.scroll_mark = 5;
        s.pumps.ringing = RingingCall{"Petr", "video", 43, 9, "http://127.0.0.1:9/calls/43"};
        // Answered without video, so the call starts with its camera off. The ringing call's 43
        // becomes the presence and its 9 the place.
        s.accept_ringing(false, cx);
    });
    EXPECT_FALSE(o.s().pumps.ringing);
    EXPECT_FALSE(o.s().calling.prejoin) << "the answer drops the waiting pre-join screen";
    EXPECT_FALSE(o.s().nav.scroll_mark);
    ASSERT_TRUE(o.s().calling.call);
    EXPECT_TRUE(o.call().camera_off);
    EXPECT_FALSE(o.call().muted) << "an answer is never muted";
    EXPECT_EQ(o.s().calling.call_presence, 43);
    EXPECT_EQ(o.s().calling.call_place, 9);
    // Drained once and counted twice, since a second drain would come back empty. The answer also
    // loads the conversation it belongs to.
    const auto queued = o.drain();
    EXPECT_EQ(o.count<R::LoadThread>(queued), 1u);
    EXPECT_EQ(o.count<R::SetCallPresence>(queued), 1u);
    o.await_worker(0);
    EXPECT_EQ(o.workers.at(0).url, "ws://127.0.0.1:9/ws/calls/43");
    EXPECT_EQ(o.workers.at(0).ticket->thread, 9);

    // The keys: the switch flips and the worker hears its new value.
    o.w->keystrokes("ctrl-shift-m");
    o.t.run_until_parked();
    o.w->keystrokes("ctrl-shift-m");
    o.t.run_until_parked();
    o.w->keystrokes("ctrl-shift-o");
    o.t.run_until_parked();
    // Reading takes the commands out: these three are gone when worker 0 is read again below,
    // where the leave comes first.
    auto sent = o.workers.commands(0);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_TRUE(std::get<call::command::Mic>(sent[0]).muted);
    EXPECT_FALSE(std::get<call::command::Mic>(sent[1]).muted);
    EXPECT_FALSE(std::get<call::command::Camera>(sent[2]).off);
    EXPECT_FALSE(o.call().camera_off);

    // The server's reply to a started call: video unless it is audio.
    o.reply(net::Reply::CallStarted{"https://h/a", 50, "audio", 12});
    EXPECT_EQ(o.s().calling.call_presence, 50);
    EXPECT_TRUE(o.call().camera_off);
    o.await_worker(1);
    EXPECT_EQ(o.workers.at(1).ticket->thread, 12);
    // The server's started call leaves the running one first, just as a start by link does.
    EXPECT_TRUE(is_leave(o.workers.commands(0).at(0)));

    // The leave key.
    o.w->keystrokes("ctrl-shift-h");
    o.t.run_until_parked();
    EXPECT_FALSE(o.s().calling.call);
    EXPECT_TRUE(is_leave(o.workers.commands(1).at(0)));
}

// Draws the real stage window and presses its buttons, so it covers the way from a click to the
// worker's command, where the tests above go through reports and keys.
TEST(CallStage, TheStageShowsTheCallAndItsButtonsAct) {
    CallWindow o;
    o.start("https://h/r", true, 0, 0);
    o.await_worker(0);
    o.report(0, call::event::Joined{7});
    o.report(0, call::event::Peers{{{7, "Jana", std::nullopt}, {9, "Petr", std::nullopt}}});
    o.report(0, call::event::Frame{std::vector<std::uint8_t>(4 * 4 * 4, 200), 9, 4, 4});
    ASSERT_TRUE(o.s().calling.stage_window);
    gui::TestWindow stage(o.t, *o.s().calling.stage_window);
    stage.window().set_inspecting(true);
    stage.draw();
    EXPECT_EQ(stage.text("call-title"), "Hovor");
    // The user's own picture goes by the engine's number for the local peer, 2^64-1, written
    // unsigned although the state keeps it as -1.
    EXPECT_TRUE(stage.find("face-18446744073709551615"));
    EXPECT_TRUE(stage.find("face-9"));
    // The user is also in the peer list, as 7, the number from Joined. That entry must not get a
    // second face.
    EXPECT_FALSE(stage.find("face-7")) << "the user once";
    EXPECT_NE(stage.text("face-9").find("Petr"), std::string::npos);

    ASSERT_TRUE(stage.click("call-mute"));
    o.t.run_until_parked();
    EXPECT_TRUE(o.call().muted);
    ASSERT_TRUE(stage.click("call-cam"));
    o.t.run_until_parked();
    EXPECT_TRUE(o.call().camera_off);
    const auto sent = o.workers.commands(0);
    // One command for each button, in the order they were pressed. The reports before them sent
    // nothing.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(std::get<call::command::Mic>(sent[0]).muted);
    EXPECT_TRUE(std::get<call::command::Camera>(sent[1]).off);
    ASSERT_TRUE(stage.click("call-leave"));
    o.t.run_until_parked();
    EXPECT_FALSE(o.s().calling.call);
    EXPECT_FALSE(o.s().calling.stage_window);
}

// The call's media threads watch process-wide atomics, while the window keeps its own state and a
// saved copy. A choice has to reach all three.
TEST(CallDevices, PicksReachTheCallsThreads) {
    Offline o;
    namespace media = call::media;
    // The counters outlive a single test, so the checks compare with the values read here and not
    // with fixed numbers.
    const auto mic = media::MIC_GENERATION.load(), speaker = media::SPEAKER_GENERATION.load(),
               camera = media::CAMERA_GENERATION.load();
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        devices::choose_device(s, devices::DeviceRow::Microphone, "USB", cx);
        devices::choose_device(s, devices::DeviceRow::Camera, std::nullopt, cx);
        devices::choose_device(s, devices::DeviceRow::Camera, "Integrovaná", cx);
        devices::choose_noise(s, false, cx);
    });
    // One microphone choice adds one and two camera choices add two, the return to the default
    // device included. The speaker was not touched and stays where it was.
    EXPECT_EQ(media::MIC_GENERATION.load(), mic + 1);
    EXPECT_EQ(media::SPEAKER_GENERATION.load(), speaker);
    EXPECT_EQ(media::CAMERA_GENERATION.load(), camera + 2);
    // The main state counts the choices too, a default one included.
    EXPECT_EQ(o.s().local.mic_version, 1u);
    EXPECT_EQ(o.s().local.camera_version, 2u);
    // The two are opposite in sense: the engine's switch is 0 when suppression is off, while the
    // saved choice says noise_off is true.
    EXPECT_EQ(media::NOISE_SUPPRESSION.load(), 0);
    EXPECT_EQ(o.s().local.device_choice.mic, "USB");
    EXPECT_EQ(o.s().local.device_choice.camera, "Integrovaná");
    EXPECT_TRUE(o.s().local.device_choice.noise_off);
    EXPECT_EQ(devices::DeviceChoice::load(), o.s().local.device_choice) << "saved";
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) { devices::choose_noise(s, true, cx); });
    EXPECT_EQ(media::NOISE_SUPPRESSION.load(), 1);

    using E = devices::Effect;
    using B = sevo_fx::background::BlurKind;
    // Blurs are 1 and 2, and a colour is its index plus 3, so colour 2 gives 5. An index past the
    // end, colour 3 or blur 2, gives 0, the same code as no effect.
    const std::vector<std::pair<E, std::uint8_t>> codes{
        {E::none(), 0},       {E::blur(B::Portrait), 1}, {E::blur(B::Standard), 2},
        {E::colour(0), 3},    {E::colour(2), 5},         {E::colour(3), 0},
        {E{E::Kind::Blur, 2}, 0},
    };
    for (const auto& [effect, code] : codes) {
        // The effect is captured through a new reference, because C++17 does not let a lambda
        // capture a structured binding directly.
        o.edit([&, &effect = effect](Sevo& s, gui::Context<Sevo>& cx) { devices::choose_effect(s, effect, cx); });
        EXPECT_EQ(media::EFFECT_CODE.load(), code) << effect.key();
        // The choice is stored as it was made, even where the engine's code fell back to 0.
        EXPECT_EQ(o.s().local.device_choice.background, effect);
    }
}

// Plain functions, tested without a window.
TEST(CallState, WholeNumbersAndSpeaking) {
    // A sign is allowed but needs digits after it, and the value has to fit 64 signed bits:
    // 9223372036854775807 is the largest that does, and one more is refused. A missing text is no
    // number either.
    for (const auto& [text, whole] : std::vector<std::pair<std::optional<std::string>, bool>>{
             {"+7", true}, {"-12", true}, {"9223372036854775807", true}, {"+", false}, {"-", false},
             {"", false}, {"1 2", false}, {"12a", false}, {"+-3", false}, {"9223372036854775808", false},
             {std::nullopt, false}})
        EXPECT_EQ(incall::is_whole_number(text), whole) << text.value_or("(none)");
    EXPECT_EQ(incall::whole_number("+7"), 7);
    EXPECT_EQ(incall::whole_number("-12"), -12);

    const auto now = std::chrono::steady_clock::now();
    // What counts is when the peer was last heard, not how loud: voice 4 has level 0 and still
    // speaks, while voice 2 has level 0.4 but is 700 ms old. The time is passed in, so the result
    // does not depend on how fast the test runs.
    std::map<std::int64_t, incall::Voice> voices{
        {1, {0.4f, now - 100ms}}, {2, {0.4f, now - 700ms}}, {3, {0.4f, std::nullopt}}, {4, {0, now + 5ms}}};
    EXPECT_TRUE(incall::is_speaking(voices, 1, now));
    EXPECT_FALSE(incall::is_speaking(voices, 2, now)) << "700 ms have passed";
    EXPECT_FALSE(incall::is_speaking(voices, 3, now)) << "never heard";
    EXPECT_TRUE(incall::is_speaking(voices, 4, now)) << "an instant after now counts";
    EXPECT_FALSE(incall::is_speaking(voices, 5, now)) << "no entry";
    // The local peer is -1 in the state, and id_number reads it as unsigned, which gives the
    // number used in the stage's element ids.
    EXPECT_EQ(std::to_string(incall::id_number(incall::kLocalPeer)), "18446744073709551615");
}

// The pre-join screen collects choices without starting anything; the call begins with the join.
// The test joins twice, with and without a remembered host and meeting flag, and then tries to
// join after a cancel.
TEST(CallPrejoin, TheScreensRecordJoinsWithItsChoices) {
    CallWindow o;
    o.me();
    net::Msg card;
    card.id = 70;
    // User 4 started this call, and 4 is the harness's own user, so by the record the user is the
    // host of a meeting.
    card.more().call = net::CallTile{88, "meeting", "live", {4, "Jana"}};
    o.edit([&](Sevo& s, gui::Context<Sevo>& cx) {
        s.nav.thread = conversation(12, 9);
        s.nav.thread->title = "Porada";
        s.nav.thread->messages = {card};
        incall::show_prejoin(s, "https://h/r", true, 88, false, 0, cx);
    });
    ASSERT_TRUE(o.s().calling.prejoin);
    {
        const incall::PreJoin& pre = *o.s().calling.prejoin;
        EXPECT_EQ(pre.title, "Porada") << "no place given: the open conversation's title";
        EXPECT_EQ(pre.link, "https://h/r");
        EXPECT_EQ(pre.call, 88);
        EXPECT_TRUE(pre.video);
        EXPECT_FALSE(pre.muted);
        EXPECT_FALSE(pre.effects_open);
        EXPECT_FALSE(pre.host_meeting);
    }
    EXPECT_FALSE(o.s().calling.call);

    // The screen's choices go with the join; a remembered host and meeting
    // flag win over what the call's record says.
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        using W = incall::PrejoinSwitch;
        // Camera and microphone are flipped once, from on to off. Effects is flipped twice and
        // ends closed again.
        for (W w : {W::Camera, W::Mic, W::Effects, W::Effects})
            incall::flip_prejoin(s, w, cx);
        EXPECT_FALSE(s.calling.prejoin->effects_open);
        // The opposite of what the card says on both counts, so the checks below can tell which of
        // the two was used.
        s.calling.prejoin->host_meeting = std::pair{false, false};
        EXPECT_TRUE(incall::join_prejoin(s, cx));
    });
    EXPECT_FALSE(o.s().calling.prejoin);
    ASSERT_TRUE(o.s().calling.call);
    EXPECT_TRUE(o.call().muted);
    EXPECT_TRUE(o.call().camera_off);
    EXPECT_EQ(o.s().calling.call_presence, 88);
    // The screen was opened without a place; the join takes the open conversation, 12.
    EXPECT_EQ(o.s().calling.call_place, 12);
    EXPECT_FALSE(o.s().calling.call_host);
    EXPECT_FALSE(o.s().calling.call_is_meeting);
    o.await_worker(0);
    EXPECT_TRUE(o.workers.at(0).mic_muted);

    // Without the override, the record's starter and kind count; a join
    // with no screen waiting does nothing.
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        // Opened while the first call is still running, and this time with its place given.
        incall::show_prejoin(s, "https://h/r", true, 88, true, 12, cx);
        EXPECT_TRUE(incall::join_prejoin(s, cx));
    });
    EXPECT_TRUE(o.s().calling.call_host);
    EXPECT_TRUE(o.s().calling.call_is_meeting);
    // A join after the cancel, or a switch with no screen, does nothing.
    const auto generation = o.s().calling.call_generation;
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        incall::show_prejoin(s, "https://h/r", true, std::nullopt, false, 0, cx);
        incall::cancel_prejoin(s, cx);
        incall::flip_prejoin(s, incall::PrejoinSwitch::Mic, cx);
        EXPECT_FALSE(s.calling.prejoin);
        // The join reports false when no screen is waiting, which a caller can tell from a join
        // that went through.
        EXPECT_FALSE(incall::join_prejoin(s, cx));
    });
    EXPECT_EQ(o.s().calling.call_generation, generation);
}

// Follows the ringing card through its three ends: answered, declined, and gone by itself. They
// differ in what the server is told.
TEST(CallRinging, TheCardAnswersDeclinesAndForgets) {
    Offline o;
    // A worker that returns at once: this test is about the card and needs no running call behind
    // it.
    incall::set_call_worker([](call::WorkerArgs) {});
    o.w->window().set_inspecting(true);
    struct Case {
        const char* kind;
        const char* says;
    };
    // The kind is compared exactly: "audio" alone gives the voice text, and "Audio" with a capital
    // already counts as video.
    for (const Case c : {Case{"audio", "Volá vám"}, Case{"video", "Volá vám s videem"},
                         Case{"Audio", "Volá vám s videem"}}) {
        o.edit([&](Sevo& s, auto&) { s.pumps.ringing = RingingCall{"Petr Svoboda", c.kind, 43, 9, "https://h/r"}; });
        o.draw();
        EXPECT_EQ(o.w->text("ring-caller"), "Petr Svoboda");
        EXPECT_EQ(o.w->text("ring-kind"), c.says) << c.kind;
    }
    const auto card = o.w->find("ringing");
    ASSERT_TRUE(card);
    // The card sits 24 from the right and bottom edges of the 1200 by 800 window, so it ends at
    // 1176 and 776.
    EXPECT_EQ(card->bounds.right(), 1200 - 24);
    EXPECT_EQ(card->bounds.bottom(), 800 - 24);
    EXPECT_EQ(card->bounds.size.width, 340);

    ASSERT_TRUE(o.click("ring-video"));
    ASSERT_TRUE(o.s().calling.call);
    EXPECT_FALSE(o.s().calling.call->camera_off);
    EXPECT_FALSE(o.w->find("ringing"));
    // The answered call is left and the queue emptied, so that the count of declines below starts
    // from nothing.
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) { incall::leave_call(s, cx); });
    o.drain();

    o.edit([](Sevo& s, auto&) { s.pumps.ringing = RingingCall{"Petr", "video", 44, 9, "https://h/r"}; });
    o.draw();
    ASSERT_TRUE(o.click("ring-decline"));
    EXPECT_FALSE(o.s().pumps.ringing);
    EXPECT_FALSE(o.s().calling.call);
    const auto queued = o.drain();
    ASSERT_EQ(o.count<R::DeclineCall>(queued), 1u);

    // Ringing that stops elsewhere is forgotten without a word to the server.
    o.edit([](Sevo& s, auto&) {
        s.pumps.ringing = RingingCall{"Petr", "video", 45, 9, "https://h/r"};
        s.dismiss_ringing();
        // Called a second time with nothing ringing, which must do nothing.
        s.dismiss_ringing();
    });
    EXPECT_FALSE(o.s().pumps.ringing);
    EXPECT_EQ(o.count<R::DeclineCall>(o.drain()), 0u);
    // The worker is a global setting, so it has to be put back for the tests that follow.
    incall::set_call_worker({});
}

// Checks the strip's words straight from the state, then its buttons as drawn in the main window.
TEST(CallStrip, TheStripNamesTheCallAndActs) {
    CallWindow o;
    o.w->window().set_inspecting(true);
    net::Row row;
    row.thread = 12;
    row.title = "Týdenní porada";
    o.edit([&](Sevo& s, auto&) { s.loaded.inbox = {row}; });
    o.start("https://h/r", true, 0, 0, 12);
    o.await_worker(0);

    struct Case {
        std::optional<std::int64_t> me;
        Ids peers;
        const char* title;
    };
    // With the user's own number known, the peer list already includes the user and its size is
    // the count. Without it the user is added, so peers 7 and 8 make three. Alone there is no
    // count, and from five on the Czech plural changes from "lidé" to "lidí".
    for (const Case& c : std::vector<Case>{
             {7, {7}, "Jste v hovoru"},
             {7, {7, 8, 9}, "Jste v hovoru (3 lidé)"},
             {7, {7, 8, 9, 10}, "Jste v hovoru (4 lidé)"},
             {7, {7, 8, 9, 10, 11}, "Jste v hovoru (5 lidí)"},
             {std::nullopt, {7, 8}, "Jste v hovoru (3 lidé)"},
         }) {
        // Writes the state directly instead of sending reports, since a report cannot take the
        // user's own number away again.
        o.edit([&](Sevo& s, auto&) {
            s.calling.call->me = c.me;
            s.calling.call->peers.clear();
            for (auto id : c.peers)
                s.calling.call->peers.push_back({"P", std::nullopt, id});
        });
        EXPECT_EQ(incall::call_strip_title(o.s()), c.title);
    }
    o.draw();
    // The state left by the last case, with no own number and two peers.
    EXPECT_EQ(o.w->text("strip-title"), "Jste v hovoru (3 lidé)");
    EXPECT_EQ(o.w->text("strip-subtitle"), "Týdenní porada") << "the shown list's row";
    EXPECT_EQ(o.w->text("stage-window"), "Vrátit do okna");

    // The stage back in the main window and shown full size: no strip; in
    // the main window but not full size: "V novém okně".
    ASSERT_TRUE(o.click("stage-window"));
    // The same button goes both ways: it closes the stage's own window here, and its text then
    // offers to open one.
    EXPECT_FALSE(o.s().calling.stage_window);
    EXPECT_EQ(o.w->text("stage-window"), "V novém okně");
    ASSERT_TRUE(o.click("back-to-call"));
    EXPECT_TRUE(o.s().calling.stage_expanded);
    EXPECT_FALSE(incall::shows_call_strip(o.s()));
    EXPECT_FALSE(o.w->find("call-strip"));
    // Taken back so that the strip shows again for the checks below.
    o.edit([](Sevo& s, auto&) { s.calling.stage_expanded = false; });

    // The other pane's rows do not name it; the open thread does.
    o.edit([](Sevo& s, auto&) {
        s.nav.pane = {PaneKind::Saved, 0};
        s.nav.thread = conversation(12, 9);
        s.nav.thread->title = "Vlákno";
    });
    EXPECT_EQ(incall::call_strip_subtitle(o.s()), "Vlákno");
    o.edit([](Sevo& s, auto&) { s.nav.thread.reset(); });
    // With another pane shown and no conversation open, nothing names place 12 any more, though
    // the call still has it.
    EXPECT_FALSE(incall::call_strip_subtitle(o.s()));

    o.draw();
    ASSERT_TRUE(o.click("strip-end-call"));
    EXPECT_FALSE(o.s().calling.call);
    // The last command, as the test does not read this worker's earlier ones.
    EXPECT_TRUE(is_leave(o.workers.commands(0).back()));
    EXPECT_FALSE(o.w->find("call-strip"));

    // A call of no conversation: no subtitle, no way back.
    o.start("https://h/r", true, 0, 0);
    o.draw();
    EXPECT_TRUE(o.w->find("call-strip"));
    EXPECT_FALSE(o.w->find("back-to-call"));
    EXPECT_FALSE(incall::call_strip_subtitle(o.s()));
}

// Icons and initials avatars take design sizes and scale them themselves:
// at 125 % the strip's phone icon is 16.25 wide, the ringing card's avatar
// 55 and the find bar's magnifier 17.5. Each is measured from where the
// element after it starts.
TEST(CallStrip, IconsAndTheAvatarGrowOnceWithTheScale) {
    const UiScale scale(125);
    CallWindow o;
    o.w->window().set_inspecting(true);
    o.start("https://h/r", true, 0, 0);
    o.await_worker(0);
    // Shows the strip, the ringing card and the find bar at once, so one draw serves all three
    // measurements.
    o.edit([](Sevo& s, auto&) {
        s.pumps.ringing = RingingCall{"Petr Svoboda", "audio", 43, 9, "https://h/r"};
        s.nav.thread = conversation(12, 9);
        s.nav.find_open = true;
    });
    o.draw();
    struct Case {
        const char* box;
        const char* next;
        // The next element starts at before + side + gap. For the strip that is 20 + 16.25 + 10 =
        // 46.25. An icon scaled twice would be 20.3125 wide and push its neighbour out by about 4.
        float before; // the box's border and padding before the icon
        float gap;
        float side;
    };
    for (const Case& c : {Case{"call-strip", "strip-title", 20, 10, 16.25f},
                          Case{"ringing", "ring-caller", 1 + 20, 15, 55},
                          Case{"find-bar", "find-field", 25, 7.5f, 17.5f}}) {
        const auto box = o.w->find(c.box), next = o.w->find(c.next);
        ASSERT_TRUE(box && next) << c.box;
        EXPECT_FLOAT_EQ(next->bounds.origin.x - box->bounds.origin.x, c.before + c.side + c.gap)
            << c.box;
    }
}

// The toolbar's buttons in a window of their own.
struct ToolbarButtons {
    bool narrow = false;
    gui::AnyElement render(gui::Window&, gui::Context<ToolbarButtons>&) {
        // The narrow setting is global and is read while a button is built, so it is set just
        // before the two buttons and put back right after them. Otherwise it would carry over to
        // whatever is built next.
        incall::set_narrow_toolbar(narrow);
        auto row = gui::div().flex_row().gap(8).pl(100).pt(100);
        row.child(gui::AnyElement(incall::call_button(gui::ElementId("b-on"), sevo_app::views::Icon::Video, "Kamera", "K", true)));
        row.child(gui::AnyElement(incall::call_button(gui::ElementId("b-off"), sevo_app::views::Icon::Video, "Kamera", "K", false)));
        incall::set_narrow_toolbar(false);
        return gui::AnyElement(std::move(row));
    }
};

TEST(CallButtons, NarrowAndWideActiveAndNot) {
    gui::TestApp t;
    // This test opens its own app without the main window's harness, so it has to initialise the
    // kit itself before the first draw.
    kit::init(t.app());
    auto w = t.open_window<ToolbarButtons>({400, 200}, [](gui::Window&, gui::Context<ToolbarButtons>&) { return ToolbarButtons{}; });
    w.window().set_inspecting(true);
    w.draw();
    auto on = w.find("b-on"), off = w.find("b-off");
    ASSERT_TRUE(on && off);
    EXPECT_EQ(on->bounds.size.width, 48);
    EXPECT_EQ(on->bounds.size.height, 52);
    EXPECT_EQ(on->text, "Kamera");
    ASSERT_TRUE(on->style.background);
    EXPECT_EQ(on->style.background->color, style::c(0xEDF2E1));
    // The inactive button may have no background or another one; it must not have the active
    // colour.
    EXPECT_TRUE(!off->style.background || off->style.background->color != style::c(0xEDF2E1));

    // The window hands out its root without a type, so the cast has to name the same view that
    // open_window was given.
    auto holder = std::static_pointer_cast<gui::Entity<ToolbarButtons>>(w.window().root_holder());
    holder->update(t.app(), [](ToolbarButtons& b, gui::Context<ToolbarButtons>& cx) {
        b.narrow = true;
        // Without the notify the view would not be marked as changed, and the draw below could
        // show the wide buttons again.
        cx.notify();
    });
    w.draw();
    // Looked up again, because the earlier result describes the button as it was drawn before.
    on = w.find("b-on");
    EXPECT_EQ(on->bounds.size.width, 40);
    EXPECT_EQ(on->bounds.size.height, 40);
    EXPECT_EQ(on->text, "") << "the icon alone";
}

} // namespace
