// Application core: entities, notify, events, globals, tasks and windows.
#include "gui/headless.hpp"
#include "core_base/env.hpp"

#include <core_base/thread.hpp>
#include <test_peer/deadline.hpp>
#include <test_peer/support.hpp>
#include <test_peer/wakeups.hpp>

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <thread>
#include <set>
#include <string>
#include <vector>

using namespace gui;
using namespace std::chrono_literals;

namespace {

struct Counter {
    int value = 0;
};
struct Bumped {
    int to;
};

// A view that shows one counter, so its window depends on that entity only.
struct CounterView {
    Entity<Counter> counter;
    int renders = 0;
    Div render(Window &, Context<CounterView> &cx) {
        ++renders;
        return div().id("value").child(std::to_string(counter.read(cx.app).value));
    }
};

} // namespace

TEST(Entities, UpdateReadAndReleasedWeakHandle) {
    TestApp t;
    App &app = t.app();
    auto counter = app.new_entity<Counter>([](Context<Counter> &) { return Counter{3}; });
    int seen = counter.update(app, [](Counter &c, Context<Counter> &) { return ++c.value; });
    EXPECT_EQ(seen, 4);
    EXPECT_EQ(counter.read(app).value, 4);

    auto weak = counter.downgrade();
    auto r = weak.update(app, [](Counter &c, Context<Counter> &) { return c.value; });
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, 4);

    counter = Entity<Counter>();
    auto gone = weak.update(app, [](Counter &c, Context<Counter> &) { return c.value; });
    ASSERT_FALSE(gone.ok());
    EXPECT_EQ(gone.error().text(), "entity released");
    EXPECT_FALSE(weak.upgrade().has_value());
}

TEST(Entities, ReleaseObserverSeesLastValue) {
    TestApp t;
    App &app = t.app();
    auto counter = app.new_entity<Counter>([](Context<Counter> &) { return Counter{9}; });
    int last = -1;
    auto sub = app.observe_release<Counter>(counter, [&](Counter &c, App &) { last = c.value; });
    counter = Entity<Counter>();
    EXPECT_EQ(last, 9);
}

TEST(Entities, EventsArriveAfterTheUpdateAndStopWhenDropped) {
    TestApp t;
    App &app = t.app();
    auto counter = app.new_entity<Counter>([](Context<Counter> &) { return Counter{}; });
    std::vector<std::string> log;
    auto sub = app.subscribe<Bumped>(
        counter, [&](const Bumped &e, App &) { log.push_back("event " + std::to_string(e.to)); });
    counter.update(app, [&](Counter &c, Context<Counter> &cx) {
        c.value = 1;
        cx.emit(Bumped{1});
        log.push_back("update ends");
    });
    EXPECT_EQ(log, (std::vector<std::string>{"update ends", "event 1"}));

    sub.reset();
    counter.update(app, [&](Counter &, Context<Counter> &cx) { cx.emit(Bumped{2}); });
    EXPECT_EQ(log.size(), 2u);
}

TEST(Entities, SubscriberEntityIsUpdatedUntilReleased) {
    TestApp t;
    App &app = t.app();
    struct Listener {
        int total = 0;
        Subscription sub;
    };
    auto counter = app.new_entity<Counter>([](Context<Counter> &) { return Counter{}; });
    auto listener = app.new_entity<Listener>([&](Context<Listener> &cx) {
        Listener l;
        l.sub = cx.subscribe<Bumped>(
            counter,
            std::function<void(Listener &, const Bumped &, Context<Listener> &)>(
                [](Listener &me, const Bumped &e, Context<Listener> &) { me.total += e.to; }));
        return l;
    });
    counter.update(app, [](Counter &, Context<Counter> &cx) { cx.emit(Bumped{5}); });
    EXPECT_EQ(listener.read(app).total, 5);
    listener = Entity<Listener>(); // its subscription ends with it
    counter.update(app, [](Counter &, Context<Counter> &cx) { cx.emit(Bumped{5}); });
}

