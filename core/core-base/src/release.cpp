/*
 * Checks a signed release manifest and decides whether it applies to the running version. verify
 * picks a trusted key by its id, rebuilds the signed bytes from the manifest's fields, checks the
 * Ed25519 signature over them with OpenSSL, and then compares product, channel and expiry. applies
 * is a separate step that compares version numbers and does no signature check, so a caller needs
 * verify first. Failures come back as an Error whose text names the value at fault.
 */
#include "core_base/release.hpp"

#include <openssl/evp.h>

#include <cstdio>
#include <memory>

#include "core_base/text.hpp"
#include "core_base/time.hpp"

namespace core_base::release {
namespace {

// Takes digit pairs to bytes, "4f" to 4 * 16 + 15 = 79. An odd length or a non-hex character gives
// nullopt; empty text gives an empty string, not a failure.
std::optional<std::string> decode_hex(std::string_view s) {
    if (s.size() % 2 != 0)
        return std::nullopt;
    std::string out;
    out.reserve(s.size() / 2);
    for (std::size_t i = 0; i < s.size(); i += 2) {
        const int hi = core_base::text::hex_value(s[i]), lo = core_base::text::hex_value(s[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
    }
    return out;
}

std::string_view trim(std::string_view s) {
    return core_base::text::trim_white_space(s);
}

// Writes a JSON string. Bytes from 0x20 up, UTF-8 included, pass unchanged. The result is part of
// what gets signed, so another choice of escapes would make existing signatures fail.
void put_string(std::string& out, std::string_view s) {
    out.push_back('"');
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out.push_back(ch);
            }
        }
    }
    out.push_back('"');
}

void put_member(std::string& out, std::string_view key, std::string_view value, bool first = false) {
    if (!first)
        out.push_back(',');
    put_string(out, key);
    out.push_back(':');
    put_string(out, value);
}

// The tag is a view into the text that was parsed, so that text must outlive the Version.
struct Version {
    std::vector<std::uint64_t> numbers;
    std::string_view tag;
};

// Never fails: a piece that is empty, holds a non-digit or exceeds 64 bits counts as 0. "+7" is 7
// and "3a" is 0.
std::uint64_t piece_value(std::string_view p) {
    if (!p.empty() && p.front() == '+')
        p.remove_prefix(1);
    if (p.empty())
        return 0;
    std::uint64_t v = 0;
    for (const char c : p) {
        if (c < '0' || c > '9')
            return 0;
        const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
        // Tested before the multiplication, which would otherwise wrap round to a small number.
        if (v > (UINT64_MAX - d) / 10)
            return 0;
        v = v * 10 + d;
    }
    return v;
}

// "v1.2.0-rc-1" gives the numbers 1, 2, 0 and the tag "rc-1", as only the first dash splits. The
// list of numbers is never empty: even empty text yields one 0.
Version parse_version(std::string_view s) {
    s = trim(s);
    while (!s.empty() && s.front() == 'v')
        s.remove_prefix(1);
    Version out;
    std::string_view numbers = s;
    if (const auto dash = s.find('-'); dash != std::string_view::npos) {
        numbers = s.substr(0, dash);
        out.tag = s.substr(dash + 1);
    }
    for (;;) {
        const auto dot = numbers.find('.');
        out.numbers.push_back(piece_value(numbers.substr(0, dot)));
        if (dot == std::string_view::npos)
            break;
        numbers.remove_prefix(dot + 1);
    }
    return out;
}

} // namespace

// Key and signature are raw bytes here, not hex. Other sizes are refused before OpenSSL sees them.
bool ed25519_verify(std::string_view key, std::string_view sig, std::string_view message) {
    if (key.size() != 32 || sig.size() != 64)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(key.data()), key.size()),
        &EVP_PKEY_free);
    if (!pkey)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // No digest is named because Ed25519 does its own hashing; the message must then be given in a
    // single call.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return false;
    // Compared with 1 because OpenSSL can also return negative values for errors, which would
    // count as true.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(sig.data()), sig.size(),
                            reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
    EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(ctx_), EVP_sha256(), nullptr);
}

Sha256::~Sha256() {
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_));
}

void Sha256::update(std::string_view bytes) {
    EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), bytes.data(), bytes.size());
}

// Ends the hash, so neither update nor a second hex_digest may follow on the same object.
// SHA-256's 32 bytes give 64 lowercase digits.
std::string Sha256::hex_digest() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(ctx_), digest, &len);
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < len; ++i) {
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 15]);
    }
    return out;
}

// The use of a, b and c depends on the kind: CannotSkip needs the running, offered and minimum
// versions in that order, the others at most a.
std::string Error::text() const {
    switch (kind) {
    case Kind::KeyMalformed: return "the release key is malformed";
    case Kind::UntrustedKey: return "the release is signed by a key this build does not trust";
    case Kind::Expired: return core_base::text::fill("the release manifest expired at {}", {a});
    case Kind::WrongChannel: return core_base::text::fill("the release is for the {} channel", {a});
    case Kind::BadSignature: return "the release signature does not verify";
    case Kind::WrongProduct: return core_base::text::fill("the release is for {}, not this product", {a});
    case Kind::Mismatch: return core_base::text::fill("{} does not match the manifest", {a});
    case Kind::NotInManifest: return core_base::text::fill("{} is not in the manifest", {a});
    case Kind::CannotSkip: return core_base::text::fill("version {} cannot update straight to {}; {} or newer first", {a, b, c});
    }
    return {};
}

