#pragma once
// An SMTP server for one test binary (scripts/smtpd.py on aiosmtpd, found
// through TEST_MAIL_SMTPD): loopback only, with an implicit TLS port, a port
// that requires STARTTLS and a plain one, each certificate signed by the
// given authority. The user "jana" signs in with "heslo"; a recipient
// starting with "reject" is refused with 550, one starting with "busy" with
// 451, one starting with "switch" as the test says. What it accepted is
// kept in a temporary folder.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "test_peer/server.hpp"
#include "test_peer/support.hpp"

namespace test_mail {

class Smtpd {
public:
    explicit Smtpd(const test_peer::TestCa& ca);
    ~Smtpd();
    Smtpd(const Smtpd&) = delete;
    Smtpd& operator=(const Smtpd&) = delete;

    bool running() const { return pid_ > 0; }
    const std::string& why() const { return why_; }
    std::uint16_t tls_port() const { return tls_port_; }
    std::uint16_t starttls_port() const { return starttls_port_; }
    std::uint16_t plain_port() const { return plain_port_; }

    struct Received {
        std::string from;
        std::vector<std::string> to;
        std::string bytes;
        std::string path; // the message's file, for independent readers
    };
    // Everything accepted so far, in order.
    std::vector<Received> received() const;
    // How recipients starting with "switch" are answered from now on: the
    // replies in turn, the last one for good ("451 4.3.0 later", then
    // "554 5.7.1 refused"); none accepts them.
    void answer_switched(const std::vector<std::string>& replies) const;
    // How often a recipient starting with "switch" was offered. A reply
    // that starts with "DATA " takes the recipient and answers the message
    // with the rest ("DATA 451 4.3.0 later"): the server has seen it then.
    // "DATA silent" takes the whole message and never answers it.
    std::size_t switched_attempts(const std::string& address) const;
    // The Message-ID of each message the server was given for the recipient
    // (one starting with "switch"), accepted or refused, in order.
    std::vector<std::string> switched_message_ids(const std::string& address) const;

private:
    test_peer::TempDir dir_{"sevo-smtpd"};
    pid_t pid_ = -1;
    std::uint16_t tls_port_ = 0;
    std::uint16_t starttls_port_ = 0;
    std::uint16_t plain_port_ = 0;
    std::string why_;
};

// The calendar answer of a received message as python3-icalendar reads it:
// "{METHOD} {UID} {the attendee's PARTSTAT}" and a line break, else what
// Python said.
std::string calendar_answer(const std::string& path);

// A free loopback port (taken from the system and given back at once).
std::uint16_t free_port();

} // namespace test_mail
