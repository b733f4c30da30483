#include "test_peer/locale.hpp"
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <future>
#include <atomic>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core_base/channel.hpp"
#include "core_base/result.hpp"
#include "core_base/sigpipe.hpp"
#include "core_base/system_error.hpp"
#include "core_base/thread.hpp"
#include "core_base/time.hpp"

using namespace std::chrono;

namespace {
enum class Fault { Small, Big };
std::string to_string(Fault f) {
    return f == Fault::Small ? "small" : "big";
}

core_base::Result<int, Fault> half(int n) {
    if (n % 2)
        return core_base::err(Fault::Small);
    return n / 2;
}
core_base::Result<int, Fault> quarter(int n) {
    SEVO_TRY(int h, half(n));
    SEVO_TRY(int q, half(h));
    return q;
}
core_base::Result<void, std::string> check(bool good) {
    if (!good)
        return core_base::err(std::string("bad"));
    return core_base::ok;
}
} // namespace

TEST(Result, CarriesValueOrError) {
    EXPECT_EQ(*quarter(8), 2);
    auto r = quarter(6);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), Fault::Small);
    EXPECT_EQ(core_base::display(r.error()), "small");
    EXPECT_EQ(r.value_or(-1), -1);
    EXPECT_TRUE(check(true));
    EXPECT_EQ(check(false).error(), "bad");
}

TEST(Channel, BoundedWaitsAndCloseWakes) {
    auto ch = core_base::Channel<int>::bounded(2);
    EXPECT_EQ(ch->try_send(1), core_base::Channel<int>::TrySend::Sent);
    EXPECT_EQ(ch->try_send(2), core_base::Channel<int>::TrySend::Sent);
    EXPECT_EQ(ch->try_send(3), core_base::Channel<int>::TrySend::Full);
    std::atomic<bool> sent{false};
    auto t = core_base::thread::spawn("sender", [&] {
        EXPECT_TRUE(ch->send(3)); // waits for room
        sent = true;
    });
    EXPECT_EQ(ch->recv(), 1);
    t.join();
    EXPECT_TRUE(sent);
    EXPECT_EQ(ch->recv(), 2);
    EXPECT_EQ(ch->recv(), 3);
    EXPECT_EQ(ch->recv_for(milliseconds(5)), std::nullopt);

    auto waiter = core_base::thread::spawn("waiter", [&] { EXPECT_EQ(ch->recv(), std::nullopt); });
    ch->close();
    waiter.join();
    EXPECT_FALSE(ch->send(4));
}

// A sender with nothing to send waits for its receiver to go: the close
// wakes it at once, however long it meant to wait, and an item taken on the
// way does not end the wait.
TEST(Channel, ASenderWaitsForTheCloseAndIsWokenByIt) {
    auto ch = core_base::Channel<int>::unbounded();
    EXPECT_FALSE(ch->closed_within(milliseconds(5)));
    std::atomic<bool> closed{false};
    auto waiter = core_base::thread::spawn("closed-waiter", [&] { closed = ch->closed_within(std::chrono::hours(4)); });
    ASSERT_TRUE(ch->send(1));
    EXPECT_EQ(ch->recv(), 1);
    ch->close();
    waiter.join();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(ch->closed_within(std::chrono::hours(4)));
}

TEST(Channel, ClosedChannelStillDrains) {
    auto ch = core_base::Channel<std::string>::unbounded();
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(ch->send(std::to_string(i)));
    ch->close();
    int n = 0;
    while (auto s = ch->recv())
        EXPECT_EQ(*s, std::to_string(n++));
    EXPECT_EQ(n, 1000);
}

// Taking every waiting item at once keeps their order and frees the room of
// a full bounded channel for every sender waiting on it, not only one.
TEST(Channel, TakingAllWaitingItems) {
    auto ch = core_base::Channel<int>::bounded(2);
    ASSERT_TRUE(ch->send(1));
    ASSERT_TRUE(ch->send(2));
    std::atomic<int> sent{0};
    auto a = core_base::thread::spawn("sender a", [&] { EXPECT_TRUE(ch->send(3)); ++sent; });
    auto b = core_base::thread::spawn("sender b", [&] { EXPECT_TRUE(ch->send(3)); ++sent; });
    EXPECT_EQ(ch->recv_all(), (std::deque<int>{1, 2}));
    a.join();
    b.join();
    EXPECT_EQ(sent, 2);
    EXPECT_EQ(ch->recv_all(), (std::deque<int>{3, 3}));
    auto waiter = core_base::thread::spawn("waiter", [&] { EXPECT_TRUE(ch->recv_all().empty()); });
    ch->close();
    waiter.join();
}

