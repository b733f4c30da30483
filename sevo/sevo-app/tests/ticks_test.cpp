// The main window's periodic ticks on the manual clock: the call's second,
// the calendar's minute, and the file-sync agent's state read off the UI
// thread, with flock(1) holding the agent's lock as an agent would.
#include "main_window_harness.hpp"

#include "held_lock.hpp"
#include "soubory/place.hpp"

#include <csignal>

namespace {

using namespace main_window_harness;
using namespace sevo_app::ui;
using held_lock::HeldLock;

// The running call as the main entity keeps it, without a worker:
// `run(n)` makes start number n the running one, `end()` leaves none.
struct CallStandIn {
    Offline& o;
    explicit CallStandIn(Offline& window) : o(window) {}
    void run(std::uint64_t generation) {
        o.edit([&](Sevo& s, gui::Context<Sevo>&) {
            s.calling.call.emplace();
            s.calling.call_generation = generation;
        });
    }
    void end() {
        o.edit([](Sevo& s, gui::Context<Sevo>&) { s.calling.call.reset(); });
    }
};

std::size_t notifies_during(Offline& o, const std::function<void()>& step) {
    std::size_t n = 0;
    auto counting = o.t.app().observe(o.entity, [&](gui::App&) { ++n; });
    step();
    return n;
}

TEST(CallTick, DropsOldReactionsAndTheNoticeAtItsDeadlineWhileItsCallRuns) {
    Offline o;
    CallStandIn call(o);
    call.run(7);
    const auto start = o.t.app().now();
    o.edit([&](Sevo& s, gui::Context<Sevo>& cx) {
        s.calling.call->reactions = {{"👍", start - 1500ms, 3, 1}, {"❤️", start, 3, 2}};
        s.calling.call_notice.show(std::pair{std::string("Všichni byli požádáni o ztlumení"),
                                             start + 5s});
        s.start_call_tick(7, cx);
    });
    using Reactions = std::vector<std::string>;
    auto reactions = [&] {
        Reactions out;
        if (o.s().calling.call)
            for (const auto& r : o.s().calling.call->reactions)
                out.push_back(r.emoji);
        return out;
    };
    // Each step redraws: the call's time on screen moves on.
    EXPECT_EQ(notifies_during(o, [&] { o.t.advance_clock(1s); }), 1u);
    EXPECT_EQ(reactions(), (Reactions{"👍", "❤️"})) << "2.5 s old stays";
    o.t.advance_clock(1s);
    EXPECT_EQ(reactions(), Reactions{"❤️"}) << "3.5 s old goes, the order of the rest kept";
    o.t.advance_clock(1s);
    EXPECT_TRUE(reactions().empty());
    o.t.advance_clock(1s);
    EXPECT_TRUE(o.s().calling.call_notice) << "4 s after: the notice has a second left";
    o.t.advance_clock(1s);
    EXPECT_FALSE(o.s().calling.call_notice) << "at its deadline";

    // Another call takes over within the second: the first call's tick ends
    // at its next step and leaves the state alone; the new call's own tick
    // then runs.
    call.run(8);
    o.edit([&](Sevo& s, gui::Context<Sevo>&) {
        s.calling.call->reactions = {{"😮", o.t.app().now() - 10s, 3, 1}};
    });
    EXPECT_EQ(notifies_during(o, [&] { o.t.advance_clock(3s); }), 0u);
    EXPECT_EQ(reactions(), Reactions{"😮"});
    o.edit([&](Sevo& s, gui::Context<Sevo>& cx) { s.start_call_tick(8, cx); });
    o.t.advance_clock(1s);
    EXPECT_TRUE(reactions().empty());
    call.end(); // the call ended
    EXPECT_EQ(notifies_during(o, [&] { o.t.advance_clock(3s); }), 0u);
}

// Every minute draws, with a working agenda or without; meetings come every
// fifth minute either way. Only with a working agenda does the fifteenth ask
// for meetings, agenda and weather, in this order.
TEST(CalendarTick, RedrawsEveryMinuteAndAsksForTheAgendaOnlyWhileItWorks) {
    Offline o;
    o.me();
    auto agenda = [&](const char* state) {
        net::Agenda a;
        a.state = state;
        o.reply(net::Reply::Agenda{a});
        o.drain();
        return notifies_during(o, [&] { o.t.advance_clock(60s); });
    };
    EXPECT_EQ(agenda("error"), 1u);
    o.t.advance_clock(240s);
    auto queued = o.drain();
    EXPECT_EQ(o.count<R::LoadMeetings>(queued), 1u);
    EXPECT_EQ(o.count<R::LoadAgenda>(queued) + o.count<R::LoadWeather>(queued), 0u);

    EXPECT_EQ(agenda("ok"), 1u);
    o.t.advance_clock(480s);
    o.drain();
    o.t.advance_clock(60s); // the fifteenth minute
    queued = o.drain();
    std::vector<std::size_t> kinds;
    for (const auto& r : queued)
        if (is<R::LoadMeetings>(r) || is<R::LoadAgenda>(r) || is<R::LoadWeather>(r))
            kinds.push_back(r.index());
    EXPECT_EQ(kinds, (std::vector<std::size_t>{R::index_of<R::LoadMeetings>,
                                               R::index_of<R::LoadAgenda>,
                                               R::index_of<R::LoadWeather>}));
}

// The main window on its own configuration folder, made before the window
// opens so that the agent's files can be there first.
struct SyncWindow {
    test_peer::TempDir config{"sevo-sync"};
    test_peer::EnvGuard env{{"APPDATA", std::nullopt},
                            {"XDG_CONFIG_HOME", config.path().string()},
                            {"XDG_RUNTIME_DIR", config.path().string()}};
    std::filesystem::path folder = soubory::place::dir();
    gui::TestApp t;
    std::optional<gui::TestWindow> w;
    gui::Entity<Sevo> entity;
    void open() {
        kit::init(t.app());
        sevo_app::register_actions(t.app());
        sevo_app::keymap::bind(t.app());
        w.emplace(t.open_window<Sevo>({800, 600}, [&](gui::Window&, gui::Context<Sevo>& cx) {
            return Sevo(sevo_app_testing::kNoServer, "Jana", std::string("t"), std::nullopt, cx,
                        false);
        }));
        entity = *std::static_pointer_cast<gui::Entity<Sevo>>(w->window().root_holder());
    }
    const Sevo& s() { return entity.read(t.app()); }
};

TEST(FileSyncTick, MirrorsTheAgentsFilesAndItsLockFromTheStart) {
    if (::access("/usr/bin/flock", X_OK) != 0)
        GTEST_SKIP() << "flock(1) is not installed (util-linux)";
    SyncWindow win;
    test_peer::write_file(win.folder / "soubory-stav.json", R"({"state":"Paused"})");
    HeldLock agent(win.folder / "soubory-agent.lock");
    ASSERT_GT(agent.pid, 0);
    win.open();
    // Read at once, without the clock moving: an agent runs, paused.
    ASSERT_TRUE(win.t.run_until([&] { return win.s().local.sync_running; }));
    ASSERT_TRUE(win.s().local.sync_status);
    EXPECT_EQ(win.s().local.sync_status->state, soubory::status::AgentState::Paused);

    // The agent ends without writing anything: its lock going is seen.
    agent.release();
    EXPECT_TRUE(win.t.run_until([&] { return !win.s().local.sync_running; }));
    // It starts again: seen, and the copies replaced with one redraw.
    std::size_t redraws = 0;
    auto counting = win.t.app().observe(win.entity, [&](gui::App&) { ++redraws; });
    HeldLock again(win.folder / "soubory-agent.lock");
    EXPECT_TRUE(win.t.run_until([&] { return win.s().local.sync_running; }));
    win.t.run_until([] { return false; }, 300ms);
    EXPECT_EQ(redraws, 1u);
    // Its settings written: the new ones are taken.
    test_peer::write_file(win.folder / "soubory.json", R"({"libraries":[]})");
    test_peer::write_file(win.folder / "soubory-stav.json", R"({"state":"Syncing"})");
    EXPECT_TRUE(win.t.run_until([&] {
        return win.s().local.sync_status &&
               win.s().local.sync_status->state == soubory::status::AgentState::Syncing;
    }));
}

} // namespace
