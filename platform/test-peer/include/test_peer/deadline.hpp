#pragma once
// One bound for all the waits of a test. A test waits for the thing itself
// (a window shown, a reply, a ring) and gives up only when the whole test
// has run for kTestBudget: an idle machine needs seconds, a loaded one
// running the suite beside other heavy work has needed minutes for steps
// that take well under a second alone. A step that fails says what was
// missing; the budget only stops a test that would otherwise hang. Waits
// that check nothing comes ("no second request within N s") keep their own
// short bounds.
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace test_peer {

// How long one test may run, all its waits together.
inline constexpr std::chrono::seconds kTestBudget{300};

// When the running test's budget ends: kTestBudget after it started (the
// test runner's clock). Outside a test, kTestBudget from now.
inline std::chrono::steady_clock::time_point test_deadline() {
    const auto now = std::chrono::steady_clock::now();
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!test)
        return now + kTestBudget;
    const std::chrono::system_clock::time_point started{
        std::chrono::milliseconds(test->result()->start_timestamp())};
    const auto ran = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::system_clock::now() - started);
    return now + kTestBudget - std::clamp(ran, std::chrono::steady_clock::duration::zero(),
                                          std::chrono::steady_clock::duration(kTestBudget));
}

// What is left of the running test's budget (none once it is spent), for a
// call that takes a time limit.
inline std::chrono::milliseconds time_left() {
    const auto left = test_deadline() - std::chrono::steady_clock::now();
    return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(left),
                    std::chrono::milliseconds::zero());
}

// The earlier of `bound` from now and the end of the test's budget: for a
// step that tries again after a while (a key pressed once more) within it.
inline std::chrono::steady_clock::time_point within(std::chrono::steady_clock::duration bound) {
    return std::min(std::chrono::steady_clock::now() + bound, test_deadline());
}

// Whether `done` comes true by `until` (the end of the test's budget unless
// given), asking every `every`; asked once more at the end.
template <class F>
bool eventually(F&& done, std::chrono::steady_clock::time_point until = test_deadline(),
                std::chrono::milliseconds every = std::chrono::milliseconds(50)) {
    while (std::chrono::steady_clock::now() < until) {
        if (done())
            return true;
        std::this_thread::sleep_for(every);
    }
    return done();
}

// Why the machine is too busy to tell a process at rest from one that
// others' work keeps late: more work ready to run over the last minute
// than the cores this process may use. Nothing when it is not.
inline std::optional<std::string> too_busy_to_tell() {
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int cores = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
    if (load <= cores)
        return std::nullopt;
    std::ostringstream out;
    out << "the machine is too busy to tell (load " << load << " on " << cores << " cores)";
    return out.str();
}

// Checks that a step (`what`) took less than `bound`. On a machine too busy
// to tell, a step that took longer marks the test skipped, saying so,
// rather than failed; the test runs on either way.
inline void expect_within(std::chrono::steady_clock::duration took,
                          std::chrono::steady_clock::duration bound, const std::string& what) {
    if (took < bound)
        return;
    const auto ms = [](auto d) {
        return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()) +
               " ms";
    };
    if (const auto busy = too_busy_to_tell())
        GTEST_SKIP() << what << " took " << ms(took) << ", over " << ms(bound) << ", but " << *busy;
    ADD_FAILURE() << what << " took " << ms(took) << ", over " << ms(bound);
}

} // namespace test_peer
