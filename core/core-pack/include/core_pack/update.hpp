#pragma once
// The update check: the release read from the server's feed, verified,
// weighed against the running version, and its packages for this machine
// downloaded into staging, each streamed, size-capped and hashed as it comes.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core_base/result.hpp"
#include "core_pack/desktop.hpp"
#include "core_pack/records.hpp"

namespace http {
class Client;
}

namespace core_pack::update {

struct UpdateError {
    enum class Kind : std::uint8_t { Transfer, Trust, Mismatch };
    Kind kind;
    std::string message;
    // With the release task's prefix: "the release did not come down: …".
    std::string text() const;
};

// The state of one check: what it checks against and its HTTP client
// (15 s to connect, 60 s for the answer to begin and between pieces).
struct Updater {
    std::string feed, product, channel;
    std::vector<std::string> keys;
    std::string version;
    std::shared_ptr<http::Client> client;

    const std::vector<std::string>& trusted() const { return keys; }
};

// Nothing to do, or the version staged and ready to install.
using Checked = std::optional<std::string>;

// The whole check; blocking, on the update thread.
core_base::Result<Checked, UpdateError> fetch_release(const desktop::Desktop& d);

// Downloads the packages of `target` (and "any") into staging/<version>,
// then writes its "release.json"; the version folder.
core_base::Result<std::filesystem::path, UpdateError> download_files(const Updater& u, const Release& r,
                                                                     const std::filesystem::path& staging,
                                                                     std::string_view target);

// https anywhere, or http to a literal private, loopback or link-local address.
bool reachable(std::string_view address);
// The lower-cased authority after "://" (user information and port kept).
std::optional<std::string> authority(std::string_view address);
// Whether a file address is reachable and on the feed's scheme and authority.
bool same_host(std::string_view file, std::string_view feed);

inline constexpr std::size_t kFeedLimit = 1048576;

} // namespace core_pack::update
