// The one bound of a test's waits: it counts from the test's start, not
// from each wait, and a wait asks until it and once more.
#include "test_peer/deadline.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(Deadline, TheBudgetCountsFromTheStartOfTheTest) {
    std::this_thread::sleep_for(300ms);
    const auto first = test_peer::time_left();
    EXPECT_LE(first, test_peer::kTestBudget - 300ms) << "the time the test ran is not counted";
    EXPECT_GT(first, test_peer::kTestBudget - 60s);
    std::this_thread::sleep_for(100ms);
    EXPECT_LE(test_peer::time_left(), first - 100ms) << "each wait gets a budget of its own";
    // A shorter bound within it stays shorter.
    const auto before = std::chrono::steady_clock::now();
    const auto bound = test_peer::within(1s);
    EXPECT_GE(bound, before + 1s);
    EXPECT_LE(bound, std::chrono::steady_clock::now() + 1s);
    EXPECT_GE(test_peer::within(1h), test_peer::test_deadline() - 1s);
}

TEST(Deadline, AWaitAsksUntilItsBoundAndOnceMoreAtTheEnd) {
    int asked = 0;
    EXPECT_FALSE(test_peer::eventually([&] { return ++asked, false; },
                                       std::chrono::steady_clock::now() + 120ms, 10ms));
    EXPECT_GE(asked, 3);
    asked = 0;
    EXPECT_TRUE(test_peer::eventually([&] { return ++asked == 3; }, test_peer::test_deadline(), 1ms));
    EXPECT_EQ(asked, 3);
    // A bound already past still asks once.
    EXPECT_TRUE(test_peer::eventually([] { return true; }, std::chrono::steady_clock::now() - 1s));
}

} // namespace
