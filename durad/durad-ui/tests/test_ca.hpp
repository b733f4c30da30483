#pragma once
// The one certificate authority of the mail views' test servers, trusted by
// the process's TLS set-up from its first use. The tests of the binary share
// it: a second authority trusted later would leave the first one's servers
// untrusted.
#include "http/tls_testing.hpp"
#include "test_peer/support.hpp"

inline const test_peer::TestCa& mail_test_ca() {
    static const test_peer::TestCa* made = [] {
        auto* c = new test_peer::TestCa(test_peer::TestCa::make());
        http::tls::testing::trust_for_tests(c->cert_pem);
        return c;
    }();
    return *made;
}
