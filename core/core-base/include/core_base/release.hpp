#pragma once
// Signed release descriptions: whether a release the update feed serves can
// be trusted, and whether it is an update for the running program.
//
// A release is a manifest signed with Ed25519 over the format tag, a line
// feed and the manifest's canonical JSON text. The trusted keys come from the
// build; the caller reads the release from JSON and afterwards checks the
// downloaded files against the manifest's list.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core_base/result.hpp"

namespace core_base::release {

struct File {
    std::string name;
    std::string sha256; // lower-case hex
    std::uint64_t size = 0;
    std::string target; // "linux-x86_64", "any", ...
};

struct Manifest {
    std::string product;
    std::string version;
    std::string channel;
    std::string published_at; // signed, never examined
    std::string expires_at;   // RFC 3339, any offset
    std::optional<std::string> min_version;
    std::vector<File> files;
    std::string notes; // empty when absent
};

struct Release {
    Manifest manifest;
    std::string key_id;    // 16 lower-case hex digits
    std::string signature; // 128 hex digits
};

struct Error {
    enum class Kind : std::uint8_t {
        KeyMalformed,
        UntrustedKey,
        Expired,      // a: the expiry text
        WrongChannel, // a: the manifest's channel
        BadSignature,
        WrongProduct, // a: the manifest's product
        Mismatch,     // a: a file name
        NotInManifest, // a: a file name
        CannotSkip,   // a, b, c: running, release and minimum version
    };
    Kind kind;
    std::string a{}, b{}, c{};

    std::string text() const;
    bool operator==(const Error&) const = default;
};

// SHA-256 fed piece by piece (a file as it streams in).
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void update(std::string_view bytes);
    // The digest as 64 lower-case hex digits; the hasher is spent.
    std::string hex_digest();

private:
    void* ctx_;
};

// The fixed text in front of the canonical manifest in the signed message.
inline constexpr std::string_view kFormatTag = "sevo-release-v1";

// The identifier of a key text: the first 16 lower-case hex digits of the
// SHA-256 of its decoded bytes.
core_base::Result<std::string, Error> key_id(std::string_view key);

// The manifest's canonical compact JSON text, as the signer writes it.
std::string canonical(const Manifest& m);
// The bytes the signature covers: tag, line feed, canonical text.
std::string signed_message(const Manifest& m);

// The checked manifest (pointing into `r`), or the first failing check.
core_base::Result<const Manifest*, Error> verify(const Release& r,
                                                 const std::vector<std::string>& trusted,
                                                 std::string_view product, std::string_view channel,
                                                 std::chrono::system_clock::time_point now);

// RFC 8032 Ed25519 (without pre-hashing): a 32-byte key, a 64-byte signature.
bool ed25519_verify(std::string_view key, std::string_view signature, std::string_view message);

// Whether version a is newer than version b.
bool newer(std::string_view a, std::string_view b);

// True when the release is newer and may be installed over `running`, false
// when it is not newer, CannotSkip when `running` is older than its minimum.
core_base::Result<bool, Error> applies(const Manifest& m, std::string_view running);

} // namespace core_base::release
