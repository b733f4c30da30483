#pragma once
// How encrypted connections are set up. The layer that owns the trust (which
// roots, which protocol versions) implements this; the transports only ask.
#include <string>

struct ssl_st;

namespace http {

class Tls {
public:
    virtual ~Tls() = default;
    // Gives a libcurl easy handle the protocol versions and trust.
    virtual void apply_to_curl(void* curl) const = 0;
    // A new TLS session for the host on a raw socket, its name checked
    // against the certificate; nothing when refused.
    virtual ssl_st* new_session(const std::string& host) const = 0;
};

} // namespace http
