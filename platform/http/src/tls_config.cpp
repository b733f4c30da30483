/*
 * Builds the TLS rules shared by raw OpenSSL sessions and curl handles: TLS 1.2 or 1.3, a verified
 * peer, a matching host, and extra PEM roots on top of the default authorities. A process-wide
 * configuration is built on the first request for it and handed out by shared pointer. Its OpenSSL
 * context is made later still, when the first session needs one, while curl handles get the same
 * rules as options. One mutex guards the shared configuration and the test roots, another the
 * building of contexts.
 */
#include "http/tls_config.hpp"
#include "core_base/env.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cstdlib>
#include <mutex>
#include <string_view>

#include "http/tls_testing.hpp"

namespace http::tls {

namespace {

// OpenSSL sets its exit-time clean-up going as it starts: started before
// main, it cleans up after the statics, and so after the threads the
// programs end with their statics. A thread that ends after that clean-up
// leaves its per-thread blocks behind (its thread-exit handler is gone).
const bool g_openssl_started = OPENSSL_init_ssl(0, nullptr) == 1;

std::mutex g_mu;
std::shared_ptr<const TlsConfig> g_config;
std::mutex g_context_mu; // guards every configuration's context while it is built
std::string g_test_roots;

// Reads certificates from the PEM text one after another until none can be read, so a text may
// hold several; an empty text adds nothing.
void add_roots(X509_STORE* store, const std::string& pem) {
    if (pem.empty())
        return;
    BIO* b = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    while (X509* cert = PEM_read_bio_X509(b, nullptr, nullptr, nullptr)) {
        // The store takes its own reference, so ours is released on the next line.
        X509_STORE_add_cert(store, cert);
        X509_free(cert);
    }
    // Reading past the last certificate leaves an error in this thread's OpenSSL queue, where a
    // later TLS call could take it for its own.
    ERR_clear_error();
    BIO_free(b);
}

// curl calls this with the context it has made for a connection; user is the PEM text set in
// apply_to_curl.
CURLcode on_curl_ssl_ctx(CURL*, void* ssl_ctx, void* user) {
    const auto* pem = static_cast<const std::string*>(user);
    add_roots(SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(ssl_ctx)), *pem);
    return CURLE_OK;
}

// Takes full address forms only, without brackets: "::1" passes, "127.1" and "[::1]" do not.
bool is_ip_literal(const std::string& host) {
    unsigned char buf[16];
    return inet_pton(AF_INET, host.c_str(), buf) == 1 ||
           inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

bool is_dns_name(std::string_view name) {
    if (!name.empty() && name.back() == '.')
        name.remove_suffix(1);
    if (name.empty() || name.size() > 253)
        return false;
    bool last_all_digits = false;
    // The bound is inclusive so that an empty label at the end is seen: "a.." loses one dot, and
    // the other leaves an empty label at start 2.
    for (std::size_t start = 0; start <= name.size();) {
        std::size_t dot = name.find('.', start);
        if (dot == std::string_view::npos)
            dot = name.size();
        std::string_view label = name.substr(start, dot - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
            return false;
        last_all_digits = true;
        for (char c : label) {
            const bool digit = c >= '0' && c <= '9';
            if (!digit && !(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z') && c != '-' && c != '_')
                return false;
            last_all_digits = last_all_digits && digit;
        }
        start = dot + 1;
    }
    return !last_all_digits;
}

} // namespace

bool usable_server_name(const std::string& host) { return is_ip_literal(host) || is_dns_name(host); }

struct TlsConfig::Builder {
    static std::shared_ptr<const TlsConfig> build(const std::string& extra_roots) {
        std::shared_ptr<TlsConfig> c(new TlsConfig());
        c->extra_roots_pem_ = extra_roots;
        return c;
    }
};

ssl_ctx_st* TlsConfig::ssl_context() const {
    // The context is built under the lock so that two threads cannot both make one. If making it
    // fails, ctx_ stays null and the next call tries again.
    std::lock_guard lock(g_context_mu);
    if (!ctx_) {
        ctx_ = SSL_CTX_new(TLS_client_method());
        if (!ctx_)
            return nullptr;
        SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
        SSL_CTX_set_max_proto_version(ctx_, TLS1_3_VERSION);
        SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
        SSL_CTX_set_default_verify_paths(ctx_);
        add_roots(SSL_CTX_get_cert_store(ctx_), extra_roots_pem_);
    }
    return ctx_;
}

TlsConfig::~TlsConfig() {
    if (ctx_)
        SSL_CTX_free(ctx_);
}

ssl_st* TlsConfig::new_session(const std::string& host) const {
    SSL_CTX* ctx = ssl_context();
    if (!ctx)
        return nullptr;
    // The session holds its own reference to the context. The caller owns the session returned.
    SSL* ssl = SSL_new(ctx);
    if (!ssl)
        return nullptr;
    // Server name indication carries names, not addresses, so a literal is only checked against
    // the addresses in the certificate.
    if (is_ip_literal(host)) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str());
    } else {
        SSL_set_tlsext_host_name(ssl, host.c_str());
        SSL_set1_host(ssl, host.c_str());
    }
    return ssl;
}

void TlsConfig::apply_to_curl(void* handle) const {
    CURL* h = static_cast<CURL*>(handle);
    curl_easy_setopt(h, CURLOPT_SSLVERSION,
                     static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_3));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // The authorities OpenSSL's own variables name, as the raw sockets'
    // default verify paths take them: curl would read its built-in bundle.
    // curl copies the texts it is given.
    if (const auto file = core_base::env::get("SSL_CERT_FILE"); file && !file->empty())
        curl_easy_setopt(h, CURLOPT_CAINFO, file->c_str());
    if (const auto dir = core_base::env::get("SSL_CERT_DIR"); dir && !dir->empty())
        curl_easy_setopt(h, CURLOPT_CAPATH, dir->c_str());
    if (!extra_roots_pem_.empty()) {
        curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, &on_curl_ssl_ctx);
        // curl keeps this pointer, not a copy, so the configuration must outlive the handle's use
        // of it.
        curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, &extra_roots_pem_);
    }
}

std::shared_ptr<const TlsConfig> sign_in_tls_config() {
    std::lock_guard lock(g_mu);
    if (!g_config)
        g_config = TlsConfig::Builder::build(g_test_roots);
    return g_config;
}

namespace testing {
void trust_for_tests(const std::string& pem) {
    std::lock_guard lock(g_mu);
    g_test_roots = pem;
    // The next sign_in_tls_config builds with the new roots; holders of the old configuration keep
    // it unchanged.
    g_config.reset();
}
} // namespace testing

} // namespace http::tls