TEST(Entities, NotifyRerendersOnlyWindowsThatReadTheEntity) {
    TestApp t;
    App &app = t.app();
    auto a = app.new_entity<Counter>([](Context<Counter> &) { return Counter{}; });
    auto b = app.new_entity<Counter>([](Context<Counter> &) { return Counter{}; });
    auto wa = t.open_window<CounterView>(
        {100, 50}, [&](Window &, Context<CounterView> &) { return CounterView{a}; });
    auto wb = t.open_window<CounterView>(
        {100, 50}, [&](Window &, Context<CounterView> &) { return CounterView{b}; });
    uint64_t frames_b = wb.window().frame_count();

    a.update(app, [](Counter &c, Context<Counter> &cx) {
        c.value = 7;
        cx.notify();
    });
    t.run_until_parked();
    EXPECT_EQ(wa.text("value"), "7");
    EXPECT_EQ(wb.window().frame_count(), frames_b);
}

// A render that brings another entity up to date (with a notify) before it
// reads that entity has drawn it current: one frame. A render that read the
// entity before changing it drew it stale: one more frame.
TEST(Entities, NotifyDuringTheFrameRedrawsOnlyWhatTheFrameReadBefore) {
    struct Mirror {
        Entity<Counter> source, shown;
        bool read_first = false;
        Div render(Window &, Context<Mirror> &cx) {
            const int want = source.read(cx.app).value;
            const int before = read_first ? shown.read(cx.app).value : 0;
            shown.update(cx.app, [&](Counter &c, Context<Counter> &ccx) {
                if (c.value != want) {
                    c.value = want;
                    ccx.notify();
                }
            });
            const int value = read_first ? before : shown.read(cx.app).value;
            return div().id("value").child(std::to_string(value));
        }
    };
    for (bool read_first : {false, true}) {
        SCOPED_TRACE(read_first ? "read before the update" : "updated before the read");
        TestApp t;
        App &app = t.app();
        auto source = app.new_entity<Counter>([](Context<Counter> &) { return Counter{}; });
        auto shown = app.new_entity<Counter>([](Context<Counter> &) { return Counter{}; });
        auto w = t.open_window<Mirror>({100, 50}, [&](Window &, Context<Mirror> &) {
            return Mirror{source, shown, read_first};
        });
        const uint64_t frames = w.window().frame_count();
        source.update(app, [](Counter &c, Context<Counter> &cx) {
            c.value = 5;
            cx.notify();
        });
        // A window dirtied while it draws is drawn on the next turn.
        t.run_until_parked();
        t.run_until_parked();
        t.run_until_parked();
        EXPECT_EQ(w.text("value"), "5");
        EXPECT_EQ(w.window().frame_count(), frames + (read_first ? 2 : 1));
    }
}

TEST(Globals, KeptByTypeAndMissingOneIsFatal) {
    TestApp t;
    App &app = t.app();
    struct Theme {
        int dark = 0;
    };
    EXPECT_FALSE(app.has_global<Theme>());
    EXPECT_EQ(app.try_global<Theme>(), nullptr);
    app.set_global(Theme{1});
    EXPECT_EQ(app.global<Theme>().dark, 1);
    app.global<Theme>().dark = 2;
    EXPECT_EQ(app.try_global<Theme>()->dark, 2);
    struct Missing {};
    EXPECT_DEATH(app.global<Missing>(), "no state of type .*Missing exists");
}

TEST(Tasks, TimersFireInOrderOnTheManualClockAndCancelWhenDropped) {
    TestApp t;
    App &app = t.app();
    std::vector<int> fired;
    auto late = app.timer(2h, [&](App &) { fired.push_back(3); });
    auto early = app.timer(250ms, [&](App &) { fired.push_back(1); });
    auto mid = app.timer(1s, [&](App &) { fired.push_back(2); });
    {
        auto dropped = app.timer(500ms, [&](App &) { fired.push_back(99); });
    }
    t.advance_clock(200ms);
    EXPECT_TRUE(fired.empty());
    t.advance_clock(1s);
    EXPECT_EQ(fired, (std::vector<int>{1, 2}));
    t.advance_clock(2h);
    EXPECT_EQ(fired, (std::vector<int>{1, 2, 3}));
}

