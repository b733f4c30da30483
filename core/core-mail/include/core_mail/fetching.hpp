#pragma once
// One whole message for the reading pane: from the cache when it is there,
// else from the server, then kept in the cache with its search text.
#include <string>

#include "core_base/result.hpp"
#include "core_mail/backend.hpp"
#include "core_mail/error.hpp"
#include "core_mail/records.hpp"

namespace core_mail::cache {
class Cache;
}

namespace core_mail::sync {

// Waits for the server when the message is not cached; the three writes
// (entry, message, search text) are separate, so a later failure leaves the
// earlier rows and the next call answers from the cache.
core_base::Result<mail::Message, Error> message(const mail::Backend& backend, const cache::Cache& cache,
                                                const std::string& account, const std::string& id);

} // namespace core_mail::sync
