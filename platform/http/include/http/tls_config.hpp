#pragma once
// The one TLS client configuration of the process. Every encrypted connection
// to the server (the sign-in, the server API, the realtime socket) trusts
// certificates the same way: by the system's trust store, TLS 1.2 or 1.3,
// the server's name checked, no client certificate, no exceptions.
#include <memory>
#include <string>

#include "http/tls.hpp"

struct ssl_ctx_st;

namespace http::tls {

class TlsConfig final : public ::http::Tls {
public:
    TlsConfig(const TlsConfig&) = delete;
    TlsConfig& operator=(const TlsConfig&) = delete;
    ~TlsConfig() override;

    // The OpenSSL context for connections made on raw sockets. It is built on
    // the first call: reading the system's trust store into it takes tens of
    // milliseconds, and connections through libcurl never need it.
    ssl_ctx_st* ssl_context() const;
    // A new TLS session for the host: its name is sent (SNI, for names) and
    // checked against the certificate (names and IP addresses alike).
    // Nothing when OpenSSL refuses.
    ssl_st* new_session(const std::string& host) const override;
    // Gives a libcurl easy handle the same protocol versions and trust.
    void apply_to_curl(void* curl) const override;

    struct Builder;

private:
    TlsConfig() = default;
    mutable ssl_ctx_st* ctx_ = nullptr; // built by ssl_context()
    std::string extra_roots_pem_; // set only by the test seam
    friend struct Builder;
};

// Whether the host can name a TLS server: an IP address literal, or a DNS
// name of letters, digits, hyphens and underscores in dot-separated labels
// (1 to 63 bytes each, no hyphen at either end, 253 bytes in all, a final
// dot allowed, the last label not all digits).
bool usable_server_name(const std::string& host);

// The process's one configuration, that of the sign-in and of every other
// encrypted connection to a server, so that all trust certificates alike;
// built on the first call (once, whatever the number of threads asking).
std::shared_ptr<const TlsConfig> sign_in_tls_config();

} // namespace http::tls
