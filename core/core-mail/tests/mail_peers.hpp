#pragma once
// The real peers this test binary shares: one certificate authority, one
// Dovecot with everything it offers, one whose announced capabilities lack
// MOVE, UIDPLUS and IDLE, and one aiosmtpd. Each starts on first use and
// stops when the binary ends.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "http/tls_testing.hpp"
#include "test_mail/dovecot.hpp"
#include "test_mail/smtpd.hpp"
#include "test_peer/sockets.hpp"
#include "core_mail/backend.hpp"

namespace mail_peers {

inline const test_peer::TestCa& ca() {
    static const test_peer::TestCa* ca = [] {
        auto* made = new test_peer::TestCa(test_peer::TestCa::make());
        http::tls::testing::trust_for_tests(made->cert_pem);
        return made;
    }();
    return *ca;
}

inline test_mail::Dovecot& dovecot() {
    static auto server = std::make_unique<test_mail::Dovecot>(ca());
    return *server;
}

// The capabilities after sign-in of a server without MOVE, UIDPLUS and IDLE.
inline constexpr const char* kReduced = "IMAP4rev1 LITERAL+ SASL-IR ID ENABLE NAMESPACE";

inline test_mail::Dovecot& reduced() {
    static auto server = std::make_unique<test_mail::Dovecot>(ca(), test_mail::Dovecot::Options{kReduced});
    return *server;
}

inline test_mail::Smtpd& smtpd() {
    static auto server = std::make_unique<test_mail::Smtpd>(ca());
    return *server;
}

// What a Python script with `imap` signed in as the user printed.
inline std::string py(const test_mail::Dovecot& server, const std::string& user, const std::string& script) {
    auto out = server.python(user, script);
    EXPECT_TRUE(out) << server.why();
    return out.value_or("");
}

// Appends messages numbered from..to to the user's INBOX ("seen" ones read);
// message i holds the word "slovo{i}", or "slovo{i % cycle}" with a cycle.
inline void append(const test_mail::Dovecot& server, const std::string& user, int from, int to, bool seen = false,
                   int cycle = 0) {
    py(server, user,
       "for i in range(" + std::to_string(from) + ", " + std::to_string(to + 1) +
           "):\n"
           "    msg = ('From: Eva <eva@example.org>\\r\\nTo: x@example.org\\r\\nSubject: zprava %d\\r\\n'\n"
           "           'Message-ID: <m%d@example.org>\\r\\n'\n"
           "           'Date: Mon, 1 Jan 2024 10:%02d:00 +0100\\r\\n\\r\\nslovo%d telo\\r\\n'\n"
           "           % (i, i, i % 60, i % " + std::to_string(cycle) + " if " + std::to_string(cycle) + " else i))\n"
           "    imap.append('INBOX', " + std::string(seen ? "'(\\\\Seen)'" : "None") + ", None, msg.encode())\n");
}

// The numbers in a text (a SEARCH answer).
inline std::vector<std::uint32_t> numbers(const std::string& text) {
    std::vector<std::uint32_t> out;
    std::istringstream in(text);
    std::uint32_t n;
    while (in >> n)
        out.push_back(n);
    return out;
}

// The folder's UIDVALIDITY as the server tells it.
inline std::uint32_t validity(const test_mail::Dovecot& server, const std::string& user, const std::string& folder) {
    std::string told = py(server, user,
                          "print(imap.status('" + folder + "', '(UIDVALIDITY)')[1][0].decode().split()[-1].strip(')'))");
    auto n = numbers(told);
    EXPECT_EQ(n.size(), 1u) << told;
    return n.empty() ? 0 : n.front();
}

using test_peer::loopback_listener;

// The user's IMAP account at the server (TLS), sending through aiosmtpd.
inline core_mail::mail::Backend imap_backend(const test_mail::Dovecot& server, const std::string& user) {
    core_mail::account::ImapSettings s;
    s.address = user + "@example.org";
    s.name = user;
    s.imap = {"localhost", server.tls_port(), core_mail::account::Security::Tls, user};
    s.smtp = {"localhost", smtpd().starttls_port(), core_mail::account::Security::StartTls, user};
    return core_mail::imap::Imap(s, test_mail::Dovecot::kPassword);
}

// The ids of a folder's messages, newest first (none when the listing fails).
inline std::vector<std::string> folder_ids(const core_mail::mail::Backend& backend, const std::string& folder) {
    core_mail::mail::ListQuery q;
    q.mailbox = folder;
    auto page = core_mail::mail::page(backend, q, 0, 100);
    EXPECT_TRUE(page.ok()) << page.error().text();
    return page.ok() ? page->ids : std::vector<std::string>{};
}

} // namespace mail_peers
