#pragma once
// The one authority of the mail servers the app's tests start, trusted once
// for the whole test binary: trusting a second one would leave the first
// one's servers untrusted.
#include "http/tls_testing.hpp"
#include "test_peer/server.hpp"

namespace mail_ca {

inline const test_peer::TestCa& ca() {
    static const test_peer::TestCa* made = [] {
        auto* c = new test_peer::TestCa(test_peer::TestCa::make());
        http::tls::testing::trust_for_tests(c->cert_pem);
        return c;
    }();
    return *made;
}

} // namespace mail_ca