// Many threads on both ends of a small bounded channel: every item arrives
// once, nobody sleeps through the change it waits for (a lost wake-up hangs
// here), and a timed wait takes an item that comes while it waits.
TEST(Channel, HandsOverUnderContention) {
    auto ch = core_base::Channel<int>::bounded(2);
    constexpr int kSenders = 4, kReceivers = 3, kEach = 5000;
    std::vector<std::thread> threads;
    std::vector<std::vector<int>> got(kReceivers);
    for (int s = 0; s < kSenders; ++s)
        threads.emplace_back([&, s] {
            for (int i = 0; i < kEach; ++i)
                ASSERT_TRUE(ch->send(s * kEach + i));
        });
    for (int r = 0; r < kReceivers; ++r)
        threads.emplace_back([&, r] {
            while (auto v = r == 0 ? ch->recv_for(seconds(30)) : ch->recv())
                got[r].push_back(*v);
        });
    for (int s = 0; s < kSenders; ++s)
        threads[s].join();
    while (ch->size() > 0)
        std::this_thread::yield();
    ch->close();
    for (std::size_t t = kSenders; t < threads.size(); ++t)
        threads[t].join();
    std::vector<int> all;
    for (auto& g : got)
        all.insert(all.end(), g.begin(), g.end());
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), std::size_t(kSenders * kEach));
    for (int i = 0; i < kSenders * kEach; ++i)
        ASSERT_EQ(all[i], i);

    auto later = core_base::Channel<int>::unbounded();
    auto sender = core_base::thread::spawn("later", [&] {
        // Sent a moment after the receiver has begun to wait.
        std::this_thread::sleep_for(milliseconds(20));
        later->send(7);
    });
    const auto start = steady_clock::now();
    EXPECT_EQ(later->recv_for(seconds(10)), 7);
    EXPECT_LT(steady_clock::now() - start, seconds(5));
    sender.join();
}

// Waiters that leave by their own time-out while a wake is on its way, beside
// waiters that sleep until woken: a wake counted for the one that left must
// not leave a sleeper asleep (a sender on a full channel would hang here).
TEST(Channel, TimedWaitersLeavingDoNotStrandSleepers) {
    for (std::size_t capacity : {std::size_t(1), std::size_t(0)}) {
        auto ch = std::make_shared<core_base::Channel<int>>(capacity);
        constexpr int kSenders = 3, kEach = 4000;
        std::atomic<int> received{0};
        std::vector<std::thread> threads;
        for (int s = 0; s < kSenders; ++s)
            threads.emplace_back([&] {
                for (int i = 0; i < kEach; ++i)
                    ASSERT_TRUE(ch->send(i));
            });
        for (int r = 0; r < 4; ++r)
            threads.emplace_back([&, r] {
                for (;;) {
                    auto v = r % 2 ? ch->recv_for(std::chrono::microseconds(30)) : ch->recv();
                    if (v)
                        ++received;
                    else if (ch->closed())
                        return;
                }
            });
        for (int s = 0; s < kSenders; ++s)
            threads[s].join();
        while (received.load() < kSenders * kEach)
            std::this_thread::yield();
        ch->close();
        for (std::size_t t = kSenders; t < threads.size(); ++t)
            threads[t].join();
        EXPECT_EQ(received.load(), kSenders * kEach) << "capacity " << capacity;
    }
}

TEST(Thread, NamesAreKept) {
    std::string seen;
    auto t = core_base::thread::spawn("core-journal-long-name",
                                      [&] { seen = core_base::thread::current_name(); });
    t.join();
    EXPECT_EQ(seen, "core-journal-long-name");
    EXPECT_EQ(core_base::thread::current_name(), "main");
}

// A failure that a thread's body lets out ends that body, not the process:
// it is reported with the thread's name and its words, and a thread that
// runs its jobs under the last resort goes on with the next one.
TEST(Thread, AFailureLetOutEndsTheWorkNotTheProcess) {
    std::mutex mu;
    std::vector<std::pair<std::string, std::string>> told;
    core_base::thread::set_uncaught_report([&](std::string_view thread, std::string_view failure) {
        std::lock_guard lock(mu);
        told.emplace_back(thread, failure);
    });
    core_base::thread::spawn("thrower", [] { throw std::runtime_error("cancel: bad descriptor"); }).join();
    std::vector<bool> ran;
    auto jobs = core_base::thread::spawn("jobs", [&] {
        ran.push_back(core_base::thread::last_resort([] { throw 7; }));
        ran.push_back(core_base::thread::last_resort([] {}));
    });
    jobs.join();
    core_base::thread::set_uncaught_report({});
    EXPECT_EQ(ran, (std::vector<bool>{false, true}));
    std::lock_guard lock(mu);
    EXPECT_EQ(told, (std::vector<std::pair<std::string, std::string>>{
                        {"thrower", "cancel: bad descriptor"}, {"jobs", "a failure that is no exception"}}));
}

