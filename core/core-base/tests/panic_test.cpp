/*
 * Checks the slot that holds the panic hook, from setting to taking it, and the default report on
 * stderr; a death test then covers panic itself, which ends the process.
 */
#include <gtest/gtest.h>

#include <string>

#include "core_base/panic.hpp"

TEST(Panic, HookSlotRunsTakesAndReplaces) {
    std::string seen;
    // The lambda holds seen by reference, so it must leave the slot before the test returns.
    core_base::set_panic_hook([&](const core_base::PanicInfo& info) {
        seen = std::string(info.message.value_or("none")) + " @ " + std::string(info.file) + ":" +
               std::to_string(info.line) + ":" + std::to_string(info.column);
        // A panic inside the hook gets the default report only, not the hook again.
        core_base::run_panic_hook({"nested", "n.cpp", 1, 1});
    });
    testing::internal::CaptureStderr();
    core_base::run_panic_hook({"broken", "src/list.cpp", 12, 5});
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(seen, "broken @ src/list.cpp:12:5");
    // Only the nested report is here: a set hook replaces the default one.
    EXPECT_EQ(err, "thread 'main' panicked at n.cpp:1:1:\nnested\n");

    auto taken = core_base::take_panic_hook();
    seen.clear();
    testing::internal::CaptureStderr();
    core_base::run_panic_hook({std::nullopt, {}, 0, 0});
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(seen, "");
    EXPECT_EQ(err, "thread 'main' panicked at an unknown place:\na panic without a message\n");
    core_base::set_panic_hook(nullptr);
}

TEST(PanicDeathTest, PanicReportsAndAborts) {
    // The threadsafe style runs the test program anew for the child instead of going on from a
    // bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(core_base::panic("gone wrong"),
                 "panicked at .*panic_test.cpp:[0-9]+:[0-9]+:\ngone wrong");
}
