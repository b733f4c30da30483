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

// Waits for the server when the message is not cached; its entry, stored
// form and search text are written on the cache's own thread after the
// answer, and the cache's reads wait for them, so the next call answers
// from the cache.
// With `pictures` given, a message fetched from an IMAP server just now also
// gives its pictures that have a content id, in base64 on one line, by that
// id, so that they need not be fetched again.
// With `marked` given, a message fetched from an IMAP server just now that
// was unread there is marked read there while it is read here (the answer
// still tells it unread); `*marked` tells whether that was asked (a failed
// mark leaves it unread on the server and is no failure of the fetch).
core_base::Result<mail::Message, Error> message(const mail::Backend& backend, const cache::Cache& cache,
                                                const std::string& account, const std::string& id,
                                                std::map<std::string, std::string>* pictures = nullptr,
                                                bool* marked = nullptr);

} // namespace core_mail::sync