// The threads left at a program's end: a running one is listed by the name
// it was given (cut as the kernel keeps it), a joined one is not, and one
// that ends within the grace, detached, is waited for.
TEST(Thread, RunningThreadsAreListedByName) {
    const auto named = [](const std::vector<core_base::thread::Running>& all, std::string_view name) {
        return std::count_if(all.begin(), all.end(), [&](const auto& t) { return t.name == name; });
    };
    std::promise<void> go;
    std::promise<void> named_itself;
    auto waiting = core_base::thread::spawn(
        "sevo-listed-thread-long", [&named_itself, gone = go.get_future().share()] {
            named_itself.set_value();
            gone.wait();
        });
    named_itself.get_future().wait();
    EXPECT_EQ(named(core_base::thread::others_running(), "sevo-listed-thr"), 1);
    go.set_value();
    waiting.join();
    EXPECT_EQ(named(core_base::thread::others_running(seconds(5)), "sevo-listed-thr"), 0);

    auto late = core_base::thread::spawn("sevo-late", [] { std::this_thread::sleep_for(milliseconds(50)); });
    late.detach();
    EXPECT_EQ(named(core_base::thread::others_running(seconds(10)), "sevo-late"), 0);
    for (const auto& t : core_base::thread::others_running())
        EXPECT_NE(t.id, static_cast<int>(::gettid())) << "the calling thread is not listed";
}

// The process-wide pools' ends run when the program ends them, the last
// said first, each once.
TEST(Thread, ProcessWideEndsRunLastFirstOnce) {
    std::vector<int> ran;
    core_base::thread::end_with_process([&] { ran.push_back(1); });
    core_base::thread::end_with_process([&] { ran.push_back(2); });
    core_base::thread::end_process_threads();
    core_base::thread::end_process_threads();
    EXPECT_EQ(ran, (std::vector<int>{2, 1}));
}

// A thread pinned to one processor counts one; the process's own count is the
// processors it may use, never more than the machine has.
TEST(Thread, UsableCoresFollowTheAffinity) {
    const unsigned all = core_base::thread::usable_cores();
    EXPECT_GE(all, 1u);
    EXPECT_LE(all, std::max(1u, std::thread::hardware_concurrency()));
    unsigned pinned = 0;
    auto t = core_base::thread::spawn("pinned", [&] {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(sched_getcpu(), &set);
        ASSERT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
        pinned = core_base::thread::usable_cores();
    });
    t.join();
    EXPECT_EQ(pinned, 1u);
    EXPECT_EQ(core_base::thread::usable_cores(), all);
}

// A thread the system refuses comes back as a value, not an exception. The
// refusal is forced in a child process whose address space is too small for
// another thread's stack (the thread limit does not bind root).
TEST(Thread, RefusedSpawnIsAValue) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory needs more address space than the test allows";
#else
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        // The stacks of new threads are mapped whole; a few MiB above what the
        // child already maps leaves no room for one.
        long pages = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(f);
        }
        limit.rlim_cur = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (2 << 20);
        setrlimit(RLIMIT_AS, &limit);
        // Stacks of threads that ended earlier are kept for reuse and need no
        // new mapping: threads that stay alive use them up first.
        for (int i = 0; i < 64; ++i) {
            auto refused = core_base::thread::try_spawn("sevo-refused", [] { pause(); });
            if (refused.ok()) {
                refused.value().detach();
                continue;
            }
            _exit(refused.error().code != 0 && !refused.error().text().empty() ? 0 : 2);
        }
        _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    auto started = core_base::thread::try_spawn("sevo-ok", [] {});
    ASSERT_TRUE(started.ok());
    started.value().join();
#endif
}

TEST(Time, Rfc3339Texts) {
    auto t = system_clock::time_point(seconds(1793381899) + milliseconds(5) + microseconds(999));
    EXPECT_EQ(core_base::time::rfc3339_millis(t), "2026-10-30T17:38:19.005Z");
    EXPECT_EQ(core_base::time::rfc3339_seconds(t), "2026-10-30T17:38:19Z");
    EXPECT_EQ(core_base::time::format_utc(t, "%Y%m%d-%H%M%S"), "20261030-173819");
    EXPECT_EQ(core_base::time::rfc3339_millis(system_clock::time_point(milliseconds(-1))),
              "1969-12-31T23:59:59.999Z");
}

TEST(Time, ParsesRfc3339) {
    auto t = core_base::time::parse_rfc3339("2026-10-30T19:38:19.5+02:00");
    ASSERT_TRUE(t);
    EXPECT_EQ(core_base::time::rfc3339_millis(*t), "2026-10-30T17:38:19.500Z");
    for (const char* bad :
         {"", "2026-10-30", "2026-13-01T00:00:00Z", "2026-02-29T00:00:00Z", "2026-10-30T17:38:19",
          "2026-10-30T17:38:19Zx", "2026-10-30T17:38:19.Z"})
        EXPECT_FALSE(core_base::time::parse_rfc3339(bad)) << bad;
    EXPECT_TRUE(core_base::time::parse_rfc3339("2024-02-29t00:00:00z"));
}

