// Runs the loopback team server with the demo team (a domain with a team,
// two channels with posts, replies, a code block, a card, a poll, a pin, a
// file and two tabs, and a group chat) until interrupted, and prints its
// address, then the test account, so the app can be tried against it:
//   scripts/run --server "$(the first line this prints)"
// A port given as the argument is used instead of a free one, so that a
// server started again comes back at the address the app knows.
#include "test_team/team_server.hpp"

#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {
volatile std::sig_atomic_t stop = 0;
void on_signal(int) {
    stop = 1;
}
} // namespace

int main(int argc, char** argv) {
    test_team::Options options;
    options.demo = true;
    if (argc > 1) {
        const char* end = argv[1] + std::strlen(argv[1]);
        auto [at, ec] = std::from_chars(argv[1], end, options.port);
        if (argc > 2 || ec != std::errc() || at != end || options.port == 0) {
            std::fprintf(stderr, "usage: sevo-test-server [port]\n");
            return 2;
        }
    }
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    test_team::TeamServer server(options);
    const auto& a = server.options().account;
    std::printf("%s\n", server.base_url().c_str());
    std::fprintf(stderr, "account \"%s\", password \"%s\", code \"%s\"\n", a.login.c_str(),
                 a.password.c_str(), a.code.c_str());
    const auto& b = server.options().second;
    std::fprintf(stderr, "second account \"%s\", password \"%s\"\n", b.login.c_str(), b.password.c_str());
    std::fflush(stdout);
    while (!stop)
        ::pause();
    return 0;
}