// Hashes the decoded bytes rather than the hex text, so letter case and surrounding white space do
// not change the id. The 16 digits kept stand for the first 8 bytes of the hash.
core_base::Result<std::string, Error> key_id(std::string_view key) {
    const auto bytes = decode_hex(trim(key));
    if (!bytes)
        return core_base::err(Error{Error::Kind::KeyMalformed, {}, {}, {}});
    Sha256 h;
    h.update(*bytes);
    return h.hex_digest().substr(0, 16);
}

// The signer must produce these bytes exactly: fixed member order, no spaces, size as a bare
// number. Reordering or adding a member breaks every signature made over the former shape.
// min_version is left out when unset and notes when empty.
std::string canonical(const Manifest& m) {
    std::string out = "{";
    put_member(out, "product", m.product, true);
    put_member(out, "version", m.version);
    put_member(out, "channel", m.channel);
    put_member(out, "published_at", m.published_at);
    put_member(out, "expires_at", m.expires_at);
    if (m.min_version)
        put_member(out, "min_version", *m.min_version);
    out += ",\"files\":[";
    for (std::size_t i = 0; i < m.files.size(); ++i) {
        const File& f = m.files[i];
        if (i)
            out.push_back(',');
        out.push_back('{');
        put_member(out, "name", f.name, true);
        put_member(out, "sha256", f.sha256);
        out += ",\"size\":" + std::to_string(f.size);
        put_member(out, "target", f.target);
        out.push_back('}');
    }
    out.push_back(']');
    if (!m.notes.empty())
        put_member(out, "notes", m.notes);
    out.push_back('}');
    return out;
}

// The tag line is signed along with the JSON, so a signature over the JSON alone does not verify.
std::string signed_message(const Manifest& m) {
    std::string out(kFormatTag);
    out.push_back('\n');
    out += canonical(m);
    return out;
}

// On success the result points into r, which must outlive it. The order of the checks decides
// which error is reported when several would apply.
core_base::Result<const Manifest*, Error> verify(const Release& r, const std::vector<std::string>& trusted,
                                                 std::string_view product, std::string_view channel,
                                                 std::chrono::system_clock::time_point now) {
    using K = Error::Kind;
    auto fail = [](K kind, std::string a = {}) { return core_base::err(Error{kind, std::move(a), {}, {}}); };
    if (trusted.empty())
        return fail(K::UntrustedKey);
    std::optional<std::string> key;
    // The whole list is walked: a malformed key is a fault of the build and
    // must show whichever key signed the release.
    for (const std::string& t : trusted) {
        auto id = key_id(t);
        if (!id)
            return fail(K::KeyMalformed);
        // The id merely selects a key; the proof is the signature check below. The comparison is
        // exact, and key_id writes lowercase digits.
        if (*id == r.key_id)
            key = decode_hex(trim(t));
    }
    if (!key)
        return fail(K::UntrustedKey);
    // Not trimmed, unlike the keys: white space around the signature makes it a BadSignature.
    const auto sig = decode_hex(r.signature);
    if (!sig || !ed25519_verify(*key, *sig, signed_message(r.manifest)))
        return fail(K::BadSignature);
    // From here on the fields are covered by the signature, so the values quoted in these errors
    // are the signed ones.
    if (r.manifest.product != product)
        return fail(K::WrongProduct, r.manifest.product);
    if (r.manifest.channel != channel)
        return fail(K::WrongChannel, r.manifest.channel);
    const auto expiry = core_base::time::parse_rfc3339(r.manifest.expires_at);
    // An expiry that cannot be parsed counts as expired, and the expiry moment itself is already
    // too late.
    if (!expiry || now >= *expiry)
        return fail(K::Expired, r.manifest.expires_at);
    return &r.manifest;
}

// A strict order, false for equal versions. Numbers are compared as numbers, so "1.10" is newer
// than "1.9"; if all shared ones match, the longer list wins, so "1.2.0" is newer than "1.2".
bool newer(std::string_view a, std::string_view b) {
    const Version x = parse_version(a), y = parse_version(b);
    const std::size_t n = std::min(x.numbers.size(), y.numbers.size());
    for (std::size_t i = 0; i < n; ++i)
        if (x.numbers[i] != y.numbers[i])
            return x.numbers[i] > y.numbers[i];
    if (x.numbers.size() != y.numbers.size())
        return x.numbers.size() > y.numbers.size();
    // With equal numbers the untagged version wins: "1.2.0" is newer than "1.2.0-rc1".
    if (x.tag.empty() || y.tag.empty())
        return x.tag.empty() && !y.tag.empty();
    return x.tag > y.tag;
}

// False means nothing to do, for an equal or older manifest. Running 1.0 against version 3.0 with
// min_version 2.0 is CannotSkip; running 2.0 itself may update.
core_base::Result<bool, Error> applies(const Manifest& m, std::string_view running) {
    if (!newer(m.version, running))
        return false;
    if (m.min_version && newer(*m.min_version, running))
        return core_base::err(Error{Error::Kind::CannotSkip, std::string(running), m.version, *m.min_version});
    return true;
}

} // namespace core_base::release