// A thread that keeps SIGPIPE blocked: a signal raised under a guard there
// neither ends the process nor unblocks; it waits, harmless, and the mask
// stays as the thread set it.
TEST(Sigpipe, AThreadThatKeepsItBlockedNeedsNoGuardWork) {
    std::thread([] {
        core_base::sigpipe::keep_blocked();
        {
            core_base::sigpipe::Guard guard;
            pthread_kill(pthread_self(), SIGPIPE);
        }
        sigset_t mask, pending, pipe;
        pthread_sigmask(SIG_BLOCK, nullptr, &mask);
        sigpending(&pending);
        EXPECT_EQ(sigismember(&mask, SIGPIPE), 1);
        EXPECT_EQ(sigismember(&pending, SIGPIPE), 1);
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        timespec zero{0, 0};
        while (sigtimedwait(&pipe, nullptr, &zero) > 0) {
        }
    }).join();
}

// A SIGPIPE raised under the guard is consumed and the thread's mask comes
// back as it was; one already waiting in a thread that blocks it is left for
// its owner. Each case runs on a thread of its own, with its own mask.
TEST(Sigpipe, TheGuardConsumesOnlyItsOwn) {
    struct Case {
        const char* name;
        bool blocked_before;
        bool pending_before;
        bool raised_inside;
        bool pending_after;
    } cases[] = {
        {"unblocked, raised inside", false, false, true, false},
        {"unblocked, nothing raised", false, false, false, false},
        {"blocked, raised inside", true, false, true, false},
        {"blocked, waiting before", true, true, false, true},
        {"blocked, waiting before and raised inside", true, true, true, true},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        std::thread([&c] {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            pthread_sigmask(c.blocked_before ? SIG_BLOCK : SIG_UNBLOCK, &pipe, nullptr);
            if (c.pending_before)
                pthread_kill(pthread_self(), SIGPIPE);
            {
                core_base::sigpipe::Guard guard;
                if (c.raised_inside)
                    pthread_kill(pthread_self(), SIGPIPE);
            }
            sigset_t mask, pending;
            pthread_sigmask(SIG_BLOCK, nullptr, &mask);
            sigpending(&pending);
            EXPECT_EQ(sigismember(&mask, SIGPIPE) == 1, c.blocked_before) << c.name;
            EXPECT_EQ(sigismember(&pending, SIGPIPE) == 1, c.pending_after) << c.name;
            timespec zero{0, 0};
            while (sigtimedwait(&pipe, nullptr, &zero) > 0) {
            }
        }).join();
    }
}

TEST(Time, DaysInMonthFollowTheLeapYears) {
    using core_base::time::days_in_month;
    struct Case {
        std::int64_t year;
        unsigned month, days;
    };
    for (auto c : {Case{2025, 1, 31}, Case{2025, 2, 28}, Case{2024, 2, 29}, Case{1900, 2, 28},
                   Case{2000, 2, 29}, Case{2025, 4, 30}, Case{2025, 12, 31}, Case{2025, 0, 0},
                   Case{2025, 13, 0}})
        EXPECT_EQ(days_in_month(c.year, c.month), c.days) << c.year << "-" << c.month;
    EXPECT_TRUE(core_base::time::parse_rfc3339("2024-02-29T00:00:00Z"));
    EXPECT_FALSE(core_base::time::parse_rfc3339("2025-02-29T00:00:00Z"));
    EXPECT_FALSE(core_base::time::parse_rfc3339("2025-04-31T00:00:00Z"));
}

// The words the mail engine's texts carry, and that the mail views and the
// outbox look for, are the same under the users' locale.
TEST(SystemError, WordsAreTheCLibrarysInEnglishUnderEveryLocale) {
    test_peer::LocaleGuard cs(test_peer::kUsersLocale);
    ASSERT_TRUE(cs.ok()) << "scripts/setup generates " << test_peer::kUsersLocale;
    EXPECT_EQ(core_base::system_error_text(ECONNREFUSED), "Connection refused");
    EXPECT_EQ(core_base::system_error_text(std::make_error_code(std::errc::no_such_file_or_directory)),
              "No such file or directory");
    EXPECT_EQ(core_base::system_error_text(std::error_code(ENOSPC, std::system_category())),
              "No space left on device");
    const auto other = std::make_error_code(std::future_errc::broken_promise);
    EXPECT_EQ(core_base::system_error_text(other), other.message());
}
