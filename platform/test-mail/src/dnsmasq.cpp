#include "test_mail/dnsmasq.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "exec.hpp"
#include "test_peer/support.hpp"
#include "test_mail/smtpd.hpp"

namespace test_mail {

namespace {

// Whether something holds the UDP port on 127.0.0.1.
bool udp_taken(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool taken = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0;
    ::close(fd);
    return taken;
}

} // namespace

Dnsmasq::Dnsmasq(std::vector<std::string> records, std::uint16_t port) {
    const auto log = dir_.path() / "log";
    // A port picked free here is bound by dnsmasq a moment later, and on a
    // busy machine another test's server can take it meanwhile: such a
    // start is tried again on a new port. A port the caller names is its own.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    std::string ended;
    for (int attempt = 1; attempt <= (port ? 1 : 3); ++attempt) {
        port_ = port ? port : free_port();
        std::vector<std::string> args = {"/usr/sbin/dnsmasq", "--keep-in-foreground", "--conf-file=/dev/null",
                                         "--no-resolv", "--no-hosts", "--listen-address=127.0.0.1",
                                         "--bind-interfaces", "--port=" + std::to_string(port_),
                                         "--pid-file=" + (dir_.path() / "pid").string(),
                                         "--log-facility=" + log.string()};
        if (::geteuid() == 0)
            args.push_back("--user=root"); // else it changes to a user that cannot write its files here
        args.insert(args.end(), records.begin(), records.end());
        const pid_t test = ::getpid();
        pid_t pid = ::fork();
        if (pid == 0) {
            test_peer::end_with_parent(test, SIGTERM);
            detail::exec_args(args);
        }
        if (pid < 0) {
            why_ = "cannot start dnsmasq";
            return;
        }
        const detail::Start start = detail::await_start(pid, [&] { return udp_taken(port_); }, until);
        if (start.kind == detail::Start::Kind::Ready) {
            pid_ = pid;
            return;
        }
        if (start.kind == detail::Start::Kind::Late) {
            test_peer::end_child(pid);
            why_ = "dnsmasq did not start listening" + ended;
            return;
        }
        ended += "; attempt " + std::to_string(attempt) + " (" + detail::ended_how(start.status) +
                 "): " + test_peer::read_file(log);
    }
    why_ = "dnsmasq ended (is dnsmasq-base there?)" + ended;
}

Dnsmasq::~Dnsmasq() {
    test_peer::end_child(pid_);
}

std::vector<std::string> example_test_srv(std::uint16_t imaps_port, std::uint16_t submissions_port) {
    return {"--srv-host=_imaps._tcp.example.test,mail.example.test," + std::to_string(imaps_port),
            "--srv-host=_submissions._tcp.example.test,mail.example.test," + std::to_string(submissions_port),
            "--address=/mail.example.test/127.0.0.1"};
}

} // namespace test_mail
