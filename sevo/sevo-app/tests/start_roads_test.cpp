// The start roads: a token opens the main window at once; otherwise the
// stored-session lookup races a 400 ms pause before the sign-in window shows.
#include "sevo_app/start.hpp"

#include "sevo_app/actions.hpp"
#include "sevo_app/ui/window/main_window.hpp"

#include <gui/div.hpp>
#include <gui/headless.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

using namespace std::chrono_literals;
using sevo_app::main::Session;

struct Blank {
    gui::AnyElement render(gui::Window&, gui::Context<Blank>&) {
        return gui::AnyElement(gui::div());
    }
};

// A lookup that answers when the test says so.
struct Gate {
    // Guards answer and asked, since wait() is called from the lookup while open() is called from
    // the test's thread.
    std::mutex mu;
    std::condition_variable cv;
    // Two levels of optional: the outer one is empty until the test answers, and an engaged outer
    // with an empty inner means the lookup finished and found no session.
    std::optional<std::optional<Session>> answer;
    int asked = 0;
    // Set once the waiting lookup has woken. The test polls it without taking mu, hence the
    // atomic. It does not show that the UI thread has received the result yet.
    std::atomic<bool> answered{false};
    // The answer is stored under the lock and stays there, so the order of calls is free: a wait()
    // that starts after open() finds its predicate true and returns at once.
    void open(std::optional<Session> a) {
        std::lock_guard lock(mu);
        answer = std::move(a);
        cv.notify_all();
    }
    // Blocks the calling thread with no time limit, so a test that starts a lookup has to open the
    // gate to release it. Counting asked before the wait lets a test see a lookup that is still
    // pending.
    std::optional<Session> wait() {
        std::unique_lock lock(mu);
        ++asked;
        cv.wait(lock, [&] { return answer.has_value(); });
        answered = true;
        return *answer;
    }
};

// Replaces the three roads with recorders, so a test can read which windows were asked for, in
// what order and with which session. The window callbacks capture this and need the fixture alive
// whenever they run.
struct RoadFixture {
    gui::TestApp t;
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    // Holds the windows that really opened, while sign_in_calls also counts a request whose window
    // failed to open. The quit test checks the calls for that reason.
    std::vector<gui::WindowId> sign_ins;
    std::vector<std::shared_ptr<sevo_app::ui::MainWindowClaim>> claims; // one per sign-in window
    int sign_in_calls = 0;
    std::vector<std::string> mains; // token of each main window opened

    sevo_app::Roads roads() {
        sevo_app::Roads r;
        r.open_main = [this](gui::App&, const std::string& server, const Session& s,
                             std::optional<std::string> join) {
            EXPECT_EQ(server, "https://team.example");
            EXPECT_EQ(join, std::optional<std::string>("j1"));
            mains.push_back(s.token);
        };
        r.open_sign_in = [this](gui::App& app, const std::string& server,
                                std::optional<std::string> join,
                                std::shared_ptr<sevo_app::ui::MainWindowClaim> claim)
            -> std::optional<gui::WindowId> {
            EXPECT_EQ(server, "https://team.example");
            EXPECT_TRUE(claim);
            claims.push_back(claim);
            EXPECT_EQ(join, std::optional<std::string>("j1"));
            ++sign_in_calls;
            // A real, empty window is opened rather than a made-up id, so that open() can later
            // tell whether the road closed it.
            auto id = app.open_window<Blank>(
                gui::WindowOptions{},
                [](gui::Window&, gui::Context<Blank>&) { return Blank{}; });
            if (!id)
                return std::nullopt;
            sign_ins.push_back(*id);
            return *id;
        };
        // Captures the gate by shared pointer instead of this, because a lookup still blocked in
        // wait() may outlast the fixture.
        r.take_ticket = [gate = gate](const std::string&) { return gate->wait(); };
        return r;
    }
    // Takes the road and lets the ready work settle without moving the clock, so the 400 ms pause
    // is still whole when this returns.
    void start(bool token = false) {
        sevo_app::main::Start s{"https://team.example", std::nullopt, "j1"};
        if (token)
            s.token = Session{"env-token", "Jana"};
        sevo_app::take_road(t.app(), s, roads());
        t.run_until_parked();
    }
    bool open(gui::WindowId id) { return t.app().window(id) != nullptr; }
    // Lets the lookup answer and waits until the UI thread has taken the answer.
    void answer(std::optional<Session> a, const std::function<bool()>& until) {
        // The answer comes from another thread, so running until parked could return before it
        // arrives; the caller's condition is what waits for it. A failed ASSERT here leaves this
        // helper but not the test that called it.
        gate->open(std::move(a));
        ASSERT_TRUE(t.run_until(until));
        t.run_until_parked();
    }
};

TEST(StartRoads, ATokenOpensTheMainWindowWithoutTheStore) {
    RoadFixture f;
    f.start(true);
    EXPECT_EQ(f.mains, std::vector<std::string>{"env-token"});
    // Goes well past 400 ms, so a pause started by mistake would have shown its window by now.
    f.t.advance_clock(1s);
    EXPECT_TRUE(f.sign_ins.empty());
    EXPECT_EQ(f.gate->asked, 0);
}

