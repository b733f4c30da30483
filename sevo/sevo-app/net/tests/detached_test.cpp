// The threads the network workers run on: a worker started after another has
// ended takes over its thread, under its own name, and what a worker holds
// goes when it ends, not when its thread next gets work.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <iterator>
#include <memory>
#include <cstddef>
#include <string>
#include <thread>

#include "core_base/thread.hpp"
#include "test_peer/deadline.hpp"
#include "test_peer/support.hpp"
#include "sevo_app/net/detached.hpp"

namespace detached_test {

using namespace std::chrono_literals;
namespace net = sevo_app::net;

std::size_t threads_now() { return test_peer::threads_now().size(); }

struct Seen {
    std::string name;
};

// Starts a worker that reports its thread and name, and waits for the report.
Seen run_one(const std::string& name) {
    auto seen = std::make_shared<std::promise<Seen>>();
    auto got = seen->get_future();
    EXPECT_TRUE(net::start_detached(name, [seen] {
        seen->set_value({core_base::thread::current_name()});
    }));
    EXPECT_EQ(got.wait_for(5s), std::future_status::ready);
    return got.get();
}

TEST(Detached, AWorkerStartedLaterTakesTheEndedOnesThreadUnderItsOwnName) {
    const Seen first = run_one("sevo-first");
    EXPECT_EQ(first.name, "sevo-first");
    // The first worker's thread waits for the next once it has ended: the
    // settle's end says it has.
    EXPECT_TRUE(net::settle_detached(test_peer::time_left()));
    const std::size_t before = threads_now();
    const Seen second = run_one("sevo-second");
    EXPECT_EQ(second.name, "sevo-second");
    // No thread was started for it (threads of other tests may have ended).
    EXPECT_LE(threads_now(), before);
}

TEST(Detached, WhatAWorkerHoldsGoesAsItEnds) {
    auto held = std::make_shared<int>(1);
    std::weak_ptr<int> watch = held;
    std::atomic<bool> ran{false};
    ASSERT_TRUE(net::start_detached("sevo-holder", [held = std::move(held), &ran] { ran = true; }));
    const auto deadline = test_peer::test_deadline();
    while (!watch.expired() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(watch.expired());
}

TEST(Detached, WorkersUnderWayAtOnceEachHaveAThread) {
    // Two threads wait from earlier workers; three more than that run together.
    (void)run_one("sevo-a");
    (void)run_one("sevo-b");
    constexpr int kAtOnce = 5;
    std::promise<void> go;
    std::shared_future<void> release = go.get_future().share();
    std::atomic<int> running{0};
    for (int i = 0; i < kAtOnce; ++i)
        ASSERT_TRUE(net::start_detached("sevo-many", [release, &running] {
            ++running;
            release.wait();
        }));
    const auto deadline = test_peer::test_deadline();
    while (running < kAtOnce && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(running, kAtOnce);
    go.set_value();
}

// The wait for the workers ends when the last one has, and not before.
TEST(Detached, TheSettleWaitsForTheWorkersUnderWay) {
    std::promise<void> go;
    std::shared_future<void> release = go.get_future().share();
    ASSERT_TRUE(net::start_detached("sevo-late", [release] { release.wait(); }));
    EXPECT_FALSE(net::settle_detached(50ms));
    go.set_value();
    EXPECT_TRUE(net::settle_detached(5s));
}

// A thread's own storage (its thread-local caches, the runtime's and the
// libraries' per-thread blocks) is freed only when the thread ends: the
// threads end and are joined before the process has ended, also one left
// waiting for the next worker. The check runs in a fresh process, which ends
// as a program does, and tells of the end of its worker's thread storage.
TEST(Detached, TheThreadsEndBeforeTheProcessDoes) {
    struct Storage {
        bool used = false;
        ~Storage() {
            if (used)
                (void)!::write(STDOUT_FILENO, "storage-freed\n", 14);
        }
    };
    if (std::getenv("SEVO_DETACHED_CHILD")) {
        ASSERT_TRUE(net::start_detached("sevo-storage", [] {
            thread_local Storage storage;
            storage.used = true;
        }));
        ASSERT_TRUE(net::settle_detached(test_peer::time_left()));
        return;
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = "SEVO_DETACHED_CHILD=1 '" + self +
                                "' --gtest_filter=Detached.TheThreadsEndBeforeTheProcessDoes";
    FILE* child = ::popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string out;
    std::array<char, 4096> buf;
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), child))
        out.append(buf.data(), n);
    EXPECT_EQ(::pclose(child), 0) << out;
    EXPECT_NE(out.find("storage-freed"), std::string::npos) << out;
}

} // namespace detached_test