// Work that a start leaves until the user sees a window runs once the first
// window has drawn its first frame, outside that frame, and once; asked for
// later, it runs at the next round.
TEST(Tasks, WorkLeftForTheFirstFrameRunsAfterIt) {
    TestApp t;
    App &app = t.app();
    std::vector<int> ran;
    bool inside_a_frame = false;
    app.after_first_frame([&](App &a) {
        inside_a_frame = inside_a_frame || a.rendering_window() != nullptr;
        ran.push_back(1);
    });
    t.run_until_parked();
    EXPECT_TRUE(ran.empty());
    auto counter = app.new_entity<Counter>([](Context<Counter> &) { return Counter{}; });
    auto w = t.open_window<CounterView>(
        {100, 50}, [&](Window &, Context<CounterView> &) { return CounterView{counter}; });
    t.run_until_parked();
    EXPECT_EQ(ran, (std::vector<int>{1}));
    EXPECT_FALSE(inside_a_frame);

    app.after_first_frame([&](App &) { ran.push_back(2); });
    EXPECT_EQ(ran, (std::vector<int>{1}));
    w.draw();
    t.run_until_parked();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST(Tasks, ChannelItemsFromAnotherThreadReachTheUiThread) {
    TestApp t;
    App &app = t.app();
    auto channel = core_base::Channel<int>::unbounded();
    std::vector<int> got;
    bool closed = false;
    auto task = app.receive<int>(
        channel, [&](int v, App &) { got.push_back(v); }, [&](App &) { closed = true; });
    auto producer = core_base::thread::spawn("test-producer", [channel] {
        for (int i = 1; i <= 3; ++i)
            channel->send(i);
        channel->close();
    });
    producer.join();
    EXPECT_TRUE(t.run_until([&] { return closed; }));
    EXPECT_EQ(got, (std::vector<int>{1, 2, 3}));
}

// Items sent before the receive starts come first and in order, on an
// unbounded channel (told by the channel) as on a bounded one (taken by a
// worker); a cancelled receive takes nothing more and hears no close.
TEST(Tasks, ReceivesTakeWaitingItemsInOrderAndEndWhenCancelled) {
    TestApp t;
    App &app = t.app();
    for (std::size_t capacity : {std::size_t(0), std::size_t(8)}) {
        auto channel = std::make_shared<core_base::Channel<int>>(capacity);
        channel->send(1);
        channel->send(2);
        std::vector<int> got;
        bool closed = false;
        auto task = app.receive<int>(
            channel, [&](int v, App &) { got.push_back(v); }, [&](App &) { closed = true; });
        channel->send(3);
        EXPECT_TRUE(t.run_until([&] { return got.size() == 3; })) << capacity;
        EXPECT_EQ(got, (std::vector<int>{1, 2, 3})) << capacity;
        task.cancel();
        channel->send(4);
        channel->close();
        t.run_until_parked();
        // The span over which nothing may come after the cancel.
        std::this_thread::sleep_for(20ms);
        t.run_until_parked();
        EXPECT_EQ(got.size(), 3u) << capacity;
        EXPECT_FALSE(closed) << capacity;
    }
}

// A receive's handlers, and all their closures hold (a view's state), go
// the moment its task is cancelled or dropped, on a channel nothing is sent
// on or closed, told by the channel as taken by a worker; a detached
// receive keeps them, and takes its items, for as long as it runs.
TEST(Tasks, AReceiveLetsGoOfItsHandlersWithItsTask) {
    TestApp t;
    App &app = t.app();
    for (std::size_t capacity : {std::size_t(0), std::size_t(4)}) {
        auto channel = std::make_shared<core_base::Channel<int>>(capacity);
        auto held = std::make_shared<int>(0);
        std::weak_ptr<int> seen = held;
        {
            auto task = app.receive<int>(channel, [held](int v, App &) { *held = v; });
            held.reset();
            t.run_until_parked();
            EXPECT_FALSE(seen.expired()) << capacity << ": the task runs";
            task.cancel();
            EXPECT_TRUE(seen.expired()) << capacity << ": cancelled";
        }
        held = std::make_shared<int>(0);
        seen = held;
        { auto dropped = app.receive<int>(channel, [held](int v, App &) { *held = v; }); }
        held.reset();
        EXPECT_TRUE(seen.expired()) << capacity << ": dropped";

        // A channel of its own: the workers of the receives let go above may
        // still wait on theirs until it closes, and would take the item.
        channel->close();
        auto own = std::make_shared<core_base::Channel<int>>(capacity);
        held = std::make_shared<int>(0);
        int *value = held.get();
        app.receive<int>(own, [held](int v, App &) { *held = v; }).detach();
        held.reset();
        ASSERT_TRUE(own->send(5));
        EXPECT_TRUE(t.run_until([&] { return *value == 5; })) << capacity << ": detached";
        own->close();
        t.run_until_parked();
    }
}

// Workers at rest sleep until work comes: after background jobs, and with a
// channel receive waiting on an open channel, none of them wakes. Counted
// over all workers of the process, those of earlier tests among them.
TEST(Tasks, IdleWorkersDoNotWake) {
    TestApp t;
    App &app = t.app();
    auto channel = core_base::Channel<int>::unbounded();
    int items = 0, done = 0;
    auto receiving = app.receive<int>(channel, [&](int, App &) { ++items; });
    std::vector<Task> jobs;
    for (int i = 0; i < 3; ++i)
        jobs.push_back(app.background<int>([i] { return i; }, [&](int, App &) { ++done; }));
    channel->send(1);
    ASSERT_TRUE(t.run_until([&] { return items == 1 && done == 3; }));
    // Past the moment a worker stays awake after its job (not a pause
    // before a step: what follows measures that the workers sleep).
    std::this_thread::sleep_for(50ms);
    const auto [woke, who] = test_peer::quietest_spell(0, 1500ms, 1, 3, "ui-worker");
    const auto busy = woke > 1 ? test_peer::too_busy_to_tell() : std::nullopt;
    if (!busy) {
        EXPECT_LE(woke, 1u) << who;
    }
    // It still takes what comes.
    channel->send(2);
    EXPECT_TRUE(t.run_until([&] { return items == 2; }));
    channel->close();
    if (busy)
        GTEST_SKIP() << "the workers woke " << woke << " times at rest, but " << *busy << ": " << who;
}

// The workers end and are joined as the process ends, those waiting for
// the next job too: a thread still running then keeps its own storage, which
// nothing frees. A handler that runs after the statics registered later
// finds none of them.
TEST(TasksDeathTest, WorkersEndBeforeTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit([] {
                std::_Exit(test_peer::threads_named("ui-worker") == 0 ? 0 : 3);
            });
            TestApp t;
            int done = 0;
            auto job = t.app().background<int>([] { return 1; }, [&](int, App &) { ++done; });
            if (!t.run_until([&] { return done == 1; }))
                std::_Exit(4);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// An application's workers do not outlive it: as the last application
// goes, those waiting for the next job leave and are joined, well before
// their idle time is up; the next application starts its own.
TEST(Tasks, WorkersEndWithTheLastApplication) {
    for (int round = 0; round < 2; ++round) {
        {
            TestApp t;
            int done = 0;
            auto job = t.app().background<int>([] { return 1; }, [&](int, App &) { ++done; });
            ASSERT_TRUE(t.run_until([&] { return done == 1; }));
            EXPECT_GE(test_peer::threads_named("ui-worker"), 1) << "round " << round;
        }
        // Joined, a worker may still be listed for a moment.
        EXPECT_TRUE(test_peer::eventually([] { return test_peer::threads_named("ui-worker") == 0; },
                                          test_peer::within(5s)))
            << "round " << round;
    }
}

TEST(Tasks, BackgroundJobAndDeferAndCancelledJob) {
    TestApp t;
    App &app = t.app();
    int result = 0;
    auto job = app.background<int>([] { return 6 * 7; }, [&](int v, App &) { result = v; });
    EXPECT_TRUE(t.run_until([&] { return result == 42; }));

    bool cancelled_ran = false;
    {
        auto dropped =
            app.background<int>([] { return 1; }, [&](int, App &) { cancelled_ran = true; });
    }
    std::vector<std::string> order;
    auto c = app.new_entity<Counter>([](Context<Counter> &) { return Counter{}; });
    c.update(app, [&](Counter &, Context<Counter> &cx) {
        cx.defer([&](Counter &, Context<Counter> &) { order.push_back("deferred"); });
        order.push_back("update");
    });
    EXPECT_EQ(order, (std::vector<std::string>{"update", "deferred"}));
    t.run_until([] { return false; }, 30ms);
    EXPECT_FALSE(cancelled_ran);
}

TEST(Tasks, BackgroundJobsShareWorkersYetNeverWaitForEachOther) {
    TestApp t;
    App &app = t.app();
    // One after another, each once the one before has let go of what it held:
    // the jobs run on fewer threads than there are jobs.
    std::set<pid_t> threads; // kernel ids, which are not handed out again soon
    for (int i = 0; i < 10; ++i) {
        auto held = std::make_shared<int>(i);
        std::weak_ptr<int> watch = held;
        bool done = false;
        auto job = app.background<pid_t>(
            [held = std::move(held)] { return pid_t(::syscall(SYS_gettid)); },
            [&](pid_t id, App &) {
                threads.insert(id);
                done = true;
            });
        ASSERT_TRUE(t.run_until([&] { return done; }));
        // What a job holds goes when it ends, not when the next job comes.
        ASSERT_TRUE(t.run_until([&] { return watch.expired(); })) << "job " << i;
    }
    EXPECT_LT(threads.size(), 10u);

    // A job that blocks until a later one has run does not hold it up.
    auto later_ran = std::make_shared<std::promise<void>>();
    auto waited = later_ran->get_future().share();
    bool first = false, second = false;
    auto a = app.background<bool>(
        [waited] { return waited.wait_for(2s) == std::future_status::ready; },
        [&](bool ok, App &) { first = ok; });
    auto b = app.background<int>(
        [later_ran] {
            later_ran->set_value();
            return 0;
        },
        [&](int, App &) { second = true; });
    EXPECT_TRUE(t.run_until([&] { return first && second; }, 3s));
}

TEST(Tasks, JobsQueuedAsTheirWorkerGoesToSleepAllRun) {
    TestApp t;
    App &app = t.app();
    // A job ends; a while later (around how long a worker stays awake after
    // its job, and well past it) two more come at once, for the worker that
    // may still be awake and one that sleeps. Neither is left waiting for a
    // wake-up that never comes.
    for (auto gap : {0us, 50us, 150us, 200us, 250us, 400us, 2000us}) {
        for (int round = 0; round < 8; ++round) {
            auto ended = std::make_shared<std::atomic<bool>>(false);
            auto first = app.background<int>(
                [ended] {
                    ended->store(true);
                    return 0;
                },
                [](int, App &) {});
            const auto limit = std::chrono::steady_clock::now() + 3s;
            while (!ended->load() && std::chrono::steady_clock::now() < limit)
                std::this_thread::yield();
            ASSERT_TRUE(ended->load()) << "after " << gap.count() << " µs, round " << round;
            const auto until = std::chrono::steady_clock::now() + gap;
            while (std::chrono::steady_clock::now() < until) {
            }
            int done = 0;
            auto b = app.background<int>([] { return 1; }, [&](int v, App &) { done += v; });
            auto c = app.background<int>([] { return 1; }, [&](int v, App &) { done += v; });
            ASSERT_TRUE(t.run_until([&] { return done == 2; }, 3s))
                << "after " << gap.count() << " µs, round " << round;
        }
    }
}

TEST(Tasks, TheLoopIsWokenOnceForJobsThatWaitTogether) {
    Dispatcher d;
    int wakes = 0, later_wakes = 0;
    auto job = [](App &) {};
    // A job from before the loop was there wakes it once it is.
    d.post(job);
    d.set_waker([&] { ++wakes; });
    EXPECT_EQ(wakes, 1);
    d.post(job);
    EXPECT_EQ(wakes, 1);
    EXPECT_EQ(d.take().size(), 2u);
    // Once the loop has taken them, the next job wakes it again, and only that one.
    d.post(job);
    d.post(job);
    d.post(job);
    EXPECT_EQ(wakes, 2);
    EXPECT_EQ(d.take().size(), 3u);
    EXPECT_FALSE(d.pending());
    d.set_waker([&] { ++later_wakes; });
    EXPECT_EQ(later_wakes, 0);
    d.post(job);
    EXPECT_EQ(later_wakes, 1);
    EXPECT_EQ(wakes, 2);
    EXPECT_EQ(d.take().size(), 1u);

    // A loop taking jobs looks again before it rests: what comes meanwhile
    // wakes nobody, and what still waits when it rests wakes it then.
    d.look();
    d.post(job);
    EXPECT_EQ(d.take().size(), 1u);
    d.post(job);
    EXPECT_EQ(later_wakes, 1);
    d.rest();
    EXPECT_EQ(later_wakes, 2);
    EXPECT_EQ(d.take().size(), 1u);
    d.look();
    d.rest();
    EXPECT_EQ(later_wakes, 2);
    d.post(job);
    EXPECT_EQ(later_wakes, 3);
}

// Jobs the app never ran are let go with it, and so are those posted later
// (a channel that closes as its owner goes): a channel's pump waiting in the
// queue holds the dispatcher, so a job kept there kept both for good.
TEST(Tasks, JobsLeftWhenTheAppEndsAreLetGo) {
    std::shared_ptr<Dispatcher> d;
    std::weak_ptr<int> waiting, later;
    {
        TestApp t;
        d = t.app().dispatcher();
        auto held = std::make_shared<int>(1);
        waiting = held;
        d->post([held](App &) {});
    }
    EXPECT_TRUE(waiting.expired());
    auto held = std::make_shared<int>(2);
    later = held;
    d->post([held = std::move(held)](App &) {});
    EXPECT_TRUE(later.expired());
    EXPECT_FALSE(d->pending());
}

// A worker posting its result calls the waker outside the queue's lock; the
// app takes the waker away as it closes and then frees the platform the
// waker calls into. Taking it away waits for a wake-up already under way.
TEST(Tasks, ClearingTheWakerWaitsForAWakeUpUnderWay) {
    Dispatcher d;
    std::promise<void> entered, release;
    auto released = release.get_future().share();
    std::atomic<bool> cleared{false}, cleared_while_waking{false};
    d.set_waker([&] {
        entered.set_value();
        released.wait();
        cleared_while_waking = cleared.load();
    });
    auto worker = core_base::thread::spawn("test-poster", [&] { d.post([](App &) {}); });
    entered.get_future().wait();
    auto closing = core_base::thread::spawn("test-closer", [&] {
        d.set_waker(nullptr);
        cleared = true;
    });
    // Time for the closer to get past a waker it did not wait for.
    const auto limit = std::chrono::steady_clock::now() + 200ms;
    while (!cleared && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(1ms);
    release.set_value();
    worker.join();
    closing.join();
    EXPECT_FALSE(cleared_while_waking);
    EXPECT_TRUE(cleared);
}

TEST(Tasks, ResultsThatComeWhileTheLoopRunsJobsAreTakenInOneMoreRound) {
    TestApp t;
    App &app = t.app();
    auto d = app.dispatcher();
    int wakes = 0;
    d->set_waker([&] { ++wakes; });
    // Each job posts the next, as a stream of results would.
    std::vector<int> ran;
    std::function<void(int)> post = [&](int i) {
        d->post([&, i](App &) {
            ran.push_back(i);
            if (i < 3)
                post(i + 1);
        });
    };
    post(1);
    EXPECT_EQ(wakes, 1);
    EXPECT_TRUE(app.run_pending());
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    // The third waits for the next pass, and the loop is woken for it.
    EXPECT_EQ(wakes, 2);
    EXPECT_TRUE(app.run_pending());
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(app.run_pending());
    EXPECT_EQ(wakes, 2);
}

TEST(Windows, UpdatesFailForClosedWindowsAndWhileQuitting) {
    TestApp t;
    App &app = t.app();
    auto c = app.new_entity<Counter>([](Context<Counter> &) { return Counter{}; });
    auto w = t.open_window<CounterView>(
        {100, 50}, [&](Window &, Context<CounterView> &) { return CounterView{c}; });
    auto ok =
        app.update_window(w.id(), [](Window &win, App &) { return win.viewport_size().width; });
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(*ok, 100);
    app.close_window(w.id());
    auto missing = app.update_window(w.id(), [](Window &, App &) {});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().text(), "window not found");

    bool hook = false;
    app.on_quit([&](App &) { hook = true; });
    app.quit();
    EXPECT_TRUE(hook);
    EXPECT_TRUE(t.platform().quit_requested);
    auto quitting = app.update_window(1, [](Window &, App &) {});
    EXPECT_EQ(quitting.error().text(), "app is quitting");
}

TEST(Windows, ClosingTheLastWindowQuitsWhileTheQuitHooksStillSeeIt) {
    TestApp t;
    App &app = t.app();
    app.set_quit_on_last_window_closed(true);
    auto c = app.new_entity<Counter>([](Context<Counter> &) { return Counter{}; });
    auto open = [&] {
        return t.open_window<CounterView>(
            {100, 50}, [&](Window &, Context<CounterView> &) { return CounterView{c}; });
    };
    auto first = open();
    auto last = open();
    std::vector<std::size_t> open_at_quit;
    app.on_quit([&](App &a) { open_at_quit.push_back(a.windows().size()); });
    app.close_window(first.id());
    EXPECT_FALSE(t.platform().quit_requested);
    app.close_window(last.id());
    EXPECT_TRUE(t.platform().quit_requested);
    EXPECT_EQ(open_at_quit, (std::vector<std::size_t>{1}));
    EXPECT_TRUE(app.windows().empty());
}

TEST(Windows, AUsersCloseRequestAsksTheWindowsHandler) {
    TestApp t;
    App &app = t.app();
    app.set_quit_on_last_window_closed(true);
    auto c = app.new_entity<Counter>([](Context<Counter> &) { return Counter{}; });
    auto w = t.open_window<CounterView>(
        {100, 50}, [&](Window &, Context<CounterView> &) { return CounterView{c}; });
    int asked = 0;
    w.window().on_close_request([&](Window &win, App &) {
        ++asked;
        win.hide();
        return false;
    });
    app.request_close(w.id());
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(app.window(w.id())) << "kept";
    EXPECT_TRUE(w.window().is_hidden());
    EXPECT_FALSE(w.window().is_active());
    EXPECT_FALSE(t.platform().quit_requested);
    w.window().activate();
    EXPECT_FALSE(w.window().is_hidden()) << "activating shows it again";

    // Without a handler, or closed by the program, it goes.
    w.window().on_close_request({});
    app.request_close(w.id());
    EXPECT_FALSE(app.window(w.id()));
    EXPECT_TRUE(t.platform().quit_requested);
    app.request_close(w.id()); // gone: nothing
}

TEST(Windows, ScaleClipboardPromptsAndUrlsGoThroughThePlatform) {
    TestApp t;
    App &app = t.app();
    app.set_ui_scale(200);
    EXPECT_EQ(app.ui_scale(), 150);
    app.set_ui_scale(50);
    EXPECT_EQ(app.ui_scale(), 80);

    app.write_to_clipboard({"text", "<b>text</b>", {}, {}});
    auto item = app.read_from_clipboard();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->html, "<b>text</b>");

    app.open_url("https://example.org/");
    EXPECT_EQ(t.platform().opened_urls, (std::vector<std::string>{"https://example.org/"}));

    // Files by their whole path only.
    app.open_file("/tmp/a b.pdf");
    app.open_file("-x.pdf");
    EXPECT_EQ(t.platform().opened_files, (std::vector<std::filesystem::path>{"/tmp/a b.pdf"}));

    t.platform().answer_paths = [](const PathPromptOptions &o) {
        return std::optional<std::vector<std::filesystem::path>>({o.multiple ? "/a" : "/b"});
    };
    auto c = app.new_entity<Counter>([](Context<Counter> &) { return Counter{}; });
    auto w = t.open_window<CounterView>(
        {100, 50}, [&](Window &, Context<CounterView> &) { return CounterView{c}; });
    std::optional<std::vector<std::filesystem::path>> chosen;
    app.prompt_for_paths(w.id(), {true, false, true, "Vybrat"}, [&](auto r, App &) { chosen = r; });
    EXPECT_FALSE(chosen); // answers arrive later, on the UI thread
    t.run_until_parked();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->front(), "/a");
}

