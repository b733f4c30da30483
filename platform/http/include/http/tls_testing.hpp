#pragma once
// Test-only seam: tests that run a TLS peer with a certificate authority of
// their own make it trusted here, beside the system's trust store. Nothing in
// the program calls this; no setting or environment variable reaches it.
#include <string>

namespace http::tls::testing {

// Trusts the PEM certificates (in addition to the system store) for every
// configuration built after the call, and drops the configuration built so far.
void trust_for_tests(const std::string& pem);

} // namespace http::tls::testing
