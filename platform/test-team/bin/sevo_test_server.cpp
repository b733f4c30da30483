// Runs the loopback team server until interrupted and prints its address,
// then the test account, so the app can be tried against it:
//   scripts/run --server "$(the first line this prints)"
#include "test_team/team_server.hpp"

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {
volatile std::sig_atomic_t stop = 0;
void on_signal(int) {
    stop = 1;
}
} // namespace

int main() {
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    test_team::TeamServer server;
    const auto& a = server.options().account;
    std::printf("%s\n", server.base_url().c_str());
    std::fprintf(stderr, "account \"%s\", password \"%s\", code \"%s\"\n", a.login.c_str(),
                 a.password.c_str(), a.code.c_str());
    std::fflush(stdout);
    while (!stop)
        ::pause();
    return 0;
}