// A file dialog stands over the window that asked and goes with it: when
// that window closes first, the dialog closes and answers as cancelled; the
// other window's dialog stays. A window that is gone is answered so at once.
TEST(Windows, AWindowsFileDialogsCloseWithIt) {
    TestApp t;
    App &app = t.app();
    t.platform().hold_dialogs = true;
    auto c = app.new_entity<Counter>([](Context<Counter> &) { return Counter{}; });
    auto open = [&] {
        return t.open_window<CounterView>(
            {100, 50}, [&](Window &, Context<CounterView> &) { return CounterView{c}; });
    };
    auto main = open();
    auto compose = open();
    const PlatformWindow *main_platform = main.window().platform_window();
    const PlatformWindow *compose_platform = compose.window().platform_window();
    std::vector<std::string> answers;
    auto note = [&](std::string who) {
        return [&answers, who](const auto &r, App &) { answers.push_back(who + (r ? " chose" : " cancelled")); };
    };
    app.prompt_for_paths(compose.id(), {}, note("attach"));
    app.prompt_for_new_path(compose.id(), "/tmp", "a.pdf", note("save"));
    app.prompt_for_paths(main.id(), {}, note("upload"));
    EXPECT_EQ(t.platform().held_dialogs,
              (std::vector<const PlatformWindow *>{compose_platform, compose_platform, main_platform}))
        << "each stands over the window that asked";

    app.close_window(compose.id());
    t.run_until_parked();
    EXPECT_EQ(answers, (std::vector<std::string>{"attach cancelled", "save cancelled"}));
    EXPECT_EQ(t.platform().held_dialogs, (std::vector<const PlatformWindow *>{main_platform}))
        << "the closed window's dialogs are gone, the other one's stays";

    app.prompt_for_paths(compose.id(), {}, note("late"));
    t.run_until_parked();
    EXPECT_EQ(answers.back(), "late cancelled");
    EXPECT_EQ(t.platform().held_dialogs.size(), 1u) << "none shown for a window that is gone";
}

