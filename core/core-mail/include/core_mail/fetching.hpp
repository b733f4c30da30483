#pragma once
// One whole message for the reading pane: from the cache when it is there,
// else from the server, then kept in the cache with its search text.
#include <map>
#include <string>

#include "core_base/result.hpp"
#include "core_mail/backend.hpp"
#include "core_mail/error.hpp"
#include "core_mail/records.hpp"

namespace core_mail::cache {
class Cache;
}

namespace core_mail::sync {

// Waits for the server when the message is not cached; its entry and
// stored form are written together before the answer, its search text on
// the cache's own thread after it, so the next call answers from the cache.
// With `pictures` given, a message fetched from an IMAP server just now also
// gives its pictures that have a content id, in base64 on one line, by that
// id, so that they need not be fetched again.
core_base::Result<mail::Message, Error> message(const mail::Backend& backend, const cache::Cache& cache,
                                                const std::string& account, const std::string& id,
                                                std::map<std::string, std::string>* pictures = nullptr);

} // namespace core_mail::sync
