// The mail runtime's coroutine frames: asio keeps the last frames a thread
// freed and hands them to the next coroutine of the thread, whichever source
// file made them, so every source must make and free them alike.
#include <gtest/gtest.h>

#include <cstddef>

#include "net.hpp"

namespace {

using core_mail::net::AsyncMutex;
using core_mail::net::Task;

// Frames of this file, smaller than the lock's, nested so that the thread's
// cache ends up holding two of them.
Task<int> nest(int depth) {
    if (depth == 0)
        co_return 0;
    co_return 1 + co_await nest(depth - 1);
}

// A waiter's frame holds a timer: too big for the cached frames, which the
// lock frees as it makes its own.
Task<std::size_t> lock_twice(AsyncMutex& mutex) {
    std::size_t depth = static_cast<std::size_t>(co_await nest(4));
    auto first = co_await mutex.lock();
    depth += static_cast<std::size_t>(co_await nest(4));
    {
        auto held = std::move(first);
    }
    auto second = co_await mutex.lock();
    co_return depth + mutex.waiting();
}

TEST(NetFrames, FramesCachedByOneSourceAreFreedByAnotherAlike) {
    auto& rt = core_mail::net::Runtime::get();
    for (int round = 0; round < 3; ++round) {
        AsyncMutex mutex;
        EXPECT_EQ(core_mail::net::wait(rt.strand(), lock_twice(mutex)), 8u);
    }
}

} // namespace