// The desktop's opener gets the path as its one argument, spaces, quotes
// and all, with no shell to read it.
TEST(App, OpensFilesWithTheDesktopOpener) {
    test_peer::TempDir dir("gui-open");
    const auto log = dir.path() / "log";
    {
        std::ofstream stub(dir.path() / "xdg-open");
        stub << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" << log.string() << "'\n";
    }
    std::filesystem::permissions(dir.path() / "xdg-open", std::filesystem::perms::owner_all);
    const std::filesystem::path file = "/tmp/x $(touch y) 'a'; b.pdf";
    {
        test_peer::EnvGuard path{{"PATH", dir.path().string() + ":" + core_base::env::get("PATH").value_or("")}};
        EXPECT_TRUE(open_with_desktop(file.string()));
    }
    std::string line;
    for (int i = 0; i < 500 && line.empty(); ++i) {
        std::this_thread::sleep_for(10ms);
        std::ifstream in(log);
        std::getline(in, line);
    }
    EXPECT_EQ(line, "1|" + file.string());

    // How the opener ended is how the file was taken: 3 is its word for no
    // program for the kind; without an opener on PATH nothing starts.
    for (const auto &[status, want] : std::vector<std::pair<int, FileOpened>>{
             {0, FileOpened::Yes}, {3, FileOpened::NoProgram}, {4, FileOpened::Failed},
             {-1, FileOpened::NoOpener}}) {
        {
            std::ofstream stub(dir.path() / "xdg-open");
            stub << "#!/bin/sh\nexit " << status << "\n";
        }
        if (status < 0)
            std::filesystem::remove(dir.path() / "xdg-open");
        else
            std::filesystem::permissions(dir.path() / "xdg-open", std::filesystem::perms::owner_all);
        test_peer::EnvGuard path{{"PATH", dir.path().string()}};
        std::promise<FileOpened> told;
        TestApp t;
        t.platform().Platform::open_file(file, [&](FileOpened how) { told.set_value(how); });
        auto answer = told.get_future();
        ASSERT_EQ(answer.wait_for(std::chrono::seconds(30)), std::future_status::ready) << status;
        EXPECT_EQ(answer.get(), want) << status;
    }
}
