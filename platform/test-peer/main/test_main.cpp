// The main of every test program. The program's start (GTK's) takes the
// process locale from the environment, and the users' environment names a
// Czech one, with a decimal comma, Czech collation and Czech messages of the
// C library; the tests start the same way, then run GoogleTest.
//
// Every thread a test starts ends with its owner, before the program does:
// one still running at the end would run on into the static objects and
// the sanitizers' leak check as the process takes them down, and so fail
// one run in a few. The main checks it at the end of every run, so that such
// a thread shows on every run rather than on an unlucky one.
#include <gtest/gtest.h>

#include "core_base/thread.hpp"

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (!std::setlocale(LC_ALL, "")) {
        const char* lang = std::getenv("LANG");
        std::fprintf(stderr,
                     "test main: the locale the environment names (LANG=%s) is not installed; "
                     "scripts/setup generates cs_CZ.UTF-8\n",
                     lang ? lang : "");
        // CTest asks for the users' locale: without it the tests would run
        // in the C locale and see none of what it changes.
        if (std::getenv("SEVO_TEST_LOCALE_REQUIRED"))
            return 1;
    }
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // The process-wide pools end as the program's would.
    core_base::thread::end_process_threads();
    // A thread on its way out (one just joined, one detached that is
    // finishing on a busy processor) gets a few seconds to go.
    const auto left = core_base::thread::others_running(std::chrono::seconds(5));
    if (!left.empty()) {
        std::fprintf(stderr, "test main: %zu thread(s) still running at the end, which their owner did not end:\n",
                     left.size());
        for (const auto& t : left)
            std::fprintf(stderr, "test main:   \"%s\" (thread %d)\n", t.name.c_str(), t.id);
        std::fflush(stderr);
        return 1;
    }
    return result;
}
