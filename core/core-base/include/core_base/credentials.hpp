#pragma once
// Small secrets (sign-in tickets, access tokens, mail passwords) live in the
// system's credential store, never in files. Items are addressed by a
// namespace and a key; the store sees the service text "namespace:key" and
// the account "core". Secrets are opaque bytes, returned exactly as stored.
#include "core_base/result.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace core_base::credentials {

// The longest secret the store accepts, in bytes.
inline constexpr std::size_t MAX_SECRET = 2560;

struct Error {
    enum class Kind {
        Unavailable, // the system has no credential store
        TooLarge,    // the secret is longer than MAX_SECRET
        Refused,     // the store or the file system refused; `reason` says why
    };
    Kind kind = Kind::Unavailable;
    std::string reason; // only for Refused

    static Error unavailable() { return {Kind::Unavailable, {}}; }
    static Error too_large() { return {Kind::TooLarge, {}}; }
    static Error refused(std::string reason) { return {Kind::Refused, std::move(reason)}; }

    std::string text() const;
    bool operator==(const Error &) const = default;
};

using Bytes = std::vector<std::uint8_t>;

// The service text of an item: namespace, ":", key, with no escaping.
std::string service(std::string_view ns, std::string_view key);

// The secret of an item, or nothing when there is no such item.
Result<std::optional<Bytes>, Error> get(std::string_view ns, std::string_view key);

// Creates the item or replaces its secret. A failed write leaves any earlier
// secret in place.
Result<void, Error> put(std::string_view ns, std::string_view key,
                        std::span<const std::uint8_t> secret);

// Removes the item; removing an item that does not exist succeeds. (Named
// remove because delete is a keyword of the language.)
Result<void, Error> remove(std::string_view ns, std::string_view key);

// Moves a secret that an older version kept in a plain file into the item and
// deletes the file: true when a file was moved, false when there was none.
// The file stays when the secret could not be stored.
Result<bool, Error> adopt_file(std::string_view ns, std::string_view key,
                               const std::filesystem::path &path);

} // namespace core_base::credentials
