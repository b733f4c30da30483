#pragma once
// An account's signature: kept as HTML in the mail cache, and placed after an
// empty first paragraph when a message is started.
#include <optional>
#include <string>
#include <string_view>

#include "core_base/result.hpp"
#include "core_mail/error.hpp"

namespace core_mail::cache {
class Cache;
}

namespace core_mail::signature {

// Stores the HTML as handed over; a blank one removes the account's row.
core_base::Result<void, Error> save(const cache::Cache& cache, std::string_view account, std::string_view html);

// The account's signature; nothing when it has none.
core_base::Result<std::optional<std::string>, Error> load(const cache::Cache& cache, std::string_view account);

// The same as the signature editor and the compose window take it: a
// failure as the text the user is shown.
core_base::Result<std::optional<std::string>, std::string> load_shown(const cache::Cache& cache,
                                                                     std::string_view account);

// "<p><br></p>", the signature, then the rest, for a signature that is not
// blank; else the rest; nothing when there is neither.
std::optional<std::string> start(const std::optional<std::string>& signature, const std::optional<std::string>& rest);

} // namespace core_mail::signature
