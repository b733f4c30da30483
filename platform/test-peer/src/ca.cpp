/*
 * Builds the throwaway certificates the tests use for TLS, with OpenSSL: an authority, server
 * identities signed by it, and identities that sign themselves. Everything leaves here as PEM
 * text, so no OpenSSL object outlives the call that made it, and issuing reads the authority back
 * from its own PEM. Both kinds of server identity go through one routine, where a null authority
 * means self-signed. The authority's certificate is also written to a shared temporary folder that
 * lasts as long as some copy of the authority holds it.
 */
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "test_peer/server.hpp"
#include "test_peer/support.hpp"

namespace test_peer {

namespace {

// The pointer from BIO_get_mem_data leads into the BIO's own memory, so the text is copied out
// before the BIO is freed.
std::string pem_of(X509* cert) {
    BIO* b = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(b, cert);
    char* data = nullptr;
    long n = BIO_get_mem_data(b, &data);
    std::string out(data, static_cast<std::size_t>(n));
    BIO_free(b);
    return out;
}

std::string pem_of(EVP_PKEY* key) {
    BIO* b = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(b, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    long n = BIO_get_mem_data(b, &data);
    std::string out(data, static_cast<std::size_t>(n));
    BIO_free(b);
    return out;
}

// The context lets OpenSSL work out values such as "hash" from the subject's public key, so the
// key must be set on `cert` before this is called. X509_add_ext stores a copy, hence the free
// here.
void add_ext(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (!ext)
        throw std::runtime_error("test certificate extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

X509* new_cert(EVP_PKEY* key, const char* cn, long serial) {
    X509* cert = X509_new();
    // X.509 counts versions from zero: 2 is version 3, the one that may carry extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    // Valid from an hour ago, which allows for a clock slightly behind, to a week ahead.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 7 * 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(cert), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
    return cert;
}

std::string alt_names(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) {
        if (!out.empty())
            out += ",";
        bool ip = !n.empty() && (std::isdigit(static_cast<unsigned char>(n[0])) ||
                                 n.find(':') != std::string::npos);
        out += (ip ? "IP:" : "DNS:") + n;
    }
    return out;
}

TlsIdentity issue_with(EVP_PKEY* ca_key, X509* ca_cert, const std::vector<std::string>& names) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert =
        new_cert(key, names.empty() ? "localhost" : names[0].c_str(), 2 + std::rand() % 100000);
    X509* issuer = ca_cert ? ca_cert : cert;
    X509_set_issuer_name(cert, X509_get_subject_name(issuer));
    add_ext(cert, issuer, NID_basic_constraints, "critical,CA:FALSE");
    add_ext(cert, issuer, NID_ext_key_usage, "serverAuth");
    add_ext(cert, issuer, NID_subject_alt_name, alt_names(names));
    // Signed last, since the signature covers the names and extensions set above.
    X509_sign(cert, ca_key ? ca_key : key, EVP_sha256());
    TlsIdentity id{pem_of(cert), pem_of(key)};
    X509_free(cert);
    EVP_PKEY_free(key);
    return id;
}

} // namespace

TestCa TestCa::make() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = new_cert(key, "Sevo test authority", 1);
    X509_set_issuer_name(cert, X509_get_subject_name(cert));
    // CA:TRUE and keyCertSign are what let a client accept certificates signed by this one.
    add_ext(cert, cert, NID_basic_constraints, "critical,CA:TRUE");
    add_ext(cert, cert, NID_key_usage, "critical,keyCertSign,cRLSign");
    add_ext(cert, cert, NID_subject_key_identifier, "hash");
    X509_sign(cert, key, EVP_sha256());
    TestCa ca;
    ca.cert_pem = pem_of(cert);
    ca.key_pem = pem_of(key);
    X509_free(cert);
    EVP_PKEY_free(key);
    ca.cert_folder = shared_temp_dir("sevo-test-ca");
    ca.cert_file = ca.cert_folder->file("ca.pem", ca.cert_pem).string();
    return ca;
}

TlsIdentity TestCa::issue(const std::vector<std::string>& names) const {
    BIO* cb = BIO_new_mem_buf(cert_pem.data(), static_cast<int>(cert_pem.size()));
    X509* cert = PEM_read_bio_X509(cb, nullptr, nullptr, nullptr);
    BIO_free(cb);
    BIO* kb = BIO_new_mem_buf(key_pem.data(), static_cast<int>(key_pem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(kb, nullptr, nullptr, nullptr);
    BIO_free(kb);
    TlsIdentity id = issue_with(key, cert, names);
    X509_free(cert);
    EVP_PKEY_free(key);
    return id;
}

TlsIdentity self_signed(const std::vector<std::string>& names) {
    return issue_with(nullptr, nullptr, names);
}

} // namespace test_peer
