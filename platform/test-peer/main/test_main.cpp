// The main of every test program. The program's start (GTK's) takes the
// process locale from the environment, and the users' environment names a
// Czech one, with a decimal comma, Czech collation and Czech messages of the
// C library; the tests start the same way, then run GoogleTest.
#include <gtest/gtest.h>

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
    return RUN_ALL_TESTS();
}
