#pragma once
// A DNS server for one test (dnsmasq): on 127.0.0.1 only, at a free port or
// the one given, answering only from its arguments ("--srv-host=...",
// "--address=/name/127.0.0.1", "--mx-host=..."); every other name has no
// answer, and nothing is asked upstream.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "test_peer/support.hpp"

namespace test_mail {

class Dnsmasq {
public:
    explicit Dnsmasq(std::vector<std::string> records, std::uint16_t port = 0);
    ~Dnsmasq();
    Dnsmasq(const Dnsmasq&) = delete;
    Dnsmasq& operator=(const Dnsmasq&) = delete;

    bool running() const { return pid_ > 0; }
    const std::string& why() const { return why_; }
    std::uint16_t port() const { return port_; }

private:
    test_peer::TempDir dir_{"sevo-dnsmasq"};
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
    std::string why_;
};

// The records that make "jana@example.test" discoverable by SRV: IMAPS and
// submission at "mail.example.test" (127.0.0.1) on the given ports.
std::vector<std::string> example_test_srv(std::uint16_t imaps_port, std::uint16_t submissions_port);

} // namespace test_mail
