#pragma once
// A TURN server (coturn) on 127.0.0.1 for the tests: a static user, its
// files in a temporary folder, relaying between loopback peers.
#include "test_peer/support.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace rtc_testing {

class TurnServer {
public:
    TurnServer(const std::string& user, const std::string& credential) {
        if (access("/usr/bin/turnserver", X_OK) != 0) {
            why_ = "turnserver is not installed";
            return;
        }
        // The tests speak to it over UDP alone: with its TCP listener on the
        // same number, a port some other connection held for TCP kept it
        // retrying that bind, and it never answered the tests at all.
        port_ = free_udp_port();
        std::string dir = dir_.path().string();
        std::vector<std::string> args = {"/usr/bin/turnserver", "-n", "--listening-ip=127.0.0.1",
                                         "--relay-ip=127.0.0.1", "--listening-port=" + std::to_string(port_),
                                         "--min-port=49152", "--max-port=65535", "--allow-loopback-peers",
                                         "--lt-cred-mech", "--user=" + user + ":" + credential, "--realm=sevo.test",
                                         "--no-tls", "--no-dtls", "--no-cli", "--no-tcp", "--no-tcp-relay",
                                         "--relay-threads=1", "--userdb=" + dir + "/turndb",
                                         "--pidfile=" + dir + "/turnserver.pid", "--log-file=" + dir + "/turn.log",
                                         "--no-stdout-log", "--simple-log"};
        int parent = static_cast<int>(getpid());
        pid_ = fork();
        if (pid_ == 0) {
            test_peer::end_with_parent(parent, SIGTERM);
            std::vector<char*> argv;
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        // Ready once the port is taken.
        for (int i = 0; i < 200; ++i) {
            if (!udp_port_free(port_))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        why_ = "turnserver did not start";
    }
    ~TurnServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    TurnServer(const TurnServer&) = delete;
    TurnServer& operator=(const TurnServer&) = delete;

    bool ready() const { return why_.empty(); }
    const std::string& why() const { return why_; }
    int port() const { return port_; }

private:
    static bool udp_port_free(int port) {
        int s = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bool free = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        close(s);
        return free;
    }
    static int free_udp_port() {
        int s = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
        close(s);
        return ntohs(a.sin_port);
    }

    test_peer::TempDir dir_{"sevo-turn"};
    std::string why_;
    int port_ = 0;
    pid_t pid_ = -1;
};

} // namespace rtc_testing