TEST(StartRoads, AQuickTicketShowsOnlyTheMainWindow) {
    RoadFixture f;
    f.start();
    f.t.advance_clock(300ms);
    f.answer(Session{"kept", "Jana"}, [&] { return !f.mains.empty(); });
    // Brings the clock to 800 ms in total: the pause would have ended at 400 ms, and the answer at
    // 300 ms must have cancelled its effect.
    f.t.advance_clock(500ms);
    EXPECT_EQ(f.mains, std::vector<std::string>{"kept"});
    EXPECT_TRUE(f.sign_ins.empty());
}

TEST(StartRoads, ASlowTicketReplacesTheSignInWindow) {
    RoadFixture f;
    f.start();
    // Tests the exact edge: nothing at 399 ms, the window at 400 ms.
    f.t.advance_clock(399ms);
    EXPECT_TRUE(f.sign_ins.empty());
    f.t.advance_clock(1ms);
    ASSERT_EQ(f.sign_ins.size(), 1u);
    f.answer(Session{"kept", "Jana"}, [&] { return !f.mains.empty(); });
    EXPECT_FALSE(f.open(f.sign_ins[0]));
}

TEST(StartRoads, ASignInWindowClosedByTheUserDoesNotStopALateTicket) {
    RoadFixture f;
    f.start();
    f.t.advance_clock(400ms);
    ASSERT_EQ(f.sign_ins.size(), 1u);
    // The window is gone before the answer comes, so the road must cope with an id that no longer
    // resolves and still open the main window.
    f.t.app().close_window(f.sign_ins[0]);
    f.answer(Session{"kept", "Jana"}, [&] { return !f.mains.empty(); });
    EXPECT_EQ(f.mains.size(), 1u);
}

TEST(StartRoads, OneMainWindowWhicheverSignsInFirst) {
    // The user signs in through the shown window, then the lookup answers.
    {
        RoadFixture f;
        f.start();
        f.t.advance_clock(400ms);
        ASSERT_EQ(f.claims.size(), 1u);
        // The claim can be taken once. Taking it here stands for a finished sign-in, so the
        // lookup's later answer finds it spent and opens nothing.
        ASSERT_TRUE(f.claims[0]->take()) << "the window signs in";
        f.gate->open(Session{"kept", "Jana"});
        ASSERT_TRUE(f.t.run_until([&] { return f.gate->answered.load(); }));
        // Nothing to wait for but the answer's arrival on the UI thread.
        EXPECT_FALSE(f.t.run_until([&] { return !f.mains.empty(); }, 300ms));
        EXPECT_TRUE(f.open(f.sign_ins[0])) << "the window closes itself";
    }
    // The lookup answers first: a sign-in finishing later in the window has
    // nothing left to take.
    {
        RoadFixture f;
        f.start();
        f.t.advance_clock(400ms);
        ASSERT_EQ(f.claims.size(), 1u);
        f.answer(Session{"kept", "Jana"}, [&] { return !f.mains.empty(); });
        EXPECT_FALSE(f.claims[0]->take());
    }
}

TEST(StartRoads, WithoutATicketTheSignInWindowShowsOnce) {
    for (bool slow : {false, true}) {
        RoadFixture f;
        f.start();
        if (slow)
            f.t.advance_clock(400ms);
        // In the quick case the clock has not moved, so the empty answer itself brings up the
        // window without waiting out the pause. In the slow case the window is already there and
        // the answer must not add another.
        f.answer(std::nullopt, [&] { return f.gate->asked == 1 && !f.sign_ins.empty(); });
        f.t.advance_clock(1s);
        f.t.run_until_parked();
        EXPECT_EQ(f.sign_ins.size(), 1u) << (slow ? "slow" : "quick");
        EXPECT_TRUE(f.mains.empty());
    }
}

TEST(StartRoads, AQuitWhileTheyWaitEndsThemWithoutAWindow) {
    RoadFixture f;
    f.start();
    f.t.app().quit();
    f.t.advance_clock(400ms);
    // Opened even after the quit, both to deliver a late session and to release the thread blocked
    // in wait().
    f.gate->open(Session{"kept", "Jana"});
    // The condition never holds, so this simply gives the late answer 100 ms to do harm.
    f.t.run_until([] { return false; }, 100ms);
    EXPECT_EQ(f.sign_in_calls, 0);
    EXPECT_TRUE(f.mains.empty());
}

} // namespace

// The app's own init and roads against the loopback team server.
#include "sevo_app/ui/window/front.hpp"
#include "sevo_app/vstup/vstup.hpp"

#include "core_base/credentials.hpp"
#include "core_clients/native.hpp"
#include "kit/kit.hpp"
#include "test_peer/deadline.hpp"
#include "test_peer/support.hpp"
#include "test_team/team_server.hpp"

