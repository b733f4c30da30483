#pragma once
// The real peers this test binary shares: one certificate authority, one
// Dovecot with everything it offers, one whose announced capabilities lack
// MOVE, UIDPLUS and IDLE, and one aiosmtpd. Each starts on first use and
// stops when the binary ends.
#include <memory>

#include "http/tls_testing.hpp"
#include "test_mail/dovecot.hpp"
#include "test_mail/smtpd.hpp"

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

} // namespace mail_peers