namespace {

struct AppStart {
    // The order of the members matters: env is built from home's path, and the app, declared last,
    // is destroyed first, while the server and the temporary folder still exist.
    test_team::TeamServer server;
    test_peer::TempDir home{"sevo-init"};
    test_peer::EnvGuard env{{"APPDATA", std::nullopt},
                            {"XDG_CONFIG_HOME", (home.path() / "config").string()}};
    gui::TestApp t;

    // Both the stored credential and the remembered main window outlive this object, so they are
    // cleared for the next block. The body runs before the members go, so the server's address is
    // still valid.
    ~AppStart() {
        (void)core_base::credentials::remove("sevo", server.base_url());
        sevo_app::ui::remember_main_window(std::nullopt);
    }
    void init(std::optional<Session> token = {}) {
        sevo_app::init({server.base_url(), std::move(token), std::nullopt}, t.app());
        t.run_until_parked();
    }
    std::vector<std::string> titles() {
        std::vector<std::string> out;
        for (auto id : t.app().windows())
            out.push_back(t.app().window(id)->title());
        return out;
    }
};

TEST(AppInit, SetsUpTheAppAndTakesTheRoadOfTheStart) {
    {
        AppStart s;
        (void)core_base::credentials::remove("sevo", s.server.base_url());
        s.init();
        auto families = s.t.app().text_system().families();
        EXPECT_NE(std::find(families.begin(), families.end(), "JetBrains Mono"), families.end());
        EXPECT_TRUE(s.t.app().keymap().keystrokes_for(sevo_app::sevo::Find()).size() > 0);
        // No stored session: the sign-in window, once the lookup has answered.
        ASSERT_TRUE(s.t.run_until([&] { return !s.titles().empty(); }, test_peer::time_left()));
        s.t.advance_clock(1s);
        EXPECT_EQ(s.titles(), std::vector<std::string>{"sevo"});
    }
    {
        AppStart s;
        // Saved before init(), because the lookup starts there and has to find the session.
        ASSERT_TRUE(core_clients::native::save("sevo", s.server.base_url(),
                                               {s.server.issue_ticket(), "Jana Nováková"}));
        s.init();
        ASSERT_TRUE(s.t.run_until([&] { return !s.titles().empty(); }, test_peer::time_left()));
        s.t.advance_clock(1s);
        EXPECT_EQ(s.titles(), std::vector<std::string>{"Jana Nováková | sevo"});
        EXPECT_EQ(sevo_app::ui::remembered_main_window(), s.t.app().windows().front());
    }
    {
        AppStart s;
        // The main window now talks to the server: the token must be one it issued.
        s.init(Session{s.server.issue_ticket(), "Petr"});
        EXPECT_EQ(s.titles(), std::vector<std::string>{"Petr | sevo"});
    }
}

TEST(AppInit, ASignInThroughTheWindowIsNotFollowedByASecondMainWindow) {
    AppStart s;
    auto gate = std::make_shared<Gate>();
    // Keeps the app's real window roads and swaps the lookup alone, so the test decides when the
    // stored ticket turns up. The setup calls below are made by hand because sevo_app::init would
    // take a road of its own.
    auto roads = sevo_app::app_roads();
    roads.take_ticket = [gate](const std::string&) { return gate->wait(); };
    kit::init(s.t.app());
    sevo_app::register_actions(s.t.app());
    sevo_app::take_road(s.t.app(), {s.server.base_url(), std::nullopt, std::nullopt}, roads);
    s.t.advance_clock(400ms);
    ASSERT_EQ(s.titles(), std::vector<std::string>{"sevo"});
    const auto signin = s.t.app().windows().front();
    // The cast is not checked at run time: it relies on the sign-in window's root being a Vstup,
    // so a changed root type must be changed here too.
    auto view = *std::static_pointer_cast<gui::Entity<sevo_app::vstup::Vstup>>(
        s.t.app().window(signin)->root_holder());
    ASSERT_TRUE(s.t.run_until(
        [&] {
            return std::holds_alternative<sevo_app::vstup::Step::Choose>(view.read(s.t.app()).step);
        },
        test_peer::time_left()));

    const soubory::sign_in::DeviceTicket ticket{s.server.issue_ticket(), "Jana Nováková"};
    (void)view.update(s.t.app(),
                      [&](sevo_app::vstup::Vstup& v, gui::Context<sevo_app::vstup::Vstup>& cx) {
                          v.finish(s.server.base_url(), ticket, cx);
                      });
    s.t.run_until_parked();
    ASSERT_EQ(s.titles(), std::vector<std::string>{"Jana Nováková | sevo"});

    // The stored ticket of an earlier start turns up now.
    gate->open(Session{"kept", "Petr"});
    ASSERT_TRUE(s.t.run_until([&] { return gate->answered.load(); }));
    EXPECT_FALSE(s.t.run_until([&] { return s.titles().size() > 1; }, 300ms));
    // Comparing the title as well as the count also catches a late answer that replaces the
    // signed-in window with Petr's.
    EXPECT_EQ(s.titles(), std::vector<std::string>{"Jana Nováková | sevo"});
}

} // namespace
